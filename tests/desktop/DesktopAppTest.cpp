// The launched player against the local service with a chart on its engine, driven from a second
// connection on a private session bus as the desktop's media controls drive it; and the same
// player without any bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/ChartPlayer.h"
#include "app/DesktopControls.h"
#include "desktop/BusClient.h"
#include "kit/core/Log.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/DesktopMedia.h"
#include "player/LvNetAudioPlayer.h"
#include "playerui/PanelViewController.h"
#include "shell/ShellFixture.h"
#include "support/AudioTestFiles.h"
#include "support/ServiceFixture.h"

using kit::DesktopMedia;
using namespace testsupport;

namespace {

// The interface whose properties and methods these tests use through the client.
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// A slice of the player's life: 20 ms of sound into the capture, then whatever the main loop has.
void playSlice() {
    kit::AudioOutput::shared().pump(0.02);
    // The condition is never true, so the time limit of 3 ms ends the run.
    kit::RunLoop::main().runUntil([] { return false; }, 0.003);
}

// Bounded by slices, not by the clock: 3000 slices of 20 ms are 60 s of sound. `done` is asked
// before each slice and once more after the last, so a condition met by the final slice still
// counts.
bool playUntil(const std::function<bool()>& done, int maxSlices = 3000) {
    for (int i = 0; i < maxSlices; ++i) {
        if (done()) return true;
        playSlice();
    }
    return done();
}

// Whether what a queue played is the start of what libmpg123 makes of the song's file.
::testing::AssertionResult isStartOf(const std::vector<int16_t>& played, const LvMediaInfoPtr& song) {
    const auto& songs = lirvo::test::testCatalogue()["songs"];
    // The catalogue's ids are numbers and the song's is an optional string, so the number is
    // turned into text for the comparison.
    auto it = std::find_if(songs.begin(), songs.end(),
                           [&](const nlohmann::json& s) { return std::to_string(s["id"].get<int64_t>()) == song->musicId(); });
    if (it == songs.end()) return ::testing::AssertionFailure() << "song " << song->musicId().value_or("?") << " unknown";
    const auto direct =
        testaudio::decodeDirect(lirvo::test::testService().dataDir() + "/" + (*it)["file"].get<std::string>());
    // An empty range would compare equal to anything, so silence has to be refused explicitly.
    if (played.empty()) return ::testing::AssertionFailure() << "nothing played";
    // Playing more than the file holds is an error in itself, and the check keeps `std::equal`
    // below from reading past the end of the decoded samples.
    if (played.size() > direct.samples.size())
        return ::testing::AssertionFailure() << "played " << played.size() << " samples of " << direct.samples.size();
    if (!std::equal(played.begin(), played.end(), direct.samples.begin()))
        return ::testing::AssertionFailure() << "the samples are not " << song->songName() << "'s";
    return ::testing::AssertionSuccess();
}

// Enough of a song to tell it: a fifth of a second of stereo at 44.1 kHz.
constexpr size_t kHeard = 17640;

}  // namespace

// Launches the whole app for each test with the audio output captured, then tears it down in
// dependency order. `capture` holds one sample stream per playback queue, so the index passed to
// `queueSamples` tells the first song started from the second.
class DesktopAppTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        lirvo::test::testService().clearFaults();
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
        ProtocolSettings::setRootAddress(lirvo::test::testService().baseUrl() + "/");
        kit::AudioOutput::shared().resetForTesting();
        // The capture is in place before the launch, so the app starts with its output already
        // going there.
        capture = kit::AudioOutput::shared().useCapture({}, false);
        launch();
        ReachabilityManager::sharedInstance().setNetworkStatus(1);
        engine = LvPlayEngine::sharePlayEngine();
    }
    void TearDown() override {
        // The client goes first: its destructor joins its thread while the app is still up. The
        // controls follow, then the engine is stopped, and work these steps left on the main loop
        // runs before the base fixture takes the app down.
        client.reset();
        controls.reset();
        if (engine) engine->stop();
        engine.reset();
        kit::RunLoop::main().runPending();
        ShellTest::TearDown();
        kit::AudioOutput::shared().resetForTesting();
    }
    // The first page of a chart on the engine, as `--demo-list` puts it, not started.
    void loadChart() {
        // Two flags, because `done` ends the wait on failure as well, while `loaded` tells which
        // outcome it was.
        bool done = false, loaded = false;
        lirvo::app::loadDemoList([&](bool ok) {
            loaded = ok;
            done = true;
        });
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, 30));
        ASSERT_TRUE(loaded);
        chart = engine->getPlayMusicInfoList();
        // The tests use `chart[0]` and, after Next, `chart[1]`.
        ASSERT_GE(chart.size(), 2u);
    }
    // A queue that does not exist yet reads as empty, so a test can poll index 1 before the second
    // song has started.
    std::vector<int16_t> queueSamples(size_t index) const {
        auto streams = capture->queueStreams();
        return index < streams.size() ? streams[index].samples : std::vector<int16_t>();
    }
    PanelViewController& panel() const { return *mainScreen()->panelViewController(); }

    std::shared_ptr<kit::AudioCapture> capture;
    std::shared_ptr<LvPlayEngine> engine;
    std::vector<LvMediaInfoPtr> chart;
    std::unique_ptr<lirvo::app::DesktopControls> controls;
    std::unique_ptr<BusClient> client;
};

// Follows one listening session from both ends: each request goes out over the bus, and its effect
// is checked in the captured samples, the panel's labels and the signals the desktop receives.
TEST_F(DesktopAppTest, TheDesktopReadsThePlayingSongAndItsNextAndPauseDriveTheEngine) {
    loadChart();
    controls = lirvo::app::DesktopControls::start(nullptr);
    // Connecting finishes on the main loop's time. The wait ends on any outcome, and the next
    // assertion says which one it was.
    ASSERT_TRUE(kit::RunLoop::main().runUntil(
        [] { return DesktopMedia::shared().busState() != DesktopMedia::BusState::Connecting; }, 20));
    ASSERT_EQ(DesktopMedia::shared().busState(), DesktopMedia::BusState::Published);
    const std::string bus = DesktopMedia::shared().busName();
    // With `playSlice` as the turn, sound keeps flowing while the client waits for a reply, as it
    // would in a running player.
    client = std::make_unique<BusClient>(playSlice);
    ASSERT_TRUE(client->connected());

    // The user starts the chart's first song.
    engine->playIndex(0);
    ASSERT_TRUE(playUntil([&] { return queueSamples(0).size() >= kHeard; }));
    EXPECT_TRUE(isStartOf(queueSamples(0), chart[0]));

    // What the desktop reads is what the panel shows.
    auto metadata = client->property(bus, kPlayer, "Metadata");
    ASSERT_TRUE(metadata);
    EXPECT_EQ(stringOf(lookup(metadata, "xesam:title")), chart[0]->songName());
    EXPECT_EQ(stringOf(lookup(metadata, "xesam:title")), panel().musicNameLabel()->text());
    EXPECT_EQ(stringsOf(lookup(metadata, "xesam:artist")), std::vector<std::string>{panel().singerNameLabel()->text()});
    EXPECT_EQ(stringOf(client->property(bus, kPlayer, "PlaybackStatus")), "Playing");
    // Drops the signals of the first song, so the title awaited after Next can only come from a
    // later change.
    client->clearSignals(bus);

    // Next: the chart's second song starts, and the desktop hears its title.
    ASSERT_TRUE(client->player(bus, "Next").ok());
    ASSERT_TRUE(playUntil([&] { return queueSamples(1).size() >= kHeard; }));
    EXPECT_TRUE(isStartOf(queueSamples(1), chart[1]));
    // The first queue is compared again to show that no sample of the second song ended up in it.
    EXPECT_TRUE(isStartOf(queueSamples(0), chart[0]));
    // A signal without `Metadata` passes through the nested lookups as null and ends as an empty
    // string, so it simply does not match.
    EXPECT_TRUE(client->waitForSignal([&](const ChangeSignal& s) {
        return stringOf(lookup(lookup(s.changed, "Metadata"), "xesam:title")) == chart[1]->songName();
    }));
    EXPECT_EQ(panel().musicNameLabel()->text(), chart[1]->songName());

    // Pause: the sound stops and the desktop reads "Paused".
    ASSERT_TRUE(client->player(bus, "Pause").ok());
    // Each check is itself a bus round trip that plays further slices, hence the lower limit of
    // 500.
    ASSERT_TRUE(playUntil([&] { return stringOf(client->property(bus, kPlayer, "PlaybackStatus")) == "Paused"; }, 500));
    EXPECT_TRUE(client->waitForSignal(
        [](const ChangeSignal& s) { return stringOf(lookup(s.changed, "PlaybackStatus")) == "Paused"; }));
    // Both marks are taken after the desktop has read "Paused", so sound mixed before the pause
    // took hold is not held against it.
    const size_t queued = queueSamples(1).size();
    const size_t mixed = capture->mixed().size();
    for (int i = 0; i < 50; ++i) playSlice();  // a second of output
    const auto after = capture->mixed();
    // Without new output the range below would be empty and the silence check would pass without
    // having looked at anything.
    ASSERT_GT(after.size(), mixed) << "the output runs on";
    EXPECT_TRUE(std::all_of(after.begin() + long(mixed), after.end(), [](int16_t s) { return s == 0; })) << "silence";
    // Silence alone could also be muted playback; an unchanged sample count shows that the queue
    // itself stands still.
    EXPECT_EQ(queueSamples(1).size(), queued);
    EXPECT_EQ(capture->queueStreams().size(), 2u);
}

// The bus is made unreachable before the controls start. Playback must reach the same point as
// with a bus, and the log must carry a single line about its absence.
TEST_F(DesktopAppTest, WithoutASessionBusThePlayerPlaysAsBeforeAndSaysSoInOneLine) {
    TempHome runtime;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string restore = saved ? saved : "";
    // The path lies in a fresh temporary directory where nothing listens, so the address is well
    // formed but connecting to it fails.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime.path() + "/no-bus").c_str(), 1);
    std::vector<std::string> lines;
    // The sink refers to the local `lines`, so it has to be removed before the test returns.
    kit::log::setSink([&](kit::log::Level, const std::string& line) {
        if (line.find("DesktopMedia") != std::string::npos) lines.push_back(line);
    });
    controls = lirvo::app::DesktopControls::start(nullptr);
    loadChart();
    engine->playIndex(0);
    // Kept as a value and asserted later: a failing ASSERT returns at once and would skip the
    // removal of the sink and the restoring of the address.
    const bool played = playUntil([&] { return queueSamples(0).size() >= kHeard; });
    // Playback may get far enough before the connection attempt has settled, so its outcome is
    // awaited separately while the sink still listens.
    kit::RunLoop::main().runUntil(
        [] { return DesktopMedia::shared().busState() != DesktopMedia::BusState::Connecting; }, 20);
    kit::log::setSink({});
    setenv("DBUS_SESSION_BUS_ADDRESS", restore.c_str(), 1);
    ASSERT_TRUE(played);
    EXPECT_TRUE(isStartOf(queueSamples(0), chart[0]));
    EXPECT_EQ(panel().musicNameLabel()->text(), chart[0]->songName());
    EXPECT_EQ(DesktopMedia::shared().busState(), DesktopMedia::BusState::Absent);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no session bus"), std::string::npos) << lines[0];
}
