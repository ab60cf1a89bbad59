/*
 * Runs the player panel on a test screen against a scripted audio player and checks what it shows,
 * stores and asks of the engine. A test usually loads songs into the shared engine, builds the
 * panel, changes the fake's fields and posts the notification that makes the panel read them
 * again. Taps, drags and elapsed time go through the driver, while lyric and cover replies are
 * handed straight to the panel. The engine, stores and managers are process-wide singletons, so
 * each test begins and ends by resetting them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "LvUtils/FileManager.h"
#include "LvUtils/LirvoPersist.h"
#include "kit/store/KeyedArchive.h"
#include "LvUtils/LvUtil.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/net/Reachability.h"
#include "player/AlbumManager.h"
#include "player/CLyricParser.h"
#include "player/LrcManager.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "playerui/FullViewController.h"
#include "playerui/PanelViewController.h"
#include "protocol/AppData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/RootViewController.h"
#include "shell/ToastView.h"
#include "support/FakeProtocolPost.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"
#include "playerui/PlayerScreenSupport.h"

namespace {

using testsupport::FakeFacade;
using testsupport::cover;
using testsupport::song;

// Builds lyric entries from start times in milliseconds. A time without a matching text gets a
// numbered one counting from zero, so linesAt({3000, 6000}) yields "第0句" and "第1句", and a test can
// tell from the text which entry is shown.
std::vector<LyricEntry> linesAt(std::vector<int32_t> times, std::vector<std::string> texts = {}) {
    std::vector<LyricEntry> v;
    for (size_t i = 0; i < times.size(); ++i)
        v.push_back(LyricEntry{times[i], 0, i < texts.size() ? texts[i] : "第" + std::to_string(i) + "句"});
    return v;
}

// The fixture holds the engine, the fake player and the panel as shared pointers. The panel stays
// null until show() is called, so the helpers that read labels, pictures or the strip need show()
// first.
class PanelTest : public testsupport::UiTest {
protected:
    // The order matters: old singletons go first, then the engine is fetched and given the fake
    // player, and the screen comes last. A pointer to the engine taken before reset() would belong
    // to the instance being discarded.
    void SetUp() override {
        UiTest::SetUp();
        reset();
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
        engine = LvPlayEngine::sharePlayEngine();
        // A fresh fake for each test starts in state 0, with position and length zero and no
        // recorded calls.
        facade = std::make_shared<FakeFacade>();
        engine->setAudioPlayerForTesting(facade);
        LvIPodMediaMgr::shareLvIPodMediaMgr()->createLocalPlayer();  // as the launch does
        makeScreen(kit::orientation::LandscapeRight);
    }
    // The panel and the fixture's hold on the engine are released before the singletons are reset,
    // so the panel is not kept alive by the fixture while the objects it works with are replaced.
    void TearDown() override {
        panel.reset();
        engine.reset();
        UiTest::TearDown();
        reset();
        kit::ReachabilityMonitor::setOverride(std::nullopt);
    }
    // Covers the singletons listed here and nothing else. The shared app delegate is not among
    // them, so a test that installs one has to call its resetForTesting itself.
    static void reset() {
        LvPlayEngine::resetForTesting();
        LirvoPersist::resetSharedForTesting();
        MusicDownloadManager::resetForTesting();
        kit::MusicPlayerController::resetForTesting();
        LvIPodMediaMgr::resetForTesting();
        AppData::resetForTesting();
        LrcManager::resetForTesting();
        AlbumManager::resetForTesting();
        CLyricParser::ResetSharedForTesting();
    }
    // Builds a new panel in place of any earlier one and attaches it to the current root, so a
    // test that changes the screen must call makeScreen before this. The layout runs without
    // animation time, and settling lets pending work finish before the first check.
    void show(int orientation = kit::orientation::LandscapeRight) {
        panel = std::make_shared<PanelViewController>();
        root->addSubview(panel->view());
        panel->reLayout(orientation, 0);
        driver.settle();
    }
    // Puts a list on the engine and plays its first song (the fake facade starts nothing).
    void load(std::vector<LvMediaInfoPtr> list, int type = 1) {
        // The type goes to the engine with the list; the tests use 9 for a radio list. The fake's
        // state is left as it was, so a test that needs the song change to happen in a certain
        // state sets that state beforehand.
        engine->setPlayList(list, type, std::string("list"), std::nullopt);
        engine->playIndex(0);
        // Forgets what the engine asked of the player while loading, so a later check of the calls
        // sees just what the test itself caused.
        facade->calls.clear();
    }
    // The field is written before the post because the notification carries no state: whoever
    // hears it has to ask the player. Posting the same state twice is allowed and still reaches
    // the observers.
    void setState(int32_t s) {
        facade->state = s;
        kit::NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    }
    // Stands in for the periodic progress notification. It carries no position either, so
    // facade->progress and facade->duration must be set before the call.
    void beat() { kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification); }
    std::string elapsed() const { return panel->progressTimeLabel()->text(); }
    std::string remaining() const { return panel->durationTimeLabel()->text(); }
    kit::ImagePtr modePicture(int i) const { return panel->playModeControl()->images().at(i); }
    SingleLineLyric& strip() const { return *panel->iSingleLineLyric(); }
    // The text of the strip's row that holds the current line.
    std::string currentRow() const {
        // Looks a row up by its role index, not by its place in the list, so the result does not
        // depend on how the rows are ordered. If no row is current, "?" makes the comparison fail
        // visibly.
        for (const auto& r : strip().rows())
            if (r->iIndex() == LyricSingleLabel::kCurrent) return r->text();
        return "?";
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives both
    // resets of the singletons.
    testsupport::TempHome home;
    // The lyric and cover requests go nowhere: their replies are given by hand.
    testsupport::FakeProtocolServer server;
    std::shared_ptr<LvPlayEngine> engine;
    // The engine holds the same object, so a field written here is what the engine reads at its
    // next question.
    std::shared_ptr<FakeFacade> facade;
    std::shared_ptr<PanelViewController> panel;
};

}  // namespace

TEST_F(PanelTest, EachPlayerStateSetsTheButtonsAndTheSlider) {
    load({song("1")});
    show();
    struct Case {
        int32_t state;
        bool playShown;
        bool sliderInteractive;  // from a non-interactive start
    };
    // The play button belongs to states 0, 8 and 9 and the pause button to the rest; the two are
    // never shown together. Only 1 and 5 switch a disabled slider on.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, false, false}, {4, false, false},
                          {5, false, true}, {6, false, false}, {7, false, false}, {8, true, false}, {9, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Switched off before each state so that an enabled slider proves this state enabled it. A
        // false in the table therefore means the state left the slider off.
        panel->progressSlider()->setUserInteractionEnabled(false);
        setState(c.state);
        EXPECT_EQ(panel->playButton()->isHidden(), !c.playShown);
        EXPECT_EQ(panel->pauseButton()->isHidden(), c.playShown);
        EXPECT_EQ(panel->progressSlider()->isUserInteractionEnabled(), c.sliderInteractive);
    }
    // Starting and stopping reset the times and the slider; starting takes away the cover.
    for (int32_t s : {1, 8}) {
        // Non-zero slider and a cover are put in place first, since a reset could not be seen on a
        // panel that is already empty.
        panel->progressSlider()->setValue(0.5f);
        panel->changeAlbumImage(kit::Image::named("panel_icon_bg"));
        setState(s);
        EXPECT_EQ(elapsed(), LvUtil::formainterval(0));
        EXPECT_EQ(remaining(), LvUtil::formainterval(0));
        EXPECT_EQ(panel->progressSlider()->value(), 0.0f);
        // State 1 removes the cover, while state 8 resets the times and leaves the cover standing.
        EXPECT_EQ(panel->musicImageView()->image() == nullptr, s == 1);
    }
}

TEST_F(PanelTest, TransportButtonsCallTheEngine) {
    load({song("1"), song("2"), song("3")});
    show();
    struct Case {
        int32_t state;
        const char* button;
        std::vector<std::string> calls;
    };
    // The same button leads to different calls depending on the state. Pause in states 5 and 2
    // pauses, but in state 1 it starts the song again with init and play. Play resumes from 9 and
    // starts afresh from 0 and 8.
    const std::vector<Case> cases = {
        {5, "dcPanelViewControllerpauseButton", {"pause"}},  {2, "dcPanelViewControllerpauseButton", {"pause"}},
        {9, "dcPanelViewControllerplayButton", {"resume"}},  {0, "dcPanelViewControllerplayButton", {"init", "play"}},
        {8, "dcPanelViewControllerplayButton", {"init", "play"}}, {1, "dcPanelViewControllerpauseButton", {"init", "play"}},
        {5, "dcPanelViewControllernextButton", {"init", "play"}}, {5, "dcPanelViewControllerpreButton", {"init", "play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " in state " + std::to_string(c.state));
        setState(c.state);
        // Cleared after the state change and right before the tap, so the comparison covers the
        // tap alone.
        facade->calls.clear();
        ASSERT_TRUE(driver.tap(c.button));
        EXPECT_EQ(facade->calls, c.calls);
    }
}

TEST_F(PanelTest, HeartBeatShowsElapsedRemainingAndPosition) {
    load({song("1")});
    show();
    facade->duration = 200;
    // With 75 of 200 seconds played, the remaining time is 75 - 200 = -125, shown as a negative
    // interval, and the slider stands at 75 / 200 = 0.375.
    facade->progress = 75;
    setState(5);
    beat();
    EXPECT_EQ(elapsed(), LvUtil::formainterval(75));
    EXPECT_EQ(remaining(), LvUtil::formainterval(-125));
    EXPECT_FLOAT_EQ(panel->progressSlider()->value(), 0.375f);
    // A position of 230 in a song of 200 would give +30 remaining and a slider at 1.15; both are
    // held at their ends, 0 and 1.
    facade->progress = 230;  // past the end
    beat();
    EXPECT_EQ(remaining(), LvUtil::formainterval(0));
    EXPECT_EQ(panel->progressSlider()->value(), 1.0f);
    // Stopped: the beat leaves everything alone.
    setState(8);
    // State 8 has just reset the elapsed time to zero, so a beat that took up the new position
    // would show 10 seconds instead.
    facade->progress = 10;
    beat();
    EXPECT_EQ(elapsed(), LvUtil::formainterval(0));
}

// Drives the slider through its control events in place of a real touch. TouchDown marks it as
// held, ValueChanged updates both time labels from the slider, and the release clears the mark and
// seeks in states 9 and 5 but not in 6.
TEST_F(PanelTest, DraggingTheProgressShowsTimesAtOnceAndSeeksOnReleaseWhilePlayingOrPaused) {
    load({song("1")});
    show();
    facade->duration = 200;
    facade->progress = 0;
    for (int32_t state : {9, 5, 6}) {
        SCOPED_TRACE(state);
        setState(state);
        // States 9 and 6 do not enable the slider by themselves, so it is enabled here for all
        // three states alike.
        panel->progressSlider()->setUserInteractionEnabled(true);
        facade->calls.clear();
        auto* s = panel->progressSlider();
        s->setValue(0);
        s->sendActionsForControlEvents(kit::control_event::TouchDown);
        // Half of a 200 second song is 100 seconds, hence the label values of 100 and -100 below
        // and the "seek 100" on release.
        s->setValue(0.5f);
        s->sendActionsForControlEvents(kit::control_event::ValueChanged);
        EXPECT_TRUE(panel->isPressProgress());
        EXPECT_EQ(elapsed(), LvUtil::formainterval(100));
        EXPECT_EQ(remaining(), LvUtil::formainterval(-100));
        // A position far from the finger's. If the beat were taken up during the hold, the label
        // would jump to 20 and the slider to 0.1 under the user's finger.
        facade->progress = 20;
        beat();  // held: the beat changes nothing
        EXPECT_EQ(elapsed(), LvUtil::formainterval(100));
        EXPECT_FLOAT_EQ(s->value(), 0.5f);
        s->sendActionsForControlEvents(kit::control_event::TouchUpOutside);
        EXPECT_FALSE(panel->isPressProgress());
        EXPECT_EQ(facade->calls, state == 6 ? std::vector<std::string>{} : std::vector<std::string>{"seek 100"});
        // Put back to the start so the next state's setup does not begin from this round's
        // position.
        facade->progress = 0;
    }
}

TEST_F(PanelTest, SliderDraggedByTouchSeeks) {
    load({song("1")});
    show();
    facade->duration = 200;
    setState(5);
    auto* s = panel->progressSlider();
    kit::Rect thumb = s->thumbRect();
    // The thumb's centre can move by the slider's width less one thumb width, so dragging by half
    // of that lands on 0.5. Half of the full width would overshoot.
    double travel = s->bounds().width() - thumb.width();
    driver.drag(s->convertPointTo(thumb.center(), nullptr),
                s->convertPointTo({thumb.midX() + travel / 2, thumb.midY()}, nullptr));
    EXPECT_FLOAT_EQ(s->value(), 0.5f);
    // The exact list also shows that a drag seeks once, on release, and not for each move along
    // the way.
    EXPECT_EQ(facade->calls, std::vector<std::string>{"seek 100"});
}

TEST_F(PanelTest, EachSegmentStoresShowsItsTipAndSendsItsMode) {
    load({song("1")});
    show();
    // The segment number is what gets stored, while the engine uses its own numbering: 0, 1, 2, 3
    // become 2, 3, 1, 4. The last row repeats segment 3 to show that tapping the segment already
    // selected still shows the tip and sends the mode.
    const struct {
        int segment;
        const char* tip;
        int32_t engineMode;
    } cases[] = {{0, "顺序播放", 2}, {1, "循环列表", 3}, {2, "单曲循环", 1}, {3, "随机播放", 4}, {3, "随机播放", 4}};
    const char* names[] = {"full_playmode_none", "full_playmode_cycle", "full_playmode_cycleone", "full_playmode_shuffle"};
    auto* control = panel->playModeControl();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        // Moves the engine off every expected mode, so the check cannot pass on a value left by
        // the previous tap. This matters most for the repeated segment.
        engine->setPlayMode(0);
        // The segments are taken as 61 points apart, and 30 more lands near the middle: segment 2
        // is tapped at x = 152.
        driver.tapAt(control->convertPointTo({61.0 * c.segment + 30, 20}, nullptr));
        driver.settle();
        EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), c.segment);
        EXPECT_EQ(engine->playMode(), c.engineMode);
        EXPECT_NE(driver.findText(c.tip), nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(modePicture(i)->name(), std::string(names[i]) + (i == c.segment ? "_hl" : ""));
        driver.advance(4);  // the tip goes away
    }
}

TEST_F(PanelTest, RadioListDisablesModesListAndPreviousAndAnotherListRestoresThem) {
    // Stored before the panel exists, so showing the panel is what carries segment 2 over to the
    // engine as mode 1.
    LirvoPersist::sharePersist()->savePlayMode(2);
    load({song("1")});
    show();
    EXPECT_EQ(engine->playMode(), 1);
    EXPECT_EQ(modePicture(2)->name(), "full_playmode_cycleone_hl");

    // Differs from mode 1, which the stored segment stands for. The radio list must leave this 4
    // alone, and the ordinary list afterwards must replace it with 1 from the store.
    engine->setPlayMode(4);
    load({song("r")}, 9);
    EXPECT_FALSE(panel->playModeControl()->isEnabled());
    EXPECT_EQ(modePicture(0)->name(), "full_playmode_none_dis");
    EXPECT_EQ(modePicture(3)->name(), "full_playmode_shuffle_dis");
    EXPECT_FALSE(panel->curPlayListButton()->isEnabled());
    // Read for the highlighted state because a press would otherwise show a picture that does not
    // match the disabled look.
    EXPECT_EQ(panel->curPlayListButton()->backgroundImageForState(kit::control_state::Highlighted)->name(),
              "panel_pl_btn_dis");
    EXPECT_FALSE(panel->preButton()->isEnabled());
    EXPECT_EQ(panel->preButton()->currentBackgroundImage()->name(), "full_playpre_btn_dis");
    EXPECT_TRUE(panel->nextButton()->isEnabled());
    EXPECT_EQ(engine->playMode(), 4);  // the mode stays

    load({song("1")}, 1);
    EXPECT_TRUE(panel->playModeControl()->isEnabled());
    EXPECT_TRUE(panel->curPlayListButton()->isEnabled());
    EXPECT_TRUE(panel->preButton()->isEnabled());
    EXPECT_EQ(panel->preButton()->currentBackgroundImage()->name(), "full_playpre_btn");
    EXPECT_EQ(modePicture(2)->name(), "full_playmode_cycleone_hl");
    EXPECT_EQ(engine->playMode(), 1);
}

TEST_F(PanelTest, NeverStoredOrOddModeCountsAsInOrderAndSynPlayModeStoresIt) {
    show();
    // -1 is what the store answers when no mode was saved. The panel treats it as segment 0,
    // engine mode 2, without writing that back; synPlayMode is the step that stores it.
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), -1);  // the rule did not store it
    EXPECT_EQ(engine->playMode(), 2);
    EXPECT_EQ(modePicture(0)->name(), "full_playmode_none_hl");
    panel->synPlayMode();
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), 0);
    EXPECT_EQ(panel->playModeControl()->selectedSegmentIndex(), 0);

    // Outside the segments 0 to 3, so the panel falls back to playing in order and the odd value
    // stays in the store until something saves over it.
    LirvoPersist::sharePersist()->savePlayMode(7);
    panel->handlePlayListChanged();
    EXPECT_EQ(engine->playMode(), 2);
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), 7);  // not stored back
    panel->synPlayMode();
    EXPECT_EQ(panel->playModeControl()->selectedSegmentIndex(), 0);
}

TEST_F(PanelTest, TurnsLayOutOnlyAcrossClassesButAlwaysApplyTheRadioRule) {
    // A radio list is needed here because its rule has a visible effect: it disables the previous
    // button.
    load({song("r")}, 9);
    show(kit::orientation::LandscapeRight);
    EXPECT_EQ(panel->view()->frame(), (kit::Rect{0, 576, 1024, 172}));
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{479, 89, 66, 77}));
    // Both the button's state and the play button's frame are spoilt by hand. What the turn
    // repairs shows which part ran: the radio rule does, the layout does not, because both
    // orientations are landscape.
    panel->preButton()->setEnabled(true);
    panel->playButton()->setFrame({0, 0, 1, 1});
    panel->willRotateToInterfaceOrientation(kit::orientation::LandscapeLeft, 0.3);
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{0, 0, 1, 1}));  // not laid out
    EXPECT_FALSE(panel->preButton()->isEnabled());                        // but the rule ran
    panel->willRotateToInterfaceOrientation(kit::orientation::Portrait, 0.3);
    EXPECT_EQ(panel->view()->frame(), (kit::Rect{0, 834, 768, 172}));
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{351, 86, 66, 77}));
    EXPECT_EQ(panel->pauseButton()->frame(), (kit::Rect{351, 86, 66, 77}));
    // Inside the screen, so the thumb at full volume shows whole; the names where the layout puts them.
    EXPECT_EQ(panel->volumeSlider()->frame(), (kit::Rect{560, 110, 200, 41}));
    EXPECT_EQ(panel->musicNameLabel()->frame(), (kit::Rect{92, 21, 120, 20}));
    EXPECT_EQ(strip().frame(), (kit::Rect{230, 20, 356, 43}));
    EXPECT_EQ(panel->clearLyricButton()->frame(), (kit::Rect{230, 10, 356, 53}));
    // The strip's rows have frames of their own, so they must be resized along with the strip;
    // otherwise the text would keep the width of the other orientation.
    for (const auto& r : strip().rows()) EXPECT_EQ(r->frame().size.width, 356);
    panel->willRotateToInterfaceOrientation(kit::orientation::LandscapeLeft, 0.3);
    EXPECT_EQ(strip().frame(), (kit::Rect{268, 20, 503, 43}));
    for (const auto& r : strip().rows()) EXPECT_EQ(r->frame().size.width, 503);
}

TEST_F(PanelTest, NamesAndButtonsFollowTheSong) {
    show();
    // No song: empty names, download and dedication disabled.
    EXPECT_EQ(panel->musicNameLabel()->text(), "");
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
    EXPECT_FALSE(panel->orderSongButton()->isEnabled());
    EXPECT_EQ(strip().singleLyricState(), SingleLineLyric::kNothing);
    // Both places that lead to the full screen must refuse with the hint while there is no song.
    for (kit::ViewPtr v : {panel->musicImageView()->self(), panel->clearLyricButton()->self()}) {
        driver.tap(v);
        driver.settle();
        EXPECT_NE(driver.findText("请先播放歌曲再进入全屏模式。"), nullptr);
        driver.advance(4);  // the toast goes away
    }

    // An empty singer or album is replaced by a placeholder text, while an empty song name stays
    // empty, as the second song shows.
    auto first = song("1", "第一首", "", "");
    load({first, song("2", "", "歌手", "专辑")});
    EXPECT_EQ(panel->musicNameLabel()->text(), "第一首");
    EXPECT_EQ(panel->singerNameLabel()->text(), "未知歌手");
    EXPECT_EQ(panel->albumNameLabel()->text(), "未知专辑");
    EXPECT_TRUE(panel->downloadButton()->isEnabled());
    EXPECT_TRUE(panel->orderSongButton()->isEnabled());

    engine->playIndex(1);  // a song without a name shows none
    EXPECT_EQ(panel->musicNameLabel()->text(), "");
    EXPECT_EQ(panel->singerNameLabel()->text(), "歌手");
    EXPECT_EQ(panel->albumNameLabel()->text(), "专辑");

    auto locked = song("3");
    locked->setNetMediaAction(0);  // no copyright: neither download nor dedication
    load({locked});
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
    EXPECT_FALSE(panel->orderSongButton()->isEnabled());

    for (int type : {1, 2}) {  // downloaded and device songs never offer a download
        auto s = song("x");
        s->setMusicType(type);
        load({s});
        EXPECT_FALSE(panel->downloadButton()->isEnabled());
    }
}

// A title far too long for the panel shrinks only to a readable size, then ends in an ellipsis.
TEST_F(PanelTest, AVeryLongTitleStaysReadableAndIsCut) {
    for (int o : {kit::orientation::LandscapeRight, kit::orientation::Portrait}) {
        SCOPED_TRACE(o);
        makeScreen(o);
        show(o);
        load({song("1", "晴天的约定 Sunny Promise (Live at the Northern Lights Summer Festival, Extended Version)",
                   "林小雨", "夏日专辑")});
        driver.settle();
        const auto title = panel->musicNameLabel()->currentLayout();
        EXPECT_GE(title.font.pointSize(), kit::Label::kReadableFontSize);
        EXPECT_TRUE(title.truncated);
        EXPECT_EQ(title.lines, 1);
        // Drops this panel before the next round replaces the screen it is attached to.
        panel.reset();
    }
}

// The cover cross-fade and the gesture's full-screen switch, which nothing attaches yet.
TEST_F(PanelTest, TheCoverCrossFadeShowsTheWaitingPictureAfterHalfASecondAndTheGestureSkipsTheListCheck) {
    show();
    auto picture = kit::Image::withData(*cover());
    // A partly transparent start shows that albumPicFIFO sets the view to full opacity at once,
    // before the picture itself is put in.
    panel->musicImageView()->setAlpha(0.3);
    panel->albumPicFIFO(picture);
    EXPECT_EQ(panel->currentShowImage(), picture) << "it waits while the album picture fades in";
    EXPECT_DOUBLE_EQ(panel->musicImageView()->alpha(), 1.0);
    EXPECT_EQ(panel->musicImageView()->image(), nullptr);
    // The two steps enclose the half second: at 0.49 the picture is still waiting, at 0.51 it has
    // been shown and the panel has let go of it.
    driver.advance(0.49);
    EXPECT_EQ(panel->musicImageView()->image(), nullptr);
    driver.advance(0.02);
    EXPECT_EQ(panel->musicImageView()->image(), picture);
    EXPECT_EQ(panel->currentShowImage(), nullptr) << "let go once shown";

    // Asserted because the full screen opening proves nothing about the skipped check unless the
    // play list is really empty.
    ASSERT_TRUE(engine->getPlayMusicInfoList().empty());
    auto app = std::make_shared<LirvoPadAppDelegate>();
    auto stack = RootViewController::create(std::make_shared<kit::ViewController>());
    app->setIRootViewController(stack);
    LirvoPadAppDelegate::setShareInstance(app);
    panel->handlerAlbumInGesture(nullptr);
    driver.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<FullViewController>(stack->topViewController())) << "no list needed";
    // The screen is popped and the delegate removed here, as the fixture's reset does not touch
    // the delegate and the next test would otherwise find it.
    stack->popToRootViewControllerAnimated(false);
    LirvoPadAppDelegate::resetForTesting();
}

TEST_F(PanelTest, DownloadButtonNeedsAnOnlineSongTheManagerAndTheRights) {
    // A standard-quality copy of "held" is already downloaded.
    ASSERT_TRUE(testsupport::holdDownloaded("held"));
    // Confirms the setup before the loop: the manager must refuse "held" in standard quality, or
    // the held cases would test nothing.
    ASSERT_FALSE(MusicDownloadManager::getInstance().canDownloadAble("held", 0));
    show();
    for (int type : {0, 1, 2})
        for (bool held : {false, true})
            for (bool rights : {true, false}) {
                SCOPED_TRACE("type " + std::to_string(type) + (held ? " held" : " free") + (rights ? " rights" : ""));
                auto s = song(held ? "held" : "free");
                s->setMusicType(type);
                if (!rights) s->setNetMediaAction(0);
                // One rule for all twelve combinations: the song is online, the manager does not
                // already hold it, and the rights allow it.
                const bool offered = type == 0 && !held && rights;
                load({s});
                EXPECT_EQ(panel->downloadButton()->isEnabled(), offered) << "on a song change";
                // A change of the download lists decides again for an online song only, with the
                // rights as well as the manager.
                panel->downloadButton()->setEnabled(!offered);
                kit::NotificationCenter::defaultCenter().post(held ? "dlTaskAdd" : "dlTaskRomve");
                // The button was set to the opposite first, so it shows whether the panel decided
                // again. For an online song it returns to the right answer; for types 1 and 2 it
                // keeps the wrong value, here enabled, because the panel does not react. Both list
                // notifications are exercised, one for held and one for free songs.
                EXPECT_EQ(panel->downloadButton()->isEnabled(), type == 0 ? offered : !offered);
            }
    // A high-quality copy of a held song is still offered.
    auto hq = song("held");
    // The copy on disk is of standard quality, so asking for the same id in high quality is a
    // different download.
    hq->setHqType1(1);
    load({hq});
    EXPECT_TRUE(panel->downloadButton()->isEnabled());
}

TEST_F(PanelTest, DownloadButtonHandsThePlayingSongToTheDownloadEntry) {
    // Replaces the download entry with one that just records the song, so the test can check which
    // object was handed over without starting a download.
    struct App : LirvoPadAppDelegate {
        std::vector<LvMediaInfoPtr> songs;
        bool downloadSong(const LvMediaInfoPtr& s) override {
            songs.push_back(s);
            return true;
        }
    };
    auto app = std::make_shared<App>();
    LirvoPadAppDelegate::setShareInstance(app);
    show();
    // Called directly because the button is disabled while there is no song, and a tap would not
    // reach the handler.
    panel->onDownloadMedia(panel->downloadButton());
    EXPECT_TRUE(app->songs.empty()) << "no song, nothing";
    auto s = song("1");
    load({s});
    ASSERT_TRUE(driver.tap("dcPanelViewControllerdownloadButton"));
    EXPECT_EQ(app->songs, std::vector<LvMediaInfoPtr>{s});
    LirvoPadAppDelegate::resetForTesting();
}

TEST_F(PanelTest, VolumeSliderAndSystemVolumeFollowEachOther) {
    show();
    auto player = LvIPodMediaMgr::shareLvIPodMediaMgr()->musicPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(panel->volumeSlider()->value(), player->volume());
    // Setting the value is followed by the event a finger would cause, since it is the event that
    // carries the slider's value to the system volume. The other direction, below, needs no help
    // from the test.
    panel->volumeSlider()->setValue(0.25f);
    panel->volumeSlider()->sendActionsForControlEvents(kit::control_event::ValueChanged);
    EXPECT_FLOAT_EQ(kit::AudioOutput::shared().masterVolume(), 0.25f);
    player->setVolume(0.75f);
    EXPECT_FLOAT_EQ(panel->volumeSlider()->value(), 0.75f);
}

TEST_F(PanelTest, ANewSongAsksForItsLyricAndCoverUnlessNoPlayerRuns) {
    show();
    for (int32_t state : {0, 1}) {
        SCOPED_TRACE(state);
        // Fresh managers for each state, so a current song found afterwards can only come from
        // this round's load.
        LrcManager::resetForTesting();
        AlbumManager::resetForTesting();
        // Written directly and not through setState, so no status change is posted and the song
        // change alone decides whether to ask. In state 0 nothing is requested and the strip stays
        // empty; in state 1 it goes to searching.
        facade->state = state;
        auto s = song("7");
        load({s});
        EXPECT_EQ(LrcManager::sharedInstance()->currentMedia() == s, state != 0);
        EXPECT_EQ(AlbumManager::shareAlbumManager()->currentMedia() == s, state != 0);
        EXPECT_EQ(strip().singleLyricState(), state != 0 ? SingleLineLyric::kSearching : SingleLineLyric::kNothing);
    }
}

TEST_F(PanelTest, StartingASongClearsTheCoverAndShowsTheHighQualityMark) {
    show();
    for (int hq : {1, 0}) {
        SCOPED_TRACE(hq);
        auto s = song("1");
        s->setHqType1(hq);
        load({s});
        // Placed after the load so that the state change is what has to remove it.
        panel->changeAlbumImage(kit::Image::withData(*cover()));
        setState(1);
        EXPECT_EQ(panel->musicImageView()->image(), nullptr);
        EXPECT_EQ(panel->hqImageView()->isHidden(), hq == 0);
    }
}

TEST_F(PanelTest, LyricAndCoverRepliesForAnotherSongAreDropped) {
    load({song("1")});
    show();
    setState(5);
    const auto lines = linesAt({3000, 6000});
    const auto none = linesAt({});
    struct Case {
        const char* what;
        std::function<void()> reply;
        int32_t state;  // the strip's, after the reply
        bool cover;
    };
    // Each reply starts from a searching strip, state 1, and no cover, so 1 and false mean the
    // reply was ignored. An id other than the playing song's, or none at all, is dropped. An empty
    // list of lines counts as not found, 3, and real lines give 2.
    const Case cases[] = {
        {"lines of another song", [&] { panel->handleResut(2, std::string("2"), &lines, 0); }, 1, false},
        {"lines without an id", [&] { panel->handleResut(2, std::nullopt, &lines, 0); }, 1, false},
        {"not found for another song", [&] { panel->handleLrcState(4, std::string("2")); }, 1, false},
        {"another lyric state", [&] { panel->handleLrcState(2, std::string("1")); }, 1, false},
        {"not found", [&] { panel->handleLrcState(4, std::string("1")); }, 3, false},
        {"an empty list", [&] { panel->handleResut(2, std::string("1"), &none, 0); }, 3, false},
        {"lines", [&] { panel->handleResut(2, std::string("1"), &lines, 0); }, 2, false},
        {"a cover of another song", [&] { panel->handleResut(2, std::string("2"), cover()); }, 1, false},
        {"a cover without picture", [&] { panel->handleResut(2, std::string("1"), nullptr); }, 1, false},
        {"the cover", [&] { panel->handleResut(2, std::string("1"), cover()); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are put back before every reply, so one that was accepted earlier cannot hide one
        // that is wrongly taken or dropped.
        panel->changeAlbumImage(nullptr);
        strip().setSingleLyricState(SingleLineLyric::kSearching);
        c.reply();
        EXPECT_EQ(strip().singleLyricState(), c.state);
        EXPECT_EQ(panel->musicImageView()->image() != nullptr, c.cover);
    }
    // The lines shown are the song's.
    panel->handleResut(2, std::string("1"), &lines, 0);
    EXPECT_EQ(strip().lines().size(), 2u);
    EXPECT_EQ(currentRow(), "第0句");
}

TEST_F(PanelTest, TheStripResynchronisesAfterAReleaseAndWhenPlayingStarts) {
    load({song("1")});
    show();
    facade->duration = 200;
    setState(5);
    const auto lines = linesAt({3000, 6000, 9000, 12000});
    panel->handleResut(2, std::string("1"), &lines, 0);
    // Without its own tick the strip moves only when the panel asks.
    kit::NotificationCenter::defaultCenter().post("MyResignActiveNotification");
    ASSERT_FALSE(strip().isTicking());

    // At 6.5 seconds the line starting at 6000 ms is current, which is entry 1 counting from zero.
    // At 9.5 seconds it is entry 2.
    facade->progress = 6.5;
    panel->progressSlider()->sendActionsForControlEvents(kit::control_event::TouchUpInside);
    EXPECT_EQ(strip().iCurEntry(), 1);
    facade->progress = 9.5;
    // The state was 5 already, yet the notification still makes the strip find its line again.
    setState(5);
    EXPECT_EQ(strip().iCurEntry(), 2);

    // Showing the panel again restarts the tick of a strip that holds lines.
    panel->viewWillAppear(false);
    EXPECT_TRUE(strip().isTicking());
}

TEST_F(PanelTest, AShownLyricKeepsItsOwnOffsetWhenAnotherIsParsed) {
    load({song("1")});
    show();
    setState(5);
    const auto lines = linesAt({3000, 6000, 9000});
    panel->handleResut(2, std::string("1"), &lines, 500);
    // A lyric parsed afterwards for a download, with an offset of its own.
    CLyricParser::SharedInstance()->Clear();
    CLyricParser::SharedInstance()->Parse("[offset:2000]\n[00:01.00]other\n");
    // The shown lyric has an offset of 500 ms, so its line at 6000 starts at 6.5 seconds: entry 0
    // at 6.4, entry 1 at 6.5. With the 2000 of the lyric parsed later it would not start until 8
    // seconds.
    facade->progress = 6.4;
    driver.advance(SingleLineLyric::kTick);
    EXPECT_EQ(strip().iCurEntry(), 0);
    facade->progress = 6.5;
    driver.advance(SingleLineLyric::kTick);
    EXPECT_EQ(strip().iCurEntry(), 1);
}

TEST_F(PanelTest, TheListButtonOpensTheCurrentListAboveThePanel) {
    load({song("1"), song("2"), song("3")});
    show();
    setState(5);
    auto* main = root->window();
    ASSERT_TRUE(driver.tap("dcPanelViewControllercurPlayListButton"));
    // The panel keeps this box after it closes and uses it again, so the raw pointer stays valid
    // for the later checks. The list inside is a different matter: it is dropped on each close and
    // built anew.
    UIPopupBoxViewController* box = panel->spopoverController();
    ASSERT_NE(box, nullptr);
    auto* list = panel->playlistViewController();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(box->contentViewController().get(), list);
    EXPECT_EQ(list->popupBox().lock().get(), box);
    EXPECT_EQ(box->popoverContentPoint(), (kit::Point{631, 50}));
    EXPECT_EQ(list->songsArray().size(), 3u);
    EXPECT_EQ(list->titleLabel()->text(), "list");

    // A touch outside closes it; the list goes and the main window is key again.
    driver.tapAt(kit::Display::shared().screenToWindow({100, 300}));
    // Closing has to clear the panel's list and the box's content alike, and give the key window
    // back to the main screen.
    EXPECT_EQ(panel->playlistViewController(), nullptr);
    EXPECT_EQ(box->contentViewController(), nullptr);
    EXPECT_EQ(kit::Display::shared().keyWindow().get(), main);

    // Opened again: the same box with a list built afresh; the main screen's close call shuts it.
    ASSERT_TRUE(driver.tap("dcPanelViewControllercurPlayListButton"));
    EXPECT_EQ(panel->spopoverController(), box);
    ASSERT_NE(panel->playlistViewController(), nullptr);
    panel->closeCurrPlayListWindow();
    EXPECT_EQ(panel->playlistViewController(), nullptr);
    EXPECT_EQ(box->contentViewController(), nullptr);
    panel->closeCurrPlayListWindow();  // closed already: nothing more happens
}

TEST_F(PanelTest, GoldenPanelPlayingWithTwoLyricLinesInBothOrientations) {
    for (int o : {kit::orientation::LandscapeRight, kit::orientation::Portrait}) {
        const bool portrait = kit::orientation::isPortrait(o);
        SCOPED_TRACE(o);
        makeScreen(o);
        // A singer too long for the portrait width shrinks to fit it rather than being cut.
        auto s = song("1", "晴天的约定 Sunny Promise", "Northern Lights Orchestra", "夏日专辑");
        s->setHqType1(1);
        // Set back to 1 because the second round would otherwise begin with the 5 left by the
        // first.
        facade->state = 1;
        load({s});
        show(o);
        // Comes before the replies, since this state clears the cover and resets the times and
        // slider; posted later it would wipe what the picture should show.
        setState(1);
        facade->duration = 200;
        facade->progress = 75;
        setState(5);
        // The position of 75 seconds lies between 70 and 80, so the first line is current and the
        // second is the one that follows.
        const auto lines = linesAt({70000, 80000}, {"月光洒在安静的小河上", "Moonlight on the quiet river"});
        panel->handleResut(2, std::string("1"), &lines, 0);
        panel->handleResut(2, std::string("1"), cover());
        panel->volumeSlider()->setValue(1.0f);  // the thumb at the right end
        beat();
        // Lets animations finish before the capture. The fake's position stays at 75 meanwhile, so
        // the picture does not depend on how long this takes.
        driver.advance(1.0);
        EXPECT_EQ(panel->singerNameLabel()->frame().width(), portrait ? 120 : 150);
        const auto singer = panel->singerNameLabel()->currentLayout();
        EXPECT_FALSE(singer.truncated) << "shrunk to fit, not cut";
        EXPECT_LT(singer.font.pointSize(), 17);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), portrait ? "playerui_panel_portrait" : "playerui_panel_landscape"));
        panel.reset();
    }
}

TEST_F(PanelTest, GoldenCurrentListAboveThePanelInBothOrientations) {
    std::vector<LvMediaInfoPtr> list;
    const char* names[] = {"晴天的约定", "夜曲", "稻香", "七里香", "Hello", "青花瓷", "告白气球",
                           "简单爱", "东风破", "以父之名", "发如雪", "龙卷风", "半岛铁盒", "听妈妈的话"};
    // Ids count from "1", because the size is read before the song is added. Index 2, played
    // below, is therefore song "3", and the lyric and cover replies must carry that id to be
    // accepted.
    for (const char* n : names) list.push_back(song(std::to_string(list.size() + 1), n, "林小雨"));
    for (int o : {kit::orientation::LandscapeRight, kit::orientation::Portrait}) {
        const bool portrait = kit::orientation::isPortrait(o);
        SCOPED_TRACE(o);
        makeScreen(o);
        facade->state = 5;
        // Set up directly and not through load(), which would fix the list's name and play the
        // first song.
        engine->setPlayList(list, 6, std::string("华语新歌榜"), std::nullopt);
        engine->playIndex(2);
        show(o);
        facade->duration = 200;
        facade->progress = 75;
        setState(5);
        beat();
        const auto lines = linesAt({70000, 80000}, {"月光洒在安静的小河上", "Moonlight on the quiet river"});
        panel->handleResut(2, std::string("3"), &lines, 0);
        panel->handleResut(2, std::string("3"), cover());
        ASSERT_TRUE(driver.tap("dcPanelViewControllercurPlayListButton"));
        driver.advance(1.0);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(),
                                               portrait ? "playerui_panel_list_portrait" : "playerui_panel_list_landscape"));
        // Closed while the panel still exists, so no list is left open over the next round's
        // screen.
        panel->closeCurrPlayListWindow();
        panel.reset();
    }
}
