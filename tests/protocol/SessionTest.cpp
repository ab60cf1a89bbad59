/*
 * Checks how the session manager obtains a session and answers the callers waiting for it, along
 * with what a new session sets off: storing the user id, the automatic login and the delayed
 * statistics upload. Callers queue through CheckSession, one request is posted for them, and its
 * ending answers the queue with 1 or 0. The fake server decides that ending and the manual clock
 * drives the timeouts. User defaults and stored credentials outlive a reset of the manager, which
 * some tests rely on.
 */
#include <gtest/gtest.h>

#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "protocol/AppData.h"
#include "protocol/ProtocolFixture.h"

using testsupport::FakeProtocolServer;

class SessionTest : public ProtocolFixture {
protected:
    // The callers of a test write "name:flag" to one shared log, so it shows the order of the
    // answers as well as their values.
    std::shared_ptr<SessionCaller> caller(const char* name) { return std::make_shared<SessionCaller>(&log, name); }
    std::vector<std::string> log;
};

TEST_F(SessionTest, TwoEarlyCallersShareOneRequestAndALateOneIsAnsweredAtOnce) {
    session().CheckSession(caller("a"));
    session().CheckSession(caller("b"));
    // The second caller joins the request already under way instead of posting another.
    ASSERT_EQ(server.count(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session().waitingCallerCount(), 2u);

    ASSERT_TRUE(server.last()->reply(FakeProtocolServer::sessionReply("S-42", "u-7", "pics.local:81")));
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_EQ(session().GetSessionNo(), "S-42");
    EXPECT_EQ(session().GetPicDownloadIP(), "pics.local:81");
    EXPECT_FALSE(session().IsForbidden());

    session().CheckSession(caller("c"));
    EXPECT_EQ(log.back(), "c:1") << "answered inside the call";
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(SessionTest, RequestBodyCarriesTheStoredUserIdTokenAndClientValue) {
    ProtocolSettings::setClientIdentification("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(session().sessionRequestBody(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><uid>UnknownUserId</uid><udid>(null)</udid>"
              "<sid></sid><v>171</v><cid>100</cid><eno>0123456789ABCDEF0123456789ABCDEF</eno>"
              "<mt>aVBhZA==</mt></root>");
    // Must be set before CheckSession, as the request takes the token when it is posted. The angle
    // brackets show that it is escaped.
    session().setITokenID(std::string("ab<cd>"));
    session().CheckSession(caller("a"));
    ASSERT_EQ(server.count(), 1u);
    EXPECT_NE(server.last()->body.find("<udid>ab&lt;cd&gt;</udid>"), std::string::npos) << "escaped";
    EXPECT_EQ(server.last()->url, ProtocolSettings::rootAddress());
}

TEST_F(SessionTest, TheFirstUserIdIsStoredAndKept) {
    openSession();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("iPadUID"), "u-1001");
    EXPECT_EQ(session().GetUserID(), "u-1001");

    // Drops the manager's own state but not the user defaults, so the uid in the next request can
    // come only from the stored value.
    CSessionMgr::resetForTesting();
    session().CheckSession(caller("a"));
    EXPECT_NE(server.last()->body.find("<uid>u-1001</uid>"), std::string::npos);
    // A different id in a later reply must not replace the stored one.
    server.last()->reply(FakeProtocolServer::sessionReply("S-2", "u-other"));
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("iPadUID"), "u-1001");
}

TEST_F(SessionTest, ForbiddenLocksTheRegionOnce) {
    // Both entries are needed for the automatic login; with the first alone it does not run, as a
    // later test shows.
    kit::CredentialStore::shared().set("kKivoIDKEY", kit::Value("10001"));
    kit::CredentialStore::shared().set("kKivoPEDKEY", kit::Value("0123456789abcdef0123456789abcdef"));
    int forbidden = 0;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("ForbiddenIPNotification",
                                                                     [&](const kit::Notification&) { ++forbidden; });
    session().CheckSession(caller("a"));
    session().CheckSession(caller("b"));
    server.last()->reply(FakeProtocolServer::sessionReply("FORBIDDEN"));

    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0"}));
    // One refusal is announced once, however many callers were waiting for it.
    EXPECT_EQ(forbidden, 1);
    EXPECT_TRUE(session().IsForbidden());
    EXPECT_TRUE(AppData::getInstance().IsForbiddenIP());
    EXPECT_EQ(session().GetSessionNo(), "FORBIDDEN");
    EXPECT_EQ(UserManager::shareUserManager().logintype(), 5) << "the automatic login still runs";
    EXPECT_TRUE(UserManager::shareUserManager().onLogin());

    // The automatic login goes out through the lock all the same; nothing else does.
    ASSERT_EQ(server.count(), 2u);
    EXPECT_NE(server.last()->body.find("<cid>113</cid>"), std::string::npos);
    // While the lock holds, a caller is told 0 at once and nothing is sent.
    session().CheckSession(caller("c"));
    EXPECT_EQ(log.back(), "c:0");
    EXPECT_EQ(server.count(), 2u);
    // Goes past the two second upload delay, so the zero below means no upload was scheduled, not
    // that it is still to come.
    clock.advance(3.0);
    EXPECT_EQ(StatisticManager::shareStatisticManager().postRequestCount(), 0) << "no upload after a refusal";

    session().SetSession("S-white");
    EXPECT_FALSE(session().IsForbidden()) << "a later session lifts the lock";
}

TEST_F(SessionTest, NoAutomaticLoginWithoutRememberedCredentials) {
    kit::CredentialStore::shared().set("kKivoIDKEY", kit::Value("10001"));
    openSession();
    EXPECT_EQ(UserManager::shareUserManager().logintype(), 0);
    EXPECT_FALSE(UserManager::shareUserManager().onLogin());
}

TEST_F(SessionTest, StatisticsUploadTwoSecondsAfterAnAnsweredWait) {
    openSession();
    // The steps reach 1.9 and then 2.1 seconds, one on each side of the delay.
    clock.advance(1.9);
    EXPECT_EQ(StatisticManager::shareStatisticManager().postRequestCount(), 0);
    clock.advance(0.2);
    EXPECT_EQ(StatisticManager::shareStatisticManager().postRequestCount(), 1);
}

TEST_F(SessionTest, EveryFailureAnswersTheQueueWithZero) {
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&)> end;
        // Says whether this ending also posts SessionNotification, which happens only when the
        // request completes without a response object.
        bool sessionNotification;
    } cases[] = {
        {"failure", [](auto& p) { p.fail(); }, false},
        {"dropped by the layer", [](auto& p) { p.dropByLayer(); }, false},
        {"no response object", [](auto& p) { p.replyWithoutResponse(); }, true},
        {"no sid", [](auto& p) { p.reply(FakeProtocolServer::sessionReply(std::nullopt)); }, false},
        {"broken frame", [](auto& p) { p.reply("@not a frame"); }, false},
    };
    for (const auto& c : cases) {
        // Every case starts without a session; otherwise CheckSession would answer straight away
        // and post no request to end.
        CSessionMgr::resetForTesting();
        log.clear();
        Listener notes("SessionNotification");
        session().CheckSession(caller("a"));
        session().CheckSession(caller("b"));
        c.end(*server.last());
        EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0"})) << c.name;
        EXPECT_FALSE(session().GetSessionNo()) << c.name;
        ASSERT_EQ(notes.got.size(), c.sessionNotification ? 1u : 0u) << c.name;
        if (c.sessionNotification) {
            EXPECT_EQ(notes.got[0].code, 73);
        }
        // Without a session the next caller starts a new request.
        size_t before = server.count();
        session().CheckSession(caller("c"));
        EXPECT_EQ(server.count(), before + 1) << c.name;
    }
}

TEST_F(SessionTest, TimeoutAfterTwentySecondsAndALateReplyIsIgnored) {
    session().CheckSession(caller("a"));
    // Kept so that the same request can still be answered after it has timed out.
    auto post = server.last();
    // The limit lies between the two steps: still waiting at 19.9 seconds, answered with 0 by
    // 20.1.
    clock.advance(19.9);
    EXPECT_TRUE(log.empty());
    clock.advance(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
    EXPECT_TRUE(post->cancelled);
    // The cancelled request refuses the reply, so a late session can't appear after its callers
    // were told there is none.
    EXPECT_FALSE(post->reply(FakeProtocolServer::sessionReply("S-late")));
    EXPECT_FALSE(session().GetSessionNo());
}

TEST_F(SessionTest, ACallerQueuedWhileTheAnswersRunGetsTheNextRequest) {
    auto late = caller("late");
    // Asks for a session on behalf of another caller from inside its own answer, which changes the
    // queue while it is being worked through.
    struct Requeue : MCheckSession {
        std::vector<std::string>* log;
        std::shared_ptr<MCheckSession> next;
        void ResponseCallBack(unsigned flag) override {
            log->push_back("first:" + std::to_string(flag));
            CSessionMgr::SharedInstance().CheckSession(next);
        }
    };
    auto first = std::make_shared<Requeue>();
    first->log = &log;
    first->next = late;
    session().CheckSession(first);
    server.last()->fail();
    // The late caller must not be given the 0 of the request that just failed; it waits for the
    // result of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"first:0"}));
    ASSERT_EQ(server.count(), 2u) << "the late caller's request is sent";
    server.last()->reply(FakeProtocolServer::sessionReply("S-3"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:0", "late:1"}));
}

TEST_F(SessionTest, SequenceAndAuthentication) {
    // Numbering starts at 101 and moves on with each call, so reading a number uses it up.
    EXPECT_EQ(session().GetSeq(), 101);
    EXPECT_EQ(session().GetSeq(), 102);
    EXPECT_EQ(session().GetSeq(), 103);
    EXPECT_FALSE(session().GetAuth());
    // Null leaves the value unset, and of several values the last one counts.
    session().SetAuthC(nullptr);
    EXPECT_FALSE(session().GetAuth());
    session().SetAuthC("a1");
    session().SetAuthC("a2");
    EXPECT_EQ(session().GetAuth(), "a2");
    session().ResetAuth();
    EXPECT_FALSE(session().GetAuth());
}

TEST_F(SessionTest, ClearSessionWithAWhiteListUser) {
    openSession();
    session().SetWhiteListUser(true);
    // Clearing does not end in an empty session for such a user: the flag is dropped and the
    // refused state takes its place.
    session().ClearSession();
    EXPECT_FALSE(session().IsWhiteListUser());
    EXPECT_TRUE(session().IsForbidden());
    EXPECT_EQ(session().GetSessionNo(), "FORBIDDEN");
}
