#include <gtest/gtest.h>

#include "LvUtils/FileManager.h"
#include "LvUtils/LirvoPersist.h"
#include "kit/store/KeyedArchive.h"
#include "LvUtils/LvUtil.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/MusicPlayerController.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "playerui/PanelViewController.h"
#include "protocol/AppData.h"
#include "shell/ToastView.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

namespace {

// An audio facade whose state, position and length the test sets; it records what it is asked.
class FakeFacade : public LvAudioPlayer {
public:
    int32_t state = 0;
    double progress = 0, duration = 0;
    std::vector<std::string> calls;

    void initPlayerWithSong(const LvMediaInfoPtr&) override { calls.push_back("init"); }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void stop() override { calls.push_back("stop"); }
    void seekToTime(double s) override { calls.push_back("seek " + std::to_string(int(s))); }
    int32_t playbackState() override { return state; }
    double progressTime() override { return progress; }
    double durationTime() override { return duration; }
};

LvMediaInfoPtr song(const std::string& id, const std::string& name = "歌", const std::string& singer = "singer",
                    const std::string& album = "album") {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setSongName(name);
    s->setSingerName(singer);
    s->setAlbumName(album);
    s->setDuration(200);
    s->setNetMediaAction(1);  // may be played and downloaded
    return s;
}

class PanelTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        reset();
        engine = LvPlayEngine::sharePlayEngine();
        facade = std::make_shared<FakeFacade>();
        engine->setAudioPlayerForTesting(facade);
        LvIPodMediaMgr::shareLvIPodMediaMgr()->createLocalPlayer();  // as the launch does
        makeScreen(kit::orientation::LandscapeRight);
    }
    void TearDown() override {
        panel.reset();
        engine.reset();
        UiTest::TearDown();
        reset();
    }
    static void reset() {
        LvPlayEngine::resetForTesting();
        LirvoPersist::resetSharedForTesting();
        MusicDownloadManager::resetForTesting();
        kit::MusicPlayerController::resetForTesting();
        LvIPodMediaMgr::resetForTesting();
        AppData::resetForTesting();
    }
    void show(int orientation = kit::orientation::LandscapeRight) {
        panel = std::make_shared<PanelViewController>();
        root->addSubview(panel->view());
        panel->reLayout(orientation, 0);
        driver.settle();
    }
    // Puts a list on the engine and plays its first song (the fake facade starts nothing).
    void load(std::vector<LvMediaInfoPtr> list, int type = 1) {
        engine->setPlayList(list, type, std::string("list"), std::nullopt);
        engine->playIndex(0);
        facade->calls.clear();
    }
    void setState(int32_t s) {
        facade->state = s;
        kit::NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    }
    void beat() { kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification); }
    std::string elapsed() const { return panel->progressTimeLabel()->text(); }
    std::string remaining() const { return panel->durationTimeLabel()->text(); }
    kit::ImagePtr modePicture(int i) const { return panel->playModeControl()->images().at(i); }

    testsupport::TempHome home;
    std::shared_ptr<LvPlayEngine> engine;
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
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, false, false}, {4, false, false},
                          {5, false, true}, {6, false, false}, {7, false, false}, {8, true, false}, {9, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        panel->progressSlider()->setUserInteractionEnabled(false);
        setState(c.state);
        EXPECT_EQ(panel->playButton()->isHidden(), !c.playShown);
        EXPECT_EQ(panel->pauseButton()->isHidden(), c.playShown);
        EXPECT_EQ(panel->progressSlider()->isUserInteractionEnabled(), c.sliderInteractive);
    }
    // Starting and stopping reset the times and the slider; starting takes away the cover.
    for (int32_t s : {1, 8}) {
        panel->progressSlider()->setValue(0.5f);
        panel->changeAlbumImage(kit::Image::named("panel_icon_bg"));
        setState(s);
        EXPECT_EQ(elapsed(), LvUtil::formainterval(0));
        EXPECT_EQ(remaining(), LvUtil::formainterval(0));
        EXPECT_EQ(panel->progressSlider()->value(), 0.0f);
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
    const std::vector<Case> cases = {
        {5, "dcPanelViewControllerpauseButton", {"pause"}},  {2, "dcPanelViewControllerpauseButton", {"pause"}},
        {9, "dcPanelViewControllerplayButton", {"resume"}},  {0, "dcPanelViewControllerplayButton", {"init", "play"}},
        {8, "dcPanelViewControllerplayButton", {"init", "play"}}, {1, "dcPanelViewControllerpauseButton", {"init", "play"}},
        {5, "dcPanelViewControllernextButton", {"init", "play"}}, {5, "dcPanelViewControllerpreButton", {"init", "play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " in state " + std::to_string(c.state));
        setState(c.state);
        facade->calls.clear();
        ASSERT_TRUE(driver.tap(c.button));
        EXPECT_EQ(facade->calls, c.calls);
    }
}

TEST_F(PanelTest, HeartBeatShowsElapsedRemainingAndPosition) {
    load({song("1")});
    show();
    facade->duration = 200;
    facade->progress = 75;
    setState(5);
    beat();
    EXPECT_EQ(elapsed(), LvUtil::formainterval(75));
    EXPECT_EQ(remaining(), LvUtil::formainterval(-125));
    EXPECT_FLOAT_EQ(panel->progressSlider()->value(), 0.375f);
    facade->progress = 230;  // past the end
    beat();
    EXPECT_EQ(remaining(), LvUtil::formainterval(0));
    EXPECT_EQ(panel->progressSlider()->value(), 1.0f);
    // Stopped: the beat leaves everything alone.
    setState(8);
    facade->progress = 10;
    beat();
    EXPECT_EQ(elapsed(), LvUtil::formainterval(0));
}

TEST_F(PanelTest, DraggingTheProgressShowsTimesAtOnceAndSeeksOnReleaseWhilePlayingOrPaused) {
    load({song("1")});
    show();
    facade->duration = 200;
    facade->progress = 0;
    for (int32_t state : {9, 5, 6}) {
        SCOPED_TRACE(state);
        setState(state);
        panel->progressSlider()->setUserInteractionEnabled(true);
        facade->calls.clear();
        auto* s = panel->progressSlider();
        s->setValue(0);
        s->sendActionsForControlEvents(kit::control_event::TouchDown);
        s->setValue(0.5f);
        s->sendActionsForControlEvents(kit::control_event::ValueChanged);
        EXPECT_TRUE(panel->isPressProgress());
        EXPECT_EQ(elapsed(), LvUtil::formainterval(100));
        EXPECT_EQ(remaining(), LvUtil::formainterval(-100));
        facade->progress = 20;
        beat();  // held: the beat changes nothing
        EXPECT_EQ(elapsed(), LvUtil::formainterval(100));
        EXPECT_FLOAT_EQ(s->value(), 0.5f);
        s->sendActionsForControlEvents(kit::control_event::TouchUpOutside);
        EXPECT_FALSE(panel->isPressProgress());
        EXPECT_EQ(facade->calls, state == 6 ? std::vector<std::string>{} : std::vector<std::string>{"seek 100"});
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
    double travel = s->bounds().width() - thumb.width();
    driver.drag(s->convertPointTo(thumb.center(), nullptr),
                s->convertPointTo({thumb.midX() + travel / 2, thumb.midY()}, nullptr));
    EXPECT_FLOAT_EQ(s->value(), 0.5f);
    EXPECT_EQ(facade->calls, std::vector<std::string>{"seek 100"});
}

TEST_F(PanelTest, EachSegmentStoresShowsItsTipAndSendsItsMode) {
    load({song("1")});
    show();
    const struct {
        int segment;
        const char* tip;
        int32_t engineMode;
    } cases[] = {{0, "顺序播放", 2}, {1, "循环列表", 3}, {2, "单曲循环", 1}, {3, "随机播放", 4}, {3, "随机播放", 4}};
    const char* names[] = {"full_playmode_none", "full_playmode_cycle", "full_playmode_cycleone", "full_playmode_shuffle"};
    auto* control = panel->playModeControl();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        engine->setPlayMode(0);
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
    LirvoPersist::sharePersist()->savePlayMode(2);
    load({song("1")});
    show();
    EXPECT_EQ(engine->playMode(), 1);
    EXPECT_EQ(modePicture(2)->name(), "full_playmode_cycleone_hl");

    engine->setPlayMode(4);
    load({song("r")}, 9);
    EXPECT_FALSE(panel->playModeControl()->isEnabled());
    EXPECT_EQ(modePicture(0)->name(), "full_playmode_none_dis");
    EXPECT_EQ(modePicture(3)->name(), "full_playmode_shuffle_dis");
    EXPECT_FALSE(panel->curPlayListButton()->isEnabled());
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
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), -1);  // the rule did not store it
    EXPECT_EQ(engine->playMode(), 2);
    EXPECT_EQ(modePicture(0)->name(), "full_playmode_none_hl");
    panel->synPlayMode();
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), 0);
    EXPECT_EQ(panel->playModeControl()->selectedSegmentIndex(), 0);

    LirvoPersist::sharePersist()->savePlayMode(7);
    panel->handlePlayListChanged();
    EXPECT_EQ(engine->playMode(), 2);
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), 7);  // not stored back
    panel->synPlayMode();
    EXPECT_EQ(panel->playModeControl()->selectedSegmentIndex(), 0);
}

TEST_F(PanelTest, TurnsLayOutOnlyAcrossClassesButAlwaysApplyTheRadioRule) {
    load({song("r")}, 9);
    show(kit::orientation::LandscapeRight);
    EXPECT_EQ(panel->view()->frame(), (kit::Rect{0, 576, 1024, 172}));
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{479, 89, 66, 77}));
    panel->preButton()->setEnabled(true);
    panel->playButton()->setFrame({0, 0, 1, 1});
    panel->willRotateToInterfaceOrientation(kit::orientation::LandscapeLeft, 0.3);
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{0, 0, 1, 1}));  // not laid out
    EXPECT_FALSE(panel->preButton()->isEnabled());                        // but the rule ran
    panel->willRotateToInterfaceOrientation(kit::orientation::Portrait, 0.3);
    EXPECT_EQ(panel->view()->frame(), (kit::Rect{0, 834, 768, 172}));
    EXPECT_EQ(panel->playButton()->frame(), (kit::Rect{351, 86, 66, 77}));
    EXPECT_EQ(panel->pauseButton()->frame(), (kit::Rect{351, 86, 66, 77}));
    EXPECT_EQ(panel->volumeSlider()->frame(), (kit::Rect{560, 110, 213, 41}));
}

TEST_F(PanelTest, NamesAndButtonsFollowTheSong) {
    show();
    // No song: empty names, download and dedication disabled.
    EXPECT_EQ(panel->musicNameLabel()->text(), "");
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
    EXPECT_FALSE(panel->orderSongButton()->isEnabled());
    driver.tap(panel->musicImageView()->self());
    driver.settle();
    EXPECT_NE(driver.findText("请先播放歌曲再进入全屏模式。"), nullptr);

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

TEST_F(PanelTest, DownloadButtonNeedsTheManagerAndTheCopyright) {
    auto s = song("1");
    ASSERT_TRUE(s->hasCopyRight());
    // A standard-quality copy of the song is already downloaded.
    auto task = std::make_shared<DownloadTask>();
    task->setDlId(std::string("1"));
    DownloadTask::registerArchiveClass();
    ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(kit::Value(kit::Array{std::static_pointer_cast<kit::Codable>(task)}),
                                                      FileManager::sharedFileManager()->getConfigFileDir() + "dlFinishTask"));
    MusicDownloadManager::resetForTesting();
    ASSERT_FALSE(MusicDownloadManager::getInstance().canDownloadAble("1", 0));
    load({s});
    show();
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
    s->setHqType1(1);  // a high-quality copy is not held yet
    panel->setCurrPlayInfo();
    EXPECT_TRUE(panel->downloadButton()->isEnabled());
    // A change of the download lists follows the manager alone.
    s->setHqType1(0);
    kit::NotificationCenter::defaultCenter().post("dlTaskRomve");
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
}

TEST_F(PanelTest, VolumeSliderAndSystemVolumeFollowEachOther) {
    show();
    auto player = LvIPodMediaMgr::shareLvIPodMediaMgr()->musicPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(panel->volumeSlider()->value(), player->volume());
    panel->volumeSlider()->setValue(0.25f);
    panel->volumeSlider()->sendActionsForControlEvents(kit::control_event::ValueChanged);
    EXPECT_FLOAT_EQ(kit::AudioOutput::shared().masterVolume(), 0.25f);
    player->setVolume(0.75f);
    EXPECT_FLOAT_EQ(panel->volumeSlider()->value(), 0.75f);
}

TEST_F(PanelTest, GoldenPanelPlayingInBothOrientations) {
    for (int o : {kit::orientation::LandscapeRight, kit::orientation::Portrait}) {
        const bool portrait = kit::orientation::isPortrait(o);
        SCOPED_TRACE(o);
        makeScreen(o);
        load({song("1", "晴天的约定 Sunny Promise", "林小雨", "夏日专辑")});
        show(o);
        facade->duration = 200;
        facade->progress = 75;
        setState(5);
        beat();
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), portrait ? "playerui_panel_portrait" : "playerui_panel_landscape"));
        panel.reset();
    }
}
