// The dedication manager against posted answers: the caches of one login, the states it
// completes, the toasts of sending, the request records and the fan-out.
#include <gtest/gtest.h>

#include "account/DedicationFixture.h"
#include "shell/ToastView.h"

namespace {
std::shared_ptr<ToastView> lastToast(kit::View& host) {
    // Searches from the back because later subviews lie on top, so the newest toast is found
    // first. Other kinds of view are skipped, and the result is null when no toast is up.
    for (auto it = host.subviews().rbegin(); it != host.subviews().rend(); ++it)
        if (auto t = std::dynamic_pointer_cast<ToastView>(*it)) return t;
    return nullptr;
}
}  // namespace

class OrderSongManagerTest : public DedicationTest {
protected:
    void SetUp() override {
        DedicationTest::SetUp();
        logIn();
        // The manager does not own its listeners, so the fixture keeps this one alive for the
        // whole test.
        manager().registerService(a);
    }
    std::shared_ptr<DedicationListener> a = std::make_shared<DedicationListener>(&log, "A");
};

TEST_F(OrderSongManagerTest, GroupsAreAskedOncePerLoginAndForgottenAtLogout) {
    manager().requestGroups();
    ASSERT_EQ(ordersSent(86).size(), 1u);
    auto reply = orderAnswer(7);
    reply->addGroup(group("1"));
    reply->addGroup(group("2"));
    reply->setHasSend(true);
    postOrderAnswer(86, reply);
    EXPECT_EQ(log, (DedicationLog{"A 7/0"}));

    manager().requestGroups();
    EXPECT_EQ(ordersSent(86).size(), 1u) << "answered from the cache";
    ASSERT_EQ(log, (DedicationLog{"A 7/0", "A 7/0"})) << "inside the call";
    ASSERT_TRUE(a->last->buddyGroupArray());
    // The cached answer carries the groups and the has-sent flag of the first reply, so a listener
    // need not know where it came from.
    EXPECT_EQ(*a->last->buddyGroupArray(), *reply->buddyGroupArray());
    EXPECT_TRUE(a->last->hasSend());

    // Logout drops the cache, so the next login asks again. The log stays at two lines because
    // that new request is left unanswered.
    users().onLogout();
    EXPECT_FALSE(manager().isGroupsExist());
    logIn();
    manager().requestGroups();
    EXPECT_EQ(ordersSent(86).size(), 2u);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(OrderSongManagerTest, AFailedGroupsOrBuddiesAnswerIsAskedAgain) {
    struct Case {
        int32_t code, state;
    };
    // Both the result code and the state must report success before the groups are cached. Codes
    // 72 and 74 fail despite state 0, and 86 fails through state 2. Each reply carries a group, so
    // data alone does not fill the cache.
    for (const Case c : {Case{72, 0}, Case{74, 0}, Case{86, 2}}) {
        SCOPED_TRACE(c.code);
        const size_t before = ordersSent(86).size();
        manager().requestGroups();
        auto reply = orderAnswer(7, c.state);
        reply->addGroup(group("1"));
        postOrderAnswer(c.code, reply);
        manager().requestGroups();
        // Two more requests than before: the one whose answer failed and the repeat after it.
        EXPECT_EQ(ordersSent(86).size(), before + 2);
    }
    // The same rule for one group's buddies: code 75 fails by itself, 84 through state 6.
    for (const Case c : {Case{75, 0}, Case{84, 6}}) {
        SCOPED_TRACE(c.code);
        const size_t before = ordersSent(84).size();
        manager().requestBuddyByGroup("1");
        auto reply = orderAnswer(5, c.state);
        reply->setGroup(group("1"));
        postOrderAnswer(c.code, reply);
        manager().requestBuddyByGroup("1");
        EXPECT_EQ(ordersSent(84).size(), before + 2);
    }
    // A group whose buddies came is opened from the cache.
    auto reply = orderAnswer(5);
    // The reply's group is cached under its own id, so asking for "1" finds it below.
    reply->setGroup(group("1"));
    postOrderAnswer(84, reply);
    log.clear();
    const size_t before = ordersSent(84).size();
    manager().requestBuddyByGroup("1");
    EXPECT_EQ(ordersSent(84).size(), before);
    ASSERT_EQ(log, (DedicationLog{"A 5/0"}));
    EXPECT_EQ(a->last->group(), reply->group());
    EXPECT_EQ(a->last->requestGroupId(), "1");
}

TEST_F(OrderSongManagerTest, RecentBuddiesAreAlwaysAskedAndCachedUnderTheirOwnKey) {
    manager().requestBudyyHadOrdered();
    auto reply = orderAnswer(6);
    // The group has an empty id here, so it could not be found by that; the manager files it under
    // kTempGroupId instead.
    reply->setGroup(group(""));
    postOrderAnswer(85, reply);
    EXPECT_EQ(manager().buddyGroupByGroupId(OrderSongManager::kTempGroupId), reply->group());
    manager().requestBudyyHadOrdered();
    // The second request goes out although the cache holds an answer, unlike groups and ordinary
    // buddies.
    EXPECT_EQ(ordersSent(85).size(), 2u);
}

TEST_F(OrderSongManagerTest, ResultCodesCompleteTheState) {
    // Each reply starts with state 3. A failing code overwrites it, for example 72 turns 3 into 7,
    // while 82 is a normal answer and leaves 3 alone. The manager writes into the posted record
    // itself, so listeners see the completed state.
    const std::pair<int32_t, int32_t> cases[] = {{72, 7}, {75, 9}, {73, 10}, {74, 10}, {82, 3}};
    for (const auto& [code, state] : cases) {
        auto reply = orderAnswer(3, 3);
        postOrderAnswer(code, reply);
        EXPECT_EQ(reply->responseState(), state) << code;
    }
    postOrderAnswer(82, nullptr);
    EXPECT_EQ(log.back(), "A nil") << "an answer without a record still reaches the listeners";
}

TEST_F(OrderSongManagerTest, EveryListenerHearsEveryAnswerInRegistrationOrder) {
    auto b = std::make_shared<DedicationListener>(&log, "B");
    manager().registerService(b);
    // Registering twice is allowed and counts twice. The order becomes A, B, A, so the two answers
    // give six log lines.
    manager().registerService(a);
    postOrderAnswer(82, orderAnswer(3));
    postOrderAnswer(87, orderAnswer(8, 2));
    EXPECT_EQ(log, (DedicationLog{"A 3/0", "B 3/0", "A 3/0", "A 8/2", "B 8/2", "A 8/2"}));
    log.clear();
    // Removes the first A and leaves B, A. B's object is then destroyed while still registered, so
    // the next answer is heard once, by the remaining A.
    manager().unregisterService(a.get());
    b.reset();
    postOrderAnswer(82, orderAnswer(3));
    EXPECT_EQ(log, (DedicationLog{"A 3/0"})) << "its first registration went; a gone listener is skipped";
}

TEST_F(OrderSongManagerTest, SendingToastsItsOutcomeWithNoScreenListening) {
    // With no listener left, the toast can only come from the manager itself.
    manager().removeAllService();
    postOrderAnswer(81, orderAnswer(2));
    driver.settle();
    auto toast = lastToast(*root);
    ASSERT_TRUE(toast);
    EXPECT_NE(driver.findText("点播歌曲成功。"), nullptr);
    ASSERT_TRUE(toast->bgView()->image());
    EXPECT_EQ(toast->bgView()->image()->name(), "tips_suc_bg");
    EXPECT_TRUE(manager().hasSend());
    // Lets the success toast go first, or the check below that its text is absent would fail.
    driver.advance(4);
    // Sending fails in two ways: the normal code 81 with a refusing state, or code 74 with state
    // 0. Code 74 also answers other requests, so the record's type 2 is what ties it to sending.
    for (const auto& [code, state] : {std::pair{81, 5}, std::pair{74, 0}}) {
        SCOPED_TRACE(code);
        postOrderAnswer(code, orderAnswer(2, state));
        driver.settle();
        EXPECT_NE(driver.findText("点播歌曲失败。"), nullptr);
        EXPECT_EQ(driver.findText("点播歌曲成功。"), nullptr);
        driver.advance(4);
    }
}

TEST_F(OrderSongManagerTest, RequestRecordsCarryTheUserOrNothing) {
    // Issues each of the seven requests once, covering messages 81 to 87.
    auto ask = [] {
        manager().orderSong("9", "10002", std::string("hi"));
        manager().requestNewOrders();
        manager().requestOrderHistoryFromIndex(0, 29, 5);
        manager().requestBuddyByGroup("3");
        manager().requestBudyyHadOrdered();
        manager().requestGroups();
        manager().requestAvaliableOrders();
    };
    struct Expect {
        const char* kivo;
        const char* a8;
        bool sarnic;
    };
    // The first round runs with the user that SetUp logged in, the second after a logout. Requests
    // are sent in both; without a user the account and credential are empty and the sarnic flag is
    // false.
    for (const Expect e : {Expect{"10001", "crt-10001", true}, Expect{"", "", false}}) {
        SCOPED_TRACE(e.kivo);
        if (!*e.kivo) users().onLogout();  // the credential of the last login stays with the user manager
        ask();
        for (uint32_t message = 81; message <= 87; ++message) {
            SCOPED_TRACE(message);
            ASSERT_FALSE(ordersSent(message).empty());
            const auto& record = *ordersSent(message).back()->orderInfo();
            EXPECT_EQ(record.requestSponsorKivoNum(), e.kivo);
            EXPECT_EQ(record.requestA8Str(), e.a8);
            // The type follows from the message number: 81 gives 2 and 87 gives 8, the same types
            // the posted answers carry.
            EXPECT_EQ(record.requestType(), static_cast<int32_t>(message) - 79);
        }
        EXPECT_EQ(ordersSent(81).back()->orderInfo()->requestMusicId(), "9");
        EXPECT_EQ(ordersSent(81).back()->orderInfo()->requestReceiverKivoNum(), "10002");
        EXPECT_STREQ(ordersSent(81).back()->orderInfo()->requestMessageUTF8String(), "hi");
        EXPECT_EQ(ordersSent(83).back()->orderInfo()->requestEndIndex(), 29);
        EXPECT_TRUE(ordersSent(83).back()->orderInfo()->requestNewFlag());
        EXPECT_EQ(ordersSent(84).back()->orderInfo()->requestGroupId(), "3");
        EXPECT_EQ(ordersSent(87).back()->orderInfo()->requestSarnicFlag(), e.sarnic);
        // Clears the first round's requests, so the second round cannot pass by finding old
        // records.
        LvFacade::resetForTesting();
    }
}
