// The speech front end: its states and answers, how it stores input, what it sends for a
// spoken phrase, for noise and for near-silence, and how it cuts the coded stream into pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "voice/VoiceTestSupport.h"

namespace {

// The front end initialised, its callbacks set and started, with nothing put yet.
void startFrontEnd(std::vector<voicetest::Message>& messages, std::vector<std::vector<uint8_t>>& pieces) {
    MFE_ResetForTesting();
    ASSERT_EQ(MFE_Init(), MFE_OK);
    ASSERT_EQ(MFE_SetCallbacks([&](int code, int p1, int p2) { messages.push_back({code, p1, p2, 0}); },
                               [&](const uint8_t* d, int n) { pieces.emplace_back(d, d + n); }),
              MFE_OK);
    ASSERT_EQ(MFE_Start(), MFE_OK);
}

// Where the phrase is spoken in phrase_in_noise.wav (it follows 1 s of noise), in frames.
struct PhraseSpan {
    int first = -1, last = -1;
};
PhraseSpan phraseSpan() {
    const auto phrase = voicetest::audio("phrase");
    PhraseSpan span;
    for (size_t i = 0; i < phrase.size(); ++i) {
        if (std::abs(phrase[i]) < 1000) continue;
        if (span.first < 0) span.first = int((8000 + i) / 128);
        span.last = int((8000 + i) / 128);
    }
    return span;
}

}  // namespace

TEST(SpeechFrontEnd, OperationsInTheWrongStateAnswer102) {
    MFE_ResetForTesting();
    const uint8_t bytes[256] = {};
    struct Step {
        const char* what;
        std::function<int()> op;
        int expected;
    };
    auto put = [&] { return MFE_PutData(bytes, 256); };
    const std::vector<Step> steps = {
        {"put before init", put, MFE_ERR_STATE},
        {"process before init", MFE_Process, MFE_ERR_STATE},
        {"start before init", MFE_Start, MFE_ERR_STATE},
        {"stop before init", MFE_Stop, MFE_ERR_STATE},
        {"release before init", MFE_Release, MFE_ERR_STATE},
        {"unknown parameter", [] { return MFE_SetParam(11, 1); }, MFE_ERR_PARAM},
        {"init", MFE_Init, MFE_OK},
        {"init twice", MFE_Init, MFE_ERR_STATE},
        {"start without callbacks", MFE_Start, MFE_ERR_STATE},
        {"clear without callbacks", MFE_ClearCallbacks, MFE_ERR_STATE},
        {"callbacks", [] { return MFE_SetCallbacks(nullptr, nullptr); }, MFE_OK},
        {"callbacks twice", [] { return MFE_SetCallbacks(nullptr, nullptr); }, MFE_ERR_STATE},
        {"put before start", put, MFE_ERR_STATE},
        {"release with callbacks", MFE_Release, MFE_ERR_STATE},
        {"start", MFE_Start, MFE_OK},
        {"start twice", MFE_Start, MFE_ERR_STATE},
        {"parameter while running", [] { return MFE_SetParam(1, 10); }, MFE_ERR_STATE},
        {"put", put, MFE_OK},
        {"no bytes but a length", [] { return MFE_PutData(nullptr, 10); }, MFE_ERR_NO_DATA},
        {"clear while running", MFE_ClearCallbacks, MFE_ERR_STATE},
        {"release while running", MFE_Release, MFE_ERR_STATE},
        {"stop", MFE_Stop, MFE_OK},
        {"put after stop", put, MFE_ERR_STATE},
        {"process after stop", MFE_Process, MFE_ERR_STATE},
        {"clear", MFE_ClearCallbacks, MFE_OK},
        {"release", MFE_Release, MFE_OK},
        {"put after release", put, MFE_ERR_STATE},
        {"process after release", MFE_Process, MFE_ERR_STATE},
        {"parameter after release", [] { return MFE_SetParam(1, 10); }, MFE_OK},
    };
    for (const auto& s : steps) EXPECT_EQ(s.op(), s.expected) << s.what;
    EXPECT_EQ(MFE_GetState(), MFE_STATE_NOT_INITIALIZED);
}

TEST(SpeechFrontEnd, StoresInputByFramesOf128SamplesAndRefusesTooMuchAtOnce) {
    std::vector<voicetest::Message> messages;
    std::vector<std::vector<uint8_t>> pieces;
    startFrontEnd(messages, pieces);
    std::vector<uint8_t> bytes(192000, 0);
    int frames = -1, partial = -1;
    ASSERT_EQ(MFE_PutData(bytes.data(), 800), MFE_OK);
    MFE_FillForTesting(&frames, &partial);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(partial, 16);
    ASSERT_EQ(MFE_PutData(bytes.data(), 224), MFE_OK);  // the rest of the fourth frame
    MFE_FillForTesting(&frames, &partial);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(partial, 0);

    EXPECT_EQ(MFE_PutData(bytes.data(), 192000), MFE_ERR_TOO_MUCH_DATA);
    MFE_FillForTesting(&frames, &partial);
    EXPECT_EQ(frames, 4) << "nothing stored";
    EXPECT_EQ(MFE_PutData(bytes.data(), 191998), MFE_OK) << "just below the limit";
    MFE_FillForTesting(&frames, &partial);
    EXPECT_EQ(frames, 4 + 749);
    EXPECT_EQ(partial, 127);
}

TEST(SpeechFrontEnd, BracketsThePhraseAndItsCodedStreamDecodesToIt) {
    const auto input = voicetest::audio("phrase_in_noise");
    const PhraseSpan span = phraseSpan();
    ASSERT_GT(span.first, 0);
    const auto run = voicetest::runFrontEnd(input);

    const auto starts = run.all(MFE_MSG_SPEECH_START);
    const auto ends = run.all(MFE_MSG_SPEECH_END);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(run.all(MFE_MSG_NO_SPEECH).empty());
    // The detector marks speech from 9 windows before the run that started it, and its end about
    // half a second after the last voiced frame (the pause it waits, less what it takes back).
    // The tolerance: 0.25 s before the first loud frame … 0.1 s after it; the end within 0.5 s
    // after the last one, never before it.
    EXPECT_GE(starts[0]->p1, span.first - 16);
    EXPECT_LE(starts[0]->p1, span.first + 6);
    EXPECT_EQ(starts[0]->p2, starts[0]->p1) << "no base in single-sentence mode";
    EXPECT_GE(ends[0]->p1, span.last);
    EXPECT_LE(ends[0]->p1, span.last + 32);
    EXPECT_EQ(ends[0]->p2, 0);
    EXPECT_EQ(run.lastState, MFE_FS_SPEECH_ENDED);

    // One segment: its first piece leads with the output coding, every piece but the last is
    // 640 bytes, and the oracle decodes it into the phrase.
    ASSERT_FALSE(run.pieces.empty());
    const std::vector<uint8_t> prefix = {2, 0, 0, 0};
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), run.pieces[0].begin()));
    for (size_t i = 0; i + 1 < run.pieces.size(); ++i) EXPECT_EQ(run.pieces[i].size(), 640u) << i;
    auto stream = run.stream();
    const auto decoded = voicetest::oracleDecode(stream.data() + 4, stream.size() - 4);
    const size_t from = size_t(starts[0]->p1) * 128;
    ASSERT_GE(decoded.size(), size_t(ends[0]->p1 - starts[0]->p1) * 128);
    EXPECT_GT(voicetest::correlation(decoded.data(), input.data() + from, decoded.size()), 0.95);
}

TEST(SpeechFrontEnd, EndsWithNoSpeechAfterEightSecondsOfNoiseOrTheSleepTimeoutOfNearSilence) {
    struct Case {
        const char* file;
        double fromSeconds, toSeconds;  // where the input is when 0x8003 comes
    };
    // Noise: the detector gives up after 500 windows (8 s). Near-silence never begins its
    // learning; the Sleep Timeout of 60 s (3750 frames) ends it.
    const Case cases[] = {{"noise_bed", 8.0, 8.2}, {"near_silence", 3750 * 0.016, 3756 * 0.016}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto input = voicetest::audio(c.file);
        ASSERT_GT(input.size(), size_t(c.toSeconds * 8000));
        const auto run = voicetest::runFrontEnd(input);
        const auto noSpeech = run.all(MFE_MSG_NO_SPEECH);
        ASSERT_EQ(noSpeech.size(), 1u);
        EXPECT_EQ(run.messages.size(), 1u);
        EXPECT_TRUE(run.pieces.empty());
        EXPECT_GE(noSpeech[0]->samplesPut / 8000.0, c.fromSeconds);
        EXPECT_LE(noSpeech[0]->samplesPut / 8000.0, c.toSeconds);
        EXPECT_EQ(run.lastState, MFE_FS_NO_SPEECH);
    }
}

TEST(SpeechFrontEnd, SendsTheLoudMessageOncePerInput) {
    const auto bursts = voicetest::audio("bursts");
    for (int input = 0; input < 2; ++input) {
        const auto run = voicetest::runFrontEnd(bursts);
        EXPECT_EQ(run.all(MFE_MSG_TOO_LOUD).size(), 1u) << "input " << input;
    }
    const auto quiet = voicetest::runFrontEnd(voicetest::audio("noise_bed"));
    EXPECT_TRUE(quiet.all(MFE_MSG_TOO_LOUD).empty());
}

TEST(SpeechFrontEnd, CutsASegmentOf40FramesInto4PiecesOf640AndOneOf4) {
    std::vector<voicetest::Message> messages;
    std::vector<std::vector<uint8_t>> pieces;
    startFrontEnd(messages, pieces);
    // Quiet noise, then loud frames until speech starts, then loud frames up to 40 frames from
    // the segment's start, then the end of the input: the last frames are coded as it ends.
    const auto quiet = voicetest::frames({{'q', 40}});
    const auto loud = voicetest::frames({{'S', 200}}, 3);
    MFE_PutData(quiet.data(), int(quiet.size() * 2));
    MFE_Process();
    int segmentStart = -1;
    size_t written = 40, next = 0;
    while (next < 200) {
        if (segmentStart < 0 && !messages.empty()) segmentStart = messages[0].p1;
        if (segmentStart >= 0 && written >= size_t(segmentStart) + 40) break;
        MFE_PutData(loud.data() + next * 128, 256);
        ++next;
        ++written;
        MFE_Process();
    }
    ASSERT_GE(segmentStart, 0);
    ASSERT_EQ(messages[0].code, MFE_MSG_SPEECH_START);
    MFE_PutData(nullptr, 0);
    EXPECT_EQ(MFE_Process(), MFE_FS_SPEECH_ENDED);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].code, MFE_MSG_SPEECH_END);
    EXPECT_EQ(messages[1].p1, segmentStart + 39) << "the last frame read";

    std::vector<size_t> sizes;
    for (auto& p : pieces) sizes.push_back(p.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{640, 640, 640, 640, 4}));
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(std::vector<uint8_t>(pieces[0].begin(), pieces[0].begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    std::vector<int16_t> input = quiet;
    input.insert(input.end(), loud.begin(), loud.begin() + std::ptrdiff_t(next * 128));
    std::vector<uint8_t> codes(pieces[0].begin() + 4, pieces[0].end());
    for (size_t i = 1; i < pieces.size(); ++i) codes.insert(codes.end(), pieces[i].begin(), pieces[i].end());
    EXPECT_EQ(codes, voicetest::oracleEncode(input.data() + size_t(segmentStart) * 128, 40 * 128));
    MFE_Stop();
    MFE_ClearCallbacks();
    MFE_Release();
}

TEST(SpeechFrontEnd, ACallbackCannotStopTheFrontEndInsideItsPass) {
    std::vector<int> answers;
    MFE_ResetForTesting();
    MFE_Init();
    MFE_SetCallbacks(
        [&](int, int, int) {
            answers.push_back(MFE_Stop());
            answers.push_back(MFE_Process());
            answers.push_back(MFE_GetState());
        },
        nullptr);
    MFE_Start();
    const auto noise = voicetest::audio("noise_bed");
    for (size_t at = 0; at + 400 <= noise.size() && answers.empty(); at += 400) {
        MFE_PutData(noise.data() + at, 800);
        MFE_Process();
    }
    EXPECT_EQ(answers, (std::vector<int>{MFE_ERR_STATE, MFE_ERR_STATE, MFE_STATE_RUNNING}));
    EXPECT_EQ(MFE_Stop(), MFE_OK) << "after the pass";
    MFE_ClearCallbacks();
    MFE_Release();
}
