#pragma once
// What the speech front end and its detector share: the parameters set by number before a
// voice input (frames are 16 ms) and the one lock under which every operation of the two runs.
//
// Threads: read and write the parameters only with speechModuleLock() held.
#include <mutex>

struct SpeechParams {
    int maxWaitDur = 500;       // 1: windows to wait for speech to begin
    int maxSpDur = 800;         // 2: longest speech
    int maxSpPause = 30;        // 3: longest pause inside speech; also how far encoding lags
    int minSpDur = 10;          // 4: shortest run of speech windows that starts speech
    int sleepTimeout = 9;       // 5: seconds of input at most
    int stThld = 320;           // 6: level of a speech window before speech began
    int edThld = 280;           // 7: the same once it began
    int offset = 2;             // 8: windows skipped at the start
    int nextSentenceWait = 100; // 9: frames to wait for a further sentence (noise detection on)
    int noiseDetection = 0;     // 10: non-zero: keep listening after a sentence
};

SpeechParams& speechParams();
std::recursive_mutex& speechModuleLock();

// The module's diagnostic output, which goes nowhere: the messages stay in the code to say
// what each failure is.
inline void speechLog(const char*, ...) {}
