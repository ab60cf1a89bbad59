/*
 * Checks how reachability flags become a network status, and how that status travels from the
 * monitor through ReachabilityManager to observers and the app delegate. An override on the
 * monitor stands in for the real network. Reports arrive through the run loop, so a test sets the
 * override, runs the pending work and then reads the results. The manager, the override and the
 * shared delegate outlive a test and are put back after each one.
 */
#include "protocol/ReachabilityManager.h"

#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {

class ReachabilityManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ReachabilityManager::resetForTesting(); }
    void TearDown() override {
        ReachabilityManager::resetForTesting();
        kit::ReachabilityMonitor::setOverride(std::nullopt);
        LirvoPadAppDelegate::resetForTesting();
    }
};

// A reachable network that still needs a connection counts as down unless it can connect by
// itself: 2 + 4 + 8 = 14 gives 1, but adding INTERVENTION makes 30 and gives 0. WWAN gives 2
// whatever the connection bits say, yet without R it gives 0.
TEST_F(ReachabilityManagerTest, StatusFromFlags) {
    constexpr uint32_t R = 2, REQ = 4, TRAFFIC = 8, INTERVENTION = 16, DEMAND = 32, WWAN = 262144;
    struct Case {
        uint32_t flags;
        int32_t status;
    } cases[] = {
        {0, 0},        {R, 1},
        {R | REQ, 0},  {R | REQ | TRAFFIC, 1},
        {R | REQ | TRAFFIC | INTERVENTION, 0}, {R | REQ | DEMAND, 1},
        {R | WWAN, 2}, {R | WWAN | REQ | INTERVENTION, 2},
        {WWAN, 0},
    };
    for (auto& c : cases) EXPECT_EQ(ReachabilityManager::networkStatusForFlags(c.flags), c.status) << c.flags;
}

TEST_F(ReachabilityManagerTest, NothingBeforeTheFirstReport) {
    auto& m = ReachabilityManager::sharedInstance();
    EXPECT_EQ(m.networkStatus(), 0);
    EXPECT_FALSE(m.isNetWorkAvailable());
    EXPECT_EQ(m.currentNetEnvirentName(), std::nullopt);
}

TEST_F(ReachabilityManagerTest, EveryReportIsStoredAndPosted) {
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::Mobile);
    auto& m = ReachabilityManager::sharedInstance();
    std::vector<int32_t> seen;
    auto observation = kit::NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification, [&](const kit::Notification& n) {
            // The notification carries a raw ReachabilityManager pointer. The pointer form of
            // any_cast returns null for another type instead of throwing.
            auto object = std::any_cast<ReachabilityManager*>(&n.object);
            ASSERT_TRUE(object);
            EXPECT_EQ(*object, &m);
            EXPECT_TRUE(n.userInfo.empty());
            seen.push_back((*object)->networkStatus());
        });
    // Starting alone produces a first report of the present state, with no change of network
    // needed.
    m.startNotifier();
    kit::RunLoop::current().runPending();
    EXPECT_EQ(seen, std::vector<int32_t>{2});
    EXPECT_TRUE(m.IsThrough3G());
    EXPECT_EQ(m.currentNetEnvirentName(), "g");

    auto delegate = std::make_shared<LirvoPadAppDelegate>();
    EXPECT_EQ(LirvoPadAppDelegate::shareInstance(), nullptr);
    LirvoPadAppDelegate::setShareInstance(delegate);
    // The delegate was created after the report, yet it shows 2.
    EXPECT_EQ(LirvoPadAppDelegate::shareInstance()->currentNetworkStatus(), 2);

    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
    // Setting the same kind twice must post twice: repeated reports are not merged, hence 2, 1, 1
    // below.
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_TRUE(m.isThroughWifi());
    EXPECT_EQ(m.currentNetEnvirentName(), "w");
    EXPECT_EQ(delegate->currentNetworkStatus(), 1);

    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(delegate->currentNetworkStatus(), 0);
    EXPECT_EQ(m.CurrentNetworkStatus(), 0);

    m.stopNotifier();
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
    kit::RunLoop::current().runPending();
    // Four reports came before the stop (2, 1, 1, 0); the WiFi change after it must not add a
    // fifth.
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
