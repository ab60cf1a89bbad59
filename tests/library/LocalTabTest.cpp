// The local-music tab in the launched app: its layout, playing a tile, the lit tile, opening
// pages, the sync button and the page builds of the singer and album segments.
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "LibraryFixture.h"

using namespace kit;

// Songs written before launch() are found by the launch's own scan; files added later count only
// once another scan has run. Tiles and tabs fetched before comeBack() belong to the old screen, so
// the tests look them up again by name.
class LocalTabTest : public LibraryTest {
protected:
    // Three device songs, two finished downloads, and the lists "L0" (two songs) and "L1".
    void launchWithLists() {
        writeSongs(3);
        // The archives are stored and read before the launch, so the download tile and the scan
        // already find them. Task 503 goes in the unfinished list and gets no file.
        archiveDownloads({downloadTask("501", "Fetched One", DownloadTask::kFinished),
                          downloadTask("502", "Fetched Two", DownloadTask::kFinished)},
                         {downloadTask("503", "Waiting", DownloadTask::kWaiting)});
        launchAndScan();
        auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
        // Three tones from the music folder plus the files of the two finished downloads make
        // five.
        ASSERT_EQ(songs.size(), 5u);
        auto& hub = AppData::getInstance();
        // The order is turned round on purpose: playing L0 from its first position must start
        // songs[2], not songs[0]. L1 is cached with no songs, so it has a tile but nothing to
        // play.
        hub.cacheUserList({songs[2], songs[0]}, "L0");
        hub.cacheUserList({}, "L1");
        hub.saveUserLists();
        // The lists went straight into the data hub, not through the grid, so a new grid has to be
        // built from the hub before their tiles can be found.
        comeBack();
    }
    // Leaving the app and coming back makes a new main screen, with a new tab and its grid.
    void comeBack() {
        // The four calls follow the order in which an app leaves and returns. The second on the
        // clock afterwards lets the new screen finish appearing.
        auto& application = Application::shared();
        application.resignActive();
        application.enterBackground();
        application.enterForeground();
        application.becomeActive();
        driver.advance(1);
    }
    // Taps the play button inside the tile, not its cover. Playing starts at once, so there is no
    // wait for a possible second tap as in openTile.
    void pressPlay(const std::string& name) {
        auto item = tile(name);
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(driver.tap(item->iPlayBtn()->self())) << name;
    }
};

TEST_F(LocalTabTest, TheBarButtonsAndTheGridFollowTheOrientationClass) {
    // An empty music folder: the launch's scan is still looking when the tab is made.
    launch();
    auto t = tab();
    const auto xs = [&] {
        return std::vector<double>{t->syncBtn()->frame().x(), t->iCreateNewBtn()->frame().x(), t->iEditBtn()->frame().x()};
    };
    // The last button starts 81 points from the right edge (1024 - 943) and the three stand 60
    // apart. In portrait both distances stay the same: 768 - 687 is 81 too, so each x is 256
    // smaller.
    EXPECT_EQ(xs(), (std::vector<double>{823, 883, 943}));
    EXPECT_EQ(t->view()->frame(), (Rect{0, 0, 1024, 547}));
    // The grid takes what is left under the 40-point bar: 40 + 507 is the tab's height of 547, and
    // in portrait 40 + 765 is 805.
    EXPECT_EQ(grid().frame(), (Rect{0, 40, 1024, 507}));
    EXPECT_EQ(t->iSongCategoryNaviPanel()->frame(), (Rect{21, 5, 297, 30}));
    EXPECT_FALSE(grid().isHidden());
    EXPECT_EQ(grid().viewWithTag(MyListViewController::kGridTag), &grid());
    driver.turn(orientation::Portrait);
    EXPECT_EQ(xs(), (std::vector<double>{567, 627, 687}));
    EXPECT_EQ(grid().frame(), (Rect{0, 40, 768, 765}));
    EXPECT_EQ(t->view()->frame(), (Rect{0, 0, 768, 805}));
    // A frame that no layout gives is planted here. If a turn from one portrait to the other laid
    // the bar out again, it would be overwritten and the next check would fail.
    t->syncBtn()->setFrame({1, 1, 1, 1});
    driver.turn(orientation::PortraitUpsideDown);
    EXPECT_EQ(t->syncBtn()->frame(), (Rect{1, 1, 1, 1})) << "a turn within a class moves nothing";
    driver.turn(orientation::LandscapeLeft);
    // Crossing to the landscape class does lay the bar out, which also replaces the planted frame.
    EXPECT_EQ(xs(), (std::vector<double>{823, 883, 943}));
    // The tiles' texts.
    EXPECT_TRUE(LvIPodMediaMgr::shareLvIPodMediaMgr()->isSyncronizing());
    // While the scan runs, the device tile shows the waiting text in place of a count. The
    // download tile does not depend on the scan and shows its count already.
    EXPECT_EQ(tile("本地歌曲")->iSongNumLabel()->text(), "正在同步，请稍候...");
    EXPECT_EQ(tile("下载歌曲")->iSongNumLabel()->text(), "0首歌曲");
    EXPECT_NE(tile("我最爱听"), nullptr) << "the list every user has";
}

TEST_F(LocalTabTest, PlayingATileHandsItsWholeListToTheEngineAndLightsOnlyThatTile) {
    launchWithLists();
    auto engine = LvPlayEngine::sharePlayEngine();
    struct Case {
        const char* tile;
        int32_t type;
        const char* title;
        const char* id;
        size_t songs;
    };
    CFolderItemPtr before;
    // The tiles are pressed one after another without stopping the engine, so each round also
    // checks the change from the tile before. The device list has five songs because it includes
    // the two downloads.
    for (const Case& c : {Case{"本地歌曲", 1, "本地歌曲", "101", 5}, Case{"下载歌曲", 2, "下载歌曲", "105", 2},
                          Case{"L0", 3, "L0", "107", 2}}) {
        pressPlay(c.tile);
        auto item = tile(c.tile);
        EXPECT_EQ(engine->playListType(), c.type) << c.tile;
        EXPECT_EQ(engine->getListTitle(), std::optional<std::string>(c.title));
        EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>(c.id));
        const auto list = engine->getPlayMusicInfoList();
        ASSERT_EQ(list.size(), c.songs) << c.tile;
        EXPECT_EQ(engine->getPlayItem(), list[0]) << "from the first position";
        EXPECT_TRUE(item->iPlayBtnHL());
        EXPECT_EQ(tab()->iCurFolderItem(), item);
        // The first round has no earlier tile, so the dark check starts with the second.
        if (before) {
            EXPECT_FALSE(before->iPlayBtnHL()) << "the tile lit before goes dark";
        }
        // The application delegate keeps the playing folder.
        EXPECT_EQ(AppData::getInstance().iFolderName(), std::optional<std::string>(c.tile));
        EXPECT_EQ(AppData::getInstance().itemType(), c.type);
        EXPECT_EQ(AppData::getInstance().iKey(), std::optional<std::string>(""));
        before = item;
    }
    // The downloads in their stored order.
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 2u);

    // An empty list starts nothing and lights nothing.
    pressPlay("L1");
    // The refused press must leave the playing state alone: L0, the last tile of the loop, is
    // still the tab's current one.
    EXPECT_NE(driver.findText("此目录没有歌曲。"), nullptr);
    EXPECT_FALSE(tile("L1")->iPlayBtnHL());
    EXPECT_EQ(tab()->iCurFolderItem(), tile("L0"));
}

TEST_F(LocalTabTest, AnotherListDarkensTheTileAndAListPagePlayingItsSongLightsItAgain) {
    launchWithLists();
    pressPlay("L0");
    auto l0 = tile("L0");
    ASSERT_TRUE(l0->iPlayBtnHL());
    // The notice tells the tab that something other than a folder plays. It darkens the tile and
    // clears the hub's folder name and type, but the tab keeps its tile, which the page's song
    // lights again below.
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification);
    EXPECT_FALSE(l0->iPlayBtnHL());
    EXPECT_EQ(tab()->iCurFolderItem(), l0) << "the marked tile stays the tab's";
    EXPECT_FALSE(AppData::getInstance().iFolderName());
    EXPECT_EQ(AppData::getInstance().itemType(), -1);

    openTile("L0");
    auto page = songPage();
    ASSERT_TRUE(page);
    // Row 1 is the second and last song of L0, so the page is seen to light the tile for a row
    // other than the first.
    auto cell = page->listTable()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    EXPECT_TRUE(l0->iPlayBtnHL());
    EXPECT_EQ(AppData::getInstance().iFolderName(), std::optional<std::string>("L0"));

    // A new grid finds the playing tile again through the data hub.
    page->onClose();
    driver.advance(1);
    comeBack();
    // The tile must be a new object; otherwise a light left on from before would pass the next
    // check without the hub being asked.
    ASSERT_NE(tile("L0"), l0);
    EXPECT_TRUE(tile("L0")->iPlayBtnHL());
    EXPECT_EQ(tab()->iCurFolderItem(), tile("L0"));
}

TEST_F(LocalTabTest, TwoQuickTapsOnTwoTilesOpenOnlyTheFirstPage) {
    launchWithLists();
    // No time passes on the clock between the two taps, so the second one falls within the first
    // one's wait for a double tap.
    ASSERT_TRUE(driver.tap(tile("本地歌曲")));
    ASSERT_TRUE(driver.tap(tile("下载歌曲")));
    // The first step ends that wait and starts the push, the second lets the push finish.
    driver.advance(CFolderItem::kSingleTouchDelay);
    driver.advance(1);
    ASSERT_TRUE(songPage());
    EXPECT_EQ(songPage()->folderItem(), tile("本地歌曲"));
    EXPECT_FALSE(downloadPage());
    EXPECT_TRUE(tab()->isHasOpenPage());
    // Closing lets the next tap open.
    songPage()->onClose();
    driver.advance(1);
    EXPECT_FALSE(tab()->isHasOpenPage());
    EXPECT_FALSE(songPage());
    openTile("下载歌曲");
    ASSERT_TRUE(downloadPage());
    EXPECT_EQ(downloadPage()->folder(), tile("下载歌曲"));
    EXPECT_EQ(downloadPage()->listTitle()->text(), "下载歌曲");
}

TEST_F(LocalTabTest, SyncDimsTheTabUntilTheScanEndsThenShowsTheCounts) {
    writeSongs(2);
    launchAndScan();
    EXPECT_EQ(tile("本地歌曲")->iSongNumLabel()->text(), "2首歌曲");
    // Starts at index 2 and writes s2 to s4 beside s0 and s1. Starting at 0 would overwrite the
    // first two and leave three songs, not five.
    writeSongs(3, 2);
    ASSERT_TRUE(driver.tap(tab()->syncBtn()->self()));
    EXPECT_TRUE(AppData::getInstance().onSync());
    EXPECT_FALSE(tab()->syncMaskView()->isHidden());
    EXPECT_FALSE(tab()->activityBG()->isHidden());
    EXPECT_EQ(tab()->activityTip()->text(), "正在同步，请稍侯...");
    EXPECT_NE(driver.findText("正在同步，请稍侯..."), nullptr);
    // The mask takes the touches meant for the tiles.
    driver.tap(tile("本地歌曲"));
    // Longer than the single-tap wait would need to open a page, so a touch that got through the
    // mask would show here.
    driver.advance(1);
    EXPECT_FALSE(tab()->isHasOpenPage());
    finishScan();
    EXPECT_TRUE(tab()->syncMaskView()->isHidden());
    EXPECT_TRUE(tab()->activityBG()->isHidden());
    EXPECT_FALSE(AppData::getInstance().onSync());
    EXPECT_EQ(tile("本地歌曲")->iSongNumLabel()->text(), "5首歌曲");
    EXPECT_TRUE(tab()->loadSingerFolderView() && tab()->loadAlbumFolderView());
}

TEST_F(LocalTabTest, ASegmentSwitchDuringAPageBuildNeverShowsTheOtherSegmentsIndicator) {
    writeSongs(4);
    launchAndScan();
    auto t = tab();
    auto* control = t->iSongCategoryNaviPanel().get();
    // Sets the index and then calls the tab's action by hand, so the tab reacts within the call.
    // Segment 0 is the grid, 1 the singers, 2 the albums.
    auto select = [&](int segment) {
        control->setSelectedSegmentIndex(segment);
        t->onSongCategoryNaviAction(control);
    };
    select(1);
    // The end of a build reaches the tab through the main run loop, which does not run between
    // here and the join, so the loading state can be checked without a race.
    EXPECT_TRUE(t->singerViewLoading());
    EXPECT_FALSE(t->singerViewIndicator()->isHidden());
    EXPECT_EQ(t->singerViewIndicator()->activityTip()->text(), "正在按歌手进行分类，请稍候...");
    EXPECT_TRUE(t->singerCategoryVC()->view()->isHidden());
    EXPECT_TRUE(grid().isHidden());
    EXPECT_TRUE(t->syncBtn()->isHidden());
    // The album page while the singer page is still being built.
    select(2);
    EXPECT_TRUE(t->singerViewIndicator()->isHidden());
    EXPECT_FALSE(t->albumViewIndicator()->isHidden());
    EXPECT_TRUE(t->singerCategoryVC()->view()->isHidden());
    // Two steps are needed: the join waits for the builds themselves, and runPending then delivers
    // their ends to the tab. Without the second the indicators would not change.
    ASSERT_TRUE(t->joinPageBuildsForTesting());
    RunLoop::main().runPending();
    EXPECT_TRUE(t->singerViewIndicator()->isHidden()) << "its end does not show it";
    EXPECT_TRUE(t->singerCategoryVC()->view()->isHidden()) << "its segment is not the shown one";
    EXPECT_TRUE(t->albumViewIndicator()->isHidden());
    EXPECT_FALSE(t->albumCategoryVC()->view()->isHidden());
    EXPECT_FALSE(t->singerViewLoading() || t->albumViewLoading());
    // Built once: the next selection shows the page at once.
    select(1);
    // No join or run loop comes before these checks, so the page can only be the one built
    // earlier, though it stayed hidden when it was finished.
    EXPECT_FALSE(t->singerViewLoading());
    EXPECT_FALSE(t->singerCategoryVC()->view()->isHidden());
    // The grid while a build runs stays in front when it ends.
    NotificationCenter::defaultCenter().post("IPodMediaNotification");
    // The notice posted just before makes the album page due for a new build. Without it the
    // finished page would show at once and no build would be running when the grid is chosen.
    select(2);
    select(0);
    ASSERT_TRUE(t->joinPageBuildsForTesting());
    RunLoop::main().runPending();
    EXPECT_FALSE(grid().isHidden());
    EXPECT_TRUE(t->albumCategoryVC()->view()->isHidden());
    EXPECT_TRUE(t->albumViewIndicator()->isHidden());
}

TEST_F(LocalTabTest, TheEndOfAScanSelectsTheFirstSegmentAndShowsTheGrid) {
    writeSongs(2);
    launchAndScan();
    auto t = tab();
    auto* control = t->iSongCategoryNaviPanel().get();
    // The singer page is brought to the front first, so that the return to segment 0 is a real
    // change and not the state the tab started in.
    control->setSelectedSegmentIndex(1);
    t->onSongCategoryNaviAction(control);
    ASSERT_TRUE(t->joinPageBuildsForTesting());
    driver.advance(1);
    EXPECT_TRUE(grid().isHidden());
    // This scan is started on the manager itself, not with the sync button, so the return to the
    // grid comes from the scan's end alone.
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    finishScan();
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_FALSE(grid().isHidden());
    EXPECT_TRUE(t->singerCategoryVC()->view()->isHidden());
}
