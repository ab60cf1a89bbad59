// The device-library manager: launch restore, the scan and its end step, merged downloads,
// and library change watching.
#include <gtest/gtest.h>

#include <filesystem>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/MusicLibrary.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "kit/store/UserDefaults.h"
#include "player/DownloadTask.h"
#include "player/LvIPodMediaMgr.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
#include "support/LibraryTestFiles.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using testlib::TagFrame;

namespace {

// A null argument leaves its frame out altogether. Tests use this for songs without an artist or
// album, which are then filed under the groups for unknown names.
std::vector<TagFrame> tags(const char* title, const char* artist = nullptr, const char* album = nullptr) {
    std::vector<TagFrame> f;
    if (title) f.push_back({"TIT2", 3, title});
    if (artist) f.push_back({"TPE1", 3, artist});
    if (album) f.push_back({"TALB", 3, album});
    return f;
}

// Singer and album stay unset when null, so such a task lands in the same unknown groups as an
// untagged device song.
DownloadTaskPtr finishedTask(const std::string& id, const std::string& name, int32_t quality = 0,
                             const char* singer = nullptr, const char* album = nullptr) {
    auto t = std::make_shared<DownloadTask>();
    t->setDlId(id);
    t->setName(name);
    if (singer) t->setSinger(std::string(singer));
    if (album) t->setAlbum(std::string(album));
    t->setQualityType(quality);
    t->setType("mp3");
    t->setDuration(100);
    // The merged song takes this value over: the launch test expects 5 on entries without a
    // persistent id.
    t->setNetMediaAction(5);
    t->setDownloadState(4);
    return t;
}

// Keeps the list order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> namesOf(const std::vector<IPodMusicInfoItemPtr>& songs) {
    std::vector<std::string> out;
    for (const auto& s : songs) out.push_back(s->getTheSongName());
    return out;
}

}  // namespace

// Gives each test fresh singletons, a temporary home and music folder, and a clock that moves only
// when told to. Scans wait on that clock, so a test decides when a delay has passed, while the
// main run loop has to be turned for the end of the scan to take effect. Notifications are counted
// by name in posted.
class IPodMediaMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManager::resetSharedForTesting();
        AppData::resetForTesting();
        MusicDownloadManager::resetForTesting();
        CMusicDB::resetSharedForTesting();
        LvIPodMediaMgr::resetForTesting();
        kit::MusicLibrary::setDefaultFolder(music.path());
        for (const char* name : {kIPodLibraryChangedStart, kIPodLibraryChangedEnd, "IPodMediaNotification"})
            observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
                name, [this](const kit::Notification& n) { ++posted[n.name]; }));
    }
    void TearDown() override {
        // The manager is reset first, while the library, the downloads and the database it works
        // with are still in place.
        LvIPodMediaMgr::resetForTesting();
        // The cache database's clearing thread ends with its notice.
        loop().runUntil([] { return !CMusicDB::SharedInstance()->isSyncronizing(); }, 30);
        loop().runPending();
        // The callbacks write to posted through this, and posted is destroyed before observations.
        // Clearing them here, after the loop was drained, ends the callbacks while the fixture is
        // still whole.
        observations.clear();
        kit::MusicLibrary::resetForTesting();
        MusicDownloadManager::resetForTesting();
        AppData::resetForTesting();
        CMusicDB::resetSharedForTesting();
        FileManager::resetSharedForTesting();
    }

    kit::RunLoop& loop() { return kit::RunLoop::main(); }
    // Looked up on each call because tests reset the shared manager halfway through; a stored
    // pointer would still refer to the old one.
    std::shared_ptr<LvIPodMediaMgr> mgr() { return LvIPodMediaMgr::shareLvIPodMediaMgr(); }

    // The finished downloads, as the download manager keeps them.
    void setFinishedDownloads(const std::vector<DownloadTaskPtr>& tasks) {
        // The archive is written anew from the given tasks, so a test that adds a download must
        // pass the earlier ones too.
        kit::Array list;
        for (const auto& t : tasks) list.emplace_back(t);
        auto files = FileManager::sharedFileManager();
        kit::Files::createDirectories(files->getConfigFileDir());
        // A failed assertion in a helper leaves only the helper; the test itself runs on with the
        // failure recorded.
        ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(kit::Value(list), files->getConfigFileDir() + "dlFinishTask"));
        MusicDownloadManager::getInstance().loadHistoryTask();
    }
    // Lets a started scan run past `seconds` of waiting and end on the main thread.
    void finishScan(double seconds = LvIPodMediaMgr::kScanStartDelay) {
        // A scan must already be running. The clock is moved by the given time, then the loop
        // turns until the flag drops; the limit of 60 only keeps a stuck scan from hanging the
        // test. The default covers the start delay alone, so a library that turns out empty needs
        // the retry delay added.
        ASSERT_TRUE(mgr()->isSyncronizing());
        clock.advance(seconds);
        ASSERT_TRUE(loop().runUntil([&] { return !mgr()->isSyncronizing(); }, 60));
    }
    void scan(double seconds = LvIPodMediaMgr::kScanStartDelay) {
        mgr()->synciPodLibrary();
        finishScan(seconds);
    }
    std::vector<IPodMusicInfoItemPtr> savedList() {
        std::vector<IPodMusicInfoItemPtr> out;
        kit::Value v = FileManager::sharedFileManager()->loadUserMediaArray();
        // With nothing saved the result is simply empty, so a missing file and an empty list look
        // alike here. Tests that care about the difference look at the file itself.
        if (const auto* a = v.array())
            for (const auto& item : *a) out.push_back(item.objectAs<IPodMusicInfoItem>());
        return out;
    }
    bool didSyncBefore() { return kit::UserDefaults::standard().boolForKey(kDidHaveSyncIPodBefore); }
    void writeSongs(int count) {
        for (int i = 0; i < count; ++i)
            testlib::writeMp3(music / ("s" + std::to_string(i) + ".mp3"), 1, tags(("Song " + std::to_string(i)).c_str()));
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    testlib::TempFolder music;
    std::vector<kit::Observation> observations;
    // Reading a name that was never posted inserts a zero, so tests can compare counts without
    // checking for the key.
    std::map<std::string, int> posted;
};

TEST_F(IPodMediaMgrTest, LaunchWithASavedListNeedsNoScan) {
    writeSongs(2);
    scan();
    ASSERT_EQ(savedList().size(), 2u);
    setFinishedDownloads({finishedTask("d1", "Alpha")});

    // Dropping the manager but keeping the files on disk acts as a new launch: the songs must come
    // back from the saved list and the downloads from their own archive.
    LvIPodMediaMgr::resetForTesting();
    mgr()->createLocalPlayer();
    EXPECT_EQ(mgr()->musicPlayer(), kit::MusicPlayerController::applicationMusicPlayer());
    mgr()->restoreiPodMusicList();
    EXPECT_FALSE(mgr()->isSyncronizing());
    EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Alpha", "Song 0", "Song 1"}));
    for (const auto& s : mgr()->iPodMusicArray()) {
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->netMediaAction(), s->persistentID() ? 0 : 5) << "not archived, so a saved song reads back 0";
    }
    // None of the three songs has an artist, so downloads and device songs share one group.
    EXPECT_EQ(mgr()->iPodMusicSingerDict().at("未知歌手").size(), 3u);
}

TEST_F(IPodMediaMgrTest, LaunchWithoutSavedListScansOnceUnlessAScanWasDone) {
    writeSongs(1);
    setFinishedDownloads({finishedTask("d1", "Alpha")});
    for (bool scannedBefore : {false, true}) {
        SCOPED_TRACE(scannedBefore);
        LvIPodMediaMgr::resetForTesting();
        // The first pass ends with a scan that saves a list. Without this removal the second pass
        // would restore that list and never reach the case it is meant for.
        kit::Files::removeItem(FileManager::sharedFileManager()->getUserMediaArrayPath());
        kit::UserDefaults::standard().setBool(kDidHaveSyncIPodBefore, scannedBefore);
        posted.clear();
        mgr()->restoreiPodMusicList();
        if (scannedBefore) {
            EXPECT_FALSE(mgr()->isSyncronizing());
            EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), std::vector<std::string>{"Alpha"}) << "downloads only";
            continue;
        }
        EXPECT_TRUE(mgr()->isSyncronizing());
        EXPECT_TRUE(mgr()->iPodMusicArray().empty());
        mgr()->synciPodLibrary();  // ignored: one runs
        finishScan();
        EXPECT_TRUE(didSyncBefore());
        EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Alpha", "Song 0"}));
        // The notice may come later than the drop of the scanning flag, so it is awaited before
        // the count is checked.
        ASSERT_TRUE(loop().runUntil([&] { return posted["IPodMediaNotification"] > 0; }, 30));
        clock.advance(30);
        loop().runFor(0.1);
        EXPECT_FALSE(mgr()->isSyncronizing()) << "no second scan";
        EXPECT_EQ(posted["IPodMediaNotification"], 1);
    }
}

TEST_F(IPodMediaMgrTest, ScanSortsSectionsAndGroups) {
    // Two of the files lie in a subfolder, so the scan has to descend to find them all.
    testlib::writeMp3(music / "a/qing.mp3", 1, tags("晴天", "周杰伦", "叶惠美"));
    testlib::writeMp3(music / "a/apple.mp3", 1, tags("apple", "Ann"));
    testlib::writeMp3(music / "zebra.mp3", 1, tags("Zebra"));
    testlib::writeMp3(music / "seven.mp3", 1, tags("7 Years", "Lukas", "Album"));
    testlib::writeMp3(music / "bang.mp3", 1, tags("!Bang", "Ann"));
    testlib::writeMp3(music / "untagged.mp3", 1);
    testlib::writeMp3(music / "zhong.mp3", 1, tags("中国", "周杰伦", "叶惠美"));
    setFinishedDownloads({finishedTask("d1", "Beta", 0, "Bob", "B1")});
    scan();

    const auto& songs = mgr()->iPodMusicArray();
    // Each row holds the name, the sort key and the section. The key is the upper-case first
    // letter, taken from the pinyin for Chinese names: 晴天 gives Q and section 16, counted from A
    // as 0. Names starting with a digit or a sign get "ZZZ", which sorts after the single letters,
    // and section 26. An empty name has an empty key, so it comes first in the list although its
    // section is also 26.
    const struct {
        const char* name;
        const char* key;
        int section;
    } expected[] = {
        {"", "", 26},           {"apple", "A", 0},    {"Beta", "B", 1},      {"晴天", "Q", 16},
        {"中国", "Z", 25},      {"Zebra", "Z", 25},   {"!Bang", "ZZZ", 26}, {"7 Years", "ZZZ", 26},
    };
    ASSERT_EQ(songs.size(), std::size(expected));
    for (size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(songs[i]->getTheSongName(), expected[i].name) << i;
        EXPECT_EQ(songs[i]->getTheSongNameFirst(), expected[i].key) << i;
        EXPECT_EQ(songs[i]->sortNum(), expected[i].section) << i;
    }
    const auto& untagged = songs[0];
    EXPECT_EQ(untagged->singerName(), "");
    EXPECT_EQ(untagged->albumName(), "");
    // A freshly scanned song carries -1. The same song reads back as 0 from the saved list below,
    // so the two sources can be told apart.
    EXPECT_EQ(untagged->netMediaAction(), -1);
    EXPECT_TRUE(untagged->persistentID().has_value());

    // Copied into maps of plain names so that whole groups can be compared at once, including the
    // order of the songs within each group.
    std::map<std::string, std::vector<std::string>> singers, albums;
    for (const auto& [key, list] : mgr()->iPodMusicSingerDict()) singers[key] = namesOf(list);
    for (const auto& [key, list] : mgr()->iPodMusicAlbumDict()) albums[key] = namesOf(list);
    EXPECT_EQ(singers, (std::map<std::string, std::vector<std::string>>{
                           {"未知歌手", {"", "Zebra"}},
                           {"Ann", {"apple", "!Bang"}},
                           {"Bob", {"Beta"}},
                           {"周杰伦", {"晴天", "中国"}},
                           {"Lukas", {"7 Years"}},
                       }));
    // The key joins album and artist, which keeps albums of the same name by different artists
    // apart. Without an album the artist is left out too: "apple" and "!Bang" by Ann share one
    // group with the songs that have no artist.
    EXPECT_EQ(albums, (std::map<std::string, std::vector<std::string>>{
                          {"未知专辑+_+", {"", "apple", "Zebra", "!Bang"}},
                          {"B1+_+Bob", {"Beta"}},
                          {"叶惠美+_+周杰伦", {"晴天", "中国"}},
                          {"Album+_+Lukas", {"7 Years"}},
                      }));

    // The saved list holds the device songs only, and reads back with netMediaAction 0.
    const auto saved = savedList();
    ASSERT_EQ(saved.size(), 7u);
    for (const auto& s : saved) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->persistentID().has_value());
        EXPECT_FALSE(s->musicid().has_value());
        EXPECT_EQ(s->netMediaAction(), 0);
    }
}

TEST_F(IPodMediaMgrTest, UnavailableFolderKeepsSongsUserListsAndSavedList) {
    writeSongs(2);
    scan();
    const std::string savedPath = FileManager::sharedFileManager()->getUserMediaArrayPath();
    const auto savedBytes = kit::Files::readFile(savedPath);
    ASSERT_TRUE(savedBytes);
    auto lists = std::make_shared<UserListDictionary>();
    (*lists)["mine"] = std::make_shared<UserList>(UserList{mgr()->iPodMusicArray()[0]});
    AppData::getInstance().setCustomListDictionary(lists);

    for (const char* how : {"removed", "not a folder"}) {
        SCOPED_TRACE(how);
        fs::remove_all(music.path());
        if (std::string(how) == "not a folder") testlib::writeFile(music.path(), "x");
        // A query without songs is repeated after the retry delay, so the clock has to cover both
        // waits before the scan can end.
        scan(LvIPodMediaMgr::kScanStartDelay + LvIPodMediaMgr::kEmptyRetryDelay);
        EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Song 0", "Song 1"}));
        EXPECT_EQ(lists->at("mine")->size(), 1u);
        EXPECT_EQ(kit::Files::readFile(savedPath), savedBytes);
        // Also removes the plain file written in the second pass; creating the folder further down
        // would fail while a file still held its path.
        fs::remove_all(music.path());
    }

    // A first launch without a saved list, the folder unreadable: the scan prunes nothing and
    // saves nothing.
    LvIPodMediaMgr::resetForTesting();
    kit::Files::removeItem(savedPath);
    // With the saved list gone as well, this makes the restore start a scan of its own, which
    // finishScan then requires to be running.
    kit::UserDefaults::standard().setBool(kDidHaveSyncIPodBefore, false);
    mgr()->restoreiPodMusicList();
    finishScan(LvIPodMediaMgr::kScanStartDelay + LvIPodMediaMgr::kEmptyRetryDelay);
    EXPECT_EQ(lists->at("mine")->size(), 1u);
    EXPECT_FALSE(kit::Files::exists(savedPath));

    // An empty folder is a library without songs: the lists lose them and nothing is saved.
    fs::create_directories(music.path());
    scan(LvIPodMediaMgr::kScanStartDelay + LvIPodMediaMgr::kEmptyRetryDelay);
    EXPECT_TRUE(mgr()->iPodMusicArray().empty());
    EXPECT_TRUE(lists->at("mine")->empty());
    EXPECT_TRUE(savedList().empty());
}

TEST_F(IPodMediaMgrTest, EmptyLibraryIsQueriedAgainAfterFifteenSecondsOrWhenNoLongerBusy) {
    // Moves the clock, then lets the scan reach its next wait.
    auto step = [&](double seconds) {
        // The count is read before the clock moves. Read afterwards, it might already include the
        // next wait, and the loop would look for one that never comes.
        const int waits = mgr()->scanWaitsForTesting();
        clock.advance(seconds);
        ASSERT_TRUE(loop().runUntil([&] { return mgr()->scanWaitsForTesting() > waits; }, 30));
    };

    // Not busy: one retry 15 s after the first query.
    mgr()->synciPodLibrary();
    // The scan must have reached its first wait before the clock is moved, so that every advance
    // falls on a known wait.
    ASSERT_TRUE(loop().runUntil([&] { return mgr()->scanWaitsForTesting() == 1; }, 30));
    step(LvIPodMediaMgr::kScanStartDelay);
    // Stops 0.1 s short of the retry: the scan must still be running here, and the 0.1 s given to
    // finishScan completes the delay.
    clock.advance(LvIPodMediaMgr::kEmptyRetryDelay - 0.1);
    loop().runPending();
    EXPECT_TRUE(mgr()->isSyncronizing());
    finishScan(0.1);

    // Busy: polled each second until a newer change's release, due 5 s after the start.
    mgr()->registerForMediaPlayerNotifications();
    auto library = kit::MusicLibrary::defaultLibrary();
    auto change = [&] { kit::NotificationCenter::defaultCenter().post(kit::kMusicLibraryDidChangeNotification, library); };
    change();
    // The first change only raises the busy flag. A modification time an hour ahead makes the
    // second change count as newer, and that one schedules the release. Moving the clock to 5 s
    // before the release then leaves the library busy for the start of the scan.
    fs::last_write_time(music.path(), fs::file_time_type::clock::now() + std::chrono::hours(1));
    loop().runPending();
    change();
    clock.advance(LvIPodMediaMgr::kBusyReleaseDelay - 5);
    ASSERT_TRUE(mgr()->notAllowVisitMediaPlayer());
    const int waits = mgr()->scanWaitsForTesting();
    mgr()->synciPodLibrary();
    ASSERT_TRUE(loop().runUntil([&] { return mgr()->scanWaitsForTesting() == waits + 1; }, 30));
    step(LvIPodMediaMgr::kScanStartDelay);  // the query finds nothing and the library is busy
    for (int i = 0; i < 4; ++i) step(LvIPodMediaMgr::kBusyPollInterval);  // polls at 1.4 … 4.4 s
    EXPECT_TRUE(mgr()->isSyncronizing());
    // One wait for the start delay, one after the empty query and four from the polls make six.
    EXPECT_EQ(mgr()->scanWaitsForTesting(), waits + 6);
    finishScan(LvIPodMediaMgr::kBusyPollInterval);  // the release came at 5 s, the poll at 5.4 s
    EXPECT_FALSE(mgr()->notAllowVisitMediaPlayer());
    // Two changes were posted, but only the second scheduled a release, so there is a single end
    // notice.
    EXPECT_EQ(posted[kIPodLibraryChangedEnd], 1);
}

TEST_F(IPodMediaMgrTest, FinishedDownloadsMergeOncePerQuality) {
    writeSongs(1);
    scan();
    auto task = finishedTask("d1", "Alpha");
    mgr()->addDLMusic(task);
    mgr()->addDLMusic(task);
    EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Alpha", "Song 0"}));
    // The same id in another quality counts as a separate entry, while the repeated call above
    // added nothing.
    mgr()->addDLMusic(finishedTask("d1", "Alpha", 320));
    EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Alpha", "Alpha", "Song 0"}));
    EXPECT_EQ(mgr()->iPodMusicSingerDict().at("未知歌手").size(), 3u);

    // A download that finishes while a scan runs is listed by the scan's end step.
    auto late = finishedTask("d2", "Late");
    setFinishedDownloads({task, late});
    mgr()->synciPodLibrary();
    mgr()->addDLMusic(late);  // ignored while the scan runs
    EXPECT_EQ(mgr()->iPodMusicArray().size(), 3u);
    finishScan();
    // Still three songs, but not the same three: the end step lists the downloads from the
    // manager, and the 320 copy, added by hand and absent from its archive, has dropped out.
    EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"Alpha", "Late", "Song 0"}));
    EXPECT_EQ(savedList().size(), 1u);
}

TEST_F(IPodMediaMgrTest, DownloadFinishedDuringTheScanIsListedAfterTheEndStep) {
    writeSongs(1);
    mgr()->synciPodLibrary();
    // The scan has been started but is held in its start delay by the clock. Listing this download
    // proves that the finished tasks are not fixed at the moment the scan is requested.
    setFinishedDownloads({finishedTask("d3", "During")});
    finishScan();
    EXPECT_EQ(namesOf(mgr()->iPodMusicArray()), (std::vector<std::string>{"During", "Song 0"}));
}

TEST_F(IPodMediaMgrTest, MainThreadReadersSeeWholeCollectionsDuringAScan) {
    writeSongs(12);
    scan();
    mgr()->synciPodLibrary();
    // Only the clock moves here, so the scan can work while the main thread keeps reading. Its end
    // step needs the main loop, which turns solely at the bottom of the loop below.
    clock.advance(LvIPodMediaMgr::kScanStartDelay);
    size_t reads = 0;
    // The bound keeps a stuck scan from looping forever; in that case the check after the loop
    // fails.
    while (mgr()->isSyncronizing() && reads < 1000000) {
        size_t total = 0;
        for (const auto& [key, list] : mgr()->iPodMusicSingerDict()) total += list.size();
        // Each song belongs to exactly one singer group, so the group sizes add up to the length
        // of the list. A list replaced without its groups would break the sum.
        ASSERT_EQ(total, mgr()->iPodMusicArray().size());
        for (const auto& s : mgr()->iPodMusicArray()) ASSERT_FALSE(s->getTheSongName().empty());
        ++reads;
        // Comes after both collections have been read, so the end step cannot swap them between
        // the two halves of one comparison.
        loop().runPending();
    }
    EXPECT_FALSE(mgr()->isSyncronizing());
    EXPECT_EQ(mgr()->iPodMusicArray().size(), 12u);
}

TEST_F(IPodMediaMgrTest, LibraryChangesHoldTheBusyFlagUntilANewerOneSettles) {
    writeSongs(1);
    mgr()->registerForMediaPlayerNotifications();
    auto library = kit::MusicLibrary::defaultLibrary();
    auto change = [&] { kit::NotificationCenter::defaultCenter().post(kit::kMusicLibraryDidChangeNotification, library); };

    change();
    EXPECT_TRUE(mgr()->notAllowVisitMediaPlayer());
    EXPECT_EQ(posted[kIPodLibraryChangedStart], 1);
    clock.advance(60);
    EXPECT_TRUE(mgr()->notAllowVisitMediaPlayer()) << "the first change schedules no release";

    change();  // nothing newer on disk: still busy, nothing scheduled
    EXPECT_EQ(posted[kIPodLibraryChangedStart], 2);
    clock.advance(60);
    EXPECT_TRUE(mgr()->notAllowVisitMediaPlayer());

    // Gives the library something newer than what the earlier changes saw, so the next change
    // schedules the release.
    fs::last_write_time(music / "s0.mp3", fs::file_time_type::clock::now() + std::chrono::hours(1));
    loop().runPending();
    change();
    clock.advance(LvIPodMediaMgr::kBusyReleaseDelay - 0.5);
    EXPECT_TRUE(mgr()->notAllowVisitMediaPlayer());
    EXPECT_EQ(posted[kIPodLibraryChangedEnd], 0);
    // Half a second was left before the release, so this lands half a second past it. The release
    // clears the flag for the earlier changes too, with one end notice for all of them.
    clock.advance(1);
    EXPECT_FALSE(mgr()->notAllowVisitMediaPlayer());
    EXPECT_EQ(posted[kIPodLibraryChangedEnd], 1);
}
