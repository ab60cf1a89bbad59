/*
 * Supplies voice tests with input, a reference coder and a measure of likeness. Recorded or
 * made-up samples go through the front end, which hands back messages and coded pieces; the joined
 * pieces can then be decoded by the reference coder and correlated with the source. The front end
 * is one module-wide instance, so its runs cannot overlap.
 */
#include "voice/VoiceTestSupport.h"

#include <spandsp.h>

#include <algorithm>
#include <cmath>

#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "kit/media/AudioInput.h"
#include "support/AudioTestFiles.h"

namespace voicetest {

std::vector<int16_t> audio(const std::string& name) {
    std::vector<int16_t> samples;
    kit::AudioInput::readWav(testaudio::path(name + ".wav"), 8000, samples);
    return samples;
}

std::vector<uint8_t> oracleEncode(const int16_t* samples, size_t count) {
    g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    // At 32 kbit/s and 8000 Hz a sample takes 4 bits, so two share a byte: 400 samples get 201
    // bytes of room and shrink to the count the coder returns.
    std::vector<uint8_t> out(count / 2 + 1);
    out.resize(size_t(g726_encode(s, out.data(), samples, int(count))));
    g726_free(s);
    return out;
}

std::vector<int16_t> oracleDecode(const uint8_t* codes, size_t bytes) {
    g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    std::vector<int16_t> out(bytes * 2 + 2);
    out.resize(size_t(g726_decode(s, out.data(), codes, int(bytes))));
    g726_free(s);
    return out;
}

double correlation(const int16_t* a, const int16_t* b, size_t count) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < count; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // A silent or empty stretch scores 0 instead of dividing by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double bestCorrelation(const std::vector<int16_t>& decoded, const std::vector<int16_t>& phrase) {
    double best = 0;
    // The decoded speech may run up to 4000 samples past the phrase, and only the overlap is
    // compared. With 10000 decoded and 20000 in the phrase, the last start is 13952, comparing
    // 6048. The second condition keeps the subtraction below from wrapping.
    for (size_t offset = 0; offset + decoded.size() <= phrase.size() + 4000 && offset < phrase.size(); offset += 128) {
        const size_t n = std::min(decoded.size(), phrase.size() - offset);
        best = std::max(best, correlation(decoded.data(), phrase.data() + offset, n));
    }
    return best;
}

// The pointers refer into `messages`, so they last only while this run lives and its list is
// unchanged.
std::vector<const Message*> FrontEndRun::all(int code) const {
    std::vector<const Message*> found;
    for (auto& m : messages)
        if (m.code == code) found.push_back(&m);
    return found;
}

std::vector<uint8_t> FrontEndRun::stream() const {
    std::vector<uint8_t> s;
    for (auto& p : pieces) s.insert(s.end(), p.begin(), p.end());
    return s;
}

FrontEndRun runFrontEnd(const std::vector<int16_t>& samples, const std::vector<std::pair<int, int>>& params) {
    MFE_ResetForTesting();
    FrontEndRun run;
    MFE_SetParam(MFE_PARAM_NOISE_DETECTION, 0);
    MFE_SetParam(MFE_PARAM_MAX_SP_PAUSE, 30);
    MFE_SetParam(MFE_PARAM_SLEEP_TIMEOUT, 60);
    // Applied after the defaults, so a caller's value for the same id comes last, and before
    // MFE_Init.
    for (auto [id, value] : params) MFE_SetParam(id, value);
    MFE_Init();
    // Both callbacks hold `run` by reference, which is why they are cleared before it is returned.
    MFE_SetCallbacks([&](int code, int p1, int p2) { run.messages.push_back({code, p1, p2, run.samplesPut}); },
                     [&](const uint8_t* data, int length) { run.pieces.emplace_back(data, data + length); });
    MFE_Start();
    const size_t step = 400;
    for (size_t at = 0; at < samples.size(); at += step) {
        const size_t n = std::min(step, samples.size() - at);
        MFE_PutData(samples.data() + at, int(n * 2));
        // Counted before the pass, so a message raised in it includes the buffer just put.
        run.samplesPut += n;
        run.lastState = MFE_Process();
        if (run.lastState >= MFE_FS_SPEECH_ENDED) break;
    }
    if (run.lastState < MFE_FS_SPEECH_ENDED) {
        MFE_PutData(nullptr, 0);
        run.lastState = MFE_Process();
    }
    MFE_Stop();
    MFE_ClearCallbacks();
    MFE_Release();
    return run;
}

std::vector<int16_t> frames(const std::vector<std::pair<char, int>>& pattern, uint32_t seed) {
    std::vector<int16_t> out;
    uint32_t state = seed * 2654435761u + 1;
    auto uniform = [&](int peak) {
        // The state carries on from run to run, so a pattern and seed always give the same
        // samples. Peak 60 takes a remainder of 0 to 120 and shifts it to -60 to 60.
        state = state * 1664525u + 1013904223u;
        return int16_t(int((state >> 8) % uint32_t(2 * peak + 1)) - peak);
    };
    for (auto [kind, count] : pattern) {
        const int peak = kind == 'q' ? 60 : kind == 'n' ? 1000 : kind == 's' ? 600 : kind == 'S' ? 8000 : 0;
        for (int i = 0; i < count * 128; ++i) out.push_back(peak ? uniform(peak) : int16_t(0));
    }
    return out;
}

}  // namespace voicetest
