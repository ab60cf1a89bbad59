/*
 * Exercises the pop-up listing the current songs against the shared play engine, whose audio
 * facade is replaced by a recorder. A test hands a list to the engine, sets the state the facade
 * reports and then builds the pop-up, so list, title and state are in place when it first reads
 * them. Later state changes reach the open pop-up through a posted notification, and results are
 * read from its row models, its cells or a captured screen. The singletons are reset before the
 * engine is fetched and given the facade, since an engine fetched earlier would be stale.
 */
#include <gtest/gtest.h>

#include "account/UserManager.h"
#include "kit/core/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "LvUtils/LvUtil.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/PLPopoverViewController.h"
#include "playerui/PlayListCell.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "shell/UIPopupBoxViewController.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Plays nothing: records what the engine starts and reports the state a test sets.
class StateFacade : public LvAudioPlayer {
public:
    // Setting this tells nobody: an open pop-up learns of a new value when the status notification
    // is posted, as stateChanges() does.
    int state = 0;
    // Song ids in the order of starting; a null song or one without an id is entered as "nil", so
    // a faulty start still leaves a trace.
    std::vector<std::string> started;
    void initPlayerWithSong(const LvMediaInfoPtr& song) override {
        started.push_back(song && song->musicId() ? *song->musicId() : "nil");
    }
    void play() override {}
    void stop() override {}
    int32_t playbackState() override { return state; }
};

// Song and singer names are built from the id, so id "-2" gives "歌-2" and "歌手-2" and a test can
// tell from a cell which song it shows.
LvMediaInfoPtr song(const std::string& id, int type = 0, int hq = 0, double duration = 200) {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setMusicType(type);
    s->setHqType1(hq);
    s->setSongName("歌" + id);
    s->setSingerName("歌手" + id);
    s->setDuration(duration);
    return s;
}

}  // namespace

class CurrentListPopupTest : public testsupport::UiTest {
protected:
    testsupport::TempHome home;
    void SetUp() override {
        UiTest::SetUp();
        LvPlayEngine::resetForTesting();
        StatisticManager::resetForTesting();
        UserManager::resetForTesting();
        CSessionMgr::resetForTesting();
        ReachabilityManager::resetForTesting();
        Application::shared().resetForTesting();
        engine = LvPlayEngine::sharePlayEngine();
        engine->setAudioPlayerForTesting(facade);
    }
    void TearDown() override {
        // The pop-up is released while the screen and the engine it was built on are still there.
        popup.reset();
        UiTest::TearDown();
        LvPlayEngine::resetForTesting();
        // Work still queued on the main run loop is run here, so it cannot fire in the middle of
        // the next test.
        RunLoop::main().runPending();
    }
    // Plays `row` of the list in `state`, then opens the pop-up as the panel does.
    void open(std::vector<LvMediaInfoPtr> list, int row, int state, std::optional<std::string> title = "新歌榜") {
        engine->setPlayList(list, 6, title, std::nullopt);
        // A negative row starts nothing: the engine then has a list but no song begun.
        if (row >= 0) engine->playIndex(row);
        // Set after the start and without a notification, so the marks a test sees at first come
        // from the pop-up reading the state while it opens.
        facade->state = state;
        popup = std::make_shared<PLPopoverViewController>(Rect{0, 0, 370, 560});
        popup->view();
    }
    // Read from the row models in list order, so rows scrolled out of sight, which may have no
    // cell, are covered too.
    std::vector<bool> marks() {
        std::vector<bool> out;
        for (auto& r : popup->songsArray()) out.push_back(r->isPlaying());
        return out;
    }
    void stateChanges(int state) {
        // The facade must hold the new state before the post, because observers ask for it while
        // they handle the notification.
        facade->state = state;
        NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
    }
    // The box as the panel shows it: above the anchor, with the arrow.
    std::shared_ptr<UIPopupBoxViewController> presentInBox() {
        auto box = std::make_shared<UIPopupBoxViewController>(popup);
        box->setArrow("popup_top_arrow.png");
        box->setHPoint({631, 640});
        box->setVPoint({395, 895});
        box->setPopoverContentSize({370, 560});
        box->presentPopoverFromRect(root.get(), 2, true);
        driver.settle();
        return box;
    }
    // Gives null when the row has no cell or a cell of another class. The pointer owns nothing and
    // is good only while the table keeps that cell.
    PlayListCell* cell(int row) {
        return dynamic_cast<PlayListCell*>(popup->contentTable()->cellForRowAtIndexPath({0, row}).get());
    }

    std::shared_ptr<LvPlayEngine> engine;
    std::shared_ptr<StateFacade> facade = std::make_shared<StateFacade>();
    std::shared_ptr<PLPopoverViewController> popup;
};

TEST_F(CurrentListPopupTest, RowsShowTheListUnderItsTitle) {
    // The second song has a negative id and no duration, which must give the PELTO flag and "未知"
    // in place of a time; the third differs from the first in quality alone.
    open({song("1"), song("-2", 0, 0, 0), song("3", 0, 1)}, -1, 0);
    EXPECT_EQ(popup->titleLabel()->text(), "新歌榜");
    ASSERT_EQ(popup->songsArray().size(), 3u);
    EXPECT_EQ(popup->contentTable()->frame(), (Rect{9, 56, 353, 484}));
    struct Row {
        Color stripe;
        std::string duration;
        bool pelto, hq;
    } rows[] = {
        {Color::rgb255(233, 233, 233), LvUtil::formainterval(200), false, false},
        {Color::rgb255(228, 228, 228), "未知", true, false},
        {Color::rgb255(233, 233, 233), LvUtil::formainterval(200), false, true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PlayListCell* c = cell(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->backgroundView()->backgroundColor(), rows[i].stripe);
        EXPECT_EQ(c->musicInfoView()->duration(), rows[i].duration);
        EXPECT_EQ(c->musicInfoView()->isPELTO(), rows[i].pelto);
        EXPECT_EQ(c->musicInfoView()->isHQ(), rows[i].hq);
        EXPECT_FALSE(c->musicInfoView()->isShowIcon());
    }
    EXPECT_EQ(cell(1)->musicInfoView()->musicName(), "歌-2");
    EXPECT_EQ(cell(1)->musicInfoView()->singer(), "歌手-2");
}

TEST_F(CurrentListPopupTest, NoTitleLeavesItEmptyAndAnEmptyListShowsNoRows) {
    // The missing title must come out as an empty text, and the empty list must still give a table
    // that can be asked for its cells.
    open({}, -1, 0, std::nullopt);
    EXPECT_EQ(popup->titleLabel()->text(), "");
    EXPECT_TRUE(popup->songsArray().empty());
    EXPECT_TRUE(popup->contentTable()->visibleCells().empty());
}

TEST_F(CurrentListPopupTest, MatchRuleBySourceTypeIdAndQuality) {
    struct Case {
        int type, hq;
        std::string id;
        bool marked;
    } cases[] = {
        {0, 0, "7", true}, {0, 1, "7", true},  {0, 0, "8", false},  // online: id alone
        {2, 0, "7", true}, {2, 1, "7", true},  {2, 0, "8", false},  // device library: id alone
        {1, 1, "7", true}, {1, 0, "7", false}, {1, 1, "8", false},  // downloaded: id and quality
    };
    // The playing song is online and of quality 1. A downloaded row with id "7" and quality 0
    // therefore fails although the ids agree, while an online row with the same two values passes.
    auto playing = song("7", 0, 1);
    for (auto& c : cases) {
        auto row = SongDetailWithImage::initWithMediaInfoItem(song(c.id, c.type, c.hq));
        EXPECT_EQ(PLPopoverViewController::matches(*row, *playing), c.marked) << c.type << " " << c.hq << " " << c.id;
    }
}

TEST_F(CurrentListPopupTest, MarksOnlyWhilePlayingAndFollowTheState) {
    // Opening in state 2 marks nothing, yet the same state keeps marks that are already there, as
    // the next loop shows: what a row displays depends on the states that came before.
    open({song("1"), song("2"), song("1")}, 0, 2);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    stateChanges(kStatePlaying);
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, true}));  // a song twice is marked twice
    EXPECT_TRUE(cell(0)->musicInfoView()->isShowIcon());
    for (int kept : {1, 2, 3, 4, 6}) {
        stateChanges(kept);
        EXPECT_EQ(marks(), (std::vector<bool>{true, false, true})) << kept;
    }
    for (int cleared : {0, 7, 8, 9}) {
        // Playing is set again first so that there are marks to lose; otherwise the later states
        // would pass without having cleared anything.
        stateChanges(kStatePlaying);
        stateChanges(cleared);
        EXPECT_EQ(marks(), (std::vector<bool>{false, false, false})) << cleared;
        EXPECT_FALSE(cell(0)->musicInfoView()->isShowIcon());
    }
}

TEST_F(CurrentListPopupTest, OpensScrolledToTheLastMatchAboveRowZero) {
    std::vector<LvMediaInfoPtr> list;
    for (int i = 0; i < 40; ++i) list.push_back(song(std::to_string(i)));
    // Rows 0 and 20 now share id "0", so playing row 0 marks both and the later one decides the
    // offset: 20 rows of 44 points are 880. The 40 rows are 1760 high in a table of 484, so that
    // offset is within the scroll range of 1276.
    list[20] = song("0");
    open(list, 0, kStatePlaying);
    EXPECT_EQ(popup->contentTable()->contentOffset().y, 20 * 44);
    popup.reset();
    open(list, 1, kStatePlaying);
    EXPECT_EQ(popup->contentTable()->contentOffset().y, 1 * 44);
    popup.reset();
    // With its own id back, row 20 no longer matches. The one match left is row 0, which needs no
    // scroll.
    list[20] = song("20");
    open(list, 0, kStatePlaying);  // the first row: no scroll
    EXPECT_EQ(popup->contentTable()->contentOffset().y, 0);
}

TEST_F(CurrentListPopupTest, ATapPlaysThatRowAndThePopupStays) {
    makeScreen(orientation::LandscapeRight);
    open({song("1"), song("2"), song("3")}, 0, kStatePlaying);
    auto box = presentInBox();
    ASSERT_TRUE(driver.tap(popup->contentTable()->cellForRowAtIndexPath({0, 2})));
    // Opening has already recorded "1", so the last entry is the one the tap caused.
    EXPECT_EQ(facade->started.back(), "3");
    EXPECT_EQ(box->contentViewController(), popup);
    EXPECT_EQ(popup->contentTable()->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(CurrentListPopupTest, GoldenPopupInBothOrientations) {
    std::vector<LvMediaInfoPtr> list;
    const char* names[] = {"晴天", "A Very Long English Song Title That Is Cut", "夜曲", "稻香", "七里香",
                           "Hello", "青花瓷", "告白气球", "简单爱", "东风破", "以父之名", "发如雪", "龙卷风"};
    int i = 0;
    for (const char* n : names) {
        // Row 4 gets a negative id and row 2 no duration, so both special displays appear in the
        // picture; the other durations grow by 7 seconds a row to keep the rows distinct.
        auto s = song(i == 4 ? "-4" : std::to_string(i), 0, 0, i == 2 ? 0 : 180 + 7 * i);
        s->setSongName(n);
        s->setSingerName(i % 3 ? "周杰伦" : "Some Singer With A Long Name");
        list.push_back(s);
        ++i;
    }
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        makeScreen(o);
        root->setBackgroundColor(Color::rgb255(200, 206, 214));
        open(list, 1, kStatePlaying, std::string("华语新歌榜"));
        auto box = presentInBox();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), o == orientation::Portrait
                                                                     ? "playerui_current_list_portrait"
                                                                     : "playerui_current_list_landscape"));
        // The box shares ownership of the pop-up, so it goes first; otherwise the reset in
        // TearDown would not free the pop-up.
        box.reset();
        // Tearing down and setting up by hand gives each orientation a new engine and screen. The
        // last pass ends with a SetUp, which the framework's own TearDown then matches.
        TearDown();
        SetUp();
    }
}
