// Runs a WAV file through the voice client's speech front end as the engine feeds it (50 ms
// buffers, a pass after each) and prints, window by window, the detector's state, level and
// peak, then the front end's messages; the coded stream (what the voice packets would carry)
// goes to a file.
//
//   detector-trace [--multi] [--out FILE] (--mic-wav FILE | FILE)
//
// --multi listens on for further sentences, as the engine's multi-sentence mode does.
#include <cstdio>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/SpeechDetector.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "kit/media/AudioInput.h"

namespace {

constexpr size_t kBufferBytes = 800;

struct Trace {
    std::vector<uint8_t> stream;
    int pieces = 0;
    int firstStart = -1;
    int lastEnd = -1;
};

const char* stateName(int state) {
    switch (state) {
        case MSD_BEFORE_SPEECH: return "waiting";
        case MSD_IN_SPEECH: return "speech";
        case MSD_SPEECH_ENDED: return "ended";
        case MSD_NO_SPEECH: return "no-speech";
        case MSD_SPEECH_TOO_LONG: return "too-long";
        default: return "idle";
    }
}

int usage() {
    std::fprintf(stderr, "usage: detector-trace [--multi] [--out FILE] (--mic-wav FILE | FILE)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out;
    bool multi = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--multi") multi = true;
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--mic-wav" && i + 1 < argc && in.empty()) in = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && in.empty()) in = arg;
        else return usage();
    }
    if (in.empty()) return usage();
    std::vector<int16_t> samples;
    if (!kit::AudioInput::readWav(in, 8000, samples)) {
        std::fprintf(stderr, "detector-trace: cannot read %s as a WAV file\n", in.c_str());
        return 2;
    }

    // The engine's settings for its two modes.
    MFE_SetParam(MFE_PARAM_NOISE_DETECTION, multi ? 1 : 0);
    MFE_SetParam(MFE_PARAM_MAX_SP_PAUSE, multi ? 8 : 30);
    MFE_SetParam(MFE_PARAM_SLEEP_TIMEOUT, 60);
    if (multi) MFE_SetParam(MFE_PARAM_NEXT_SENTENCE_WAIT, 120);
    if (MFE_Init() != MFE_OK) {
        std::fprintf(stderr, "detector-trace: the front end does not start\n");
        return 1;
    }
    MSD_SetWindowObserver([](const MSD_WindowTrace& w) {
        std::printf("window %4d  state %d %-9s  level %5d  peak %5d  speech %d\n", w.window, w.state,
                    stateName(w.state), w.level, w.peak, w.speech ? 1 : 0);
    });
    Trace trace;
    MFE_SetCallbacks(
        [&](int message, int p1, int p2) {
            switch (message) {
                case MFE_MSG_SPEECH_START:
                    std::printf("0x8004 speech start: frame %d (input frame %d)\n", p1, p2);
                    if (trace.firstStart < 0) trace.firstStart = p2;
                    break;
                case MFE_MSG_SPEECH_END:
                    std::printf("0x8005 speech end: %d, %d\n", p1, p2);
                    // (end, 0) or (end, input frame) ends a sentence; (0, …) only the input.
                    if (p1 > 0) trace.lastEnd = p2 > 0 ? p2 : p1;
                    break;
                case MFE_MSG_NO_SPEECH:
                    std::printf("0x8003 no speech\n");
                    break;
                case MFE_MSG_TOO_LOUD: std::printf("0x8009 too loud\n"); break;
                default: std::printf("0x%04x %d, %d\n", message, p1, p2); break;
            }
        },
        [&](const uint8_t* data, int length) {
            ++trace.pieces;
            std::printf("piece %d: %d bytes\n", trace.pieces, length);
            trace.stream.insert(trace.stream.end(), data, data + length);
        });
    MFE_Start();

    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    const size_t total = samples.size() * 2;
    // As the engine does, the feeding ends once the input has ended.
    for (size_t at = 0; at < total; at += kBufferBytes) {
        const size_t n = std::min(kBufferBytes, total - at);
        MFE_PutData(bytes + at, int(n));
        if (MFE_Process() >= MFE_FS_SPEECH_ENDED) break;
    }
    if (MFE_GetState() == MFE_STATE_RUNNING) {
        MFE_PutData(nullptr, 0);
        MFE_Process();
    }
    MFE_Stop();
    MFE_ClearCallbacks();
    MFE_Release();
    MSD_SetWindowObserver(nullptr);

    if (!out.empty()) {
        FILE* f = std::fopen(out.c_str(), "wb");
        const bool written = f && std::fwrite(trace.stream.data(), 1, trace.stream.size(), f) == trace.stream.size();
        if (!f || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "detector-trace: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (trace.firstStart < 0 || trace.lastEnd < 0) {
        std::printf("detector-trace: no speech found\n");
        return 1;
    }
    std::printf("detector-trace: speech from frame %d to frame %d, %zu bytes in %d pieces%s%s\n", trace.firstStart,
                trace.lastEnd, trace.stream.size(), trace.pieces, out.empty() ? "" : " written to ", out.c_str());
    return 0;
}
