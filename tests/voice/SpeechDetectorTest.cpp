// The speech detector and the loud detector on made-up frames: 'q' quiet noise, 'z' zeros,
// 's' soft and 'S' loud speech-like noise (see VoiceTestSupport.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeltoAudio/Audio/SpeechDetector.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "voice/VoiceTestSupport.h"

namespace {

struct DetectorRun {
    std::vector<MSD_WindowTrace> windows;
    int state = 0, start = -1, end = -1;
    int firstMeasured() const {
        for (auto& w : windows)
            if (w.level >= 0) return w.window;
        return -1;
    }
    // The window at which the state first became `state`.
    int windowOf(int state) const {
        for (auto& w : windows)
            if (w.state == state) return w.window;
        return -1;
    }
};

DetectorRun detect(const std::vector<std::pair<char, int>>& pattern, const std::vector<std::pair<int, int>>& params = {}) {
    MFE_ResetForTesting();
    for (auto [id, value] : params) MFE_SetParam(id, value);
    DetectorRun run;
    MSD_SetWindowObserver([&](const MSD_WindowTrace& w) { run.windows.push_back(w); });
    MSD_Start();
    const auto samples = voicetest::frames(pattern);
    for (size_t at = 0; at + 128 <= samples.size(); at += 128)
        EXPECT_EQ(MSD_DetectSpeech(samples.data() + at, 128, &run.state, &run.start, &run.end), MSD_OK);
    MSD_Stop();
    MSD_SetWindowObserver(nullptr);
    return run;
}

}  // namespace

TEST(SpeechDetector, DecidesOnMadeUpWindows) {
    struct Case {
        std::string what;
        std::vector<std::pair<char, int>> pattern;
        std::vector<std::pair<int, int>> params;
        int firstMeasured;  // first window with a level: the end of learning
        int state;          // at the end
        int atWindow;       // where that state first showed
        int start, end;     // in windows, -1 unknown
    };
    const std::vector<Case> cases = {
        // Signal from the start: windows 0 and 1 skipped (offset 2), 11 windows of learning.
        {"the first decision at window 12", {{'q', 60}}, {}, 12, MSD_BEFORE_SPEECH, 0, -1, -1},
        // Windows with a peak below 20 do not count towards learning.
        {"quiet below a peak of 20 delays learning", {{'z', 30}, {'q', 60}}, {}, 40, MSD_BEFORE_SPEECH, 0, -1, -1},
        {"ten speech windows are not enough", {{'q', 40}, {'S', 10}, {'q', 30}}, {}, 12, MSD_BEFORE_SPEECH, 0, -1, -1},
        // 11 speech windows from window 40 start speech; it began 9 windows before the run.
        {"eleven speech windows start speech", {{'q', 40}, {'S', 11}, {'q', 5}}, {}, 12, MSD_IN_SPEECH, 50, 31, -1},
        // ... but never before window 0 (here with the first windows counted at once).
        {"the start is never below 0", {{'q', 7}, {'S', 12}}, {{MFE_PARAM_OFFSET, -5}}, 5, MSD_IN_SPEECH, 17, 0, -1},
        // 31 windows without speech end it 29 windows before the last.
        {"31 non-speech windows end speech", {{'q', 40}, {'S', 21}, {'q', 40}}, {}, 12, MSD_SPEECH_ENDED, 91, 31, 62},
        {"30 non-speech windows do not", {{'q', 40}, {'S', 21}, {'q', 30}}, {}, 12, MSD_IN_SPEECH, 50, 31, -1},
        {"more than 500 windows without speech", {{'q', 520}}, {}, 12, MSD_NO_SPEECH, 501, -1, -1},
        {"500 windows are not yet too many", {{'q', 502}}, {}, 12, MSD_BEFORE_SPEECH, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DetectorRun run = detect(c.pattern, c.params);
        EXPECT_EQ(run.firstMeasured(), c.firstMeasured);
        EXPECT_EQ(run.state, c.state);
        EXPECT_EQ(run.windowOf(c.state), c.atWindow);
        EXPECT_EQ(run.start, c.start < 0 ? -1 : c.start * 128);
        EXPECT_EQ(run.end, c.end < 0 ? -1 : c.end * 128);
    }
}

TEST(SpeechDetector, SpeechLongerThan800WindowsIsTooLong) {
    // Loud stretches with soft ones between: speech throughout, its energy rising again in
    // every 40-window block, so only the length can end it.
    std::vector<std::pair<char, int>> pattern = {{'q', 40}};
    for (int block = 0; block < 22; ++block) {
        pattern.push_back({'S', 30});
        pattern.push_back({'s', 10});
    }
    const DetectorRun run = detect(pattern);
    EXPECT_EQ(run.windowOf(MSD_IN_SPEECH), 50);
    EXPECT_EQ(run.start, 31 * 128);
    EXPECT_EQ(run.state, MSD_SPEECH_TOO_LONG);
    EXPECT_EQ(run.windowOf(MSD_SPEECH_TOO_LONG), 31 + 801);
}

TEST(SpeechDetector, AnswersErrorsWhenIdleOrGivenANegativeCount) {
    MFE_ResetForTesting();
    int state = 9, start = 9, end = 9;
    const int16_t frame[128] = {};
    EXPECT_EQ(MSD_DetectSpeech(frame, 128, &state, &start, &end), MSD_ERR_IDLE);
    MSD_Start();
    EXPECT_EQ(MSD_DetectSpeech(frame, -1, &state, &start, &end), MSD_ERR_COUNT);
    EXPECT_EQ(MSD_DetectSpeech(frame, 128, &state, &start, &end), MSD_OK);
    EXPECT_EQ(state, MSD_BEFORE_SPEECH);
    EXPECT_EQ(start, -1);
    MSD_Stop();
    EXPECT_EQ(MSD_Stop(), MSD_OK) << "a second stop only warns";
}

TEST(LoudDetector, FindsStretchesOfClippingNotLoneSamples) {
    auto burst = [](std::vector<int16_t> samples) {
        MFE_ResetForTesting();
        JF_Start();
        bool found = false;
        for (size_t at = 0; at + 128 <= samples.size(); at += 128) found |= JF_Detect(samples.data() + at, 128);
        JF_Stop();
        return found;
    };
    auto pattern = [](int loud, int gap, int repeats) {
        std::vector<int16_t> s(128, 0);
        for (int r = 0; r < repeats; ++r) {
            s.insert(s.end(), size_t(loud), int16_t(r % 2 ? 32767 : -32768));
            s.insert(s.end(), size_t(gap), int16_t(500));
        }
        s.resize((s.size() / 128 + 2) * 128, 0);
        return s;
    };
    EXPECT_FALSE(burst(pattern(1, 0, 1))) << "a lone sample";
    // A run's length takes in the 80 quieter samples that close it.
    EXPECT_FALSE(burst(pattern(150, 0, 1))) << "150 clipped samples";
    EXPECT_TRUE(burst(pattern(300, 0, 1))) << "300 clipped samples";
    EXPECT_TRUE(burst(pattern(10, 60, 6))) << "bursts 60 samples apart make one run";
    EXPECT_FALSE(burst(pattern(10, 100, 30))) << "bursts 100 samples apart stay apart";
    EXPECT_FALSE(burst(std::vector<int16_t>(1024, 32000))) << "32000 itself is not above the level";
}
