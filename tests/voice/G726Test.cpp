// Our G.726 coder against libspandsp's, byte for byte, on every kind of signal; and the coded
// stream of the front end against the oracle coding the same frames from a fresh state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/G726Encoder.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "voice/VoiceTestSupport.h"

TEST(G726, CodesEqualTheOracleForSpeechTonesSilenceAndFullScaleNoise) {
    std::vector<std::pair<std::string, std::vector<int16_t>>> signals = {
        {"speech", voicetest::audio("phrase")},
        {"speech in noise", voicetest::audio("phrase_in_noise")},
        {"tone sweep", voicetest::audio("tone_sweep")},
        {"full-scale noise", voicetest::audio("noise_full")},
        {"clipped bursts", voicetest::audio("bursts")},
        {"silence", std::vector<int16_t>(16000, 0)},
        {"full-scale square", {}},
    };
    for (int i = 0; i < 16000; ++i) signals.back().second.push_back(int16_t((i / 3) % 2 ? 32767 : -32768));
    for (auto& [name, samples] : signals) {
        SCOPED_TRACE(name);
        samples.resize(samples.size() & ~size_t(1));  // whole bytes
        ASSERT_GT(samples.size(), 8000u);
        G726Encoder encoder;
        std::vector<uint8_t> ours(samples.size() / 2);
        ASSERT_EQ(encoder.encodePacked(samples.data(), samples.size(), ours.data()), ours.size());
        EXPECT_EQ(ours, voicetest::oracleEncode(samples.data(), samples.size()));
    }
}

TEST(G726, PacksTheEarlierSampleIntoTheLowFourBits) {
    G726Encoder one, two;
    const int16_t samples[2] = {12000, -12000};
    const uint8_t first = one.encode(samples[0]);
    const uint8_t second = one.encode(samples[1]);
    uint8_t packed = 0;
    two.encodePacked(samples, 2, &packed);
    EXPECT_EQ(packed, uint8_t(first | second << 4));
    EXPECT_NE(first, second);
}

TEST(G726, TheFrontEndCodesEachSegmentFromAFreshState) {
    // Three sentences half a second apart, with noise detection on: each ends, and the next
    // begins a new segment.
    const auto source = voicetest::audio("phrase_in_noise");
    const size_t phrase = voicetest::audio("phrase").size();
    ASSERT_GT(source.size(), 8000 + phrase + 8000);
    std::vector<int16_t> input(source.begin(), source.begin() + std::ptrdiff_t(8000 + phrase + 4000));
    for (int again = 0; again < 2; ++again)
        input.insert(input.end(), source.begin() + 8000, source.begin() + std::ptrdiff_t(8000 + phrase + 4000));
    input.insert(input.end(), source.end() - 8000, source.end());
    const auto run = voicetest::runFrontEnd(
        input, {{MFE_PARAM_NOISE_DETECTION, 1}, {MFE_PARAM_MAX_SP_PAUSE, 8}, {MFE_PARAM_NEXT_SENTENCE_WAIT, 120}});
    const auto starts = run.all(MFE_MSG_SPEECH_START);
    ASSERT_GE(starts.size(), 2u);

    // Split the stream at each segment's prefix 02 00 00 00: no code byte is 00, as the all-zero
    // code is never sent, so only a segment's first piece begins so.
    std::vector<std::vector<uint8_t>> segments;
    for (const auto& piece : run.pieces) {
        const bool first = piece.size() >= 4 && piece[0] == 2 && piece[1] == 0 && piece[2] == 0 && piece[3] == 0;
        if (first && segments.size() < starts.size()) segments.emplace_back(piece.begin() + 4, piece.end());
        else if (!segments.empty()) segments.back().insert(segments.back().end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(segments.size(), starts.size());
    for (size_t s = 0; s < segments.size(); ++s) {
        SCOPED_TRACE("segment " + std::to_string(s));
        const size_t from = size_t(starts[s]->p2) * 128;
        const size_t count = segments[s].size() * 2;
        ASSERT_LE(from + count, input.size());
        EXPECT_EQ(segments[s], voicetest::oracleEncode(input.data() + from, count));
    }
}
