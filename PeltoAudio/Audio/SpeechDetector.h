#pragma once
// The speech detector of the voice front end: from 8000 Hz 16-bit samples it decides, window by
// window (200 samples, hop 128), whether speech has begun and where, whether it has ended and
// where, and when to stop waiting. It compares a high recent value of eight band energies with
// a slowly adapted noise floor and runs a small counter-based state machine, all in fixed
// point. Beside it, the loud detector finds clipped bursts.
//
// Both keep process-wide state. Threads: any; every call takes the module's lock (shared with
// the front end), so calls never overlap. The settings are the front end's parameters 1 to 4
// and 6 to 8, read at every use.
#include <cstdint>
#include <functional>

// Detector states.
enum {
    MSD_IDLE = 0,
    MSD_BEFORE_SPEECH = 1,
    MSD_IN_SPEECH = 2,
    MSD_SPEECH_ENDED = 3,
    MSD_NO_SPEECH = 4,
    MSD_SPEECH_TOO_LONG = 5,
};

// Answers of the detector's calls.
enum {
    MSD_OK = 0,
    MSD_ERR_COUNT = -90,
    MSD_ERR_IDLE = -95,
};

// Starts a run: fresh counters and histories, state 1, and the loud detector started.
int MSD_Start();
// Takes `count` samples and analyses every window they complete. Reports the state, and the
// start and end of the speech as sample positions (window × 128), each -1 while unknown.
int MSD_DetectSpeech(const int16_t* samples, int count, int* state, int* start, int* end);
// Ends the run (state 0) and the loud detector.
int MSD_Stop();

// The loud detector: a stretch of more than 260 samples above 32000 in magnitude, with gaps
// shorter than 80 samples, is a burst.
void JF_Start();
void JF_Stop();
// Whether a burst closed within these samples or the open one is already long enough.
bool JF_Detect(const int16_t* samples, int count);

// What one analysed window showed, for traces.
struct MSD_WindowTrace {
    int window = 0;
    int state = 0;
    int level = -1;  // -1: the window was not measured (skipped, quiet or learning)
    int peak = -1;   // -1: not computed
    bool speech = false;
};
// Called with the module's lock held after each analysed window; an empty function stops it.
void MSD_SetWindowObserver(std::function<void(const MSD_WindowTrace&)> observer);

// The band values of one window (8 values, 128 × log2 of each band's energy up to a constant),
// as the detector computes them. For tests and traces.
void MSD_BandValues(const int16_t* window200, int16_t values[8]);

// Back to the state at load: idle, no observer. For tests.
void MSD_ResetForTesting();
