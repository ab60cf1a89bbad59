// The data hub: heart beats, the listening record and the user's own lists.
#include <gtest/gtest.h>

#include <thread>

#include "LvUtils/FileManager.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/store/Files.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"
#include "support/TempHome.h"

namespace {
// A song known by its persistent ID, with no music id set. The title repeats the ID, so
// deviceSong("1") shows up as "dev1" in the lists the tests compare.
IPodMusicInfoItemPtr deviceSong(const std::string& pid) {
    auto s = std::make_shared<IPodMusicInfoItem>();
    s->setPersistentID(pid);
    s->setSongName("dev" + pid);
    return s;
}

// The counterpart for a downloaded song: music id plus quality and no persistent ID. The title
// leaves the quality out, so download("7", 0) and download("7", 320) are both "dl7" and a test
// that tells them apart has to do it by which one survives.
IPodMusicInfoItemPtr download(const std::string& id, int32_t quality) {
    auto s = std::make_shared<IPodMusicInfoItem>();
    s->setMusicid(id);
    s->setQualityType(quality);
    s->setSongName("dl" + id);
    return s;
}

// Flattens a list to its titles so that content and order are checked in one comparison. Entries
// are dereferenced unchecked, so the list must hold no null.
std::vector<std::string> names(const UserList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s->getTheSongName());
    return out;
}
}  // namespace

// The hub and its helpers are process-wide singletons, so state would pass from one test to the
// next without the resets on both sides. The temporary home and the manual clock are members: they
// exist before SetUp runs and outlive TearDown, so the resets run while both are still there. Time
// moves when a test advances the clock, which makes the beat counts exact.
class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManager::resetSharedForTesting();
        AppData::resetForTesting();
        StatisticManager::resetForTesting();
        CSessionMgr::resetForTesting();
        ReachabilityManager::resetForTesting();
        LvPlayEngine::resetForTesting();
        // Both callbacks capture this, so the observations live in the fixture beside the counters
        // they raise.
        beats = kit::NotificationCenter::defaultCenter().addObserver(kHeartBeatChangedNotification,
                                                                     [this](const kit::Notification&) { ++beatCount; });
        quick = kit::NotificationCenter::defaultCenter().addObserver(
            kHeartQuickBeatChangedNotification, [this](const kit::Notification&) { ++quickCount; });
    }
    void TearDown() override {
        AppData::resetForTesting();
        StatisticManager::resetForTesting();
        LvPlayEngine::resetForTesting();
        FileManager::resetSharedForTesting();
    }
    // Asks for the instance on each call instead of keeping a reference, because some tests reset
    // AppData halfway to play a relaunch.
    AppData& hub() { return AppData::getInstance(); }
    std::string listPath() { return FileManager::sharedFileManager()->getUserListPath(); }
    std::string namePath() { return FileManager::sharedFileManager()->getUserListNamePath(); }

    testsupport::TempHome home;
    kit::ManualClock clock;
    kit::Observation beats, quick;
    int beatCount = 0;
    int quickCount = 0;
};

TEST_F(AppDataTest, FreshHubDefaults) {
    EXPECT_EQ(hub().itemType(), 0);
    // -1 is an index no table can have, so nothing counts as playing, whereas 0 would point at the
    // first one.
    EXPECT_EQ(hub().playingTableListIndex(), -1);
    EXPECT_FALSE(hub().isSyncronizing());
    EXPECT_FALSE(hub().onSync());
    EXPECT_FALSE(hub().IsForbiddenIP());
    hub().SetForbiddenIP(true);
    EXPECT_TRUE(hub().IsForbiddenIP());
}

TEST_F(AppDataTest, TwoStartsKeepOneTimerAndStopEndsIt) {
    hub().startHeartBeat();
    auto timer = hub().backgroundTimer();
    ASSERT_TRUE(timer);
    // The second start must find the running timer and leave it. A second timer would show below
    // as two beats after 0.5 s instead of one.
    hub().startHeartBeat();
    EXPECT_EQ(hub().backgroundTimer(), timer);
    clock.advance(0.5);
    EXPECT_EQ(beatCount, 1) << "one timer, one beat";
    // One step across two periods fires twice: 1 + 2 = 3.
    clock.advance(1.0);
    EXPECT_EQ(beatCount, 3);
    hub().stopHeartBeat();
    EXPECT_FALSE(hub().backgroundTimer());
    // Long enough for four more beats, so an unchanged count proves the timer has ended.
    clock.advance(2.0);
    EXPECT_EQ(beatCount, 3);
    hub().startHeartBeat();
    EXPECT_NE(hub().backgroundTimer(), timer) << "a new start after a stop makes a new timer";
    hub().stopHeartBeat();

    // The quick beat has the same rule at a shorter period: two steps of 0.1 s give 2, where
    // doubled timers would give 4.
    hub().startQuickHeartBeat();
    hub().startQuickHeartBeat();
    clock.advance(0.1);
    clock.advance(0.1);
    EXPECT_EQ(quickCount, 2);
    hub().stopQuickHeartBeat();
    clock.advance(1.0);
    EXPECT_EQ(quickCount, 2);
}

TEST_F(AppDataTest, ListeningRecordNeedsMoreThanTwelveBeats) {
    ReachabilityManager::sharedInstance().setNetworkStatus(0);  // no upload, the lines stay
    // This id becomes the first field of the record line checked at the end.
    CSessionMgr::SharedInstance().setUserIDForTesting(std::string("u7"));
    // Started once, before both passes. The first pass ends exactly on a beat at 6.0 s, so the
    // second one also gets one beat for each 0.5 s step.
    hub().startHeartBeat();
    // Both sides of the limit run against the same hub, and the queue is read once afterwards: a
    // single line means that 12 stayed silent and 13 wrote.
    for (int beatsHeard : {12, 13}) {
        SCOPED_TRACE(beatsHeard);
        hub().startCheckLog();
        ASSERT_TRUE(hub().musicInfoItem());
        for (int i = 0; i < beatsHeard; ++i) clock.advance(0.5);
        // Stopping closes the record whether or not a line is written. The item and the seconds
        // are cleared, so the 12 beats of the first pass do not count towards the 13 of the
        // second.
        hub().stopCheckLog();
        EXPECT_FALSE(hub().musicInfoItem());
        EXPECT_EQ(hub().musicTimeSeconds(), 0.0);
    }
    hub().stopHeartBeat();
    auto lines = StatisticManager::shareStatisticManager().pendingLines();
    ASSERT_EQ(lines.size(), 1u) << "12 beats (6.0 s) write nothing, 13 (6.5 s) one record";
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(lines[0].rfind("u7|171|||", 0), 0u) << "no song: the id is empty, the line still complete";
    // The last four characters are two separators, a carriage return and a line feed; nothing
    // between the separators means the last field is empty.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "||\r\n") << "no network kind";
}

TEST_F(AppDataTest, PlayingAgainKeepsTheFirstRecord) {
    hub().startCheckLog();
    auto first = hub().musicInfoItem();
    clock.advance(3.0);
    // A start while a record is open must return without replacing it, or the time already heard
    // would be lost.
    hub().startCheckLog();
    EXPECT_EQ(hub().musicInfoItem(), first);
    // 3.0 s is below the limit, so this stop queues nothing either, and the empty queue covers
    // both calls.
    hub().stopCheckLog();
    hub().stopCheckLog();  // nothing open: nothing queued
    EXPECT_TRUE(StatisticManager::shareStatisticManager().pendingLines().empty());
}

TEST_F(AppDataTest, FirstLaunchHasOneEmptyDefaultListAndWritesNothing) {
    hub().restoreUserLists();
    ASSERT_TRUE(hub().iUserFolderNameKeys());
    EXPECT_EQ(*hub().iUserFolderNameKeys(), std::vector<std::string>{kDefaultUserListName});
    ASSERT_TRUE(hub().customListDictionary());
    ASSERT_EQ(hub().customListDictionary()->size(), 1u);
    auto list = hub().getUserListCache(kDefaultUserListName);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    // Restoring created the default list in memory; neither file may appear until something is
    // saved.
    EXPECT_FALSE(kit::Files::exists(listPath()));
    EXPECT_FALSE(kit::Files::exists(namePath()));
}

TEST_F(AppDataTest, ListsSurviveARelaunchInTheirOrder) {
    hub().restoreUserLists();
    // Zeta goes in before Alpha on purpose: a store that sorted its keys would bring them back the
    // other way round and fail the order check after the relaunch.
    hub().cacheUserList({deviceSong("1")}, "Zeta");
    hub().cacheUserList({download("5", 0)}, "Alpha");
    hub().cacheUserList({deviceSong("2")}, "Zeta");  // appends, the name stays where it was
    hub().saveUserLists();
    EXPECT_TRUE(kit::Files::exists(listPath()));

    // Stands for the relaunch: the hub's memory is dropped while the files stay in the temporary
    // home.
    AppData::resetForTesting();
    hub().restoreUserLists();
    EXPECT_EQ(*hub().iUserFolderNameKeys(), (std::vector<std::string>{kDefaultUserListName, "Zeta", "Alpha"}));
    EXPECT_EQ(names(*hub().getUserListCache("Zeta")), (std::vector<std::string>{"dev1", "dev2"}));
    // Zeta was the last list looked up, and the current-folder slot must hold that same list.
    EXPECT_EQ(hub().getCustomFolderList(), hub().getUserListCache("Zeta"));
}

TEST_F(AppDataTest, MissingNameFileIsRebuiltAndBothFilesWritten) {
    hub().restoreUserLists();
    hub().cacheUserList({deviceSong("1")}, "Mine");
    hub().saveUserLists();
    // The lists themselves remain on disk, so the names can be recovered from them, though not
    // their order.
    ASSERT_TRUE(kit::Files::removeItem(namePath()));
    AppData::resetForTesting();
    hub().restoreUserLists();
    auto restored = *hub().iUserFolderNameKeys();
    // The rebuilt order is not promised, hence the sort. The expected value is in sorted order
    // too, with "Mine" ahead of the default name.
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored, (std::vector<std::string>{"Mine", kDefaultUserListName}));
    // No save was called after the restore, so the restore itself must have written the names
    // again.
    EXPECT_TRUE(kit::Files::exists(namePath()));
}

TEST_F(AppDataTest, RemovingItemsAndLists) {
    hub().restoreUserLists();
    hub().cacheUserList({deviceSong("1"), deviceSong("2")}, "A");
    // Three calls that must be ignored: 2 equals the count and is one past the end, -1 is
    // negative, and the last names a list that does not exist.
    hub().removeUserListItemFromCacheWithIndex(2, "A");
    hub().removeUserListItemFromCacheWithIndex(-1, "A");
    hub().removeUserListItemFromCacheWithIndex(0, "nope");
    EXPECT_EQ(hub().getUserListCache("A")->size(), 2u) << "an index not below the count changes nothing";
    hub().removeUserListItemFromCacheWithIndex(0, "A");
    EXPECT_EQ(names(*hub().getUserListCache("A")), std::vector<std::string>{"dev2"});
    hub().removeUserListFromCacheByKey("A");
    EXPECT_FALSE(hub().getUserListCache("A"));
    EXPECT_FALSE(hub().getCustomFolderList()) << "the slot held the removed list";
    EXPECT_EQ(*hub().iUserFolderNameKeys(), std::vector<std::string>{kDefaultUserListName});
    // The default list gets no exemption here: the names end up empty.
    hub().removeAllUserListFromCache();
    EXPECT_TRUE(hub().iUserFolderNameKeys()->empty());
}

TEST_F(AppDataTest, PruningAfterAScanKeepsOnlyScannedSongsAndTheListOrder) {
    hub().restoreUserLists();
    hub().cacheUserList({deviceSong("1"), download("7", 320), deviceSong("2"), download("8", 0)}, "Zeta");
    hub().cacheUserList({download("7", 0), deviceSong("2")}, "Alpha");
    // A copy, not a reference, so that it still holds the earlier order after pruning.
    const auto order = *hub().iUserFolderNameKeys();

    // Zeta loses "dev1", which was not scanned, and "dl8", whose quality is 0 against the scanned
    // 128. Alpha loses its "dl7" because 0 does not match 320, while Zeta's copy at 320 stays.
    UserList scanned = {deviceSong("2"), download("7", 320), download("8", 128)};
    hub().removeUserListItemNotInIPodArray(scanned);
    EXPECT_EQ(names(*hub().getUserListCache("Zeta")), (std::vector<std::string>{"dl7", "dev2"}))
        << "a download stays only with the same id and quality";
    EXPECT_EQ(names(*hub().getUserListCache("Alpha")), std::vector<std::string>{"dev2"});
    EXPECT_EQ(*hub().iUserFolderNameKeys(), order);
    EXPECT_TRUE(kit::Files::exists(listPath())) << "pruning saves";

    // The argument is a new object with the same ID, so the match goes by identity of the song and
    // not by pointer. It applies across the lists, and Alpha stays as an empty list instead of
    // disappearing.
    hub().removeUserListItemByIPodItem(deviceSong("2"));
    EXPECT_EQ(names(*hub().getUserListCache("Zeta")), std::vector<std::string>{"dl7"});
    EXPECT_TRUE(hub().getUserListCache("Alpha")->empty());
}

TEST_F(AppDataTest, AnUnavailableLibraryPrunesNothing) {
    hub().restoreUserLists();
    hub().cacheUserList({deviceSong("1"), download("7", 0)}, "A");
    // No value means the library could not be read, which says nothing about which songs exist.
    // Treating it like an empty scan would wipe the user's lists.
    hub().removeUserListItemNotInIPodArray(std::nullopt);
    EXPECT_EQ(hub().getUserListCache("A")->size(), 2u);
    hub().removeUserListItemNotInIPodArray(UserList{});
    EXPECT_TRUE(hub().getUserListCache("A")->empty()) << "an available but empty library does prune";
}

TEST_F(AppDataTest, PruningFromTheScanThreadRunsOnTheMainThread) {
    hub().restoreUserLists();
    hub().cacheUserList({deviceSong("1"), deviceSong("2")}, "A");
    std::thread scan([] { AppData::getInstance().removeUserListItemNotInIPodArray(UserList{deviceSong("2")}); });
    // Joining first means the call has returned before the list is read, so the unchanged size
    // shows that the work was handed over and not merely late.
    scan.join();
    EXPECT_EQ(hub().getUserListCache("A")->size(), 2u) << "nothing changes under the main thread's feet";
    // The queued pruning happens here, on the thread that owns the lists.
    kit::RunLoop::main().runPending();
    EXPECT_EQ(names(*hub().getUserListCache("A")), std::vector<std::string>{"dev2"});
}
