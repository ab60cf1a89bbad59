// The local-music tab following the downloads: the badge and count of a queued download, the
// device count after a finished one, and a deleted download leaving every local list (the search
// runs on the tab's queue over copies; removal is by identity on the main thread).
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "UserListsFixture.h"

using namespace kit;

class DownloadChangesTest : public UserListsTest {
protected:
    void comeBack() {
        auto& application = Application::shared();
        application.resignActive();
        application.enterBackground();
        application.enterForeground();
        application.becomeActive();
        driver.advance(1);
    }
    // The finished download of that id and quality, as the manager keeps it.
    DownloadTaskPtr finished(const std::string& id, int32_t quality) const {
        for (const auto& t : MusicDownloadManager::getInstance().getFinishTasks())
            if (t->dlId() == id && t->qualityType() == quality) return t;
        return nullptr;
    }
    // Deletes the download as the download list does, and lets the tab's search come back.
    void deleteDownload(const DownloadTaskPtr& task) {
        ASSERT_TRUE(task);
        MusicDownloadManager::getInstance().deleteTask(task, true);
        ASSERT_TRUE(tab()->waitForSearchesForTesting());
        driver.settle();
    }
    size_t count(const std::string& list) const {
        auto songs = AppData::getInstance().getUserListCache(list);
        return songs ? songs->size() : 0;
    }
    size_t inGroups(bool singers, const IPodMusicInfoItemPtr& song) const {
        const auto& groups = singers ? LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict()
                                     : LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict();
        size_t n = 0;
        for (const auto& [key, songs] : groups) n += size_t(std::count(songs.begin(), songs.end(), song));
        return n;
    }
};

TEST_F(DownloadChangesTest, AQueuedDownloadShowsTheBadgeCappedAt99AndTheCountOfAllDownloads) {
    launchWithDownloads();
    auto& downloads = MusicDownloadManager::getInstance();
    auto waiting = downloadTask("777", "Queued", DownloadTask::kWaiting);
    ASSERT_EQ(downloads.add2DownloadTaskQueue(waiting), 0);
    driver.settle();
    EXPECT_EQ(tile("下载歌曲")->iSongNumLabel()->text(), "4首歌曲") << "finished and unfinished";
    downloads.setNewTaskNum(120);
    NotificationCenter::defaultCenter().post(kDlTaskAdd, waiting);
    EXPECT_FALSE(tile("下载歌曲")->tipLable()->isHidden());
    EXPECT_EQ(tile("下载歌曲")->tipLable()->text(), "99");
}

TEST_F(DownloadChangesTest, AFinishedDownloadCountsOnTheDeviceTileAndMarksBothPages) {
    launchWithDownloads();
    auto& downloads = MusicDownloadManager::getInstance();
    const size_t before = library().size();
    // Both pages built once, so that only the finish asks for a build again.
    for (int segment : {1, 2, 0}) {
        tab()->iSongCategoryNaviPanel()->setSelectedSegmentIndex(segment);
        tab()->onSongCategoryNaviAction(tab()->iSongCategoryNaviPanel().get());
        ASSERT_TRUE(tab()->joinPageBuildsForTesting());
        driver.settle();
    }
    ASSERT_FALSE(tab()->loadSingerFolderView());
    ASSERT_FALSE(tab()->loadAlbumFolderView());
    auto task = downloadTask("888", "Just Done", DownloadTask::kWaiting);
    ASSERT_EQ(downloads.add2DownloadTaskQueue(task), 0);
    testlib::writeMp3(task->getAbsFilePath(), 1);
    task->setDownloadState(DownloadTask::kFinished);
    downloads.taskCallback(task, DownloadTask::kFinished);
    driver.settle();
    EXPECT_EQ(library().size(), before + 1);
    EXPECT_EQ(tile("本地歌曲")->iSongNumLabel()->text(), std::to_string(before + 1) + "首歌曲");
    EXPECT_TRUE(tab()->loadSingerFolderView());
    EXPECT_TRUE(tab()->loadAlbumFolderView());
}

TEST_F(DownloadChangesTest, ADeletedDownloadLeavesEveryListItStoodInAndOnlyThatQuality) {
    launchWithDownloads();
    auto& hub = AppData::getInstance();
    auto fetchedOne = song("Fetched One"), fetchedOneHQ = song("Fetched One", 1), apple = song("Apple");
    ASSERT_TRUE(fetchedOne && fetchedOneHQ && apple);
    hub.cacheUserList({fetchedOne, apple, fetchedOne, fetchedOneHQ}, "跑步");
    hub.cacheUserList({apple, fetchedOne}, "通勤");
    hub.saveUserLists();
    comeBack();
    const size_t device = library().size();
    ASSERT_EQ(inGroups(true, fetchedOne) + inGroups(true, fetchedOneHQ), 2u);
    const std::string listFile = FileManager::sharedFileManager()->getUserListPath();
    Files::removeItem(listFile);

    deleteDownload(finished("501", 0));
    EXPECT_EQ(count("跑步"), 2u) << "both entries of the standard copy left; the high-quality one stays";
    EXPECT_EQ((*hub.getUserListCache("跑步"))[1], fetchedOneHQ);
    EXPECT_EQ(count("通勤"), 1u);
    EXPECT_EQ(library().size(), device - 1);
    EXPECT_EQ(std::count(library().begin(), library().end(), fetchedOneHQ), 1);
    EXPECT_EQ(tile("跑步")->iSongNumLabel()->text(), "2首歌曲");
    EXPECT_EQ(tile("通勤")->iSongNumLabel()->text(), "1首歌曲");
    EXPECT_EQ(tile("本地歌曲")->iSongNumLabel()->text(), std::to_string(device - 1) + "首歌曲");
    EXPECT_EQ(tile("下载歌曲")->iSongNumLabel()->text(), "2首歌曲");
    EXPECT_TRUE(Files::exists(listFile)) << "the lists are saved";
    // The groupings lose the first entry of the song, whichever quality it has.
    EXPECT_EQ(inGroups(true, fetchedOne) + inGroups(true, fetchedOneHQ), 1u);
    EXPECT_EQ(inGroups(false, fetchedOne) + inGroups(false, fetchedOneHQ), 1u);
    EXPECT_TRUE(tab()->loadSingerFolderView());

    // The singer's last song takes the singer out of the grouping.
    deleteDownload(finished("501", 1));
    deleteDownload(finished("502", 0));
    EXPECT_EQ(LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict().count("Downloader"), 0u);
    EXPECT_EQ(count("跑步"), 1u);
}

TEST_F(DownloadChangesTest, ADeletionDuringTheAlbumPagesBuildReachesTheGroupingAfterIt) {
    launchWithDownloads();
    auto fetchedTwo = song("Fetched Two");
    ASSERT_TRUE(fetchedTwo);
    // The search's result is posted to the main loop before the build starts, so it comes back
    // while the page is being built.
    MusicDownloadManager::getInstance().deleteTask(finished("502", 0), true);
    ASSERT_TRUE(tab()->waitForSearchesForTesting());
    tab()->iSongCategoryNaviPanel()->setSelectedSegmentIndex(2);
    tab()->onSongCategoryNaviAction(tab()->iSongCategoryNaviPanel().get());
    ASSERT_TRUE(tab()->albumViewLoading());
    // The result comes back first; the build's end step, when it ran already, after it.
    RunLoop::main().runPending();
    if (tab()->albumViewLoading()) EXPECT_EQ(inGroups(false, fetchedTwo), 1u) << "held back while the page is built";
    ASSERT_TRUE(tab()->joinPageBuildsForTesting());
    driver.settle();
    EXPECT_FALSE(tab()->albumViewLoading());
    EXPECT_EQ(inGroups(false, fetchedTwo), 0u);
    EXPECT_EQ(inGroups(true, fetchedTwo), 0u);
    EXPECT_TRUE(tab()->loadAlbumFolderView()) << "the next selection builds the page again";
}

class TwoSearchesTest : public DownloadChangesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoSearchesTest, GiveTheSameListsInEitherOrder) {
    const bool reversed = GetParam();
    launchWithDownloads();
    auto& hub = AppData::getInstance();
    auto one = song("Fetched One"), two = song("Fetched Two"), apple = song("Apple");
    hub.cacheUserList({one, two, apple, two}, "跑步");
    hub.saveUserLists();
    comeBack();
    // Both searches run on the queue before either result is applied.
    const auto first = finished("501", 0), second = finished("502", 0);
    MusicDownloadManager::getInstance().deleteTask(reversed ? second : first, true);
    MusicDownloadManager::getInstance().deleteTask(reversed ? first : second, true);
    ASSERT_TRUE(tab()->waitForSearchesForTesting());
    driver.settle();
    ASSERT_TRUE(hub.getUserListCache("跑步"));
    EXPECT_EQ(*hub.getUserListCache("跑步"), (UserList{apple}));
    EXPECT_EQ(std::count(library().begin(), library().end(), one), 0);
    EXPECT_EQ(std::count(library().begin(), library().end(), two), 0);
    EXPECT_EQ(tile("跑步")->iSongNumLabel()->text(), "1首歌曲");
}

INSTANTIATE_TEST_SUITE_P(Order, TwoSearchesTest, ::testing::Bool());
