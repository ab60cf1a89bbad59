// The dedication manager and its entry against the local service, after a real login.
#include <gtest/gtest.h>

#include "LvUtils/StringMD5.h"
#include "account/DedicationFixture.h"
#include "kit/core/RunLoop.h"
#include "support/ServiceFixture.h"

namespace {
class OpeningEntry : public OrderSongController {
public:
    void handleDemadRequest() override { ++opened; }
    int opened = 0;
};
}  // namespace

class OrderSongManagerServiceTest : public lirvo::test::ServiceTest {
protected:
    // The service has to be up before its address can be read, and the address must be set before
    // the first request. The singletons outlive a test, so they are reset here and again in
    // TearDown.
    void SetUp() override {
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        OrderSongManager::sharedInstance().registerService(listener);
    }
    void TearDown() override {
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    // Takes the total number of log lines since the test began, not the number of new ones, so
    // callers pass 1, 3 and 4. It gives up with false after ten seconds.
    bool waitFor(size_t answers) {
        return kit::RunLoop::current().runUntil([&] { return log.size() >= answers; }, 10.0);
    }
    std::string lastOrderBody() {
        std::string body;
        // Each match overwrites the one before, so the latest request with this command id wins.
        // The result is empty when there is none.
        for (const auto& r : svc().requestsTo("/"))
            if (r.body.find("<cid>125</cid>") != std::string::npos) body = r.body;
        return body;
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    // Declared before the listener, which holds its address, so the log is destroyed after it.
    DedicationLog log;
    std::shared_ptr<DedicationListener> listener = std::make_shared<DedicationListener>(&log, "A");
};

TEST_F(OrderSongManagerServiceTest, GroupsHistoryAndTheEntryAfterALogin) {
    auto& users = UserManager::shareUserManager();
    users.setLogintype(1);
    users.loginWithID("10001", md5sum("demo1234"), std::nullopt, std::nullopt);
    // The login must finish first, because dedication requests take their account and credential
    // from the logged-in user.
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return users.isLogin(); }, 10.0));
    auto& manager = OrderSongManager::sharedInstance();

    manager.requestGroups();
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(log[0], "A 7/0");
    ASSERT_TRUE(manager.isGroupsExist());
    EXPECT_EQ(manager.groupArray().size(), 3u);
    // Noted before the second call: an equal count afterwards shows that the groups came without
    // another request.
    const size_t asked = svc().requestsTo("/").size();
    manager.requestGroups();
    EXPECT_EQ(log.size(), 2u) << "from the cache, inside the call";
    EXPECT_EQ(svc().requestsTo("/").size(), asked);

    manager.requestOrderHistoryFromIndex(0, 29, 5);
    // The third line is the history answer; the first two are the groups, once from the service
    // and once from the cache.
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(log[2], "A 4/0");
    EXPECT_NE(lastOrderBody().find("<n>1</n>"), std::string::npos);
    ASSERT_TRUE(listener->last && listener->last->orderSongRecordArray());

    auto entry = std::make_shared<OpeningEntry>();
    manager.registerService(entry);
    // An empty song is enough, since a start needs a controller and a song object but no
    // particular content.
    entry->showDemandNCWithUIViewController(std::make_shared<kit::ViewController>(), std::make_shared<LvMediaInfo>());
    ASSERT_TRUE(waitFor(4));
    EXPECT_NE(lastOrderBody().find("<sarnic>1</sarnic>"), std::string::npos);
    EXPECT_EQ(users.getLoginUser()->orderLeftCount(), 5);
    // The opening is delayed on the manual clock, which stands still by itself. Time is moved
    // first, then the run loop gets a turn to carry out the opening.
    clock.advance(0.1);
    kit::RunLoop::current().runUntil([&] { return entry->opened > 0; }, 1.0);
    EXPECT_EQ(entry->opened, 1);
}
