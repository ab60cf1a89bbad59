// The music-video player on the movie player's scripted backend, with the manual clock: how it
// ends, what it records, its controls and panel, and its life with the application delegate.
#include <gtest/gtest.h>

#include "LvUtils/LvUtil.h"
#include "Utils/Parser/MVItem.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/MoviePlayer.h"
#include "kit/ui/Label.h"
#include "kit/ui/MovieView.h"
#include "kit/ui/Slider.h"
#include "online/MVViewController.h"
#include "protocol/AppData.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {

// Only counts the requests to go away. The fixture keeps its own reference in vc, so the
// controller can still be questioned after it has asked to be removed.
struct CountingRemover : MVRemoveProtocol {
    int removed = 0;
    void removemvVC() override { ++removed; }
};

class MVViewControllerTest : public ProtocolUiTest {
protected:
    // The statistics file lives in the documents folder; tests running side by side must not
    // count each other's records.
    testsupport::TempHome home;
    void SetUp() override {
        ProtocolUiTest::SetUp();
        // The player owns the backend it is given; the fixture keeps a raw pointer to the latest
        // one. That pointer is good only while its player holds the backend, so tests use it to
        // script the current movie and nothing older.
        kit::MoviePlayer::setBackendFactoryForTesting([this] {
            auto b = std::make_unique<kit::ScriptedMovieBackend>();
            backend = b.get();
            return b;
        });
        // With status 1 the error record is expected to carry the network kind "w".
        ReachabilityManager::sharedInstance().setNetworkStatus(1);
        // An upload that succeeded mid-test would take lines out of the file under the counts;
        // one that cannot connect keeps every line where it was.
        StatisticManager::setStatisticsHost("127.0.0.1:1");
        // The mark that lines() starts counting from. A test that opens several movies moves it
        // forward before each one.
        baseline = StatisticManager::shareStatisticManager().pendingLines().size();
        errors = kit::NotificationCenter::defaultCenter().addObserver(
            kPlayMVErrorNotification, [this](const kit::Notification&) { ++errorNotices; });
    }
    // The controller goes first, while the singletons it worked with are still set up. The factory
    // captures this fixture, so it must be cleared before the fixture is destroyed.
    void TearDown() override {
        vc.reset();
        backend = nullptr;
        kit::MoviePlayer::setBackendFactoryForTesting(nullptr);
        LirvoPadAppDelegate::resetForTesting();
        ReachabilityManager::sharedInstance().setNetworkStatus(0);
        ProtocolUiTest::TearDown();
    }

    // The gl is 601 whatever the address, and the statistics tests look for it in the written
    // lines.
    static std::shared_ptr<MVItem> item(const std::string& url) {
        auto it = std::make_shared<MVItem>();
        it->setGl("601");
        it->setInfo1("晚风 MV");
        it->setHref6(url.c_str());
        return it;
    }

    // A controller on screen playing the address, its movie at `position` seconds of 100.
    void open(const std::string& url = "http://127.0.0.1:9/mv/601.mp4", double position = 0) {
        // Replaces the controller of an earlier call, which lets a test open several movies in a
        // loop. The item and the delegate are in place before the movie starts.
        vc = MVViewController::initWithURL(url);
        vc->setItem(item(url));
        vc->setRemoveDelegate(remover);
        vc->playMovieStream(url);
        root->addSubview(vc->view());
        vc->viewWillAppear(false);
        driver.settle();
        // A failed ASSERT leaves only open(), not the test that called it.
        ASSERT_TRUE(backend);
        backend->reportDuration(100);
        // No heartbeat is posted here. A test that needs the controller to take note of the
        // position calls beat() afterwards.
        backend->position = position;
        driver.settle();
    }
    kit::MoviePlayer& player() { return *vc->moviePlayerController(); }
    // Posts the heartbeats by hand without moving the clock, so a test controls their exact
    // number.
    void beat(int n = 1) {
        for (int i = 0; i < n; ++i) kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
    }
    // Settling delivers the finish but does not reach the delayed removal; a test advances the
    // clock for that.
    void finish(int reason) {
        backend->finish(reason);
        driver.settle();
    }
    std::vector<std::string> lines(const char* code) {
        // Only what this test wrote: the statistics file outlives a test.
        std::vector<std::string> out;
        const auto all = StatisticManager::shareStatisticManager().pendingLines();
        // Searching backwards from position 0 can match only at the start of the line, and the
        // added bar keeps a code from matching a longer one that begins with the same letters.
        for (size_t i = baseline; i < all.size(); ++i)
            if (all[i].rfind(std::string(code) + "|", 0) == 0) out.push_back(all[i]);
        return out;
    }
    // A missing button counts as not shown.
    bool shown(kit::Button* b) { return b && !b->isHidden(); }
    // The accessors give raw pointers while the driver wants shared ones, so the owner is
    // recovered from the view itself. The view must therefore already be held by a shared pointer.
    // A null view gives false, which the callers' ASSERT_TRUE reports.
    bool tapView(kit::View* v) { return v && driver.tap(std::static_pointer_cast<kit::View>(v->shared_from_this())); }

    std::shared_ptr<MVViewController> vc;
    kit::ScriptedMovieBackend* backend = nullptr;
    std::shared_ptr<CountingRemover> remover = std::make_shared<CountingRemover>();
    kit::Observation errors;
    int errorNotices = 0;
    size_t baseline = 0;
};

// Reasons 0, 1 and 2 each lead to one removal, and only 1 also posts the error notice. Reason 7
// stands for one the controller does not know: no removal, no notice, and the player stays.
TEST_F(MVViewControllerTest, FinishesByReason) {
    struct Case {
        int reason;
        int removals;
        int errors;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 1, 0}, Case{7, 0, 0}}) {
        SCOPED_TRACE(c.reason);
        // The remover and the notice counter outlive a pass of the loop, so both start again from
        // zero.
        remover->removed = errorNotices = 0;
        open();
        finish(c.reason);
        // The two steps close in on the delay: at 0.29 seconds nothing has been removed, and at
        // 0.29 + 0.02 = 0.31 the removal has happened.
        driver.advance(0.29);
        EXPECT_EQ(remover->removed, 0);
        driver.advance(0.02);
        EXPECT_EQ(remover->removed, c.removals);
        EXPECT_EQ(errorNotices, c.errors);
        // Once a dismissal has been carried out the controller refuses another; after an unknown
        // reason it can still be dismissed.
        EXPECT_EQ(vc->canDismiss(), c.removals == 0);
        // Every reason the player knows stops the movie; another leaves it as it was.
        EXPECT_EQ(vc->moviePlayerController() == nullptr, c.removals == 1);
        // Takes the old view off the root so that the next pass does not stack a second one over
        // it.
        vc->view()->removeFromSuperview();
    }
}

TEST_F(MVViewControllerTest, TwoFinishesInARowDismissOnce) {
    open();
    // Holds the player through both posts, because the controller lets go of it when a known
    // reason arrives. The notifications are posted directly so that the second comes before the
    // first one's delayed removal.
    auto p = vc->moviePlayerController();
    kit::NotificationCenter::defaultCenter().post(kit::Notification{
        kit::kMoviePlayerPlaybackDidFinishNotification, p, p.get(),
        {{kit::kMoviePlayerPlaybackDidFinishReasonUserInfoKey, int(kit::kMovieFinishReasonPlaybackEnded)}}});
    kit::NotificationCenter::defaultCenter().post(kit::Notification{
        kit::kMoviePlayerPlaybackDidFinishNotification, p, p.get(),
        {{kit::kMoviePlayerPlaybackDidFinishReasonUserInfoKey, int(kit::kMovieFinishReasonUserExited)}}});
    driver.advance(0.3);
    // The extra second gives a second removal, had one been scheduled, time to show up in the
    // count.
    driver.advance(1.0);
    EXPECT_EQ(remover->removed, 1);
}

TEST_F(MVViewControllerTest, APlayIsRecordedOnlyAfterSixSeconds) {
    // The limit is strict: 6.0 writes no line and 6.5 writes one. The position later jumps to 30,
    // so a finish that read the player afresh would wrongly record the 6.0 pass too.
    for (double last : {6.0, 6.5}) {
        SCOPED_TRACE(last);
        // Moves the mark so that a pass does not count the line written by the one before.
        baseline = StatisticManager::shareStatisticManager().pendingLines().size();
        open("http://127.0.0.1:9/mv/601.mp4", last);
        beat();
        EXPECT_DOUBLE_EQ(vc->currentPlayTime(), last);
        backend->position = 30;  // only the position of the last beat counts
        finish(kit::kMovieFinishReasonPlaybackEnded);
        const auto mc = lines("MC");
        ASSERT_EQ(mc.size(), last > 6.0 ? 1u : 0u);
        if (!mc.empty()) {
            // The line holds an empty field between 171 and the item's gl, then the start time.
            // That time is taken from the controller, so the test does not depend on when it runs.
            EXPECT_NE(mc[0].find("|171||601|" + vc->startTime() + "|"), std::string::npos) << mc[0];
        }
        EXPECT_TRUE(lines("ME").empty());
        vc->view()->removeFromSuperview();
    }
}

TEST_F(MVViewControllerTest, GoingBackEndsTheMovieAsTheUsersDoingAndRecordsIt) {
    open("http://127.0.0.1:9/mv/601.mp4", 6.5);
    beat();
    ASSERT_TRUE(tapView(vc->backButton()));
    EXPECT_FALSE(vc->moviePlayerController());
    EXPECT_EQ(lines("MC").size(), 1u);
    driver.advance(0.3);
    driver.advance(0.1);
    EXPECT_EQ(remover->removed, 1);
}

TEST_F(MVViewControllerTest, AnErrorIsRecordedWithTheNetworkKindAndNeverAsAPlay) {
    // Forty seconds is far past the six-second limit, so only the finish reason can keep the play
    // from being recorded.
    open("http://127.0.0.1:9/mv/601.mp4", 40);
    beat();
    finish(kit::kMovieFinishReasonPlaybackError);
    const auto me = lines("ME");
    ASSERT_EQ(me.size(), 1u);
    EXPECT_NE(me[0].find("|171||601|"), std::string::npos) << me[0];
    // Matching the line break as well shows that the network kind is the last field of the line.
    EXPECT_NE(me[0].find("|w|\r\n"), std::string::npos) << me[0];
    EXPECT_TRUE(lines("MC").empty());
    EXPECT_EQ(errorNotices, 1);
}

TEST_F(MVViewControllerTest, SourceTypeFollowsTheExtension) {
    // The extension is compared without regard to case, and a query after it does not hide it:
    // "Index.M3u8?k=1" still counts as streaming. An mp4 address leaves the type unknown.
    const std::pair<const char*, kit::MovieSourceType> cases[] = {
        {"http://127.0.0.1:9/mv/hls/index.m3u8", kit::MovieSourceType::Streaming},
        {"http://127.0.0.1:9/mv/hls/STREAM.M3U8", kit::MovieSourceType::Streaming},
        {"http://127.0.0.1:9/mv/hls/Index.M3u8?k=1", kit::MovieSourceType::Streaming},
        {"http://127.0.0.1:9/mv/601.mp4", kit::MovieSourceType::Unknown},
    };
    for (const auto& [url, type] : cases) {
        SCOPED_TRACE(url);
        open(url);
        EXPECT_EQ(player().movieSourceType(), type);
        // The address must reach the backend unchanged, query included, and with file access off.
        EXPECT_EQ(backend->address, url);
        EXPECT_FALSE(backend->allowFiles);
        EXPECT_TRUE(AppData::getInstance().isPlayingMV());
        vc->view()->removeFromSuperview();
    }
}

TEST_F(MVViewControllerTest, BackThirtySeconds) {
    // The target is the position less 30, held at zero: 20 - 30 = -10 becomes 0, and 50 - 30 gives
    // 20.
    for (auto [from, to] : {std::pair{20.0, 0.0}, std::pair{50.0, 20.0}}) {
        open("http://127.0.0.1:9/mv/601.mp4", from);
        vc->onPre30();
        // The loop opens a new movie in each pass, so its backend starts with no seeks and exactly
        // one is expected.
        ASSERT_EQ(backend->seeks.size(), 1u);
        EXPECT_DOUBLE_EQ(backend->seeks[0], to);
        vc->view()->removeFromSuperview();
    }
    // A finish the controller does not know leaves its player stopped.
    open("http://127.0.0.1:9/mv/601.mp4", 50);
    finish(7);
    // Used as a detector: the factory fills this pointer whenever a backend is made, so it stays
    // null only if going back did not start the movie again.
    backend = nullptr;
    vc->onPre30();
    EXPECT_FALSE(backend) << "a stopped movie is not started again";
    EXPECT_EQ(player().playbackState(), kit::kMoviePlaybackStateStopped);
    // The stopped player reads 0 although the movie stood at 50.
    EXPECT_DOUBLE_EQ(player().currentPlaybackTime(), 0);
}

TEST_F(MVViewControllerTest, ScalingCyclesWhilePlayingOrPaused) {
    open();
    EXPECT_EQ(player().scalingMode(), kit::MovieScalingMode::None);
    EXPECT_TRUE(shown(vc->scaleButton(1)));
    // Button 1 shows while the mode is None, and each tap moves one step: button 1 to AspectFit, 2
    // to AspectFill, 3 back to None.
    const kit::MovieScalingMode cycle[] = {kit::MovieScalingMode::AspectFit, kit::MovieScalingMode::AspectFill,
                                           kit::MovieScalingMode::None};
    for (int i = 0; i < 3; ++i) {
        // The pause lasts from the second tap on, so the first step is taken while playing and the
        // other two while paused.
        if (i == 1) player().pause();
        ASSERT_TRUE(tapView(vc->scaleButton(i + 1)));
        EXPECT_EQ(player().scalingMode(), cycle[i]);
        EXPECT_EQ(player().view()->scaling(), int(cycle[i]));
        // Works out the button that follows the tapped one. For i = 0 it is 2, for i = 1 it is 3,
        // and for i = 2 the sum 2 + 2 is over 3, so it wraps to 1.
        EXPECT_TRUE(shown(vc->scaleButton(i % 3 + 2 > 3 ? 1 : i + 2)));
        EXPECT_FALSE(shown(vc->scaleButton(i + 1)));
    }
    // The cycle has come round to None. With the movie stopped, a tap on button 1 must change
    // neither the mode nor the button.
    finish(7);
    ASSERT_TRUE(tapView(vc->scaleButton(1)));
    EXPECT_EQ(player().scalingMode(), kit::MovieScalingMode::None);
    EXPECT_TRUE(shown(vc->scaleButton(1)));
}

TEST_F(MVViewControllerTest, ThePanelHidesOnTheEighthBeatUnlessTheSliderIsHeld) {
    open("http://127.0.0.1:9/mv/601.mp4", 10);
    // Seven beats leave the panel up and the eighth hides it. The label already shows the position
    // those beats read.
    beat(7);
    EXPECT_FALSE(vc->controlPanel()->isHidden());
    EXPECT_EQ(vc->progressTimeLabel()->text(), LvUtil::formainterval(10));
    beat();
    EXPECT_TRUE(vc->controlPanel()->isHidden());

    vc->controlPanel()->setHidden(false);
    // From here until onProgressToValue the slider counts as held. Twelve beats are more than the
    // eight that hid the panel before, yet it must stay, and the labels must ignore the new
    // position 20.
    vc->onProgressBegin();
    backend->position = 20;
    beat(12);
    EXPECT_FALSE(vc->controlPanel()->isHidden());
    EXPECT_EQ(vc->progressTimeLabel()->text(), LvUtil::formainterval(10)) << "the labels stand still while the slider is held";
    // Half of the 100-second duration gives a seek to 50.
    vc->progressSlider()->setValue(0.5f);
    vc->onProgressToValue();
    ASSERT_FALSE(backend->seeks.empty());
    EXPECT_DOUBLE_EQ(backend->seeks.back(), 50);
    // Letting go frees the labels: this beat moves the time from 10 to 50, and the slider stays at
    // 50 / 100 = 0.5.
    beat();
    EXPECT_EQ(vc->progressTimeLabel()->text(), LvUtil::formainterval(50));
    EXPECT_FLOAT_EQ(vc->progressSlider()->value(), 0.5f);
}

TEST_F(MVViewControllerTest, TheTimesReadWholeBesideTheSliderInBothOrientations) {
    open();
    // The longest times under two hours: "59:59" gone and "-1:00:00" to go.
    backend->reportDuration(7199);
    driver.settle();
    // The time to go is 7199 - 3599 = 3600 seconds, which needs an hour field while the time gone
    // does not.
    backend->position = 3599;
    beat();
    for (int o : {kit::orientation::LandscapeRight, kit::orientation::Portrait}) {
        SCOPED_TRACE(o);
        vc->reLayout(o, 0);
        driver.settle();
        const kit::Rect screen = vc->view()->bounds();
        // The labels and the slider are all converted to the controller's view, because their
        // rectangles can be compared only in one coordinate space.
        const kit::Rect slider = vc->progressSlider()->convertRectTo(vc->progressSlider()->bounds(), vc->view().get());
        for (kit::Label* label : {vc->progressTimeLabel(), vc->durationTimeLabel()}) {
            SCOPED_TRACE(label->text());
            const kit::Rect r = label->convertRectTo(label->bounds(), vc->view().get());
            EXPECT_GE(r.minX(), screen.minX());
            EXPECT_LE(r.maxX(), screen.maxX());
            EXPECT_FALSE(r.intersects(slider)) << "the slider would cover part of the time";
            EXPECT_FALSE(label->currentLayout().truncated);
        }
    }
    EXPECT_EQ(vc->progressTimeLabel()->text(), LvUtil::formainterval(3599));
    EXPECT_EQ(vc->durationTimeLabel()->text(), "-" + LvUtil::formainterval(3600));
}

TEST_F(MVViewControllerTest, ATapInTheTopBarDoesNotToggleThePanel) {
    open();
    // The driver taps in screen coordinates, so points given in the controller's view are
    // converted first. Here (600, 20) lies in the top bar and (600, 300) on the movie below it.
    auto at = [&](double x, double y) { return vc->view()->convertPointTo({x, y}, nullptr); };
    driver.tapAt(at(600, 20));
    EXPECT_FALSE(vc->controlPanel()->isHidden());
    driver.tapAt(at(600, 300));
    EXPECT_TRUE(vc->controlPanel()->isHidden());
    driver.tapAt(at(600, 20));
    EXPECT_FALSE(vc->controlPanel()->isHidden()) << "with the panel hidden the whole screen shows it";
}

TEST_F(MVViewControllerTest, PlayAndPauseButtonsFollowTheState) {
    open();
    // The movie plays as soon as it is opened, so the pause button is the one that shows first.
    EXPECT_FALSE(shown(vc->playButton()));
    EXPECT_TRUE(shown(vc->pauseButton()));
    ASSERT_TRUE(tapView(vc->pauseButton()));
    EXPECT_EQ(player().playbackState(), kit::kMoviePlaybackStatePaused);
    EXPECT_TRUE(shown(vc->playButton()));
    EXPECT_FALSE(shown(vc->pauseButton()));
    ASSERT_TRUE(tapView(vc->playButton()));
    EXPECT_EQ(player().playbackState(), kit::kMoviePlaybackStatePlaying);
    // The counts cover the whole test, opening included, so only the two taps may have reached the
    // backend.
    EXPECT_EQ(backend->plays, 1);
    EXPECT_EQ(backend->pauses, 1);
    // The states the movie enters by itself; one the table does not know leaves the buttons.
    struct Case {
        int state;
        bool play, pause;
    };
    // The order matters. Each known state flips the buttons left by the row before, while 9
    // follows Paused and must keep that row's buttons.
    for (const Case c : {Case{kit::kMoviePlaybackStateInterrupted, true, false},
                         Case{kit::kMoviePlaybackStateSeekingForward, false, true},
                         Case{kit::kMoviePlaybackStatePaused, true, false}, Case{9, true, false},
                         Case{kit::kMoviePlaybackStateSeekingBackward, false, true},
                         Case{kit::kMoviePlaybackStateStopped, true, false},
                         Case{kit::kMoviePlaybackStatePlaying, false, true}}) {
        SCOPED_TRACE(c.state);
        backend->reportState(c.state);
        driver.settle();
        EXPECT_EQ(shown(vc->playButton()), c.play);
        EXPECT_EQ(shown(vc->pauseButton()), c.pause);
    }
    // The loading ring stays until the movie can play.
    EXPECT_FALSE(vc->bufferTipLabel()->isHidden());
    EXPECT_TRUE(player().view()->isHidden());
    driver.advance(0.3);
    // The quick beat is what moves the ring, seen here as a transform that is no longer the
    // default one.
    kit::NotificationCenter::defaultCenter().post(kHeartQuickBeatChangedNotification);
    EXPECT_NE(vc->bufferBackground()->transform(), kit::AffineTransform{});
    // The load state, not the playback state, ends the loading: the movie was already reported as
    // playing above, and the ring still showed.
    backend->reportLoadState(kit::kMovieLoadStatePlayable);
    driver.settle();
    EXPECT_TRUE(vc->bufferTipLabel()->isHidden());
    EXPECT_TRUE(vc->bufferBackground()->isHidden());
    EXPECT_FALSE(player().view()->isHidden());
}

TEST_F(MVViewControllerTest, TheApplicationPausesAndResumesTheMovie) {
    // The delegate makes its own controller here, so vc stays null. The factory still fills
    // backend.
    auto app = std::make_shared<LirvoPadAppDelegate>();
    LirvoPadAppDelegate::setShareInstance(app);
    EXPECT_FALSE(AppData::getInstance().isPlayingMV());
    app->doPresentMVVCWithMVItem(item("http://127.0.0.1:9/mv/601.mp4"));
    ASSERT_TRUE(app->mvVC());
    ASSERT_TRUE(backend);
    EXPECT_TRUE(AppData::getInstance().isPlayingMV());
    auto p = app->mvVC()->moviePlayerController();
    app->applicationWillResignActive();
    EXPECT_EQ(p->playbackState(), kit::kMoviePlaybackStatePaused);
    app->applicationDidBecomeActive();
    EXPECT_EQ(p->playbackState(), kit::kMoviePlaybackStatePlaying);
    // Becoming active resumes only a paused movie.
    backend->finish(7);
    driver.settle();
    app->applicationDidBecomeActive();
    EXPECT_EQ(p->playbackState(), kit::kMoviePlaybackStateStopped);

    // The same player shows the next video.
    auto first = app->mvVC();
    app->doPresentMVVCWithMVItem(item("http://127.0.0.1:9/mv/602.mp4"));
    EXPECT_EQ(app->mvVC(), first);
    EXPECT_EQ(backend->address, "http://127.0.0.1:9/mv/602.mp4");
    first->onBack();
    // Drops the test's own reference before the delayed removal runs, so that it does not keep the
    // controller alive. Half a second is past the delay.
    first.reset();
    driver.advance(0.5);
    EXPECT_FALSE(app->mvVC());
    EXPECT_FALSE(AppData::getInstance().isPlayingMV());
}

}  // namespace
