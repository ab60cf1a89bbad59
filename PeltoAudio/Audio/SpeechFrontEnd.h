#pragma once
// The speech front end of voice search: it takes the microphone's 8000 Hz 16-bit samples of
// one voice input, finds where speech starts and ends with the speech detector, codes only the
// speech with G.726 at 32 kbit/s and hands the coded bytes (pieces of 640 bytes, a segment's
// first one led by the 4-byte output coding) and a few messages to its caller.
//
// A procedural module with process-wide state. Threads: any; every operation runs under the
// module's one lock, so none overlap. The callbacks run synchronously inside MFE_Process with
// that lock held: they may read the state but must not stop, clear or release the front end
// (such calls answer MFE_ERR_STATE there); a caller that decides to end the input inside a
// callback stops it after the pass has returned.
#include <cstdint>
#include <functional>

// Interface states.
enum {
    MFE_STATE_INITIALIZED = 0,
    MFE_STATE_CALLBACKS_SET = 1,
    MFE_STATE_RUNNING = 2,
    MFE_STATE_NOT_INITIALIZED = 4,
};

// Front-end states (the answer of MFE_Process).
enum {
    MFE_FS_DETECTOR_IDLE = -1,
    MFE_FS_LISTENING = 0,
    MFE_FS_IN_SPEECH = 1,
    MFE_FS_SPEECH_ENDED = 2,
    MFE_FS_NO_SPEECH = 3,
};

// Messages: (code, parameter 1, parameter 2).
enum {
    MFE_MSG_NO_SPEECH = 0x8003,     // 0, 0
    MFE_MSG_SPEECH_START = 0x8004,  // segment start, segment start + base
    MFE_MSG_SPEECH_END = 0x8005,    // end frame (or 0: the input must stop), 0 or a frame
    MFE_MSG_TOO_LOUD = 0x8009,      // 0, 0
};

// Results.
enum {
    MFE_OK = 0,
    MFE_ERR_INTERNAL = -100,
    MFE_ERR_STATE = -102,
    MFE_ERR_NO_DATA = -103,
    MFE_ERR_PARAM = -109,
    MFE_ERR_TOO_MUCH_DATA = -118,
    MFE_ERR_INIT = -120,
};

// Parameter numbers of MFE_SetParam (frames are 16 ms).
enum {
    MFE_PARAM_MAX_WAIT_DUR = 1,
    MFE_PARAM_MAX_SP_DUR = 2,
    MFE_PARAM_MAX_SP_PAUSE = 3,
    MFE_PARAM_MIN_SP_DUR = 4,
    MFE_PARAM_SLEEP_TIMEOUT = 5,  // seconds
    MFE_PARAM_ST_THLD = 6,
    MFE_PARAM_ED_THLD = 7,
    MFE_PARAM_OFFSET = 8,
    MFE_PARAM_NEXT_SENTENCE_WAIT = 9,
    MFE_PARAM_NOISE_DETECTION = 10,
};

inline constexpr int MFE_VOICE_CODING = 4;    // input: 8000 Hz 16-bit linear, little-endian
inline constexpr int MFE_OUTPUT_CODING = 2;   // output: G.726 32 kbit/s
inline constexpr int MFE_FRAME_SAMPLES = 128; // 16 ms
inline constexpr int MFE_RING_FRAMES = 750;   // 12 s
inline constexpr int MFE_PIECE_BYTES = 640;

using MFE_MessageCallback = std::function<void(int message, int param1, int param2)>;
using MFE_DataCallback = std::function<void(const uint8_t* data, int length)>;

int MFE_Init();
int MFE_SetParam(int id, int value);
int MFE_SetCallbacks(MFE_MessageCallback onMessage, MFE_DataCallback onData);
int MFE_Start();
// Stores little-endian 16-bit samples; a length of 0 marks the end of the input.
int MFE_PutData(const void* data, int length);
// One processing pass over the frames stored; answers the front-end state after it.
int MFE_Process();
int MFE_GetState();
int MFE_Stop();
int MFE_ClearCallbacks();
int MFE_Release();

// How much input the ring holds: complete frames received and samples of the incomplete one.
// For tests.
void MFE_FillForTesting(int* framesWritten, int* partialSamples);
// Back to the state at load (not initialised, default parameters, no callbacks). For tests.
void MFE_ResetForTesting();
