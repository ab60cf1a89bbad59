// The detector trace as a program, and the player's --mic-wav option.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "app/ChartPlayer.h"
#include "app/Options.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioOutput.h"
#include "support/AudioTestFiles.h"
#include "support/TempHome.h"
#include "voice/VoiceTestSupport.h"

namespace {
// Collects standard output until the program closes it; error output and the exit status are not
// returned. An empty string can also mean that the pipe could not be opened.
std::string runProgram(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}
}  // namespace

TEST(DetectorTrace, TracesThePhraseAndWritesAStreamTheOracleDecodes) {
    testsupport::TempHome home;
    const std::string stream = home.path() + "/phrase.g726";
    const std::string input = testaudio::path("phrase_in_noise.wav");
    // The variable set in front of the command turns off leak checking for the child program
    // alone.
    const std::string out = runProgram(std::string("ASAN_OPTIONS=detect_leaks=0 ") + LIRVO_DETECTOR_TRACE +
                                       " --mic-wav " + input + " --out " + stream);
    EXPECT_NE(out.find("window   12  state 1 waiting    level"), std::string::npos) << "each window is traced";
    std::smatch start, end;
    ASSERT_TRUE(std::regex_search(out, start, std::regex("0x8004 speech start: frame ([0-9]+)"))) << out;
    ASSERT_TRUE(std::regex_search(out, end, std::regex("0x8005 speech end: ([0-9]+), 0")));
    // The expression captured the first number of the start message, while the closing line prints
    // the second, the input frame. The match therefore also requires the two to agree in a
    // single-sentence run.
    EXPECT_NE(out.find("detector-trace: speech from frame " + start[1].str() + " to frame " + end[1].str()),
              std::string::npos);

    std::ifstream in(stream, std::ios::binary);
    const std::vector<uint8_t> coded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(coded.size(), 4u);
    // The stream opens with four bytes that are not speech codes, so decoding starts after them.
    EXPECT_EQ(std::vector<uint8_t>(coded.begin(), coded.begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    const auto decoded = voicetest::oracleDecode(coded.data() + 4, coded.size() - 4);
    const auto samples = voicetest::audio("phrase_in_noise");
    // A frame is 128 samples: frame 40 would start at sample 5120. Correlating at exactly this
    // place, without a search, checks the reported start as well as the coding.
    const size_t from = std::stoul(start[1].str()) * 128;
    ASSERT_LE(from + decoded.size(), samples.size());
    EXPECT_GT(voicetest::correlation(decoded.data(), samples.data() + from, decoded.size()), 0.95);
}

TEST(MicWavOption, NamesTheFilePlayedAsTheMicrophone) {
    kit::AudioInput::shared().resetForTesting();
    const std::string file = testaudio::path("phrase.wav");
    auto parsed = lirvo::app::parseOptions({"--mic-wav", file, "--audio", "null"});
    ASSERT_FALSE(parsed.error);
    EXPECT_EQ(parsed.options.micWav, file);
    EXPECT_TRUE(lirvo::app::parseOptions({"--mic-wav"}).error) << "needs a value";
    EXPECT_NE(std::string(lirvo::app::usageText()).find("--mic-wav FILE"), std::string::npos);

    testsupport::TempHome home;
    parsed.options.home = home.path();
    // Parsing only stored the path; this step hands it to the shared microphone.
    EXPECT_EQ(lirvo::app::prepareRun(parsed.options), 0);
    EXPECT_EQ(kit::AudioInput::shared().micWav(), file);
    parsed.options.micWav = home.path() + "/not-a-wav.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // prepareRun looks at it.
    std::ofstream(parsed.options.micWav) << "words, not sound";
    EXPECT_EQ(lirvo::app::prepareRun(parsed.options), 2) << "a file that is no WAV is an error";
    // Microphone and output are shared by the whole process, so both are reset for the tests that
    // follow.
    kit::AudioInput::shared().resetForTesting();
    kit::AudioOutput::shared().resetForTesting();
}

// Run by the voice tour's test after the tour, on the folder where the service kept the speech it
// decoded: what the player sent from the microphone file is the phrase.
TEST(VoiceTour, TheSpeechTheServiceDecodedIsThePhrase) {
    // Without the variable there is no folder to examine, so an ordinary run skips the test rather
    // than failing it.
    const char* dir = std::getenv("LIRVO_VOICE_TOUR_DIR");
    if (!dir) GTEST_SKIP() << "only after the voice tour";
    std::vector<std::string> wavs;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
    ASSERT_EQ(wavs.size(), 1u) << "one voice input in the tour";
    std::vector<int16_t> decoded;
    ASSERT_TRUE(kit::AudioInput::readWav(wavs[0], 8000, decoded));
    // More than one second of speech at 8000 Hz.
    ASSERT_GT(decoded.size(), 8000u);
    // The start frame is not known here, so the best match over all starts is used, with a lower
    // bar than the trace test's 0.95.
    EXPECT_GT(voicetest::bestCorrelation(decoded, voicetest::audio("phrase_in_noise")), 0.8);
}
