/*
 * Checks the small pieces of state that steer a launch: the migration marker, the release number
 * behind the guide, the play mode and the selected tabs. LirvoPersist keeps its values in
 * UserDefaults and caches them in a shared object, so the tests relaunch to prove what reached
 * storage. AppIndexer holds its tabs in memory and starts over with a new object.
 */
#include <gtest/gtest.h>

#include "LvUtils/AppIndexer.h"
#include "LvUtils/LirvoPersist.h"
#include "kit/store/UserDefaults.h"
#include "support/TempHome.h"

namespace {
class PersistTest : public ::testing::Test {
protected:
    void SetUp() override { LirvoPersist::resetSharedForTesting(); }
    void TearDown() override { LirvoPersist::resetSharedForTesting(); }
    // A new process: the in-memory store and the shared object are gone.
    void relaunch() {
        home.relaunch();
        LirvoPersist::resetSharedForTesting();
    }
    testsupport::TempHome home;
};
}  // namespace

TEST_F(PersistTest, FreshInstallAnswersOnceAndSurvivesRelaunch) {
    auto p = LirvoPersist::sharePersist();
    EXPECT_TRUE(p->needSynDocFiles());
    // The first question also stores the new marker, so asking is not free of effects; the
    // relaunch below finds 9 and 106 written.
    EXPECT_FALSE(p->needSynDocFiles());
    EXPECT_TRUE(p->isFirstRunning());
    EXPECT_FALSE(p->isFirstRunning());
    EXPECT_EQ(p->getPlayMode(), -1);
    relaunch();
    auto& d = kit::UserDefaults::standard();
    EXPECT_EQ(d.integerForKey("version"), 9);
    EXPECT_EQ(d.integerForKey("appRunningTimes"), 106);
    EXPECT_FALSE(LirvoPersist::sharePersist()->needSynDocFiles());
    EXPECT_FALSE(LirvoPersist::sharePersist()->isFirstRunning());
}

TEST_F(PersistTest, OlderMarkers) {
    // Marker 8 is behind 9 and migrates, while 9 and the later 12 do not. The guide shows for
    // release 105 and for 0, and stays away at 106.
    struct {
        int version;
        bool migrates;
        int release;
        bool guide;
    } cases[] = {{8, true, 105, true}, {9, false, 106, false}, {12, false, 0, true}};
    for (const auto& c : cases) {
        auto& d = kit::UserDefaults::standard();
        d.setInteger("version", c.version);
        d.setInteger("appRunningTimes", c.release);
        // Written out before relaunch() throws the in-memory store away; without it the case
        // values could be lost.
        d.synchronize();
        relaunch();
        EXPECT_EQ(LirvoPersist::sharePersist()->needSynDocFiles(), c.migrates) << c.version;
        EXPECT_EQ(LirvoPersist::sharePersist()->isFirstRunning(), c.guide) << c.release;
        EXPECT_EQ(kit::UserDefaults::standard().integerForKey("appRunningTimes"), 106);
    }
}

TEST_F(PersistTest, PlayModeWritesOnlyOnChange) {
    auto p = LirvoPersist::sharePersist();
    auto& d = kit::UserDefaults::standard();
    auto before = d.changeCount();
    p->savePlayMode(-1);
    EXPECT_EQ(d.changeCount(), before) << "the cache already holds -1";
    p->savePlayMode(2);
    p->savePlayMode(2);
    // Two saves of 2 cost one write, since the second finds the cached value equal.
    EXPECT_EQ(d.changeCount(), before + 1);
    relaunch();
    EXPECT_EQ(LirvoPersist::sharePersist()->getPlayMode(), 2);
}

TEST(AppIndexer, StartsAtZeroInEachProcess) {
    auto a = AppIndexer::sharedAppIndexer();
    a->setTabIndex(3);
    a->setNetTabIndex(2);
    a->setLocalTabIndex(1);
    EXPECT_EQ(AppIndexer::sharedAppIndexer()->tabIndex(), 3);
    AppIndexer::resetSharedForTesting();
    auto b = AppIndexer::sharedAppIndexer();
    EXPECT_EQ(b->tabIndex(), 0);
    EXPECT_EQ(b->netTabIndex(), 0);
    EXPECT_EQ(b->localTabIndex(), 0);
}
