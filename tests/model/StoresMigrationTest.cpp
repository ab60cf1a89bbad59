/*
 * Exercises the launch-time move of configuration and music files between the caches and documents
 * folders, and the saved song list beside it. The fixture gives a test a temporary home, fresh
 * shared objects and a log sink; launch() then repeats the start-up steps, gated by LirvoPersist
 * and carried out by FileManager. Configuration is moved first, while music goes over on a thread
 * of its own, so a test must wait for that thread before it looks at files, counters or the
 * recorder. The system version set on kit::Device decides the direction and the backup marks, and
 * has to be set before launch().
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "LvUtils/FileManager.h"
#include "LvUtils/LirvoPersist.h"
#include "kit/core/Log.h"
#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "support/TempHome.h"

namespace {

// Collects what the move reports. The callbacks arrive on the moving thread while the test reads
// on its own, so both sides take the mutex; thread holds the id of the latest caller.
class Recorder : public FileManagerDelegate {
public:
    void onFileCopyProcess(int32_t total, int32_t attempted) override {
        std::lock_guard lock(mutex);
        progress.emplace_back(total, attempted);
        thread = std::this_thread::get_id();
    }
    void onFileCopyResult(int32_t total, int32_t moved) override {
        std::lock_guard lock(mutex);
        result = {total, moved};
        thread = std::this_thread::get_id();
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> progress;
    // Starts at -1, so a result that was not delivered differs from a delivered 0 of 0.
    std::pair<int, int> result{-1, -1};
    std::thread::id thread;
};

class MigrationTest : public ::testing::Test {
protected:
    // The shared objects outlive a single test, so they are dropped here and built again over this
    // test's temporary home. The level is set to Info so that the lines about successful moves can
    // reach the sink too.
    void SetUp() override {
        FileManager::resetSharedForTesting();
        LirvoPersist::resetSharedForTesting();
        kit::log::setLevel(kit::log::Level::Info);
        kit::log::setSink([this](kit::log::Level, const std::string& s) {
            // The sink can be called from the music thread as well, hence the lock around logged.
            std::lock_guard lock(logMutex);
            logged.push_back(s);
        });
    }
    void TearDown() override {
        // The sink holds this fixture's address and has to go before the fixture is destroyed.
        kit::log::setSink({});
        kit::log::setLevel(kit::log::Level::Warn);
        FileManager::resetSharedForTesting();
    }
    void put(const std::string& dir, const std::string& name, const std::string& text = "x") {
        ASSERT_TRUE(kit::Files::createFile(dir + "/" + name, text));
    }
    std::string read(const std::string& dir, const std::string& name) {
        // The marker text lets a comparison tell an absent file from an empty one.
        return kit::Files::readFile(dir + "/" + name).value_or("<missing>");
    }
    bool logContains(const std::string& s) {
        std::lock_guard lock(logMutex);
        for (const auto& l : logged)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
    // The launch steps that reach the migration, in their order.
    std::shared_ptr<FileManager> launch() {
        auto fm = FileManager::sharedFileManager();
        // This question answers true a single time per home, so it is asked once and guards the
        // whole block; a second launch() in the same home skips everything inside.
        if (LirvoPersist::sharePersist()->needSynDocFiles()) {
            if (fm->docDirHasConfigFiles()) fm->startMoveConfigFiles();
            // Runs whether or not anything was moved, because files already in the right place may
            // still lack their backup mark.
            fm->checkConfigFilesBackup();
            if (fm->docDirHasMusicFiles()) fm->startMoveMusicFiles();
        }
        return fm;
    }

    testsupport::TempHome home;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

}  // namespace

TEST_F(MigrationTest, FolderRuleByOsVersion) {
    auto fm = FileManager::sharedFileManager();
    // Media lives in caches for 5.0 alone among these versions, and marking begins with 5.0.1.
    // That leaves 5.0 with neither documents nor marks, which is why it needs a row of its own.
    struct {
        const char* version;
        bool mediaInCaches;
        bool marks;
    } cases[] = {{"4.3", false, false}, {"5.0", true, false}, {"5.0.1", false, true}, {"6.0", false, true}};
    std::string f = home.documents() + "/probe";
    put(home.documents(), "probe");
    // Finds out whether the file system under the temporary home can keep the mark. Where it
    // can't, the expectation below becomes false for all four versions instead of failing the
    // test.
    bool fsMarks = kit::Files::setSkipBackup(f);
    for (const auto& c : cases) {
        kit::Device::setSystemVersion(c.version);
        EXPECT_EQ(fm->getMediaFileDir(), (c.mediaInCaches ? home.caches() : home.documents()) + "/") << c.version;
        EXPECT_EQ(fm->getConfigFileDir(), home.documents() + "/");
        EXPECT_EQ(fm->addSkipBackupAttributeToItemAtURL(f), c.marks && fsMarks) << c.version;
    }
    EXPECT_EQ(fm->getDirWithType(2), "");
    EXPECT_EQ(fm->getUserListPath(), home.documents() + "/userlistdictionary");
    EXPECT_EQ(fm->getUserListNamePath(), home.documents() + "/userlistnamearray");
}

TEST_F(MigrationTest, MovesOnceKeepsBothOnClashAndIgnoresUpperCaseMp3) {
    kit::Device::setSystemVersion("6.0");
    auto recorder = std::make_shared<Recorder>();
    put(home.caches(), "ipodmusiclist", "old list");
    put(home.caches(), "dlFinishTask");
    put(home.caches(), "other.txt");
    put(home.caches(), "MusicDB.sql", "db");
    put(home.caches(), "a.mp3", "a");
    put(home.caches(), "b.mp3", "cached b");
    put(home.caches(), "C.MP3", "c");
    // The same name on both sides with different text shows which copy survives: the one in
    // documents is not overwritten.
    put(home.documents(), "b.mp3", "kept b");

    auto fm = FileManager::sharedFileManager();
    // Registered before launch(), which fetches the same shared object, so the first callback
    // can't be missed.
    fm->registerCallBackReceiver(recorder);
    launch();
    ASSERT_TRUE(fm->waitForMusicMoveForTesting(10.0));

    EXPECT_EQ(read(home.documents(), "ipodmusiclist"), "old list");
    EXPECT_EQ(read(home.documents(), "dlFinishTask"), "x");
    EXPECT_EQ(read(home.caches(), "other.txt"), "x");
    EXPECT_EQ(read(home.documents(), "MusicDB.sql"), "db");
    EXPECT_EQ(read(home.documents(), "a.mp3"), "a");
    EXPECT_EQ(read(home.documents(), "b.mp3"), "kept b");
    EXPECT_EQ(read(home.caches(), "b.mp3"), "cached b") << "a failed move never deletes its source";
    EXPECT_EQ(read(home.caches(), "C.MP3"), "c");
    EXPECT_FALSE(kit::Files::exists(home.documents() + "/C.MP3"));
    EXPECT_TRUE(logContains("Move file:b.mp3  failed"));
    EXPECT_TRUE(logContains("Move file:" + home.caches() + "/a.mp3 to " + home.documents() + "/a.mp3  succ!"));
    EXPECT_TRUE(logContains("copy totalfile:2 sucfiles:1"));
    // Only a.mp3 and b.mp3 count: C.MP3 is passed over for its upper-case ending and MusicDB.sql
    // moves without being counted. Both are attempted, a.mp3 succeeds and b.mp3 clashes, giving 2,
    // 2 and 1.
    EXPECT_EQ(fm->totalFileNum(), 2);
    EXPECT_EQ(fm->haveCopyFileNum(), 2);
    EXPECT_EQ(fm->sucCopyFileNum(), 1);
    {
        std::lock_guard lock(recorder->mutex);
        EXPECT_EQ(recorder->result, std::make_pair(2, 1));
        // Two attempts give a single progress call; the outcome of the run comes through the
        // result callback.
        EXPECT_EQ(recorder->progress.size(), 1u);
        EXPECT_NE(recorder->thread, std::this_thread::get_id()) << "the music move runs on its own thread";
    }
    put(home.documents(), "probe");
    if (kit::Files::setSkipBackup(home.documents() + "/probe")) {  // the file system keeps marks
        EXPECT_TRUE(kit::Files::hasSkipBackup(home.documents() + "/ipodmusiclist"));
        EXPECT_TRUE(kit::Files::hasSkipBackup(home.documents() + "/a.mp3"));
    }

    // Second launch: the marker is 9, nothing runs even though b.mp3 is still behind.
    put(home.caches(), "d.mp3");
    // Dropping the shared objects along with the relaunch forces the marker to be read back from
    // storage rather than from memory.
    FileManager::resetSharedForTesting();
    LirvoPersist::resetSharedForTesting();
    home.relaunch();
    auto again = launch();
    EXPECT_TRUE(again->waitForMusicMoveForTesting(10.0));
    EXPECT_TRUE(kit::Files::exists(home.caches() + "/d.mp3"));
    EXPECT_FALSE(again->copying());
}

// The opposite direction: under 5.0 the media folder is caches, so music and its database leave
// documents while the list file stays.
TEST_F(MigrationTest, OnVersion50MusicGoesToCachesUnmarked) {
    kit::Device::setSystemVersion("5.0");
    put(home.documents(), "MusicDB.sql", "db");
    put(home.documents(), "s.mp3");
    put(home.documents(), "userlistnamearray");
    auto fm = launch();
    ASSERT_TRUE(fm->waitForMusicMoveForTesting(10.0));
    EXPECT_EQ(read(home.caches(), "MusicDB.sql"), "db");
    EXPECT_EQ(read(home.caches(), "s.mp3"), "x");
    EXPECT_TRUE(kit::Files::exists(home.documents() + "/userlistnamearray")) << "configuration stays in documents";
    EXPECT_FALSE(kit::Files::hasSkipBackup(home.caches() + "/s.mp3"));
    EXPECT_FALSE(kit::Files::hasSkipBackup(home.documents() + "/userlistnamearray"));
}

TEST_F(MigrationTest, NothingToMoveStillChecksBackup) {
    kit::Device::setSystemVersion("6.0");
    auto fm = FileManager::sharedFileManager();
    EXPECT_FALSE(fm->docDirHasConfigFiles());
    EXPECT_FALSE(fm->docDirHasMusicFiles());
    // The file already lies in the folder getConfigFileDir names, so its mark has to come from
    // checkConfigFilesBackup.
    put(home.documents(), "userlistdictionary");
    launch();
    put(home.documents(), "probe");
    if (kit::Files::setSkipBackup(home.documents() + "/probe")) {
        EXPECT_TRUE(kit::Files::hasSkipBackup(home.documents() + "/userlistdictionary"));
    }
    EXPECT_FALSE(fm->copying()) << "no music move was started";
}

TEST_F(MigrationTest, SavedSongListRoundTrip) {
    auto fm = FileManager::sharedFileManager();
    EXPECT_TRUE(fm->loadUserMediaArray().isNull());
    fm->saveUserMediaArray({kit::Value("a"), kit::Value(2)});
    EXPECT_EQ(fm->loadUserMediaArray(), kit::Value(kit::Array{kit::Value("a"), kit::Value(2)}));
    // Overwrites the archive with bytes that can't be decoded; loading then answers null, just as
    // it does before the first save.
    ASSERT_TRUE(kit::Files::createFile(fm->getUserMediaArrayPath(), "garbage"));
    EXPECT_TRUE(fm->loadUserMediaArray().isNull());
}
