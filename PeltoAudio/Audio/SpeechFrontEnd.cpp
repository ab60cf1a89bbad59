/*
 * Buffers incoming samples in a ring, feeds them frame by frame to the speech detector, codes the
 * frames it calls speech and reports through two callbacks. MFE_PutData stores samples or marks
 * the end; MFE_Process does the work, with process() reading frames, act() turning the detector's
 * answer into messages, and encodeUpTo() filling the code buffer that deliver() empties. The
 * shared state sits behind one recursive lock. Calls go in the order init, set callbacks, start,
 * put and process in turn, stop, clear callbacks, release.
 */
#include "PeltoAudio/Audio/SpeechFrontEnd.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PeltoAudio/Audio/G726Encoder.h"
#include "PeltoAudio/Audio/SpeechDetector.h"
#include "PeltoAudio/Audio/SpeechParams.h"

namespace {

constexpr int kRingSamples = MFE_RING_FRAMES * MFE_FRAME_SAMPLES;
constexpr int kMaxPutBytes = 2 * MFE_FRAME_SAMPLES * MFE_RING_FRAMES;  // 192000
constexpr int kWindowSamples = 200;
constexpr int kFftPoints = 256;
constexpr int kPrefixBytes = 4;
constexpr int kCodeBytesPerFrame = MFE_FRAME_SAMPLES / 2;
constexpr int kMinSleepTimeout = 5;

// Frame counters run on from MFE_Start without wrapping and are reduced modulo 750 only to address
// the ring. `readIndex`, `encodeIndex` and `base` count from the start of the input,
// `segmentStart` from `base`.
struct FrontEnd {
    int iface = MFE_STATE_NOT_INITIALIZED;
    int fs = MFE_FS_DETECTOR_IDLE;
    std::unique_ptr<int16_t[]> ring;    // DataBuffer: 750 frames
    std::unique_ptr<int16_t[]> window;  // the analysis window, reserved with the ring
    std::unique_ptr<int16_t[]> fft;
    int sleepFrames = 0;

    int writePos = 0;       // next sample of the ring to write
    int framesWritten = 0;  // complete frames received
    int partial = 0;        // samples of the incomplete frame
    int readIndex = 0;
    int base = 0;
    int segmentStart = 0;
    int encodeIndex = 0;
    int lastEnd = INT_MAX;
    int speechTotal = 0;
    bool endOfInput = false;
    std::vector<uint8_t> codes;
    bool firstPieceSent = false;
    bool loudSent = false;
    G726Encoder encoder;

    MFE_MessageCallback onMessage;
    MFE_DataCallback onData;
    bool inPass = false;
};

FrontEnd gFrontEnd;

void message(FrontEnd& f, int code, int p1, int p2) {
    if (f.onMessage) f.onMessage(code, p1, p2);
}

void sendData(FrontEnd& f, const uint8_t* data, size_t length) {
    if (f.onData && length > 0) f.onData(data, int(length));
}

// Hands `n` code bytes from the front of the code buffer to the caller, the segment's first
// delivery led by the output coding.
void deliver(FrontEnd& f, size_t n) {
    // `n` must not exceed the size of the code buffer. With nothing to send, no lone prefix goes
    // out. The coding is written low byte first, so 2 becomes 02 00 00 00. The bytes handed over
    // live only until the callback returns, so a receiver that needs them longer must copy them.
    if (n == 0) return;
    if (!f.firstPieceSent) {
        std::vector<uint8_t> piece(kPrefixBytes + n);
        const uint32_t coding = MFE_OUTPUT_CODING;
        for (int i = 0; i < kPrefixBytes; ++i) piece[size_t(i)] = uint8_t(coding >> (8 * i));
        std::memcpy(piece.data() + kPrefixBytes, f.codes.data(), n);
        f.firstPieceSent = true;
        sendData(f, piece.data(), piece.size());
    } else {
        sendData(f, f.codes.data(), n);
    }
    f.codes.erase(f.codes.begin(), f.codes.begin() + std::ptrdiff_t(n));
}

void deliverAll(FrontEnd& f) { deliver(f, f.codes.size()); }

// Codes frames through `last` inclusive, and does nothing if they are coded already. A frame gives
// 64 bytes, so ten give 640: the first piece takes 636 of them behind its 4-byte prefix and leaves
// 4, and from then on every ten frames fill one more piece.
void encodeUpTo(FrontEnd& f, int last) {
    uint8_t bytes[kCodeBytesPerFrame];
    for (; f.encodeIndex <= last; ++f.encodeIndex) {
        const int16_t* frame = f.ring.get() + (f.encodeIndex % MFE_RING_FRAMES) * MFE_FRAME_SAMPLES;
        f.encoder.encodePacked(frame, MFE_FRAME_SAMPLES, bytes);
        f.codes.insert(f.codes.end(), bytes, bytes + kCodeBytesPerFrame);
        for (;;) {
            const size_t piece = f.firstPieceSent ? MFE_PIECE_BYTES : MFE_PIECE_BYTES - kPrefixBytes;
            if (f.codes.size() < piece) break;
            deliver(f, piece);
        }
    }
}

// Codes the frames so far held back as a possible pause, then delivers what is left before sending
// the message, so the end arrives after the last bytes. `speechTotal` also covers earlier
// sentences: if one was found, the input ends with an end of speech even when nothing followed it.
void endInput(FrontEnd& f) {
    if (f.fs == MFE_FS_IN_SPEECH) encodeUpTo(f, f.readIndex);
    f.lastEnd = f.readIndex;
    if (f.fs == MFE_FS_IN_SPEECH) f.speechTotal += f.lastEnd - f.segmentStart;
    f.fs = MFE_FS_SPEECH_ENDED;
    deliverAll(f);
    if (f.speechTotal > 0) {
        message(f, MFE_MSG_SPEECH_END, f.lastEnd, 0);
    } else {
        message(f, MFE_MSG_NO_SPEECH, 0, 0);
        f.fs = MFE_FS_NO_SPEECH;
    }
}

// Acts on the detector's state; answers false when the pass must stop.
bool act(FrontEnd& f, int state, int start, int end) {
    // `start` and `end` are frames of the current detector run, and adding `base` turns them into
    // input frames. While `start` is -1, no segment opens.
    const SpeechParams& p = speechParams();
    const bool noiseDetection = p.noiseDetection != 0;
    switch (state) {
        case MSD_BEFORE_SPEECH:
            f.fs = MFE_FS_LISTENING;
            return true;
        case MSD_IN_SPEECH:
            if (f.fs != MFE_FS_IN_SPEECH && start >= 0) {
                f.fs = MFE_FS_IN_SPEECH;
                f.segmentStart = start < 2 ? 2 : start;
                message(f, MFE_MSG_SPEECH_START, f.segmentStart, f.segmentStart + f.base);
                // G.726 is adaptive, so its state depends on the samples already coded. Starting
                // afresh lets each segment be decoded by itself.
                f.encoder.reset();
                f.encodeIndex = f.segmentStart + f.base;
            }
            // The newest `maxSpPause` frames are held back, since they may prove to be the closing
            // pause: at frame 100 with a pause of 40, coding reaches frame 60.
            if (f.fs == MFE_FS_IN_SPEECH) encodeUpTo(f, f.readIndex - p.maxSpPause);
            return true;
        case MSD_SPEECH_ENDED:
            if (f.fs == MFE_FS_SPEECH_ENDED || start < 0 || start > end) return true;
            encodeUpTo(f, end + f.base);
            f.fs = MFE_FS_SPEECH_ENDED;
            f.lastEnd = end;
            deliverAll(f);
            message(f, MFE_MSG_SPEECH_END, end, noiseDetection ? end + f.base : 0);
            if (noiseDetection) {
                // Listen on for a further sentence with a fresh detector, from the end of this one.
                f.fs = MFE_FS_LISTENING;
                // The detector had to read past the end to recognise it, so reading goes back for
                // the frames in between: an end at 102 found at `readIndex` 144 resumes from 102.
                // The message above must go out before `base` changes, as it reports the end with
                // the old one.
                f.base += end;
                f.speechTotal += end - f.segmentStart;
                MSD_Stop();
                MSD_Start();
                f.firstPieceSent = false;
                f.readIndex = f.base;
            }
            return true;
        case MSD_NO_SPEECH:
            f.fs = MFE_FS_NO_SPEECH;
            message(f, MFE_MSG_NO_SPEECH, 0, 0);
            return false;
        case MSD_SPEECH_TOO_LONG:
            message(f, MFE_MSG_SPEECH_END, 0, 0);
            f.fs = MFE_FS_SPEECH_ENDED;
            return true;
        default:
            f.fs = MFE_FS_LISTENING;
            return true;
    }
}

// Moves `readIndex` one frame at a time and gives the detector the frame two behind it: with 10
// frames stored, reading stops at 9 and the detector has had frames 0 to 7. The end of input is
// acted on only when reading has caught up, so speech still waiting in the ring is not lost.
int process(FrontEnd& f) {
    const SpeechParams& p = speechParams();
    for (;;) {
        if (f.readIndex >= f.framesWritten - 1 || f.fs >= MFE_FS_SPEECH_ENDED) {
            if (f.readIndex >= f.framesWritten - 1 && f.fs <= MFE_FS_IN_SPEECH && f.endOfInput) endInput(f);
            break;
        }
        f.readIndex += 1;
        if (f.fs == MFE_FS_LISTENING && f.readIndex > f.sleepFrames) {
            f.fs = MFE_FS_NO_SPEECH;
            if (f.speechTotal > 0)
                message(f, MFE_MSG_SPEECH_END, f.lastEnd, 0);
            else
                message(f, MFE_MSG_NO_SPEECH, 0, 0);
            break;
        }
        // This wait counts from the end of the last sentence, while the sleep limit above counts
        // from the start of the input.
        if (p.noiseDetection != 0 && f.base != 0 && f.fs == MFE_FS_LISTENING &&
            f.readIndex - f.base > p.nextSentenceWait) {
            f.lastEnd = f.readIndex;
            f.fs = MFE_FS_SPEECH_ENDED;
            deliverAll(f);
            message(f, MFE_MSG_SPEECH_END, 0, f.lastEnd);
            break;
        }
        if (f.readIndex < 2) continue;
        const int16_t* frame = f.ring.get() + ((f.readIndex - 2) % MFE_RING_FRAMES) * MFE_FRAME_SAMPLES;
        if (JF_Detect(frame, MFE_FRAME_SAMPLES) && !f.loudSent) {
            message(f, MFE_MSG_TOO_LOUD, 0, 0);
            f.loudSent = true;
        }
        int state = 0, start = -1, end = -1;
        if (MSD_DetectSpeech(frame, MFE_FRAME_SAMPLES, &state, &start, &end) != MSD_OK) return MFE_ERR_INTERNAL;
        if (!act(f, state, start < 0 ? -1 : start / MFE_FRAME_SAMPLES, end < 0 ? -1 : end / MFE_FRAME_SAMPLES)) break;
    }
    return f.fs;
}

// Marks a pass in progress for the length of a scope.
struct PassScope {
    // The recursive lock lets a callback on this thread through, so `inPass` is what makes start,
    // stop, clear, release and a nested pass answer MFE_ERR_STATE. The destructor clears it on
    // every way out, exceptions included.
    explicit PassScope(FrontEnd& f) : f(f) { f.inPass = true; }
    ~PassScope() { f.inPass = false; }
    FrontEnd& f;
};

}  // namespace

SpeechParams& speechParams() {
    static SpeechParams params;
    return params;
}

// Recursive because front-end calls hold it while calling the detector, which takes it again. Code
// that uses the reference from speechParams() must hold it too, as that function does not lock.
std::recursive_mutex& speechModuleLock() {
    static std::recursive_mutex lock;
    return lock;
}

int MFE_Init() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_NOT_INITIALIZED) return MFE_ERR_STATE;
    MSD_Stop();
    SpeechParams& p = speechParams();
    if (p.sleepTimeout < kMinSleepTimeout) p.sleepTimeout = kMinSleepTimeout;
    // Computed only here, so a timeout set after MFE_Init waits for the next one. The division
    // rounds down: 5 s gives 5000 / 16 = 312 frames.
    f.sleepFrames = p.sleepTimeout * 1000 / 16;
    f.ring.reset(new (std::nothrow) int16_t[kRingSamples]);
    f.window.reset(new (std::nothrow) int16_t[kWindowSamples]);
    f.fft.reset(new (std::nothrow) int16_t[kFftPoints]);
    // On failure the buffers that were obtained are freed and the state stays not initialised, so
    // the call can be repeated.
    if (!f.ring || !f.window || !f.fft) {
        speechLog("VAD module initialization fail.");
        f.ring.reset();
        f.window.reset();
        f.fft.reset();
        return MFE_ERR_INIT;
    }
    speechLog("MFPLP feature, frame size %d", 13);
    f.iface = MFE_STATE_INITIALIZED;
    return MFE_OK;
}

int MFE_SetParam(int id, int value) {
    std::lock_guard lock(speechModuleLock());
    if (gFrontEnd.iface == MFE_STATE_RUNNING) return MFE_ERR_STATE;
    SpeechParams& p = speechParams();
    switch (id) {
        case MFE_PARAM_MAX_WAIT_DUR: p.maxWaitDur = value; break;
        case MFE_PARAM_MAX_SP_DUR: p.maxSpDur = value; break;
        case MFE_PARAM_MAX_SP_PAUSE: p.maxSpPause = value; break;
        case MFE_PARAM_MIN_SP_DUR: p.minSpDur = value; break;
        case MFE_PARAM_SLEEP_TIMEOUT: p.sleepTimeout = value; break;
        case MFE_PARAM_ST_THLD: p.stThld = value; break;
        case MFE_PARAM_ED_THLD: p.edThld = value; break;
        case MFE_PARAM_OFFSET: p.offset = value; break;
        case MFE_PARAM_NEXT_SENTENCE_WAIT: p.nextSentenceWait = value; break;
        case MFE_PARAM_NOISE_DETECTION: p.noiseDetection = value != 0 ? 1 : 0; break;
        default: return MFE_ERR_PARAM;
    }
    return MFE_OK;
}

int MFE_SetCallbacks(MFE_MessageCallback onMessage, MFE_DataCallback onData) {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_INITIALIZED) return MFE_ERR_STATE;
    f.onMessage = std::move(onMessage);
    f.onData = std::move(onData);
    f.iface = MFE_STATE_CALLBACKS_SET;
    return MFE_OK;
}

// The ring keeps its old samples, but with the counters at 0 they are replaced before being read.
// Codes left from a stopped run are discarded.
int MFE_Start() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_CALLBACKS_SET || f.inPass) return MFE_ERR_STATE;
    MSD_Start();
    f.encoder.reset();
    f.writePos = f.framesWritten = f.partial = 0;
    f.readIndex = f.base = f.segmentStart = f.encodeIndex = 0;
    f.speechTotal = 0;
    f.lastEnd = INT_MAX;
    f.endOfInput = false;
    f.codes.clear();
    f.firstPieceSent = false;
    f.loudSent = false;
    f.fs = MFE_FS_LISTENING;
    f.iface = MFE_STATE_RUNNING;
    return MFE_OK;
}

// Nothing here waits for `readIndex`, so MFE_Process has to keep up: beyond 750 frames the oldest
// samples are overwritten. Once speech has ended, data is dropped and the answer is still MFE_OK.
int MFE_PutData(const void* data, int length) {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_RUNNING) return MFE_ERR_STATE;
    if (f.fs >= MFE_FS_SPEECH_ENDED) return MFE_OK;
    if (length == 0) {
        f.endOfInput = true;
        return MFE_OK;
    }
    if (!data || length < 0) return MFE_ERR_NO_DATA;
    if (length >= kMaxPutBytes) {
        speechLog("Send too more data at one time. (SHOULD: buflen<=%d*%d*%d)", 2, MFE_FRAME_SAMPLES, MFE_RING_FRAMES);
        speechLog("WARNING: decoder may not run properly.");
        return MFE_ERR_TOO_MUCH_DATA;
    }
    if (f.writePos < 0 || f.writePos >= kRingSamples || f.partial < 0 || f.partial >= MFE_FRAME_SAMPLES)
        return MFE_ERR_INTERNAL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // An odd last byte is dropped. Samples are joined low byte first, whatever the machine's own
    // byte order.
    const int samples = length / 2;
    for (int i = 0; i < samples; ++i) {
        f.ring[size_t(f.writePos)] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        f.writePos = (f.writePos + 1) % kRingSamples;
    }
    // Samples short of a frame are carried over: 100 from before and 300 new make 400, which is 3
    // frames and 16 left.
    const int total = f.partial + samples;
    f.framesWritten += total / MFE_FRAME_SAMPLES;
    f.partial = total % MFE_FRAME_SAMPLES;
    return MFE_OK;
}

int MFE_Process() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_RUNNING || f.inPass) return MFE_ERR_STATE;
    if (f.readIndex < 0 || f.readIndex > f.framesWritten) return MFE_ERR_INTERNAL;
    PassScope pass(f);
    return process(f);
}

int MFE_GetState() {
    std::lock_guard lock(speechModuleLock());
    return gFrontEnd.iface;
}

// Codes not yet delivered are not sent. The callbacks stay set, so a new input can start directly.
int MFE_Stop() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if ((f.iface != MFE_STATE_CALLBACKS_SET && f.iface != MFE_STATE_RUNNING) || f.inPass) return MFE_ERR_STATE;
    MSD_Stop();
    f.fs = MFE_FS_DETECTOR_IDLE;
    f.iface = MFE_STATE_CALLBACKS_SET;
    return MFE_OK;
}

int MFE_ClearCallbacks() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_CALLBACKS_SET || f.inPass) return MFE_ERR_STATE;
    f.onMessage = nullptr;
    f.onData = nullptr;
    f.iface = MFE_STATE_INITIALIZED;
    return MFE_OK;
}

// The callbacks must be cleared first, as the initialised state is required here. Parameters
// outlive the release and apply to the next MFE_Init.
int MFE_Release() {
    std::lock_guard lock(speechModuleLock());
    FrontEnd& f = gFrontEnd;
    if (f.iface != MFE_STATE_INITIALIZED || f.inPass) return MFE_ERR_STATE;
    if (!f.ring) return MFE_ERR_INTERNAL;
    f.ring.reset();
    f.window.reset();
    f.fft.reset();
    f.codes = {};
    f.iface = MFE_STATE_NOT_INITIALIZED;
    speechLog("Program exit normally.");
    return MFE_OK;
}

void MFE_FillForTesting(int* framesWritten, int* partialSamples) {
    std::lock_guard lock(speechModuleLock());
    if (framesWritten) *framesWritten = gFrontEnd.framesWritten;
    if (partialSamples) *partialSamples = gFrontEnd.partial;
}

// Checks no state, so it must not run inside a callback: it would destroy the very function being
// called.
void MFE_ResetForTesting() {
    std::lock_guard lock(speechModuleLock());
    gFrontEnd = FrontEnd{};
    speechParams() = SpeechParams{};
    MSD_ResetForTesting();
}
