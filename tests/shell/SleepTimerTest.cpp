/*
 * Runs the countdown manager through whole countdowns on the test driver's clock and watches
 * playback, volume and listeners. A start sets the minutes left after the current one, and a
 * minute timer then counts down and reports. In the last minute a second timer lowers the volume
 * and pauses the engine at second 58, and the end of that minute pauses again and finishes the
 * countdown. Manager, engine and music player are shared instances, so each test begins with them
 * reset and a song already playing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/store/UserDefaults.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "shell/CountDownTimerManager.h"
#include "support/InstantPlayer.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
// The minutes a listener hears, with the second (since the start) it heard them.
struct Heard : CountDownTimerDelegate {
    std::vector<std::pair<double, int>> reports;
    // Set by begin(). Without that call the recorded times are plain clock readings, so a test
    // that compares times must call it before starting the countdown.
    double start = 0;
    void updateCountDownMin(int32_t m) override { reports.push_back({Clock::now() - start, m}); }
};

// The ids are the indexes as text, so no two songs in a list share one.
std::vector<LvMediaInfoPtr> songs(int n) {
    std::vector<LvMediaInfoPtr> v;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(std::to_string(i));
        v.push_back(s);
    }
    return v;
}
}  // namespace

class SleepTimerTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetAll();
        LvIPodMediaMgr::shareLvIPodMediaMgr()->createLocalPlayer();
        engine = LvPlayEngine::sharePlayEngine();
        // Put in before playIndex, so that playing starts on the test's own player.
        engine->setAudioPlayerForTesting(std::make_shared<testsupport::InstantFacade>());
        engine->setPlayList(songs(2), 6, std::string("排行榜"), std::string("1"));
        engine->playIndex(0);
        ASSERT_TRUE(engine->isPlaying());
        manager = CountDownTimerManager::shareCountDownTimerManager();
        manager->registerCountDownService(heard);
    }
    void TearDown() override {
        // The countdown stops first, so its timers cannot act on an engine that is being taken
        // down. The fixture then drops its own references before the resets and carries no old
        // instance past them.
        manager->stopCountDown();
        engine->stop();
        engine.reset();
        manager.reset();
        resetAll();
        UiTest::TearDown();
    }
    static void resetAll() {
        CountDownTimerManager::resetForTesting();
        LvPlayEngine::resetForTesting();
        LvIPodMediaMgr::resetForTesting();
        MusicPlayerController::resetForTesting();
    }
    static float volume() { return MusicPlayerController::applicationMusicPlayer()->volume(); }
    static void setVolume(float v) { MusicPlayerController::applicationMusicPlayer()->setVolume(v); }
    void begin() { heard->start = Clock::now(); }
    // Seconds since begin().
    double elapsed() const { return Clock::now() - heard->start; }
    void seconds(double s) { driver.advance(s); }

    testsupport::TempHome home;
    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<CountDownTimerManager> manager;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

// Runs one minute and thirty, each started both ways. startCountDownDefault takes the stored total
// and reports it at once; startCountDownFrom stores its argument and reports nothing before the
// first full minute.
TEST_F(SleepTimerTest, ACountdownReportsEachMinuteFadesInItsLastMinuteAndPauses) {
    struct Case {
        int n;
        bool fromTotal;
    } cases[] = {{1, true}, {1, false}, {30, true}, {30, false}};
    const float V = 0.8f;
    // The fade heads for a floor of 0.2 in thirtieths of the distance: (0.8 - 0.2) / 30 = 0.02 a
    // step.
    const float step = (V - 0.2f) / 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n << (c.fromTotal ? " from the stored total" : " from the slider"));
        manager->stopCountDown();
        heard->reports.clear();
        // The case before ended paused and with the volume lowered, so playback and volume are set
        // up afresh.
        engine->resume();
        setVolume(V);
        begin();
        if (c.fromTotal) {
            UserDefaults::standard().setInteger("TotalTime", c.n);
            manager->startCountDownDefault();
        } else {
            manager->startCountDownFrom(c.n);
            EXPECT_EQ(UserDefaults::standard().integerForKey("TotalTime"), c.n);
        }
        EXPECT_TRUE(manager->timerOn());

        // Every whole minute before the last one: a report, no fade.
        if (c.n > 1) {
            // For n = 30 this is 1739 seconds, one short of the last minute. The next second
            // brings the 29th tick and with it the fade timer.
            seconds(60 * (c.n - 1) - 1);
            EXPECT_EQ(manager->turnDownSoundTimer(), nullptr) << "not yet in the last minute";
            seconds(1);
        }
        ASSERT_NE(manager->turnDownSoundTimer(), nullptr) << "the last minute fades";
        // The count leaves out the running minute, so with n = 30 it is 0 just after listeners
        // heard 1.
        EXPECT_EQ(manager->countDownMinRemain(), 0);
        std::vector<std::pair<double, int>> expected;
        if (c.fromTotal) expected.push_back({0, c.n});
        // With n = 30 this gives 29 at 60 seconds, 28 at 120 and so on down to 1 at 1740.
        for (int k = 1; k < c.n; ++k) expected.push_back({60.0 * k, c.n - k});
        EXPECT_EQ(heard->reports, expected);

        // The fade: untouched up to second 29, one step a second from 30 to 58, then paused.
        const double lastMinute = elapsed();
        for (int s = 1; s <= 58; ++s) {
            seconds(1);
            // Second 30 takes the first step, to 0.78, and second 58 the twenty-ninth, to 0.22.
            // The thirtieth, which would reach the floor, is not taken because the fade ends with
            // the pause.
            const float want = s < 30 ? V : V - step * (s - 29);
            ASSERT_NEAR(volume(), want, 1e-5) << "second " << s;
            ASSERT_EQ(engine->isPlaying(), s < 58) << "second " << s;
        }
        EXPECT_NEAR(volume(), 0.2f + (V - 0.2f) / 30, 1e-5);
        EXPECT_EQ(manager->turnDownSoundTimer(), nullptr);

        // Played on by hand, it pauses again when the minute runs out, and the countdown ends.
        engine->resume();
        // The fade timer is gone, so second 59 passes undisturbed. The minute timer still runs and
        // brings the second pause at 60.
        seconds(1);
        EXPECT_TRUE(engine->isPlaying());
        EXPECT_TRUE(manager->timerOn());
        seconds(1);
        EXPECT_DOUBLE_EQ(elapsed() - lastMinute, 60);
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_EQ(heard->reports.back(), (std::pair<double, int>{60.0 * c.n, 0}));
        EXPECT_EQ(manager->countDownTimer(), nullptr);
        EXPECT_FALSE(manager->timerOn());
        EXPECT_FALSE(manager->switchOn());
        EXPECT_NEAR(volume(), 0.2f + (V - 0.2f) / 30, 1e-5) << "the volume is not restored";
    }
}

TEST_F(SleepTimerTest, AtOrBelowTheFloorThereIsNoFadeAndThePauseComesAtTheMinutesEnd) {
    // 0.2 is the floor itself; 0.1 lies under it, where a step towards the floor would make the
    // music louder. With no fade timer there is no pause at second 58 either.
    for (float v : {0.2f, 0.1f}) {
        SCOPED_TRACE(v);
        engine->resume();
        setVolume(v);
        manager->startCountDownFrom(1);
        EXPECT_EQ(manager->turnDownSoundTimer(), nullptr);
        seconds(59);
        EXPECT_TRUE(engine->isPlaying());
        EXPECT_FLOAT_EQ(volume(), v);
        seconds(1);
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_FALSE(manager->timerOn());
    }
}

TEST_F(SleepTimerTest, PausedPlaybackKeepsTheVolumeAndStillPausesAtSecond58) {
    setVolume(0.8f);
    manager->startCountDownFrom(1);
    seconds(10);
    engine->pause();
    // This reaches second 56, by which 27 steps would have been due. They are not made up later:
    // second 57 goes from 0.8 to 0.78, not to 0.24.
    seconds(46);
    EXPECT_FLOAT_EQ(volume(), 0.8f) << "no step while paused";
    engine->resume();
    seconds(1);
    EXPECT_NEAR(volume(), 0.8f - 0.02f, 1e-5) << "second 57 steps once playing again";
    seconds(1);
    EXPECT_FALSE(engine->isPlaying()) << "paused at second 58";
    EXPECT_NEAR(volume(), 0.8f - 0.04f, 1e-5);
}

TEST_F(SleepTimerTest, AStopKeepsCountFlagsAndVolume) {
    setVolume(0.8f);
    manager->setSwitchOn(true);
    manager->startCountDownFrom(3);
    // Forty seconds into the last minute, 40 - 29 = 11 steps have been taken, so the volume is
    // near 0.58.
    seconds(2 * 60 + 40);
    const float lowered = volume();
    ASSERT_LT(lowered, 0.8f);
    manager->stopCountDown();
    EXPECT_EQ(manager->countDownTimer(), nullptr);
    EXPECT_EQ(manager->turnDownSoundTimer(), nullptr);
    heard->reports.clear();
    // Longer than the whole countdown, so a timer that survived the stop would show up in the
    // reports.
    seconds(5 * 60);
    EXPECT_TRUE(heard->reports.empty());
    EXPECT_EQ(manager->countDownMinRemain(), 0);
    // Unlike a countdown that runs out, a stop leaves timerOn set, so the flag alone does not tell
    // whether a timer exists.
    EXPECT_TRUE(manager->timerOn());
    EXPECT_TRUE(manager->switchOn());
    EXPECT_FLOAT_EQ(volume(), lowered);
    EXPECT_TRUE(engine->isPlaying());
}

TEST_F(SleepTimerTest, AStartWhileTheMinuteTimerRunsKeepsItsPhase) {
    begin();
    manager->startCountDownFrom(5);
    const auto timer = manager->countDownTimer();
    seconds(20);
    // The count changes but the timer stays, so the first of the new minutes lasts just 40
    // seconds. A fresh timer would tick at 80 and leave the list empty below.
    manager->startCountDownFrom(3);
    EXPECT_EQ(manager->countDownTimer(), timer);
    seconds(40);
    EXPECT_EQ(heard->reports, (std::vector<std::pair<double, int>>{{60, 2}})) << "the tick comes 60 s after the first start";
}

TEST_F(SleepTimerTest, MinutesShownOnTheSlider) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool counting;
        int count;
        int shown;
    } cases[] = {
        {"nothing stored", std::nullopt, false, 1, 30},
        {"a stored total", 45, false, 1, 45},
        {"a total not above 0", 0, false, 1, 30},
        {"counting: the current minute counts", 45, true, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& d = UserDefaults::standard();
        if (c.stored) d.setInteger("TotalTime", *c.stored);
        else d.removeObjectForKey("TotalTime");
        // The flag is set by hand with no timer running, because currentRemainMin goes by the
        // flag.
        manager->setTimerOn(c.counting);
        manager->setCountDownMinRemain(c.count);
        EXPECT_EQ(manager->currentRemainMin(), c.shown);
        // When not counting, the call also writes the shown minutes into the count, so 1 becomes
        // 45. When counting, it ignores the stored 45, shows 7 + 1 = 8 and leaves the count at 7.
        EXPECT_EQ(manager->countDownMinRemain(), c.counting ? c.count : c.shown);
    }
}

TEST_F(SleepTimerTest, ListenersHearInOrderAndAreHeldWeakly) {
    auto other = std::make_shared<Heard>();
    manager->registerCountDownService(other);
    // SetUp has registered this listener already. The second registration is a separate entry, and
    // one unregister takes away just one of the two.
    manager->registerCountDownService(heard);
    manager->notifyRegisters(4);
    EXPECT_EQ(heard->reports.size(), 2u) << "registered twice, told twice";
    manager->unregisterCountDownService(heard.get());
    manager->notifyRegisters(3);
    EXPECT_EQ(heard->reports.size(), 3u) << "one registration left";
    // Dropping the last pointer is enough to leave the service; no unregister is needed.
    other.reset();
    manager->notifyRegisters(2);
    EXPECT_EQ(heard->reports.size(), 4u) << "a gone listener is skipped";
}
