// The browser by song list, which no screen creates: its tiles, its rows between two empty ones,
// what its play marks hand the engine, edit mode and deleting a user list, and its song pages.
#include <gtest/gtest.h>

#include "library/SongCategoryVC.h"
#include "LibraryFixture.h"

using namespace kit;

// Drives the page by direct calls to its table and folder handlers, with the tab as its parent,
// and reads the results from its tile models, the engine and the saved lists.
class SongCategoryTest : public LibraryTest {
protected:
    // Takes the steps a container would take, in order: the parent is set before the view is asked
    // for, then the tiles are loaded, then the page is told it will appear. Lists cached later
    // show up only after another load or an explicit add.
    std::shared_ptr<SongCategoryVC> makePage() {
        auto page = std::make_shared<SongCategoryVC>();
        page->setParent(tab());
        page->view();
        page->loadSongListData();
        page->viewWillAppear(false);
        return page;
    }
    // Joins each tile's two lines with a colon, so that one comparison covers the names, the
    // counts and the order.
    static std::vector<std::string> captions(const SongCategoryVC& p) {
        std::vector<std::string> out;
        for (const auto& t : p.itemsArray()) out.push_back(t->line1String() + ":" + t->line2String());
        return out;
    }
};

TEST_F(SongCategoryTest, TwoTilesWithoutUserListsAndOneRowMorePerFiveListsBetweenTwoEmptyRows) {
    writeSongs(3);
    archiveDownloads({downloadTask("501", "Fetched", DownloadTask::kFinished)},
                     {downloadTask("502", "Waiting", DownloadTask::kWaiting)});
    launchAndScan();
    // Leaves just the two fixed tiles, so that the first row count is free of user lists.
    AppData::getInstance().removeAllUserListFromCache();
    auto page = makePage();
    // The finished download counts among the local songs, 3 + 1 = 4, while the downloads tile
    // counts the waiting one as well.
    EXPECT_EQ(captions(*page), (std::vector<std::string>{"本地歌曲:4首歌曲", "下载歌曲:2首歌曲"}));
    EXPECT_FALSE(page->isCanEdit());
    auto* table = page->contentTable();
    // Two tiles fill one row of five, and the empty rows above and below make it three. The tile
    // row is 236 high; the empty ones differ, 53 above and 85 below.
    EXPECT_EQ(page->numberOfRowsInSection(table, 0), 3);
    EXPECT_EQ(page->heightForRowAtIndexPath(table, {0, 0}), 53);
    EXPECT_EQ(page->heightForRowAtIndexPath(table, {0, 1}), 236);
    EXPECT_EQ(page->heightForRowAtIndexPath(table, {0, 2}), 85);
    EXPECT_EQ(page->cellForRowAtIndexPath(table, {0, 0})->reuseIdentifier(), "EmptyCell");
    EXPECT_EQ(page->cellForRowAtIndexPath(table, {0, 1})->reuseIdentifier(), "FolderCell");

    const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    auto& hub = AppData::getInstance();
    // Four lists of one song each; the remainder makes L3 start over with the first song. With the
    // two fixed tiles that gives six, which need two rows of five.
    for (int i = 0; i < 4; ++i) hub.cacheUserList({songs[size_t(i % 3)]}, "L" + std::to_string(i));
    page->loadSongListData();
    EXPECT_TRUE(page->isCanEdit());
    EXPECT_EQ(page->itemsArray().size(), 6u);
    EXPECT_EQ(page->itemsArray()[2]->line1String(), "L0");
    EXPECT_EQ(page->numberOfRowsInSection(table, 0), 4) << "two tile rows of five";
    // The driver turns the device and the page is then told by a direct call. Six tiles at four to
    // a line still need two rows, so the total stays 4.
    driver.turn(orientation::Portrait);
    page->willRotateToInterfaceOrientation(orientation::Portrait, 0);
    EXPECT_EQ(page->itemCountPerLine(), 4);
    EXPECT_EQ(page->numberOfRowsInSection(table, 0), 4);
    // These two fill the second line, 2 × 4 = 8 tiles, without starting a third. The last tile's
    // index counts from zero and so is 7.
    page->addUserItemWithName("L4", 0);
    page->addUserItemWithName("L5", 2);
    EXPECT_EQ(page->numberOfRowsInSection(table, 0), 4);
    EXPECT_EQ(page->itemsArray().back()->line2String(), "2首歌曲");
    EXPECT_EQ(page->itemsArray().back()->itemIndex(), 7);

    // Edit mode marks only the user lists; deleting one removes it from the saved lists.
    page->setEditState(true);
    for (const auto& t : page->itemsArray()) EXPECT_EQ(t->isShowDeleteBtn(), t->itemType() == 3) << t->line1String();
    // Index 3 is L1, because the two fixed tiles come before L0.
    page->handleFolderDeleted(page->itemsArray()[3]);
    EXPECT_FALSE(hub.getUserListCache("L1"));
    EXPECT_EQ(page->itemsArray().size(), 7u);
    // Dropping the singleton and restoring from storage shows that the deletion was saved and not
    // merely made in memory.
    AppData::resetForTesting();
    AppData::getInstance().restoreUserLists();
    EXPECT_FALSE(AppData::getInstance().getUserListCache("L1")) << "saved without it";
    EXPECT_TRUE(AppData::getInstance().getUserListCache("L0"));
}

TEST_F(SongCategoryTest, PlayMarksHandTheirListsAndAnEmptyDownloadsTileLeavesTheEngineAsItWas) {
    writeSongs(3);
    launchAndScan();
    const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    // Starts with the library's third song, so the user list's first song differs from the device
    // list's.
    AppData::getInstance().cacheUserList({songs[2], songs[0]}, "Mine");
    auto page = makePage();
    auto engine = LvPlayEngine::sharePlayEngine();
    // Finds the tile by its caption at each call and gives an empty pointer when none matches.
    auto tileNamed = [&](const std::string& n) {
        for (const auto& t : page->itemsArray())
            if (t->line1String() == n) return t;
        return KvFolderPtr();
    };

    // No finished download: nothing handed over, whatever played before goes on.
    page->handleFolderSelected(tileNamed("下载歌曲"));
    // -1 is the engine's list type before a list has been handed over.
    EXPECT_EQ(engine->playListType(), -1);
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty());

    struct Case {
        const char* tile;
        int32_t type;
        const char* id;
        size_t songs;
    };
    // A play mark hands over the whole list with its type, title and folder id, and starts at the
    // first song. The selection moves along with it: only the tile whose list plays stays
    // selected.
    for (const Case& c : {Case{"本地歌曲", 1, "101", 3}, Case{"Mine", 3, "107", 2}}) {
        page->handleFolderSelected(tileNamed(c.tile));
        EXPECT_EQ(engine->playListType(), c.type) << c.tile;
        EXPECT_EQ(engine->getListTitle(), std::optional<std::string>(c.tile));
        EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>(c.id));
        ASSERT_EQ(engine->getPlayMusicInfoList().size(), c.songs);
        EXPECT_EQ(engine->getPlayItem(), engine->getPlayMusicInfoList()[0]);
        for (const auto& t : page->itemsArray()) EXPECT_EQ(t->isSelected(), t->line1String() == c.tile) << t->line1String();
    }
    // Kept so that the refused tile can be shown to change neither the list nor the song that is
    // playing.
    const auto before = engine->getPlayItem();
    page->handleFolderSelected(tileNamed("下载歌曲"));
    EXPECT_EQ(engine->playListType(), 3) << "the user list still";
    EXPECT_EQ(engine->getPlayItem(), before);
    EXPECT_FALSE(tileNamed("下载歌曲")->isSelected());

    // With a finished download the downloads tile plays it.
    archiveDownloads({downloadTask("501", "Fetched", DownloadTask::kFinished)}, {});
    // The test does not reload the page in between, so the finished download has to be found when
    // the tile is selected.
    page->handleFolderSelected(tileNamed("下载歌曲"));
    EXPECT_EQ(engine->playListType(), 2);
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("105"));
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 1u);
    EXPECT_EQ(engine->getPlayItem()->songName(), "Fetched");
}

TEST_F(SongCategoryTest, TilesOpenTheirPagesOnceAndTheDownloadsTileClearsItsNewCount) {
    writeSongs(2);
    launchAndScan();
    // Set before the page is made, so there is a count to clear when the downloads tile opens.
    MusicDownloadManager::getInstance().setNewTaskNum(3);
    auto page = makePage();
    auto downloads = page->itemsArray()[1];
    page->handleFolderOpened(downloads);
    driver.advance(1);
    auto list = page->dlListView();
    ASSERT_TRUE(list);
    EXPECT_TRUE(page->isHasOpenDown());
    EXPECT_EQ(list->kvFolder(), downloads);
    // The manager's count and the tile's both fall to zero, yet the tile keeps its flag for
    // showing one.
    EXPECT_EQ(MusicDownloadManager::getInstance().newTaskNum(), 0);
    EXPECT_TRUE(downloads->isShowDemandCount());
    EXPECT_EQ(downloads->demandCount(), 0);
    page->handleFolderOpened(downloads);
    EXPECT_EQ(page->dlListView(), list) << "one at a time";
    // Stands for the end of the closing animation. Until this call the page counts its list as
    // open and turns a second opening down.
    page->onExitRotate3dAnimationEnd(list);
    EXPECT_FALSE(page->isHasOpenDown());

    // The local tile opens a song page, kept apart from the downloads list with an open flag of
    // its own. The page gets the tile's model itself and list type 1.
    page->handleFolderOpened(page->itemsArray()[0]);
    auto songPage = page->mediaDetailVC();
    ASSERT_TRUE(songPage);
    EXPECT_EQ(songPage->listType(), 1);
    EXPECT_EQ(songPage->kvfolder(), page->itemsArray()[0]);
    page->onExitRotate3dAnimationEnd(songPage);
    EXPECT_FALSE(page->isHasOpenPage());
}
