// The service's tablet session route: its reply, its client check and its switches.
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "service/TabletSession.h"
#include "service/XmlProtocol.h"
#include "service/XmlReply.h"
#include "support/ServiceFixture.h"

using lirvo::service::TabletSession;

class TabletSessionServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        tablet = TabletSession::of(svc());
        ASSERT_TRUE(tablet);
        // Every test starts from default switches, so a reply is shaped only by what the test
        // itself sets.
        tablet->setSwitches({});
    }
    void TearDown() override {
        // Google Test runs TearDown even after a fatal failure in SetUp, so the pointer may still
        // be null here.
        if (tablet) tablet->setSwitches({});
        // One post to /xml/switches can carry settings for both objects, so both are put back.
        if (auto xml = lirvo::service::XmlProtocol::of(svc())) xml->setSwitches({});
        ServiceTest::TearDown();
    }
    // Blocks by running this thread's loop until the exchange finishes or fails. The status is
    // written only when a response head arrives; after a failed connection it keeps the value the
    // caller passed in.
    std::string post(const std::string& path, const std::string& body, int& status) {
        kit::HttpRequest req(url(path));
        req.method = "POST";
        req.body = body;
        std::string reply;
        bool done = false;
        kit::HttpCallbacks cb;
        cb.onResponse = [&](const kit::HttpResponseHead& h) { status = h.status; };
        cb.onData = [&](std::string_view chunk) { reply.append(chunk); };
        cb.onFinish = [&] { done = true; };
        cb.onFail = [&](const kit::HttpError&) { done = true; };
        auto task = kit::HttpTask::start(req, cb);
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] { return done; }, 10.0));
        return reply;
    }
    // Without a sid the element is left out altogether, not sent empty. The eno goes in as it is,
    // with no escaping.
    std::string body(const std::string& eno, bool withSid) {
        return "<?xml version=\"1.0\"?><root><uid></uid>" + std::string(withSid ? "<sid>S-1</sid>" : "") +
               "<cid>100</cid><eno>" + eno + "</eno></root>";
    }
    std::shared_ptr<TabletSession> tablet;
};

TEST_F(TabletSessionServiceTest, AnswersBothFormsAndRefusesAnUnknownClient) {
    int status = 0;
    for (bool withSid : {true, false}) {
        std::string reply = post("/fcgi-bin/getsession", body(tablet->clientIdentification(), withSid), status);
        EXPECT_EQ(status, 200);
        auto xml = lirvo::service::unframe(reply, 1 << 20);
        ASSERT_TRUE(xml) << withSid;
        EXPECT_NE(xml->find("<down128>1</down128>"), std::string::npos);
        EXPECT_NE(xml->find("<limitmsg>" + lirvo::service::base64(lirvo::service::kTabletLimitMessage) + "</limitmsg>"),
                  std::string::npos);
        // A sid in the request comes back unchanged; without one the reply brings its own,
        // starting with T.
        EXPECT_NE(xml->find(withSid ? "<sid>S-1</sid>" : "<sid>T"), std::string::npos);
    }
    // The sid is present, as in an accepted request, so only the eno can cause the refusal.
    post("/fcgi-bin/getsession", body("00000000000000000000000000000000", true), status);
    EXPECT_EQ(status, 403);
}

TEST_F(TabletSessionServiceTest, SwitchedThroughTheXmlSwitches) {
    int status = 0;
    post("/xml/switches", R"({"getsession": {"down128": 2, "notice": "missing", "short_reply": true}})", status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(tablet->switches().down128, 2);
    EXPECT_EQ(tablet->switches().notice, lirvo::service::TabletSwitches::Notice::Missing);
    EXPECT_EQ(post("/fcgi-bin/getsession", body(tablet->clientIdentification(), true), status).size(), 5u);

    // This body has no getsession part at all, yet the short reply goes off: a post replaces the
    // tablet's switches and does not merge into them.
    post("/xml/switches", R"({"forbidden": false})", status);
    EXPECT_FALSE(tablet->switches().shortReply) << "switches not given are off";
}
