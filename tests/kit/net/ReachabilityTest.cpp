/*
 * Checks how a kind of network becomes reachability flags and how a monitor reports changes. An
 * override, shared by all monitors, stands in for the machine's interfaces. Reports are queued to
 * the run loop, so each step sets the override, runs what is pending and then compares the list.
 */
#include "kit/net/Reachability.h"

#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"

using kit::NetworkKind;
using kit::ReachabilityMonitor;

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    // The override is static, so it is dropped here for later tests to see the real interfaces
    // again.
    void TearDown() override { ReachabilityMonitor::setOverride(std::nullopt); }
};

TEST_F(ReachabilityTest, KindsBecomeFlags) {
    EXPECT_EQ(ReachabilityMonitor::flagsFor(NetworkKind::None), 0u);
    EXPECT_EQ(ReachabilityMonitor::flagsFor(NetworkKind::WiFi), kit::kReachabilityReachable);
    EXPECT_EQ(ReachabilityMonitor::flagsFor(NetworkKind::Mobile), kit::kReachabilityReachable | kit::kReachabilityIsWWAN);
    EXPECT_EQ(ReachabilityMonitor::parseKind("wifi"), NetworkKind::WiFi);
    EXPECT_EQ(ReachabilityMonitor::parseKind("mobile"), NetworkKind::Mobile);
    EXPECT_EQ(ReachabilityMonitor::parseKind("none"), NetworkKind::None);
    // Unknown text gives no kind at all, which is different from the kind None.
    EXPECT_EQ(ReachabilityMonitor::parseKind("3g"), std::nullopt);
    // Without an override the flags are the interfaces'.
    EXPECT_EQ(ReachabilityMonitor::currentFlags(), ReachabilityMonitor::flagsFor(ReachabilityMonitor::kindOfInterfaces()));
}

TEST_F(ReachabilityTest, ReportsOnceAtStartThenEveryOverride) {
    ReachabilityMonitor::setOverride(NetworkKind::WiFi);
    ReachabilityMonitor monitor;
    std::vector<uint32_t> reports;
    monitor.start([&](uint32_t flags) { reports.push_back(flags); });
    EXPECT_TRUE(reports.empty()) << "reports come on a later turn of the loop";
    kit::RunLoop::current().runPending();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], kit::kReachabilityReachable);
    // None is set twice on purpose: equal overrides are not merged. With the report from the start
    // that makes four, the last two both 0.
    for (auto kind : {NetworkKind::Mobile, NetworkKind::None, NetworkKind::None}) ReachabilityMonitor::setOverride(kind);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(reports, (std::vector<uint32_t>{kit::kReachabilityReachable,
                                              kit::kReachabilityReachable | kit::kReachabilityIsWWAN, 0, 0}));
    monitor.stop();
    // After stop an override must add nothing, so the count stays at four.
    ReachabilityMonitor::setOverride(NetworkKind::WiFi);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(reports.size(), 4u);
}

}  // namespace
