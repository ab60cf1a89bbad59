// The session and the list requests end to end, against the local service.
#include <gtest/gtest.h>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/StatisticManager.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

using lirvo::service::XmlProtocol;
using lirvo::service::XmlSwitches;

namespace {
// Writes "name:flag" to a log shared by several callers, so one comparison shows both the order of
// the answers and their values. In these tests the flag is 1 once a session is there and 0 under
// the region lock.
struct Caller : MCheckSession {
    // Borrowed from the fixture, and written when the session answers, which may be long after the
    // call that passed it in.
    std::vector<std::string>* log;
    std::string name;
    Caller(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void ResponseCallBack(unsigned flag) override { log->push_back(name + ":" + std::to_string(flag)); }
};

// What one notification said, copied out while it was delivered. The -1 values stay in place when
// the envelope brings no CCmdNormalList, so they cannot be mistaken for a range that starts at 0.
struct Result {
    int32_t cmdId = -1;
    int32_t code = -1;
    std::vector<std::string> ids;
    int32_t start = -1, end = -1, total = -1;
};
}  // namespace

class ListActionServiceTest : public lirvo::test::ServiceTest {
protected:
    // The base fixture goes first, because svc() is used right after it. The switches are cleared
    // so that a test starts from the service's plain behaviour.
    void SetUp() override {
        ServiceTest::SetUp();
        reset();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        XmlProtocol::of(svc())->setSwitches({});
    }
    // Held replies are let go and the switches cleared while the service can still be reached
    // through svc(); the base fixture is torn down last.
    void TearDown() override {
        svc().releaseStalls();
        XmlProtocol::of(svc())->setSwitches({});
        reset();
        ServiceTest::TearDown();
    }
    static void reset() { resetProtocolSingletons(); }
    // Returns false when the condition does not come true within the limit, so callers wrap it in
    // ASSERT_TRUE and stop there instead of reading an empty result.
    bool runUntil(const std::function<bool()>& done) { return kit::RunLoop::current().runUntil(done, 10.0); }
    // Session requests are told from list requests by cid 100 in the body, as both go to the root
    // path. The path is compared once more for equality, so that other paths beginning with a
    // slash cannot be counted.
    size_t sessionRequests() {
        size_t n = 0;
        for (const auto& r : svc().requestsTo("/"))
            if (r.path == "/" && r.body.find("<cid>100</cid>") != std::string::npos) ++n;
        return n;
    }
    // Watches one notification and keeps what the holder said during it.
    void watch(const std::string& name) {
        observation = kit::NotificationCenter::defaultCenter().addObserver(name, [this](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            // Other delegates may be answered on the same name; their envelopes are left out of
            // the results.
            if (!env || !env->isForDelegate(me)) return;
            Result r;
            r.cmdId = env->cmdId();
            r.code = env->actionCmdId();
            if (auto* cmd = env->dataAs<CCmdNormalList>()) {
                // The ids are read through the list converter, so the step from reply rows to
                // media entries is tested along with the request.
                auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(cmd);
                for (const auto& s : *songs) r.ids.push_back(s->musicId().value_or(""));
                r.start = cmd->start();
                r.end = cmd->end();
                r.total = cmd->total();
            }
            results.push_back(r);
        });
    }
    static FacadeRequest page(int start, int end) {
        FacadeListRequest r;
        r.startIndex = start;
        r.endIndex = end;
        return r;
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    std::shared_ptr<int> me = std::make_shared<int>(1);
    std::vector<Result> results;
    kit::Observation observation;
    std::vector<std::string> log;
};

// The second caller asks while the first request is still open, so both are served by one reply,
// in the order they asked.
TEST_F(ListActionServiceTest, TwoEarlyCallersShareOneSessionRequest) {
    auto& session = CSessionMgr::SharedInstance();
    session.CheckSession(std::make_shared<Caller>(&log, "a"));
    session.CheckSession(std::make_shared<Caller>(&log, "b"));
    ASSERT_TRUE(runUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_EQ(sessionRequests(), 1u);
    EXPECT_EQ(session.GetPicDownloadIP(), "127.0.0.1:" + std::to_string(svc().port()));
    session.CheckSession(std::make_shared<Caller>(&log, "c"));
    // No run loop turn lies between the call and this check: with a session at hand the caller is
    // answered inside CheckSession, and no new request goes out.
    EXPECT_EQ(log.back(), "c:1");
    EXPECT_EQ(sessionRequests(), 1u);
}

TEST_F(ListActionServiceTest, Chart27ReturnsItsRowsThroughTheNotification) {
    watch("Bill_NormalNotification");
    FacadeRequest r = page(0, 29);
    LvFacade::sendMessage(27, me, &r);
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].cmdId, 7);
    EXPECT_EQ(results[0].code, 27);
    // Both ends of the range count, so 0 to 29 is 30 rows.
    EXPECT_EQ(results[0].ids.size(), 30u);
    EXPECT_EQ(results[0].start, 0);
    EXPECT_EQ(results[0].end, 29);
    // The arguments 9 and 0 are the gt and gl that message 27 sends.
    EXPECT_EQ(results[0].total, XmlProtocol::chartLength(9, 0));
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(ListActionServiceTest, TheRegionLockAnswersZeroAndListsAnswer73) {
    // Set before the first request, so the lock is met by the session request itself and both the
    // caller and the waiting list hear of it.
    XmlProtocol::of(svc())->setSwitches(XmlSwitches{.forbidden = true});
    int forbidden = 0;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("ForbiddenIPNotification",
                                                                     [&](const kit::Notification&) { ++forbidden; });
    watch("Bill_NormalNotification");
    CSessionMgr::SharedInstance().CheckSession(std::make_shared<Caller>(&log, "a"));
    FacadeRequest r = page(0, 29);
    LvFacade::sendMessage(27, me, &r);
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
    EXPECT_EQ(results[0].code, 73);
    // The lock is announced once, although a caller and a list were both waiting; the later
    // message 28 does not announce it again.
    EXPECT_EQ(forbidden, 1);
    EXPECT_TRUE(CSessionMgr::SharedInstance().IsForbidden());
    // The answer is read without running the loop, so it must have been posted within sendMessage.
    LvFacade::sendMessage(28, me, &r);
    EXPECT_EQ(results.back().code, 73) << "answered at once under the lock";
    EXPECT_EQ(forbidden, 1);
}

TEST_F(ListActionServiceTest, EndingsAgainstTheService) {
    // Each case prepares the service and names the code the list must answer with: 74 for an HTTP
    // error, 75 for a reply that gives no usable rows.
    struct Case {
        const char* name;
        std::function<void(ListActionServiceTest&)> arrange;
        int code;
    } cases[] = {
        {"HTTP 500", [](auto&) { lirvo::test::testService().addFault({.pathPrefix = "/", .status = 500}); }, 74},
        {"empty list", [](auto&) { XmlProtocol::of(lirvo::test::testService())->setSwitches({.emptyLists = true}); }, 75},
        {"broken frame", [](auto&) { XmlProtocol::of(lirvo::test::testService())->setSwitches({.brokenFrame = true}); }, 75},
        {"the empty chart", [](auto&) {}, 75},
    };
    // A session first, so that the switches touch only the list request.
    CSessionMgr::SharedInstance().CheckSession(std::make_shared<Caller>(&log, "a"));
    ASSERT_TRUE(runUntil([&] { return !log.empty(); }));
    watch("Bill_NormalNotification");
    for (const auto& c : cases) {
        // Emptied for each case, since the wait below ends as soon as there is any result.
        results.clear();
        c.arrange(*this);
        FacadeRequest r = page(0, 29);
        // Message 45 asks for a chart the service has no rows for, so that case needs no switch;
        // the others use 27 and depend on what arrange set.
        LvFacade::sendMessage(std::string(c.name) == "the empty chart" ? 45 : 27, me, &r);
        ASSERT_TRUE(runUntil([&] { return !results.empty(); })) << c.name;
        EXPECT_EQ(results[0].code, c.code) << c.name;
        // Faults and switches stay on until they are cleared, and would otherwise spill over into
        // the next case.
        svc().clearFaults();
        XmlProtocol::of(svc())->setSwitches({});
    }
}

TEST_F(ListActionServiceTest, NoReplyWithinFifteenSecondsPosts72) {
    // The session comes first, so the stall below holds back the list request and the 15 seconds
    // are the list's own.
    CSessionMgr::SharedInstance().CheckSession(std::make_shared<Caller>(&log, "a"));
    ASSERT_TRUE(runUntil([&] { return !log.empty(); }));
    watch("Bill_NormalNotification");
    fault({.pathPrefix = "/", .stall = true});
    FacadeRequest r = page(0, 29);
    LvFacade::sendMessage(27, me, &r);
    // 14.9 seconds is still within the limit; the further 0.2 makes 15.1 and passes it.
    clock.advance(14.9);
    kit::RunLoop::current().runPending();
    EXPECT_TRUE(results.empty());
    clock.advance(0.2);
    // The time-out posts while the clock is being advanced, so no loop turn is needed before this
    // check.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 72);
    // Now the late reply can arrive. The action has ended, so the count must stay at 1.
    svc().releaseStalls();
    kit::RunLoop::current().runPending();
    EXPECT_EQ(results.size(), 1u) << "nothing reaches the action afterwards";
}

TEST_F(ListActionServiceTest, ASessionReplyWithoutSidAnswers73) {
    XmlProtocol::of(svc())->setSwitches(XmlSwitches{.noSid = true});
    watch("Bill_NormalNotification");
    FacadeRequest r = page(0, 29);
    LvFacade::sendMessage(27, me, &r);
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].code, 73);
    // A reply without a session number leaves none behind, so the 73 above does not come with a
    // half-open session.
    EXPECT_FALSE(CSessionMgr::SharedInstance().GetSessionNo());
}

TEST_F(ListActionServiceTest, TheRecordMayBeOverwrittenAtOnce) {
    watch("Channel_Song_Notification");
    // The positional values give the range 0 to 9, account 10001, gt 7, gl 501 and cid 124; the
    // body searched for below repeats them.
    auto record = std::make_unique<FacadeRequest>(FacadeListRequest{0, 0, 0, 9, 0, std::string("10001"), 7,
                                                                    std::string("501"), 124, 0});
    // No session is open yet, so the list body is written after the record has been overwritten
    // and freed. It can carry the right values only if sendMessage took a copy.
    LvFacade::sendMessage(78, me, record.get());
    *record = FacadeListRequest{};
    record.reset();
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].code, 78);
    EXPECT_FALSE(results[0].ids.empty());
    bool seen = false;
    // Both parts must be found in the same request; the account stands ahead of the cid, so it is
    // searched for separately.
    for (const auto& req : svc().requestsTo("/"))
        if (req.body.find("<cid>124</cid><gt>7</gt><gl>501</gl><sin>0</sin><ein>9</ein>") != std::string::npos)
            seen = seen || req.body.find("<kivo>10001</kivo>") != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST_F(ListActionServiceTest, CancelAllEndsTheActionsInFlightSilently) {
    CSessionMgr::SharedInstance().CheckSession(std::make_shared<Caller>(&log, "a"));
    ASSERT_TRUE(runUntil([&] { return !log.empty(); }));
    watch("Bill_NormalNotification");
    fault({.pathPrefix = "/", .stall = true});
    FacadeRequest r = page(0, 29);
    LvFacade::sendMessage(27, me, &r);
    LvFacade::sendMessage(28, me, &r);
    // One session request and two lists make three. Waiting for them means that the cancel meets
    // requests that have already reached the service.
    ASSERT_TRUE(runUntil([&] { return svc().requestsTo("/").size() >= 3; }));
    LvFacade::cancelAll();
    kit::RunLoop::current().runPending();
    svc().releaseStalls();
    // With the replies released and 30 seconds gone, both a late answer and the 15 second time-out
    // have had their chance to post.
    clock.advance(30);
    kit::RunLoop::current().runPending();
    EXPECT_TRUE(results.empty()) << "no 74, no 72: a cancelled action posts nothing";
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}
