// The tablet session request and the protocol-object layer, against the local service.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LvSetup/SetupHelper.h"
#include "kit/core/RunLoop.h"
#include "kit/net/Reachability.h"
#include "kit/store/Device.h"
#include "protocol/NetworkRobot.h"
#include "protocol/PadUidSessionProtocal.h"
#include "protocol/ProtocolFixture.h"
#include "service/TabletSession.h"
#include "support/ServiceFixture.h"

using lirvo::service::TabletSession;
using lirvo::service::TabletSwitches;

namespace {

// A host that records every result.
struct ResultLog : ProtocolHostDelegate {
    // Results are appended, never overwritten, so a test can tell one report from two.
    std::vector<int32_t> results;
    void hostCallBackWithWorkProtocol(ProtocolBase&, int32_t result) override { results.push_back(result); }
};

// A protocol object of the base path: records what the robot hands it, or sends its own body.
class ProbeProtocol : public ProtocolBase {
public:
    // With record set, the probe only notes the uid and sid it is given. Without it, the call goes
    // on to the base class, which sends a real request to the url.
    explicit ProbeProtocol(std::string url, bool record) : url_(std::move(url)), record_(record) {}
    std::optional<std::string> getUrl() override { return url_; }
    // The text consists of characters that XML must escape. If it is written raw, the parsed body
    // does not give back the same text.
    void onAddDataInRoot(xmlNode* root) override { addTextChild(root, "probe", "<&>"); }
    void continueWorkWith(const std::string& uid, const std::string& sid) override {
        if (record_)
            continued.emplace_back(uid, sid);
        else
            ProtocolBase::continueWorkWith(uid, sid);
    }
    std::vector<std::pair<std::string, std::string>> continued;

private:
    std::string url_;
    bool record_;
};

// The children of a request body's root: (name, text) in order.
std::vector<std::pair<std::string, std::string>> elementsOf(const std::string& body) {
    tinyxml2::XMLDocument doc;
    doc.Parse(body.data(), body.size());
    std::vector<std::pair<std::string, std::string>> out;
    if (!doc.RootElement()) return out;
    // GetText returns null for an element without text, such as an empty mcc, and that is recorded
    // as an empty string.
    for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        out.emplace_back(e->Name(), e->GetText() ? e->GetText() : "");
    return out;
}

}  // namespace

class TabletSessionTest : public ProtocolFixture {
protected:
    // The service is shared between tests, so faults, log and switches left by an earlier one are
    // cleared first. Both sides must also agree on the client identification, or the service
    // answers 403.
    void SetUp() override {
        ProtocolFixture::SetUp();
        svc().clearFaults();
        svc().clearLog();
        tablet()->setSwitches({});
        tablet()->setClientIdentification(ProtocolSettings::tabletClientIdentification());
        port = std::to_string(svc().port());
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        // The protocol host is a name that serves only for the Host header, while the connection
        // goes to the proxy at 127.0.0.1. A request that arrives has therefore gone through the
        // proxy setting.
        ProtocolSettings::setHost(ProtocolSettings::Host::Protocol, "pad.lirvo.test:" + port);
        ProtocolSettings::setHost(ProtocolSettings::Host::KeepAliveProxy, "127.0.0.1:" + port);
        // The forced network kind keeps the results independent of the machine's own connection.
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
        host = std::make_shared<ResultLog>();
    }
    // Stalled replies are released before the base fixture goes down. The override is static, so
    // it is lifted here and does not reach the next test.
    void TearDown() override {
        svc().releaseStalls();
        tablet()->setSwitches({});
        kit::ReachabilityMonitor::setOverride(std::nullopt);
        ProtocolFixture::TearDown();
        svc().clearFaults();
    }
    lirvo::service::Service& svc() { return lirvo::test::testService(); }
    std::shared_ptr<TabletSession> tablet() { return TabletSession::of(svc()); }
    // Gives up after 10 seconds and returns false, so a reply that never comes fails a test
    // instead of hanging it.
    bool runUntil(const std::function<bool()>& done) { return kit::RunLoop::current().runUntil(done, 10.0); }

    // Starts one tablet request with the recording host and waits for its result.
    int32_t runTabletRequest() {
        // The local pointer holds the request during the wait. Its host is set before the start,
        // so no result can be missed.
        auto request = PadUidSessionProtocal::initWithSid(std::string("S-1"), std::string("u-1"));
        request->setHost(host);
        request->startWork();
        // Any entry ends the wait. A test that calls this twice must clear the results in between,
        // or it gets the earlier one back at once.
        EXPECT_TRUE(runUntil([&] { return !host->results.empty(); }));
        // After a timeout the list is empty and -1 is returned, which avoids calling back() on an
        // empty vector.
        return host->results.empty() ? -1 : host->results.back();
    }

    std::string port;
    std::shared_ptr<ResultLog> host;
};

TEST_F(TabletSessionTest, ASessionReplySendsOnePostThroughTheProxy) {
    kit::Device::setSystemVersion("5.0.1");
    // The client's value and the service's are changed together; the same string must then appear
    // as eno in the body.
    ProtocolSettings::setTabletClientIdentification("00112233445566778899AABBCCDDEEFF");
    tablet()->setClientIdentification("00112233445566778899AABBCCDDEEFF");
    openSession("S-77");
    ASSERT_TRUE(session().tabletSessionRequest());
    // The session drops its pointer when the request is done, and that is the only sign of
    // completion here, as the test sets no host of its own.
    ASSERT_TRUE(runUntil([&] { return !session().tabletSessionRequest(); })) << "released after its result";

    auto log = svc().requestsTo("/fcgi-bin/getsession");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/fcgi-bin/getsession");
    // The header keeps the protocol host's name although the connection went to 127.0.0.1.
    EXPECT_EQ(log[0].header("host"), "pad.lirvo.test:" + port);
    EXPECT_EQ(log[0].header("Content-Length"), std::to_string(log[0].body.size()));
    EXPECT_EQ(log[0].body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    const std::string udid = kit::Device::identifier();
    // The comparison covers order as well as content. Elements without a value, such as mcc and
    // netname, are still sent, and udid and OpenUDID both carry the device identifier.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"uid", "u-1001"},   {"sid", "S-77"},       {"v", "90"},          {"cv", "30405"},
        {"cid", "100"},      {"ct", "18"},          {"eno", "00112233445566778899AABBCCDDEEFF"},
        {"mcc", ""},         {"mnc", ""},           {"udid", udid},       {"OpenUDID", udid},
        {"chid", "001"},     {"nettype", "2"},      {"jailBroken", "0"},  {"os", "5.0.1"},
        {"model", "iPad"},   {"netname", ""},
    };
    EXPECT_EQ(elementsOf(log[0].body), expected);
    EXPECT_TRUE(SetupHelper::getCanEveryoneDownload());
    EXPECT_EQ(SetupHelper::getLimitMessage(), lirvo::service::kTabletLimitMessage);
    // The system version is static state, so it is put back for the tests that follow.
    kit::Device::setSystemVersion("6.0");
}

TEST_F(TabletSessionTest, TheServiceDecidesTheDownloadSettingAndTheNotice) {
    using N = TabletSwitches::Notice;
    const std::string given = lirvo::service::kTabletLimitMessage;
    // Each row gives the service's switches, the stored setting before the reply, and what must be
    // stored after it. The value 1 permits downloads, 0 forbids them and 2 leaves the setting
    // alone. A repeated element turns it off even when its value is 1. A notice that is missing,
    // empty or undecodable is replaced by the default text.
    struct Case {
        const char* name;
        TabletSwitches switches;
        bool before;
        bool after;
        std::string notice;
    } cases[] = {
        {"1 without notice", {.down128 = 1, .notice = N::Missing}, false, true, kDefaultLimitMessage},
        {"0", {.down128 = 0}, true, false, given},
        {"2 keeps YES", {.down128 = 2}, true, true, given},
        {"2 keeps NO", {.down128 = 2}, false, false, given},
        {"two elements", {.down128 = 1, .repeatDown128 = true}, true, false, given},
        {"undecodable notice", {.down128 = 1, .notice = N::Invalid}, false, true, kDefaultLimitMessage},
        {"empty notice", {.down128 = 1, .notice = N::Empty}, false, true, kDefaultLimitMessage},
    };
    for (const auto& c : cases) {
        SetupHelper::setCanEveryoneDownload(c.before);
        // No row expects "old", so each one proves that the reply replaced the notice.
        SetupHelper::setLimitMessage(std::string("old"));
        // The starting values are flushed too, so after the relaunch a value can only be the
        // seeded one or one that the reply stored and flushed.
        SetupHelper::synchronize();
        tablet()->setSwitches(c.switches);
        // Without this, the wait would end at once on the result of the row before.
        host->results.clear();
        EXPECT_EQ(runTabletRequest(), ProtocolBase::kResultOK) << c.name;
        home.relaunch();  // only what was flushed is read back
        EXPECT_EQ(SetupHelper::getCanEveryoneDownload(), c.after) << c.name;
        EXPECT_EQ(SetupHelper::getLimitMessage(), c.notice) << c.name;
    }
}

TEST_F(TabletSessionTest, EveryFailureEndsInOneResultAndStoresNothing) {
    // An answer that cannot be used counts as a bad reply, even an HTTP 500 that has a body. Only
    // a reply that never arrives counts as a failed request.
    struct Case {
        const char* name;
        TabletSwitches switches;
        int32_t result;
    } cases[] = {
        {"five bytes", {.shortReply = true}, ProtocolBase::kResultBadReply},
        {"a body that does not inflate", {.brokenBody = true}, ProtocolBase::kResultBadReply},
        {"HTTP 500 with a body", {.serverError = true}, ProtocolBase::kResultBadReply},
        {"no reply", {.noReply = true}, ProtocolBase::kResultHttpFailed},
    };
    for (const auto& c : cases) {
        // Both values differ from what a failure might write by mistake: the download setting must
        // stay on and the notice must stay "old".
        SetupHelper::setCanEveryoneDownload(true);
        SetupHelper::setLimitMessage(std::string("old"));
        tablet()->setSwitches(c.switches);
        host->results.clear();
        EXPECT_EQ(runTabletRequest(), c.result) << c.name;
        // A failure noticed at two places must still reach the host once.
        EXPECT_EQ(host->results.size(), 1u) << c.name;
        EXPECT_TRUE(SetupHelper::getCanEveryoneDownload()) << c.name;
        EXPECT_EQ(SetupHelper::getLimitMessage(), "old") << c.name;
    }
    // A client value the service does not know is refused.
    tablet()->setSwitches({});
    // Only the service's value changes, so the client goes on sending its usual one and no longer
    // matches.
    tablet()->setClientIdentification("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    host->results.clear();
    EXPECT_EQ(runTabletRequest(), ProtocolBase::kResultBadReply);
    // The service marks its log entry just after answering.
    ASSERT_TRUE(runUntil([&] { return svc().requestsTo("/fcgi-bin/getsession").back().status > 0; }));
    EXPECT_EQ(svc().requestsTo("/fcgi-bin/getsession").back().status, 403);
}

TEST_F(TabletSessionTest, WithoutANetworkTheResultComesAfterOneSecond) {
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
    auto request = PadUidSessionProtocal::initWithSid(std::string("S-1"), std::string("u-1"));
    request->setHost(host);
    request->startWork();
    // Work queued by the start has to run before the clock moves, so that the delay is already
    // counting. The steps of 0.9 and 0.2 then lie on either side of one second.
    kit::RunLoop::current().runPending();
    clock.advance(0.9);
    EXPECT_TRUE(host->results.empty());
    clock.advance(0.2);
    EXPECT_EQ(host->results, (std::vector<int32_t>{ProtocolBase::kResultNoNetwork}));
    // The network is checked before anything is sent, so the service sees no request at all.
    EXPECT_TRUE(svc().requestsTo("/fcgi-bin/getsession").empty());
}

TEST_F(TabletSessionTest, AFailedConnectionGivesThree) {
    // Nothing listens on the proxy address.
    ProtocolSettings::setHost(ProtocolSettings::Host::KeepAliveProxy, "127.0.0.1:1");
    // A refused connection gives the same result as a reply that never arrives.
    EXPECT_EQ(runTabletRequest(), ProtocolBase::kResultHttpFailed);
}

TEST_F(TabletSessionTest, ASecondSessionReleasesTheRequestInFlight) {
    session().SetSession("S-1");
    // Holding the first request keeps it alive after the session lets it go. It can then still be
    // examined, and its address cannot be reused by the second, which would spoil the comparison
    // below.
    auto first = session().tabletSessionRequest();
    ASSERT_TRUE(first);
    session().SetSession("S-2");
    auto second = session().tabletSessionRequest();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->host()) << "detached: it reports to nobody";
    EXPECT_FALSE(first->net()) << "its exchange is cancelled";
    // From here on only the second request can clear the pointer, because the first has no host
    // left.
    ASSERT_TRUE(runUntil([&] { return !session().tabletSessionRequest(); }));
    auto log = svc().requestsTo("/fcgi-bin/getsession");
    ASSERT_FALSE(log.empty());
    // The first request may have reached the service before it was cancelled, so only the last
    // entry is checked.
    EXPECT_NE(log.back().body.find("<sid>S-2</sid>"), std::string::npos);
}

TEST_F(TabletSessionTest, AForbiddenSessionStopsTheBasePathButForTwoCommands) {
    // With the session id "FORBIDDEN", command 102 is stopped before sending, while 113 and 254 go
    // out as usual.
    struct Case {
        int32_t cid;
        bool sent;
    } cases[] = {{102, false}, {113, true}, {254, true}};
    for (const auto& c : cases) {
        svc().clearLog();
        host->results.clear();
        // The host name also stands in the query. A plain search and replace for the proxy would
        // change both places, and the target checked below would differ.
        auto probe = std::make_shared<ProbeProtocol>("http://pad.lirvo.test:" + port + "/probe?h=pad.lirvo.test", false);
        probe->setCid(c.cid);
        probe->setHost(host);
        // The call goes straight to the probe, past the robot, so the test chooses the session id
        // itself.
        probe->continueWorkWith("u-1", "FORBIDDEN");
        if (c.sent) {
            ASSERT_TRUE(runUntil([&] { return !host->results.empty(); })) << c.cid;
            auto log = svc().requestsTo("/probe");
            ASSERT_EQ(log.size(), 1u) << c.cid;
            EXPECT_EQ(log[0].target, "/probe?h=pad.lirvo.test") << "only the host part is replaced";
            EXPECT_EQ(log[0].header("host"), "pad.lirvo.test:" + port);
            auto elements = elementsOf(log[0].body);
            // This must hold before the elements are indexed, as a body that failed to parse gives
            // an empty list.
            ASSERT_GE(elements.size(), 12u);
            EXPECT_EQ(elements[0], (std::pair<std::string, std::string>{"uid", "u-1"}));
            EXPECT_EQ(elements[1], (std::pair<std::string, std::string>{"sid", "FORBIDDEN"}));
            bool hasKivo = false;
            for (auto& e : elements) hasKivo = hasKivo || e.first == "kivo";
            // Of the two commands that are sent, only 113 leaves out kivo.
            EXPECT_EQ(hasKivo, c.cid != 113) << c.cid;
            // The object's own data follows the common elements, and the escaped text comes back
            // unchanged.
            EXPECT_EQ(elements.back(), (std::pair<std::string, std::string>{"probe", "<&>"}));
        } else {
            kit::RunLoop::current().runPending();
            // The refusal comes after half a second: nothing at 0.4, one result at 0.6.
            clock.advance(0.4);
            EXPECT_TRUE(host->results.empty());
            clock.advance(0.2);
            EXPECT_EQ(host->results, (std::vector<int32_t>{ProtocolBase::kResultForbidden}));
            EXPECT_TRUE(svc().requestsTo("/probe").empty());
        }
    }
}

TEST_F(TabletSessionTest, TheRobotLetsEveryWaitingObjectContinueOnceTheSessionComes) {
    auto a = std::make_shared<ProbeProtocol>("unused", true);
    auto b = std::make_shared<ProbeProtocol>("unused", true);
    auto robot = NetworkRobot::sharedNetworkRobot();
    // The first object starts the session request. The second finds it running and waits for the
    // same one.
    robot->requestForNetWork(a);
    robot->requestForNetWork(b);
    ASSERT_TRUE(robot->uidsessionProtocal());
    // The robot lets go of its session request once it is finished, so a null pointer means that
    // the waiting objects have been served.
    ASSERT_TRUE(runUntil([&] { return !robot->uidsessionProtocal(); }));

    ASSERT_EQ(a->continued.size(), 1u);
    ASSERT_EQ(b->continued.size(), 1u);
    // Both get the same user id and session id, and those are also the values that the robot and
    // the settings keep.
    EXPECT_EQ(a->continued[0], b->continued[0]);
    EXPECT_FALSE(a->continued[0].second.empty());
    EXPECT_EQ(robot->currentSID(), a->continued[0].second);
    EXPECT_EQ(SetupHelper::getUID(), a->continued[0].first);

    auto log = svc().requestsTo("/fcgi-bin/getsession");
    ASSERT_EQ(log.size(), 1u) << "one session request for both";
    auto elements = elementsOf(log[0].body);
    std::vector<std::string> names;
    for (auto& e : elements) names.push_back(e.first);
    // There is no sid here, since this request is the one that obtains it. Unlike the tablet
    // request, it puts OpenUDID before udid and adds mt.
    EXPECT_EQ(names, (std::vector<std::string>{"uid", "v", "cv", "cid", "ct", "eno", "mcc", "mnc", "OpenUDID", "udid",
                                               "chid", "nettype", "jailBroken", "os", "model", "mt", "netname"}));

    auto c = std::make_shared<ProbeProtocol>("unused", true);
    robot->requestForNetWork(c);
    // The run loop has not turned since the request, so the probe was continued within the call
    // itself.
    EXPECT_EQ(c->continued.size(), 1u) << "with a session an object continues at once";
}

TEST_F(TabletSessionTest, TheRobotPassesItsFailureToEveryWaitingObject) {
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
    auto a = std::make_shared<ProbeProtocol>("unused", true);
    auto b = std::make_shared<ProbeProtocol>("unused", true);
    a->setHost(host);
    b->setHost(host);
    NetworkRobot::sharedNetworkRobot()->requestForNetWork(a);
    NetworkRobot::sharedNetworkRobot()->requestForNetWork(b);
    kit::RunLoop::current().runPending();
    // A step of 1.1 seconds passes the one-second delay with which a missing network is reported.
    clock.advance(1.1);
    // Both probes share one host, so two entries mean one result for each waiting object.
    EXPECT_EQ(host->results, (std::vector<int32_t>{ProtocolBase::kResultNoNetwork, ProtocolBase::kResultNoNetwork}));
    EXPECT_TRUE(a->continued.empty());
    // The failed request is released as well, and the robot does not stay tied to it.
    EXPECT_FALSE(NetworkRobot::sharedNetworkRobot()->uidsessionProtocal());
}
