#pragma once
// The launched app over a music folder of our own: tagged tones in a temporary folder, scanned at
// launch; fresh download, library and cover singletons; helpers to reach the local-music tab, its
// tiles and the pages they open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "kit/store/KeyedArchive.h"
#include "kit/core/RunLoop.h"
#include "kit/media/MusicLibrary.h"
#include "kit/store/Files.h"
#include "library/MyListViewController.h"
#include "player/MusicData.h"
#include "player/MusicDownloadManager.h"
#include "shell/CustomUINavigationController.h"
#include "shell/ShellFixture.h"
#include "support/LibraryTestFiles.h"

namespace libtest {

inline std::vector<testlib::TagFrame> tags(const std::string& title, const std::string& singer = "",
                                           const std::string& album = "") {
    std::vector<testlib::TagFrame> f;
    if (!title.empty()) f.push_back({"TIT2", 3, title});
    if (!singer.empty()) f.push_back({"TPE1", 3, singer});
    if (!album.empty()) f.push_back({"TALB", 3, album});
    return f;
}

// Song titles across the index: Latin, Chinese (filed by pinyin) and a digit ("#").
inline std::string titleFor(int i) {
    static const char* kTitles[] = {"Apple", "宝贝", "Cloud", "当爱已成往事", "Echo", "Fly", "光辉岁月", "Hello",
                                    "In the End", "九月", "Kiss", "恋曲1990", "Moon", "你的背包", "Ocean", "朋友",
                                    "Queen", "Rain", "双截棍", "Time", "Up", "Vivid", "晚风", "X", "夜曲", "Zoo",
                                    "1999", "稻香", "Apple Pie", "Blue"};
    const int n = int(sizeof(kTitles) / sizeof(kTitles[0]));
    return i < n ? kTitles[i] : "Song " + std::to_string(i);
}

}  // namespace libtest

class LibraryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetLibrary();
        kit::Files::setFreeSpaceForTesting(uint64_t(1) << 34);
        kit::MusicLibrary::setDefaultFolder(music.path());
    }
    void TearDown() override {
        if (app && mainScreen())
            if (auto t = tab()) t->joinPageBuildsForTesting();
        LvIPodMediaMgr::resetForTesting();
        // The cache database's thread after a scan ends with its notice.
        kit::RunLoop::main().runUntil([] { return !CMusicDB::SharedInstance()->isSyncronizing(); }, 30);
        kit::RunLoop::main().runPending();
        clock.advance(30);  // toasts run out
        ShellTest::TearDown();
        resetLibrary();
        kit::MusicLibrary::resetForTesting();
        kit::Files::setFreeSpaceForTesting(std::nullopt);
    }
    static void resetLibrary() {
        MusicDownloadManager::resetForTesting();
        MusicData::getInstance().clearMusicArray();
    }

    // `count` tagged one-second tones named by titleFor, by two singers and three albums.
    void writeSongs(int count, int from = 0) {
        for (int i = from; i < from + count; ++i)
            testlib::writeMp3(music / ("s" + std::to_string(i) + ".mp3"), 1,
                              libtest::tags(libtest::titleFor(i), i % 2 ? "周杰伦" : "Adele", "Album " + std::to_string(i % 3)));
    }
    // Launches and lets the launch's scan of the music folder end.
    void launchAndScan() {
        launch();
        finishScan();
    }
    // Lets a running scan end, with the cache database's rebuild that announces it.
    void finishScan() {
        auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
        clock.advance(LvIPodMediaMgr::kScanStartDelay);
        ASSERT_TRUE(kit::RunLoop::main().runUntil(
            [&] { return !library->isSyncronizing() && !CMusicDB::SharedInstance()->isSyncronizing(); }, 60));
        driver.settle();
    }

    std::shared_ptr<MyListViewController> tab() const { return mainScreen()->mylistViewController(); }
    CFolderView& grid() const { return *tab()->iSongFolderView(); }
    CFolderItemPtr tile(const std::string& name) const {
        for (const auto& item : grid().iItemArray())
            if (item->name() == name) return item;
        return nullptr;
    }
    // A tap on the tile's cover, then the wait for a second tap and the push of its page.
    void openTile(const std::string& name) {
        auto item = tile(name);
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(driver.tap(item));
        driver.advance(CFolderItem::kSingleTouchDelay);
        driver.advance(1.0);
    }
    // A download with a tone as its file when it is finished (state 4).
    static DownloadTaskPtr downloadTask(const std::string& id, const std::string& name, int32_t state,
                                        int32_t quality = 0) {
        auto t = std::make_shared<DownloadTask>();
        t->setDlId(id);
        t->setName(name);
        t->setSinger(std::string("Downloader"));
        t->setAlbum(std::string("Fetched"));
        t->setType(".mp3");
        t->setDuration(1);
        t->setQualityType(quality);
        t->setNetMediaAction(1);
        t->setUrl("http://127.0.0.1:9/music/" + id + ".mp3");
        t->setDownloadState(state);
        if (state == DownloadTask::kFinished) testlib::writeMp3(t->getAbsFilePath(), 1);
        return t;
    }
    // Stores the download lists as the manager keeps them, and has it read them.
    static void archiveDownloads(const std::vector<DownloadTaskPtr>& finished,
                                 const std::vector<DownloadTaskPtr>& unfinished) {
        DownloadTask::registerArchiveClass();
        const std::string dir = FileManager::sharedFileManager()->getConfigFileDir();
        kit::Files::createDirectories(dir);
        for (auto [tasks, file] : {std::pair{&finished, MusicDownloadManager::kFinishFile},
                                   std::pair{&unfinished, MusicDownloadManager::kUnFinishFile}}) {
            kit::Array list;
            for (const auto& t : *tasks) list.emplace_back(std::static_pointer_cast<kit::Codable>(t));
            ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(kit::Value(list), dir + file));
        }
        MusicDownloadManager::getInstance().loadHistoryTask();
    }

    std::shared_ptr<MediaDetailViewController> songPage() const { return tab()->mediaDetailViewController(); }
    std::shared_ptr<DownLoadListViewController> downloadPage() const { return tab()->dlListView(); }

    testlib::TempFolder music;
};
