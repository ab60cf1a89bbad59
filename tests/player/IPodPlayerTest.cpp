#include <gtest/gtest.h>

#include "kit/core/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/LibraryPlayer.h"
#include "kit/media/MusicLibrary.h"
#include "player/LvIPodAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "support/LibraryTestFiles.h"

using kit::MusicLibrary;

namespace {

// Passes the players' events on to the engine, noting each and the thread it came on.
class EventTap : public PlayerDelegate {
public:
    explicit EventTap(std::weak_ptr<PlayerDelegate> engine) : engine_(std::move(engine)) {}
    void notifyEvent(int32_t event, const std::any& info) override {
        record(event);
        if (auto e = engine_.lock()) e->notifyEvent(event, info);
    }
    void notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) override {
        record(event);
        if (auto e = engine_.lock()) e->notifyEventFrom(sender, event, info);
    }
    std::vector<int32_t> events;
    int offMain = 0;

private:
    void record(int32_t event) {
        events.push_back(event);
        offMain += !kit::RunLoop::isMainThread();
    }
    std::weak_ptr<PlayerDelegate> engine_;
};

// The real facade, with every player it makes reporting through the tap.
class TappedFacade : public LvAudioPlayer {
public:
    std::shared_ptr<EventTap> tap;
    void initPlayerWithSong(const LvMediaInfoPtr& song) override {
        LvAudioPlayer::initPlayerWithSong(song);
        if (player()) player()->setPlayerDelegate(tap);
    }
};

class IPodPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testlib::writeMp3(dir / "a.mp3", 1);
        testlib::writeMp3(dir / "b.mp3", 2);
        testlib::writeMp3(dir / "c.mp3", 2);
        testlib::writeMp3(dir / "long.mp3", 15);
        testlib::writeFile(dir / "bad.mp3", std::string(3000, '\x55'));
        MusicLibrary::setDefaultFolder(dir.path());
        kit::AudioOutput::shared().resetForTesting();
        capture = kit::AudioOutput::shared().useCapture({}, false);

        // Library songs leave no play-error records, so the engine and its background tasks are
        // all the state these tests touch.
        LvPlayEngine::resetForTesting();
        kit::Application::shared().resetForTesting();
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<TappedFacade>();
        engine->setAudioPlayerForTesting(facade);
        facade->tap = std::make_shared<EventTap>(engine);

        auto& nc = kit::NotificationCenter::defaultCenter();
        for (const char* name : {kNewAudioTrackPlaySuccessNotification, kNewAudioTrackPlayFailedNotification, kPlayItemChanged,
                                 kPlayError, kASStatusChangedNotification})
            observations.push_back(nc.addObserver(name, [this](const kit::Notification& n) {
                posted.push_back(n);
                offMain += !kit::RunLoop::isMainThread();
            }));
    }
    void TearDown() override {
        observations.clear();
        LvPlayEngine::resetForTesting();
        kit::RunLoop::main().runPending();
        kit::AudioOutput::shared().resetForTesting();
        MusicLibrary::resetForTesting();
    }

    LvMediaInfoPtr song(const std::string& rel, double duration) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicType(2);
        s->setSongName(rel);
        s->setDuration(duration);
        s->setIPodURL(MusicLibrary::assetURLForRelativePath(rel));
        return s;
    }
    int count(const std::string& name) {
        return static_cast<int>(std::count_if(posted.begin(), posted.end(), [&](auto& n) { return n.name == name; }));
    }
    LvIPodAudioPlayer* current() { return dynamic_cast<LvIPodAudioPlayer*>(facade->player().get()); }

    testlib::TempFolder dir;
    std::shared_ptr<kit::AudioCapture> capture;
    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<TappedFacade> facade;
    std::vector<kit::Observation> observations;
    std::vector<kit::Notification> posted;
    int offMain = 0;
};

}  // namespace

TEST_F(IPodPlayerTest, MadeOnlyForLibrarySongsWithAnAddress) {
    auto online = song("a.mp3", 1);
    online->setMusicType(0);
    auto noAddress = song("a.mp3", 1);
    noAddress->setIPodURL("");
    EXPECT_FALSE(LvIPodAudioPlayer::initWithMediaInfo(nullptr));
    EXPECT_FALSE(LvIPodAudioPlayer::initWithMediaInfo(online));
    EXPECT_FALSE(LvIPodAudioPlayer::initWithMediaInfo(noAddress));
    auto p = LvIPodAudioPlayer::initWithMediaInfo(song("a.mp3", 1.5));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isAVPlayerUsed());
    EXPECT_EQ(p->assertPath(), MusicLibrary::assetURLForRelativePath("a.mp3"));
    EXPECT_EQ(p->duration(), 1.5);
    EXPECT_EQ(p->state(), kStateInitialized);

    // The facade makes it for a library song.
    facade->initPlayerWithSong(song("a.mp3", 1));
    EXPECT_TRUE(current());
}

TEST_F(IPodPlayerTest, SongEndsOnceAndTheNextOnePlays) {
    auto a = song("a.mp3", 1), b = song("b.mp3", 2), c = song("c.mp3", 2);
    engine->setPlayList({a, b, c}, 3, std::string("library"), std::string("0"));
    engine->setPlayMode(2);
    engine->playIndex(0);
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    ASSERT_TRUE(testlib::playUntil([&] { return engine->getPlayItem() == b; }));
    // Well into b, and still b: the end of a was heard once, so nothing was skipped.
    testlib::playUntil([&] { return engine->progressTime() >= 1.0; }, 2);
    EXPECT_EQ(engine->getPlayItem(), b);
    EXPECT_EQ(facade->tap->events, (std::vector<int32_t>{0}));
    EXPECT_EQ(facade->tap->offMain, 0);
    EXPECT_EQ(offMain, 0);
    EXPECT_EQ(count(kPlayItemChanged), 2);
    EXPECT_EQ(count(kNewAudioTrackPlaySuccessNotification), 2);
    EXPECT_TRUE(engine->isPlaying());

    // a played whole into the output before b began.
    auto streams = capture->queueStreams();
    ASSERT_GE(streams.size(), 2u);
    EXPECT_NEAR(double(streams[0].samples.size()) / 2 / 44100, 1.0, 0.06);

    // The last song ending stops the list (mode 2) after one more event.
    ASSERT_TRUE(testlib::playUntil([&] { return engine->getPlayItem() == c; }));
    ASSERT_TRUE(testlib::playUntil([&] { return facade->tap->events.size() == 3; }));
    testlib::playFor(0.5);
    EXPECT_EQ(facade->tap->events, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(engine->getPlayItem(), c);
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(IPodPlayerTest, SeekGoesToTheNearestWholeSecond) {
    engine->setPlayList({song("long.mp3", 15)}, 3, std::string("library"), std::string("0"));
    engine->playIndex(0);
    engine->seekToTime(12.7);
    EXPECT_NEAR(engine->progressTime(), 13.0, 0.02);
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    ASSERT_TRUE(testlib::playUntil([&] { return engine->progressTime() >= 13.5; }));
    EXPECT_EQ(engine->durationTime(), 15);
}

TEST_F(IPodPlayerTest, SeekWhilePausedStartsPlayback) {
    engine->setPlayList({song("long.mp3", 15)}, 3, std::string("library"), std::string("0"));
    engine->playIndex(0);
    engine->pause();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    EXPECT_EQ(current()->avPlayer()->rate(), 0);
    engine->seekToTime(5.2);
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    EXPECT_EQ(current()->avPlayer()->rate(), 1);
    EXPECT_NEAR(engine->progressTime(), 5.0, 0.02);
    ASSERT_TRUE(testlib::playUntil([&] { return engine->progressTime() >= 5.5; }));
}

TEST_F(IPodPlayerTest, CorruptFileFailsStoppedWithTheAddressAnnounced) {
    auto bad = song("bad.mp3", 3), a = song("a.mp3", 1);
    engine->setPlayList({bad, a}, 3, std::string("library"), std::string("0"));
    engine->setPlayMode(3);
    engine->playIndex(0);
    kit::RunLoop::main().runPending();
    testlib::playFor(1);

    ASSERT_EQ(count(kNewAudioTrackPlayFailedNotification), 1);
    for (auto& n : posted) {
        if (n.name == kNewAudioTrackPlayFailedNotification) {
            EXPECT_EQ(n.objectString(), bad->iPodURL());
        }
    }
    EXPECT_EQ(count(kNewAudioTrackPlaySuccessNotification), 0);
    EXPECT_EQ(current()->avPlayer()->currentItem()->errorCode(), -11800);
    // Stopped by the error on that song: never "playing" with nothing to play, and the engine
    // stays on it (the library screens mark it; the user moves on).
    EXPECT_EQ(engine->getPlaybackState(), kStateStopped);
    EXPECT_EQ(current()->stopReason(), kStopReasonError);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->getPlayItem(), bad);
    EXPECT_EQ(count(kPlayError), 0);
    EXPECT_TRUE(facade->tap->events.empty());
    // It never said "playing" on the way, and nothing brings it back to "playing".
    for (auto& n : posted) {
        if (n.name == kASStatusChangedNotification) {
            EXPECT_NE(*n.info<int32_t>("state"), kStatePlaying);
        }
    }
    engine->resume();
    engine->seekToTime(1);
    EXPECT_EQ(engine->getPlaybackState(), kStateStopped);
    EXPECT_TRUE(capture->queueStreams().empty());

    // Started only after its failure was heard: still stopped.
    auto late = LvIPodAudioPlayer::initWithMediaInfo(bad);
    kit::RunLoop::main().runPending();
    EXPECT_FALSE(late->start());
    EXPECT_EQ(late->state(), kStateStopped);
    EXPECT_EQ(late->stopReason(), kStopReasonError);
}

TEST_F(IPodPlayerTest, ResumeSetsPlayingFromAnyState) {
    struct Case {
        const char* name;
        std::function<void(LvIPodAudioPlayer&)> before;
        int32_t stateBefore;
    } cases[] = {
        {"made", [](LvIPodAudioPlayer&) {}, kStateInitialized},
        {"playing", [](LvIPodAudioPlayer& p) { p.start(); }, kStatePlaying},
        {"paused", [](LvIPodAudioPlayer& p) { p.start(), p.pause(); }, kStatePaused},
        {"stopped", [](LvIPodAudioPlayer& p) { p.start(), p.stop(); }, kStateStopped},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = LvIPodAudioPlayer::initWithMediaInfo(song("long.mp3", 15));
        c.before(*p);
        EXPECT_EQ(p->state(), c.stateBefore);
        p->resume();
        EXPECT_EQ(p->state(), kStatePlaying);
        kit::RunLoop::main().runPending();
    }
    // From paused the library player plays again.
    auto p = LvIPodAudioPlayer::initWithMediaInfo(song("long.mp3", 15));
    p->start();
    p->pause();
    EXPECT_EQ(p->avPlayer()->rate(), 0);
    p->resume();
    EXPECT_EQ(p->avPlayer()->rate(), 1);
}

TEST_F(IPodPlayerTest, UserStopReportsNothing) {
    auto p = LvIPodAudioPlayer::initWithMediaInfo(song("a.mp3", 1));
    p->setPlayerDelegate(facade->tap);
    p->start();
    testlib::playUntil([&] { return p->progress() >= 0.5; });
    p->stop();
    EXPECT_EQ(p->state(), kStateStopped);
    EXPECT_EQ(p->stopReason(), kStopReasonUser);
    EXPECT_FALSE(p->avPlayer()->currentItem());
    testlib::playFor(1.5);
    EXPECT_TRUE(facade->tap->events.empty());
    EXPECT_EQ(p->state(), kStateStopped);
}
