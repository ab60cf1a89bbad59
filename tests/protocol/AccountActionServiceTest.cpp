// The login, server-list, logout and dedication requests end to end, against the local service.
#include <gtest/gtest.h>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/OrderSongInfo.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/store/CredentialStore.h"
#include "protocol/CActionFavoList.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

using lirvo::service::AccountSwitches;
using lirvo::service::XmlProtocol;
using lirvo::service::XmlSwitches;

namespace {

// Flat copy of one answer, so a test can still inspect it once the notification has gone. The -1
// defaults mark an answer that did not arrive: send() returns a default Answer on a time-out, and
// then the caller's code checks fail too.
struct Answer {
    int32_t cmdId = -1;
    int32_t code = -1;
    bool success = false;
    std::vector<std::string> rows;  // list names or song names
    // keep() pushes to rows, listIds and indexes once per row, so the same position in the three
    // vectors describes the same row. A missing name or id is stored as an empty string to keep
    // them in step.
    std::vector<std::string> listIds;
    std::vector<int32_t> indexes;
    bool picture = false;
    std::optional<std::string> verifyKey, credential, nickName;
    std::shared_ptr<OrderSongInfo> order;
};

const std::string kDigestA = md5sum("demo1234");  // 10001
const std::string kDigestB = md5sum("vip2026");   // 10003

}  // namespace

// Fixture that turns the asynchronous notifications into return values. The observers feed keep(),
// which appends to answers, and send() posts a message and runs the loop until answers has grown.
// Request bodies are then checked through the service's own log with lastBody() and count().
class AccountActionServiceTest : public lirvo::test::ServiceTest {
protected:
    // The base class goes first because the root address is read from svc(). The address is set
    // after the singletons are reset, the same order the region lock test uses when it starts
    // over.
    void SetUp() override {
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        setSwitches({});
        // The five names share one handler, so a test sees its answers in order of arrival
        // whatever notification carried them. The lambda holds this, which is why the observations
        // are kept as a member of the fixture.
        for (const char* name : {"LoginNotification", "DirNotification", "ItemNotification", "LogoutNotification",
                                 "OrderSongNotification"})
            observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
                name, [this](const kit::Notification& n) { keep(n); }));
    }
    // Stalled requests are let go before anything is taken down. The log sink is cleared here as
    // well, because a failed ASSERT can leave a test early with a sink installed that refers to
    // one of its local strings.
    void TearDown() override {
        svc().releaseStalls();
        setSwitches({});
        kit::log::setSink({});
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    // The argument is a complete XmlSwitches, so a switch that a call does not name goes over with
    // its default value, not with the one an earlier call gave it.
    void setSwitches(const XmlSwitches& s) { XmlProtocol::of(svc())->setSwitches(s); }
    void keep(const kit::Notification& n) {
        auto env = n.objectAs<MsgResponseData>();
        // Notifications without a MsgResponseData, or addressed to another delegate than me, are
        // dropped. Without this check a foreign answer would end the wait in send() and be taken
        // for the reply.
        if (!env || !env->isForDelegate(me)) return;
        Answer a;
        a.cmdId = env->cmdId();
        a.code = env->actionCmdId();
        a.order = env->orderSongInfo();
        // These fields are filled from a CCmdNormalList alone. For an answer with another payload
        // success stays false, so the dedication tests judge by code and order instead.
        if (auto* cmd = env->dataAs<CCmdNormalList>()) {
            a.success = cmd->success();
            for (const auto& row : cmd->items()) {
                a.rows.push_back(row->songName().value_or(""));
                a.listIds.push_back(row->listId().value_or(""));
                a.indexes.push_back(row->index());
            }
            a.picture = cmd->verifyPicture() != nullptr;
            a.verifyKey = cmd->verifyKey();
            a.credential = cmd->credential();
            a.nickName = cmd->nickName();
        }
        answers.push_back(a);
    }
    // Sends one request and waits for its answer.
    Answer send(int32_t message, const FacadeRequest& record) {
        const size_t before = answers.size();
        LvFacade::sendMessage(message, me, &record);
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] { return answers.size() > before; }, 10.0)) << message;
        return answers.size() > before ? answers.back() : Answer{};
    }
    // The optional arguments are positional: digest, verification key, verification code, list id.
    // To ask for the songs of a list, a caller must pass nullopt for the first three.
    Answer favo(int32_t message, const std::string& account, std::optional<std::string> digest = std::nullopt,
                std::optional<std::string> key = std::nullopt, std::optional<std::string> code = std::nullopt,
                std::optional<std::string> listId = std::nullopt) {
        return send(message, FacadeFavoRequest{account, digest, key, code, listId});
    }
    Answer login(const std::string& account, const std::string& digest) { return favo(51, account, digest); }
    // The body of the last request the service logged for this command.
    std::string lastBody(const std::string& cid) {
        std::string body;
        for (const auto& r : svc().requestsTo("/"))
            if (r.path == "/" && r.body.find("<cid>" + cid + "</cid>") != std::string::npos) body = r.body;
        return body;
    }
    // Counts requests, not occurrences: a body that holds the text twice still adds one.
    size_t count(const std::string& needle) {
        size_t n = 0;
        for (const auto& r : svc().requestsTo("/"))
            if (r.path == "/" && r.body.find(needle) != std::string::npos) ++n;
        return n;
    }
    static bool has(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }
    std::string firstSongId() { return std::to_string(lirvo::test::testCatalogue()["songs"][0].value("id", 0)); }

    testsupport::TempHome home;
    // The logout test moves this clock by hand to pass time-outs without waiting for them.
    kit::ManualClock clock;
    // Identity token for the delegate. What matters is which object it is, not the value 1: the
    // same pointer goes into sendMessage and into isForDelegate.
    std::shared_ptr<int> me = std::make_shared<int>(1);
    std::vector<Answer> answers;
    std::vector<kit::Observation> observations;
};

// Table of the service's login results against the codes the client reports. With nullopt the
// service judges the digest itself, so a wrong one ends as 59, the same as a forced 203. Forced
// results show that several can share a code: 1 and 105 both give 56, and the unlisted 999 gives
// 61 like 204.
TEST_F(AccountActionServiceTest, LoginAnswersByTheServersCode) {
    struct Case {
        std::optional<int> ret;
        std::string digest;
        int32_t code;
        bool success;
    } cases[] = {
        {std::nullopt, kDigestA, 51, true}, {std::nullopt, md5sum("wrong"), 59, false},
        {101, kDigestA, 52, true},          {1, kDigestA, 56, false},
        {105, kDigestA, 56, false},         {201, kDigestA, 57, false},
        {202, kDigestA, 58, false},         {203, kDigestA, 59, false},
        {204, kDigestA, 61, false},         {205, kDigestA, 60, false},
        {999, kDigestA, 61, false},
    };
    for (const auto& c : cases) {
        setSwitches(XmlSwitches{.accounts = AccountSwitches{.loginRet = c.ret}});
        const Answer a = login("10001", c.digest);
        // -100 merely labels the cases in which no result is forced.
        const std::string label = "ret " + std::to_string(c.ret.value_or(-100));
        EXPECT_EQ(a.cmdId, 8) << label;
        EXPECT_EQ(a.code, c.code) << label;
        EXPECT_EQ(a.success, c.success) << label;
        // Code 52 is the one case here that brings a picture and a verification key. It also
        // reports success, so success alone does not mean that the user is logged in.
        EXPECT_EQ(a.picture, c.code == 52) << label;
        EXPECT_EQ(a.verifyKey.has_value(), c.code == 52) << label;
        if (c.code == 51) {
            EXPECT_EQ(a.rows, (std::vector<std::string>{"我喜欢", "Driving Mix"})) << "the list with id 0 gives no row";
            EXPECT_EQ(a.nickName, "小明");
            EXPECT_TRUE(a.credential);
        }
    }
    setSwitches({});
    // With the switches back at their defaults, the service's own answer for an unknown account
    // maps to 60, as the forced 205 did.
    EXPECT_EQ(login("99999", kDigestA).code, 60) << "an unknown account";
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(AccountActionServiceTest, SequenceNumbersAndVerificationElements) {
    // The login must come first, since the list request below sends the authentication text it
    // obtained. An absent device id is written as the literal text (null), not left out.
    ASSERT_EQ(login("10001", kDigestA).code, 51);
    EXPECT_TRUE(has(lastBody("113"), "<favor><seq>101</seq><reqtype>1</reqtype><udid>(null)</udid><kivo>10001</kivo>"
                                     "<pass>" + kDigestA + "</pass><dc>0</dc></favor>"));
    EXPECT_EQ(favo(53, "10001").code, 53);
    EXPECT_TRUE(has(lastBody("113"), "<seq>101</seq><auth>"));
    // Reading the number advances it: the counter stood at 102 and the call returns 103. An extra
    // GetSeq() in a test therefore shifts later expectations.
    EXPECT_EQ(CSessionMgr::SharedInstance().GetSeq(), 103) << "the counter stood at 102";

    // The verification login, request type 2, needs both the key and the code. With one of them
    // missing, the request falls back to type 1 and carries neither element.
    struct Case {
        std::optional<std::string> key, code;
        const char* expected;
    } cases[] = {
        {"K1", "1234", "<reqtype>2</reqtype>"},
        {"K1", std::nullopt, "<reqtype>1</reqtype>"},
        {std::nullopt, "1234", "<reqtype>1</reqtype>"},
    };
    for (const auto& c : cases) {
        favo(51, "10001", kDigestA, c.key, c.code);
        const std::string body = lastBody("113");
        EXPECT_TRUE(has(body, c.expected)) << body;
        const bool both = c.key && c.code;
        EXPECT_EQ(has(body, "<skey>K1</skey><scode>1234</scode><dc>0</dc>"), both) << body;
        // The or matters for the half-filled cases: both is false there, so finding even one of
        // the two elements fails the check.
        EXPECT_EQ(has(body, "<skey>") || has(body, "<scode>"), both) << body;
    }
}

TEST_F(AccountActionServiceTest, ALoginThroughTheRegionLock) {
    struct Case {
        bool keepsLock;
        int32_t code;
    } cases[] = {{false, 51}, {true, 76}};
    for (const auto& c : cases) {
        // The first case leaves a session that is whitelisted and no longer locked. Without a
        // fresh start the second login would not go out with the FORBIDDEN session number.
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        setSwitches(XmlSwitches{.forbidden = true, .accounts = AccountSwitches{.loginKeepsLock = c.keepsLock}});
        const Answer a = login("10001", kDigestA);
        auto& session = CSessionMgr::SharedInstance();
        EXPECT_TRUE(has(lastBody("113"), "<sid>FORBIDDEN</sid>"));
        EXPECT_EQ(a.code, c.code);
        // Success is true in both cases, also for 76 where the lock stays. The code and the
        // session flags tell them apart.
        EXPECT_TRUE(a.success);
        EXPECT_EQ(session.IsForbidden(), c.keepsLock);
        EXPECT_EQ(session.IsWhiteListUser(), !c.keepsLock);
        // Compares optionals, so a session without a number counts as not locked instead of being
        // dereferenced.
        EXPECT_EQ(session.GetSessionNo() == std::optional<std::string>("FORBIDDEN"), c.keepsLock);
        if (!c.keepsLock) {
            EXPECT_EQ(a.rows.size(), 2u) << "the server lists come with it";
        }
    }
}

TEST_F(AccountActionServiceTest, ListsAndTheirSongs) {
    const Answer logged = login("10001", kDigestA);
    ASSERT_EQ(logged.code, 51);
    const Answer lists = favo(53, "10001");
    EXPECT_EQ(lists.code, 53);
    EXPECT_TRUE(lists.success);
    ASSERT_EQ(lists.listIds.size(), 2u);
    const Answer songs = favo(54, "10001", std::nullopt, std::nullopt, std::nullopt, lists.listIds[0]);
    EXPECT_EQ(songs.code, 54);
    EXPECT_TRUE(songs.success);
    // Indexes are not closed up: 3 is missing and 4 follows 2. A row's place in the vector is
    // therefore not its index.
    EXPECT_EQ(songs.indexes, (std::vector<int32_t>{0, 1, 2, 4, 5, 6})) << "the entry with o 0 gives no row";
    // The song request repeats the session's authentication text and names the list in a single d
    // element, with dc 1 as the count. The fallback "?" makes a missing text fail the match rather
    // than dereference an empty optional.
    EXPECT_TRUE(has(lastBody("113"), "<reqtype>3</reqtype><auth>" + CSessionMgr::SharedInstance().GetAuth().value_or("?") +
                                         "</auth><kivo>10001</kivo><dc>1</dc><d><id>" + lists.listIds[0] +
                                         "</id><dv>0</dv></d>"));

    // The same broken frame is reported differently by request: 75 for the songs of a list, 61 for
    // the lists themselves.
    setSwitches(XmlSwitches{.brokenFrame = true});
    const Answer broken = favo(54, "10001", std::nullopt, std::nullopt, std::nullopt, lists.listIds[0]);
    EXPECT_EQ(broken.code, 75) << "a reply that does not unwrap is no list";
    EXPECT_FALSE(broken.success);
    EXPECT_EQ(favo(53, "10001").code, 61);
}

TEST_F(AccountActionServiceTest, TheAuthenticationTextFollowsTheAccount) {
    ASSERT_EQ(login("10001", kDigestA).code, 51);
    const auto authA = CSessionMgr::SharedInstance().GetAuth();
    ASSERT_TRUE(authA);
    ASSERT_EQ(login("10003", kDigestB).code, 51);
    const auto authB = CSessionMgr::SharedInstance().GetAuth();
    ASSERT_TRUE(authB);
    EXPECT_NE(authA, authB) << "a fresh text per login";
    EXPECT_EQ(favo(53, "10003").code, 53);
    EXPECT_TRUE(has(lastBody("113"), "<auth>" + *authB + "</auth>"));

    // The logout drops the stored authentication text. A list request sent afterwards still goes
    // out, with (null) in its place, and is answered 61.
    EXPECT_EQ(favo(55, "10003").code, 55);
    EXPECT_TRUE(has(lastBody("113"), "<reqtype>6</reqtype><udid>(null)</udid><kivo>10003</kivo></favor>"));
    EXPECT_FALSE(CSessionMgr::SharedInstance().GetAuth());
    EXPECT_EQ(favo(53, "10003").code, 61);
    EXPECT_TRUE(has(lastBody("113"), "<auth>(null)</auth>"));
}

TEST_F(AccountActionServiceTest, ALogoutHasNoTimer) {
    ASSERT_EQ(login("10001", kDigestA).code, 51);
    fault({.pathPrefix = "/", .stall = true});
    // Sent directly, not through favo(), because send() would wait for an answer that the stalled
    // service holds back.
    FacadeRequest logout = FacadeFavoRequest{std::string("10001"), {}, {}, {}, {}};
    LvFacade::sendMessage(55, me, &logout);
    // The clock may move only after the service has logged the request; otherwise the time would
    // pass before the logout was under way.
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return count("<reqtype>6</reqtype>") == 1; }, 10.0));
    const size_t before = answers.size();
    // 20 s is past the 15 s limit named below. runPending() then gives a due timer the chance to
    // fire, so an unchanged count shows that there was none.
    clock.advance(20.0);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(answers.size(), before) << "no 15 s time-out";
    // Only the request layer's own time-out ends it, as a failed load.
    clock.advance(90.0);
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return answers.size() > before; }, 10.0));
    EXPECT_EQ(answers.back().code, 74);
}

// The fixture is not needed because MD5 is a static function on its argument. Nil has to stay nil:
// a digest of empty text would look like a real password digest in a request.
TEST(AccountAction, ItsDigestIsLowerCaseHexOfTheUtf8BytesAndNilForNil) {
    EXPECT_EQ(CActionFavoList::MD5(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CActionFavoList::MD5(std::string("密码")), md5sum("密码"));
    EXPECT_EQ(CActionFavoList::MD5(std::nullopt), std::nullopt);
}

TEST_F(AccountActionServiceTest, DedicationBodies) {
    const Answer logged = login("10001", kDigestA);
    ASSERT_TRUE(logged.credential);
    // The credential from the login answer is what the dedication requests carry as a8, so this
    // test depends on a successful login.
    const std::string a8 = *logged.credential;
    const std::string song = firstSongId();
    FacadeOrderSongRequest r;
    r.sponsorAccount = "10001";
    r.credential = a8;
    r.musicId = song;
    r.receiverAccount = "10002";
    r.message = "祝你生日快乐";
    const Answer sent = send(81, r);
    EXPECT_EQ(sent.cmdId, 9);
    EXPECT_EQ(sent.code, 81);
    ASSERT_TRUE(sent.order);
    EXPECT_EQ(sent.order->responseState(), 0);
    EXPECT_EQ(sent.order->requestType(), 2);
    ASSERT_TRUE(sent.order->msgid());
    // The outer kivo element is empty here; the sponsor's number stands inside the o block. The
    // message travels as Base64 of its UTF-8 bytes.
    EXPECT_TRUE(has(lastBody("125"), "<kivo></kivo><cid>125</cid><o><req>2</req><kivo>10001</kivo><a8>" + a8 +
                                         "</a8><id>" + song + "</id><rkivo>10002</rkivo><c>" +
                                         base64EncodeString("祝你生日快乐") + "</c></o></root>"));
    // Without a message the c element is still written, only empty.
    r.message.reset();
    send(81, r);
    EXPECT_TRUE(has(lastBody("125"), "<rkivo>10002</rkivo><c></c></o>"));

    // A history page is asked for by start and end index plus the new flag, which become s, e and
    // n in the body.
    FacadeOrderSongRequest page;
    page.sponsorAccount = "10001";
    page.credential = a8;
    page.startIndex = 0;
    page.endIndex = 19;
    page.newFlag = 1;
    const Answer history = send(83, page);
    EXPECT_TRUE(has(lastBody("125"), "<req>4</req><kivo>10001</kivo><a8>" + a8 + "</a8><s>0</s><e>19</e><n>1</n></o>"));
    ASSERT_TRUE(history.order && history.order->orderSongRecordArray());
    // The record is found by the message id that the send returned, as the history may hold other
    // dedications. The pointer refers into the array owned by history.order, so history must stay
    // alive while it is used.
    const OrderSongRecord* mine = nullptr;
    for (const auto& record : *history.order->orderSongRecordArray())
        if (record->messageId() == sent.order->msgid()) mine = record.get();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->message(), "祝你生日快乐");
    EXPECT_EQ(mine->type(), 0) << "sent by the user";
    EXPECT_EQ(mine->buddy()->kivoNum(), "10002");

    // For a deletion the musicId field carries the message id, which goes out as mi. The
    // credential is set on the record, yet this request leaves it out of the body.
    FacadeOrderSongRequest del;
    del.sponsorAccount = "10001";
    del.credential = a8;
    del.musicId = *sent.order->msgid();
    del.deleteDirection = 1;
    EXPECT_EQ(send(88, del).order->responseState(), 0);
    const std::string body = lastBody("125");
    EXPECT_TRUE(has(body, "<o><req>10</req><kivo>10001</kivo><mt>0</mt><mi>" + *sent.order->msgid() +
                              "</mi><mf>1</mf></o>"));
    EXPECT_FALSE(has(body, "<a8>"));
}

TEST_F(AccountActionServiceTest, DedicationAnswersBecomeStates) {
    const Answer logged = login("10001", kDigestA);
    FacadeOrderSongRequest r;
    r.sponsorAccount = "10001";
    r.credential = logged.credential;
    // Results 0 to -3 and -5 map to their absolute value, while -9 falls into the collective state
    // 6.
    const std::pair<int, int> cases[] = {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}, {-5, 5}, {-9, 6}};
    for (const auto& [ret, state] : cases) {
        setSwitches(XmlSwitches{.accounts = AccountSwitches{.orderRet = ret}});
        const Answer a = send(87, r);
        EXPECT_EQ(a.code, 87);
        ASSERT_TRUE(a.order);
        EXPECT_EQ(a.order->responseState(), state) << ret;
    }
    setSwitches({});
    // No result is forced now, so the service checks the credential itself. Its refusal gives
    // state 1, like a forced -1.
    r.credential = "stale";
    EXPECT_EQ(send(86, r).order->responseState(), 1) << "a credential of no current login";

    setSwitches(XmlSwitches{.brokenFrame = true});
    r.musicId = firstSongId();
    // When the reply cannot be unwrapped, the answer still carries a record. It holds what the
    // request asked for, so a receiver can tell which song failed.
    const Answer broken = send(81, r);
    EXPECT_EQ(broken.code, 75) << "a reply that does not unwrap is no success";
    ASSERT_TRUE(broken.order);
    EXPECT_EQ(broken.order->requestType(), 2) << "the request's own record";
    EXPECT_EQ(broken.order->requestMusicId(), firstSongId());
}

TEST_F(AccountActionServiceTest, NoSecretReachesTheLog) {
    std::string captured;
    kit::log::setLevel(kit::log::Level::Debug);
    // Installed before the login so that the lines written while logging in are captured too. The
    // lambda refers to the local captured, so the sink has to be removed before this function
    // ends.
    kit::log::setSink([&](kit::log::Level, const std::string& line) { captured += line + "\n"; });
    const Answer logged = login("10001", kDigestA);
    ASSERT_EQ(logged.code, 51);
    const auto auth = CSessionMgr::SharedInstance().GetAuth();
    FacadeOrderSongRequest r;
    r.sponsorAccount = "10001";
    r.credential = logged.credential;
    r.musicId = firstSongId();
    r.receiverAccount = "10002";
    r.message = "hello";
    EXPECT_EQ(send(81, r).code, 81);
    favo(53, "10001");
    kit::log::setSink({});
    kit::log::setLevel(kit::log::Level::Info);
    ASSERT_TRUE(auth && logged.credential);
    for (const std::string& secret : {kDigestA, *auth, *logged.credential})
        EXPECT_FALSE(has(captured, secret)) << "logged: " << captured;
}

TEST_F(AccountActionServiceTest, TheSessionLogsInAutomaticallyWithRememberedCredentials) {
    // Both values must be in the store before CheckSession runs, since the login is built from
    // them.
    kit::CredentialStore::shared().set(kKivoIDKEY, kit::Value("10001"));
    kit::CredentialStore::shared().set(kKivoPEDKEY, kit::Value(kDigestA));
    std::vector<std::string> log;
    CSessionMgr::SharedInstance().CheckSession(std::make_shared<SessionCaller>(&log, "a"));
    // Waits for two things: the request in the service's log shows that the login went out, and
    // the empty message list shows that its answer was handled. Either one alone could hold too
    // early.
    ASSERT_TRUE(kit::RunLoop::current().runUntil(
        [&] { return count("<cid>113</cid>") == 1 && LvFacade::SharedInstance().messages().empty(); }, 10.0));
    // The stored password value is already a digest and is sent as it is, not hashed a second
    // time.
    EXPECT_EQ(count("<reqtype>1</reqtype><udid>(null)</udid><kivo>10001</kivo><pass>" + kDigestA + "</pass>"), 1u);
    EXPECT_EQ(CSessionMgr::SharedInstance().GetAuth().has_value(), true) << "the login was answered 51";
}

// Covers both request families, the account messages and the dedications. No run loop turns
// between sending and checking, so the 73 must be posted before sendMessage returns, exactly once.
TEST_F(AccountActionServiceTest, AMissingRecordIsAnsweredOnceWith73) {
    for (int32_t message : {51, 53, 54, 55, 81, 88}) {
        const size_t before = answers.size();
        LvFacade::sendMessage(message, me, nullptr);
        ASSERT_EQ(answers.size(), before + 1) << message;
        EXPECT_EQ(answers.back().code, 73) << message;
    }
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
    EXPECT_TRUE(svc().requestsTo("/").empty()) << "nothing is sent";
}
