#pragma once
// Helpers of the voice tests: the generated voice audio, libspandsp's G.726 coder as the
// oracle, the front end driven as the engine drives it, and made-up frames for the detector.
#include <cstdint>
#include <string>
#include <vector>

namespace voicetest {

// A generated voice file ("phrase", "phrase_in_noise", "noise_bed", …) as 8000 Hz mono samples;
// empty when it is missing (the tests then fail).
std::vector<int16_t> audio(const std::string& name);

// libspandsp's G.726 at 32 kbit/s from linear samples, right packing, fresh state.
std::vector<uint8_t> oracleEncode(const int16_t* samples, size_t count);
std::vector<int16_t> oracleDecode(const uint8_t* codes, size_t bytes);

// Normalised correlation of two equally long stretches (1 = the same shape).
double correlation(const int16_t* a, const int16_t* b, size_t count);
// The best correlation of decoded speech with a stretch of the phrase it came from, over every
// start in steps of 128 samples (the speech begins where the detector found it).
double bestCorrelation(const std::vector<int16_t>& decoded, const std::vector<int16_t>& phrase);

struct Message {
    int code, p1, p2;
    size_t samplesPut;  // input samples put when it came
};
struct FrontEndRun {
    std::vector<Message> messages;
    std::vector<std::vector<uint8_t>> pieces;
    int lastState = 0;
    size_t samplesPut = 0;
    std::vector<const Message*> all(int code) const;
    std::vector<uint8_t> stream() const;  // every piece, in order
};
// Runs one voice input through the front end as the engine does: the parameters given as
// (id, value) pairs after the engine's single-sentence ones, 800-byte puts each followed by a
// pass until the input ends (or the samples run out: then an empty put and a last pass), and the
// whole stop, clear and release. The module is reset first.
FrontEndRun runFrontEnd(const std::vector<int16_t>& samples, const std::vector<std::pair<int, int>>& params = {});

// Made-up 128-sample frames: 'z' zeros, 'q' quiet noise (peak 60), 'n' noise of peak 1000,
// 's' soft speech-like noise (peak 600), 'S' loud speech-like noise (peak 8000). A pattern is
// runs like {{'q', 40}, {'S', 11}}.
std::vector<int16_t> frames(const std::vector<std::pair<char, int>>& pattern, uint32_t seed = 1);

}  // namespace voicetest
