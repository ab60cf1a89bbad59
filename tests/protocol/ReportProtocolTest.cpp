// The JSON protocol objects, the reports and the lyric request, against the local service.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LvModel/SingerInfo.h"
#include "LvModel/SongInfo.h"
#include "LvModel/SongInfoManager.h"
#include "LvSetup/SetupHelper.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Utf16.h"
#include "kit/store/Files.h"
#include "kit/net/Reachability.h"
#include "protocol/Base64Helper.h"
#include "protocol/ErrorReportProtocol.h"
#include "protocol/LirvoStat.h"
#include "protocol/LyricProtocol.h"
#include "protocol/NetworkRobot.h"
#include "protocol/ProtocolBaseJason.h"
#include "protocol/ProtocolFixture.h"
#include "protocol/StatProtocol.h"
#include "service/Reports.h"
#include "support/ReplyFrameBuilder.h"
#include "support/ServiceFixture.h"

using lirvo::service::Reports;
using lirvo::service::ReportSwitches;

namespace {

// Collects the results a protocol object hands to its host, in order, so that run() can see both
// that a result came and that it came once.
struct ResultLog : ProtocolHostDelegate {
    std::vector<int32_t> results;
    void hostCallBackWithWorkProtocol(ProtocolBase&, int32_t result) override { results.push_back(result); }
};

// The children of a request document's root, by name.
std::map<std::string, std::string> elementsOf(const std::string& body) {
    // Text that does not parse gives an empty map, an element without text gives "", and a
    // repeated name keeps its last value. Indexing the map with a missing name also gives "", so a
    // test that an element is absent has to use count().
    tinyxml2::XMLDocument doc;
    doc.Parse(body.data(), body.size());
    std::map<std::string, std::string> out;
    if (!doc.RootElement()) return out;
    for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        out[e->Name()] = e->GetText() ? e->GetText() : "";
    return out;
}

// A JSON reply: the 5 head bytes, then the gzip stream of the text.
std::string jsonReply(const std::string& text) { return testframe::frame(text); }

}  // namespace

class ReportProtocolTest : public ProtocolFixture {
protected:
    // The base set-up runs first because it resets ProtocolSettings and would wipe the addresses
    // set here. The service is shared between tests, so its faults, log and switches are cleared
    // as well.
    void SetUp() override {
        ProtocolFixture::SetUp();
        svc().clearFaults();
        svc().clearLog();
        reports()->setSwitches({});
        port = std::to_string(svc().port());
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        ProtocolSettings::setHost(ProtocolSettings::Host::Protocol, "pad.lirvo.test:" + port);
        // Requests carry the made-up host name in their Host header but travel to the local
        // service, which is how the tests can check the name without any name lookup.
        ProtocolSettings::setHost(ProtocolSettings::Host::KeepAliveProxy, "127.0.0.1:" + port);
        kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
        SongInfoManager::resetForTesting();
        host = std::make_shared<ResultLog>();
    }
    // Puts back what the base class does not know of: the service's switches and faults, the
    // network override and the song manager.
    void TearDown() override {
        reports()->setSwitches({});
        kit::ReachabilityMonitor::setOverride(std::nullopt);
        SongInfoManager::resetForTesting();
        ProtocolFixture::TearDown();
        svc().clearFaults();
    }
    lirvo::service::Service& svc() { return lirvo::test::testService(); }
    void fault(const lirvo::service::Fault& f) { svc().addFault(f); }
    std::shared_ptr<Reports> reports() { return Reports::of(svc()); }
    bool runUntil(const std::function<bool()>& done) { return kit::RunLoop::current().runUntil(done, 10.0); }
    // Starts the object with the recording host and waits for its one result.
    int32_t run(const std::shared_ptr<ProtocolBase>& protocol) {
        host->results.clear();
        protocol->setHost(host);
        protocol->startWork();
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // If no result comes within the limit, the function returns -1.
        EXPECT_TRUE(runUntil([&] { return !host->results.empty(); }));
        EXPECT_EQ(host->results.size(), 1u);
        return host->results.empty() ? -1 : host->results.back();
    }

    std::string port;
    std::shared_ptr<ResultLog> host;
};

// The code is preset to -5, a value no reply contains, so the table can tell a code that was left
// alone from one that was written. A missing code is written as 0, a numeric string is converted,
// and broken JSON writes 911. Damage found before the JSON stage, such as a short head, a bad gzip
// stream or invalid UTF-8, leaves -5. The reply with zero bytes is given its length, 13, since a
// plain literal would end at the first zero.
TEST(JsonReply, TheReadingTable) {
    struct {
        std::string reply;
        bool read;
        int32_t code;
    } cases[] = {
        {jsonReply("{\"code\":0,\"msg\":\"ok\"}"), true, 0},
        {jsonReply("{\"msg\":\"no code\"}"), true, 0},
        {jsonReply("{\"code\":\"12\"}"), true, 12},
        {jsonReply(""), false, -5},            // empty text: the code is left as it was
        {jsonReply("{\"code\":"), false, 911},  // no JSON
        {"@abc", false, -5},                    // 4 bytes
        {std::string("@\0\0\0\5not gzip", 13), false, -5},
        {jsonReply("\xff\xfe"), false, -5},     // no UTF-8 text
    };
    for (const auto& c : cases) {
        // Deriving gives access to the protected code and to the parse hook, so the reading can be
        // tested without sending a request.
        struct Probe : AppRecDataReportProtocol {
            void onParseJasonData(const nlohmann::json& v) override { parsed = v; }
            void preset(int32_t code) { returnCode_ = code; }
            nlohmann::json parsed;
        };
        auto probe = std::make_shared<Probe>();
        probe->preset(-5);
        EXPECT_EQ(probe->parseCompressedData(c.reply), c.read) << c.reply.size();
        EXPECT_EQ(probe->returnCode(), c.code) << c.reply.size();
    }
}

// The number getters are lenient: "42x" reads as its leading 42, while null, a missing key and a
// value that is no dictionary read as 0. The string getter decodes Base64 on request and returns
// no value for null.
TEST(JsonReply, DictionaryGettersAndTheJsonHost) {
    const nlohmann::json d = {{"n", 7}, {"t", "42x"}, {"z", nullptr}, {"b", true}, {"s", "5L2g5aW9"}, {"bad", "%%"}};
    EXPECT_EQ(ProtocolBaseJason::getIntegerFromDictionary(d, "n"), 7);
    EXPECT_EQ(ProtocolBaseJason::getLongLongFromDictionary(d, "t"), 42);
    EXPECT_EQ(ProtocolBaseJason::getIntegerFromDictionary(d, "z"), 0);
    EXPECT_EQ(ProtocolBaseJason::getIntegerFromDictionary(d, "missing"), 0);
    EXPECT_EQ(ProtocolBaseJason::getIntegerFromDictionary(nlohmann::json::array(), "n"), 0);
    EXPECT_TRUE(ProtocolBaseJason::getBoolFromDictionary(d, "b"));
    EXPECT_EQ(ProtocolBaseJason::getStringFromDictionary(d, "s", true), "你好");
    EXPECT_EQ(ProtocolBaseJason::getStringFromDictionary(d, "s", false), "5L2g5aW9");
    EXPECT_EQ(ProtocolBaseJason::getStringFromDictionary(d, "z", false), std::nullopt);

    ProtocolBase::resetHostsForTesting();
    ProtocolSettings::setHost(ProtocolSettings::Host::Json, "json.test");
    // The host in the address is replaced at each place it occurs, in the query too, and
    // regardless of case: both A.b and a.B become json.test.
    EXPECT_EQ(ProtocolBaseJason::getProperJsonUrl(std::string("http://A.b/x?h=a.B/y")), "http://json.test/x?h=json.test/y");
    EXPECT_EQ(ProtocolBaseJason::getProperJsonUrl(std::string()), "");
    EXPECT_EQ(ProtocolBaseJason::getProperJsonUrl(std::nullopt), std::nullopt);
    // This test has no fixture, so it has to put the settings and hosts back itself.
    ProtocolSettings::resetForTesting();
    ProtocolBase::resetHostsForTesting();
}

// The result and the return code answer different questions. The result is 0 when the reply could
// be read, even if the service reports code 7 in it; an empty or broken reply gives 1. An error
// report follows the code 7 case alone: broken JSON sets 911 but sends none.
TEST_F(ReportProtocolTest, TheChannelReportAndItsErrorReport) {
    std::vector<std::string> logged;
    // The sink writes into a local vector, so it must be removed before the test returns. Debug
    // level lets the most detailed lines through for the search at the end.
    kit::log::setSink([&](kit::log::Level, const std::string& s) { logged.push_back(s); });
    const auto oldLevel = kit::log::level();
    kit::log::setLevel(kit::log::Level::Debug);

    struct {
        ReportSwitches::ActData answer;
        int code;
        int32_t result, returnCode;
        size_t errorReports;
    } cases[] = {
        {ReportSwitches::ActData::Code, 0, 0, 0, 0},
        {ReportSwitches::ActData::NoCode, 0, 0, 0, 0},
        {ReportSwitches::ActData::Empty, 0, 1, 0, 0},
        {ReportSwitches::ActData::BrokenJson, 0, 1, 911, 0},
        {ReportSwitches::ActData::Code, 7, 0, 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer) * 100 + c.code);
        svc().clearLog();
        reports()->setSwitches({c.answer, c.code, false});
        auto report = std::make_shared<AppRecDataReportProtocol>();
        report->setRecChid(31);
        EXPECT_EQ(run(report), c.result);
        EXPECT_EQ(report->returnCode(), c.returnCode);
        // The error report is a second request that starts on its own and has no result in the
        // host's log. Without this wait its request could be missing from the service log when it
        // is counted.
        ASSERT_TRUE(runUntil([] { return ErrorReportProtocol::reportsInFlight() == 0; }));
        auto sent = svc().requestsTo("/fcgi-bin/3g_actdata_rpt");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("host"), "pad.lirvo.test:" + port);
        auto body = elementsOf(sent[0].body);
        EXPECT_EQ(body["cid"], "269");
        EXPECT_EQ(body["gl"], "31");
        auto errors = svc().requestsTo("/fcgi-bin/3g_err_mntr");
        ASSERT_EQ(errors.size(), c.errorReports);
        if (!errors.empty()) {
            auto e = elementsOf(errors[0].body);
            EXPECT_EQ(e["cid"], "256");
            // The error report has its own cid, 256, and names the request it is about in mntrcid:
            // 269 is the cid the channel report sent above. The service's code goes into err.
            EXPECT_EQ(e["mntrcid"], "269");
            EXPECT_EQ(e["failtype"], "2");
            EXPECT_EQ(e["err"], "7");
            EXPECT_EQ(e["reason"], "");
            EXPECT_EQ(errors[0].status, 200);
        }
    }
    kit::log::setLevel(oldLevel);
    kit::log::setSink({});
    const auto sid = NetworkRobot::sharedNetworkRobot()->currentSID();
    // The search below needs a real session id: looking for an empty string succeeds at position 0
    // and would fail on each line.
    ASSERT_TRUE(sid && !sid->empty());
    for (const auto& line : logged) EXPECT_EQ(line.find(*sid), std::string::npos) << line;
}

// With the server choice at 2, a GET request goes out under the Alternative2 host and not under
// the configured JSON host. The two names differ, so the Host header shows which one was used.
TEST_F(ReportProtocolTest, AServerChoiceSendsJsonGetsThroughTheProxy) {
    struct GetReport : AppRecDataReportProtocol {
        GetReport() { setBGetXml(true); }
    };
    ProtocolSettings::setHost(ProtocolSettings::Host::Json, "json.lirvo.test:" + port);
    SetupHelper::setDefaultBaseBovaHost(2);
    ProtocolSettings::setHost(ProtocolSettings::Host::Alternative2, "pad.lirvo.test:" + port);
    // Has to come after the choice and the addresses are set, so that the hosts are worked out
    // from them.
    ProtocolBase::freshHost();
    run(std::make_shared<GetReport>());
    auto sent = svc().requestsTo("/fcgi-bin/3g_actdata_rpt");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].header("host"), "pad.lirvo.test:" + port) << "the JSON host, through the proxy";
    // The fixture's resets do not call SetupHelper, so the choice is put back by hand.
    SetupHelper::setDefaultBaseBovaHost(0);
}

// The lyric must match the catalogue file byte for byte. The later requests reuse the same song
// number, which makes the presence or absence of gl in the body the visible difference between the
// two ways of asking.
TEST_F(ReportProtocolTest, TheLyricOfASong) {
    auto manager = SongInfoManager::sharedSongInfoManager();
    auto song = manager->getSongWithId(1000001, SongInfo::kOnline, std::string("花开的告白"), std::nullopt);
    song->setSingerInfo(manager->getSingerWithId(3001, "林晓月", std::nullopt));
    auto lyric = std::make_shared<LyricProtocol>();
    lyric->setSong(song);
    EXPECT_EQ(run(lyric), 0);
    ASSERT_TRUE(lyric->lyricText());
    EXPECT_EQ(*lyric->lyricText(), lirvo::test::catalogueFile("lrc/1000001.lrc"));
    // The service log is not cleared between the requests of this test, so back() picks the latest
    // one.
    auto body = elementsOf(svc().requestsTo("/fcgi-bin/3g_lyric").back().body);
    EXPECT_EQ(body["cid"], "111");
    EXPECT_EQ(body["gt"], "1");
    EXPECT_EQ(body["gl"], "1000001");

    // Two items: nothing is taken.
    reports()->setSwitches({ReportSwitches::ActData::Code, 0, true});
    auto twice = std::make_shared<LyricProtocol>();
    twice->setSong(song);
    // The result is still 0, because the reply itself was readable. A caller has to look at
    // lyricText() to learn whether there is a lyric.
    EXPECT_EQ(run(twice), 0);
    EXPECT_FALSE(twice->lyricText());

    // A song known by its WiFi address is asked by its names only.
    reports()->setSwitches({});
    auto wifiSong = manager->getSongWithId(1000001, SongInfo::kWifiOnly, std::string("花开的告白"), std::nullopt);
    wifiSong->setSingerInfo(manager->getSingerWithId(3001, "林晓月", std::nullopt));
    auto byName = std::make_shared<LyricProtocol>();
    byName->setSong(wifiSong);
    EXPECT_EQ(run(byName), 0);
    body = elementsOf(svc().requestsTo("/fcgi-bin/3g_lyric").back().body);
    // Uses count() because indexing would turn a missing element into an empty one.
    EXPECT_EQ(body.count("gl"), 0u);
    EXPECT_EQ(byName->lyricText(), lyric->lyricText());
}

// Follows one upload from the raw record text to the document the service unpacks, and checks that
// the session id, which is part of that document, does not reach the log.
TEST_F(ReportProtocolTest, TheStatisticsUploadIsAGzipDocument) {
    std::vector<std::string> logged;
    kit::log::setSink([&](kit::log::Level, const std::string& s) { logged.push_back(s); });
    const auto oldLevel = kit::log::level();
    kit::log::setLevel(kit::log::Level::Debug);
    auto upload = std::make_shared<StatProtocol>();
    upload->setStats("<item cmd=\"5\" />\r\n");
    EXPECT_EQ(run(upload), 0);
    kit::log::setLevel(oldLevel);
    kit::log::setSink({});
    const std::string sid = NetworkRobot::sharedNetworkRobot()->currentSID().value_or("?");
    for (const auto& line : logged) EXPECT_EQ(line.find(sid), std::string::npos) << "the body by its length only";
    auto sent = svc().requestsTo("/fcgi-bin/imusic_tj");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, 200);
    // The logged body is still compressed; statDocument unpacks it and gives no value if that
    // fails, so the result is checked before use.
    auto text = Reports::statDocument(sent[0].body);
    ASSERT_TRUE(text);
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // document.
    EXPECT_EQ(text->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><uid>", 0), 0u);
    auto body = elementsOf(*text);
    EXPECT_EQ(body["cid"], "228");
    EXPECT_EQ(body["v"], "90");
    EXPECT_EQ(body["ct"], "1");
    EXPECT_EQ(body["sid"], NetworkRobot::sharedNetworkRobot()->currentSID().value_or("?"));
    // The records are inserted as they are, without escaping, right before the closing root tag.
    // They must therefore already be well-formed elements, which getInfo() provides.
    EXPECT_NE(text->find("<item cmd=\"5\" />\r\n</root>"), std::string::npos);
}

// The statistics collector.

class StatCollectorTest : public ReportProtocolTest {
protected:
    // Runs after the base set-up, so the collector starts on fresh protocol singletons and a local
    // service. TearDown goes the other way round and drops the collector before what it uses.
    void SetUp() override {
        ReportProtocolTest::SetUp();
        LirvoStat::resetForTesting();
        StatInfo::resetForTesting();
    }
    void TearDown() override {
        LirvoStat::resetForTesting();
        StatInfo::resetForTesting();
        ReportProtocolTest::TearDown();
    }
    std::shared_ptr<LirvoStat> stat() { return LirvoStat::sharedLirvoStat(); }
    // The marker tells a missing file from an empty one.
    std::string fileText() { return kit::Files::readFile(stat()->currentFile()).value_or("(none)"); }
    // protocol() holds the upload under way and becomes null when it ends. It is also null when
    // none has started, in which case this returns true at once; tests that need proof of an
    // upload check protocol() or the service log as well.
    bool waitForUpload() {
        return runUntil([this] { return !stat()->protocol(); });
    }
    std::vector<lirvo::service::LoggedRequest> uploads() { return svc().requestsTo("/fcgi-bin/imusic_tj"); }
    static std::shared_ptr<StatInfo> record(int32_t cmd) {
        auto r = std::make_shared<StatInfo>();
        // The value comes first and the key second.
        r->setInt(cmd, "cmd");
        return r;
    }
};

// Some builders return null instead of a record: the AirPlay one on its second call, the share one
// for type 2. Callers have to check. A missing song is accepted and gives subid "0".
TEST(StatInfoRecord, BuildersAndEscapedValues) {
    // The once-per-process mark may have been set by an earlier test; without this reset the first
    // AirPlay call could return null.
    StatInfo::resetForTesting();
    auto notice = StatInfo::buildMoreNoticeClickWithType(1, 7);
    EXPECT_EQ(notice->valueForKey("cmd"), "33");
    EXPECT_EQ(notice->valueForKey("noticeid"), "7");
    EXPECT_EQ(notice->valueForKey("Kivo"), "123456");
    EXPECT_TRUE(notice->valueForKey("optime"));
    EXPECT_TRUE(StatInfo::buildAirPlayButtonShow());
    EXPECT_FALSE(StatInfo::buildAirPlayButtonShow()) << "once per process";
    EXPECT_EQ(StatInfo::buildAppShareTo(1)->valueForKey("cmd"), "42");
    EXPECT_FALSE(StatInfo::buildAppShareTo(2));
    auto stop = StatInfo::buildSongStopStatWithSong(nullptr, 1, 6, std::nullopt, 21, 30, 0, std::nullopt);
    EXPECT_EQ(stop->valueForKey("subid"), "0");
    EXPECT_EQ(stop->valueForKey("from"), "");
    EXPECT_FALSE(StatInfo::buildLostCache(0, 0, 0, std::nullopt, std::string("m"), std::nullopt)->valueForKey("os"));

    auto r = std::make_shared<StatInfo>();
    // The value closes its own attribute and opens a second item if it is written unescaped.
    // Parsing the line has to give one element whose txt is the original text, quotes and brackets
    // included.
    r->setObject(std::string("a\" evil=\"1\" /><item cmd=\"9"), "txt");
    const std::string line = r->getInfo();
    EXPECT_EQ(line.rfind("<item ", 0), 0u);
    // Each record ends in its own CR LF, so records can be joined in the file without a separator.
    EXPECT_EQ(line.substr(line.size() - 4), "/>\r\n");
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(line.data(), line.size()), tinyxml2::XML_SUCCESS);
    EXPECT_FALSE(doc.RootElement()->NextSiblingElement()) << "one record";
    EXPECT_FALSE(doc.RootElement()->Attribute("evil"));
    EXPECT_STREQ(doc.RootElement()->Attribute("txt"), "a\" evil=\"1\" /><item cmd=\"9");
}

// The stack is stored as Base64 of a small text: two version lines, then the frames, each ended by
// a line feed. Runs of blanks shrink to one, so "a    b" becomes "a b", and an empty version is
// written as 0.
TEST(StatInfoRecord, TheCrashStack) {
    auto stackOf = [](const std::vector<std::string>& lines, const std::string& build) {
        auto r = StatInfo::buildCrashInfoWithOS(std::string("6.0"), std::string("1.0"), std::string("pad"),
                                                std::string("t"), lines, build, "");
        EXPECT_EQ(r->valueForKey("cmd"), "11");
        return Base64Helper::getDecordString(r->valueForKey("stack").value_or("")).value_or("(broken)");
    };
    EXPECT_EQ(stackOf({"a    b", "c  d"}, "7"), "buildVersion:7\ninternalVersion:0\na b\nc d\n");
    // 1,500 three-byte characters: cut to 4,096 bytes, back to the last whole character.
    std::string han;
    for (int i = 0; i < 1500; ++i) han += "汉";
    const std::string cut = stackOf({han}, "");
    const std::string head = "buildVersion:0\ninternalVersion:0\n";
    ASSERT_EQ(cut.rfind(head, 0), 0u);
    // The limit applies to the frames without the two head lines. 4096 / 3 leaves a rest of 1, so
    // 1365 whole characters stay: 1365 * 3 = 4095 bytes, and the final line feed is cut off too.
    EXPECT_EQ(cut.size() - head.size(), 4095u);
    EXPECT_TRUE(kit::isValidUtf8(cut));
}

// The size is checked before the record is added and does not count the record itself. A file one
// byte below the limit is therefore extended past it, while one exactly at the limit is replaced
// and its old content dropped.
TEST_F(StatCollectorTest, ARecordAtTheLimitStartsANewFile) {
    ASSERT_TRUE(kit::Files::writeAtomically(stat()->currentFile(), std::string(LirvoStat::kFileLimit - 1, 'x')));
    stat()->addStatInfo(record(3));
    EXPECT_GT(fileText().size(), LirvoStat::kFileLimit) << "below the limit it appends";
    ASSERT_TRUE(kit::Files::writeAtomically(stat()->currentFile(), std::string(LirvoStat::kFileLimit, 'x')));
    auto r = record(4);
    stat()->addStatInfo(r);
    EXPECT_EQ(fileText(), r->getInfo());
    // The new file must carry the skip-backup mark again, since it replaces the earlier one.
    EXPECT_TRUE(kit::Files::hasSkipBackup(stat()->currentFile()));
}

// At most one upload runs at a time, and it covers the records that were in the file when it
// started. On success just those are removed, so a record added during the upload stays for the
// next one.
TEST_F(StatCollectorTest, AnUploadDropsWhatItSentAndKeepsTheRest) {
    stat()->uploadData();
    EXPECT_FALSE(stat()->protocol()) << "no file, nothing to send";
    auto first = record(1), late = record(2);
    stat()->addStatInfo(first);
    stat()->uploadData();
    ASSERT_TRUE(stat()->protocol());
    // Keeps the object so that the next check compares identity: a second call must leave the same
    // upload in place, not start another.
    auto inFlight = stat()->protocol();
    stat()->uploadData();
    EXPECT_EQ(stat()->protocol(), inFlight) << "a second upload waits for the first";
    // Added before the run loop gets to finish the upload, which puts it in the file but not in
    // the document already being sent.
    stat()->addStatInfo(late);
    ASSERT_TRUE(waitForUpload());
    EXPECT_EQ(fileText(), late->getInfo()) << "the record added meanwhile survives";
    auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    auto text = Reports::statDocument(sent[0].body);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(first->getInfo()), std::string::npos);
    EXPECT_EQ(text->find(late->getInfo()), std::string::npos);
}

// Result 1 drops the sent records, as success does, while kResultNoNetwork keeps them. A failed
// answer therefore does not lead to the same records being sent again.
TEST_F(StatCollectorTest, TheResultDecidesTheFile) {
    // 1: the server answered something unreadable; the records are gone.
    auto r = record(5);
    stat()->addStatInfo(r);
    fault({"/fcgi-bin/imusic_tj", 0, -1, 500});
    stat()->uploadData();
    ASSERT_TRUE(waitForUpload());
    EXPECT_EQ(fileText(), "(none)");

    // 2 (no network on the way): they stay for the next tick.
    svc().clearFaults();
    stat()->addStatInfo(r);
    stat()->uploadData();
    ASSERT_TRUE(stat()->protocol());
    // Calls the host method by hand with the result of a lost network, in place of waiting for the
    // real one. The collector must let go of the protocol object and leave the file as it was.
    stat()->hostCallBackWithWorkProtocol(*stat()->protocol(), ProtocolBase::kResultNoNetwork);
    EXPECT_FALSE(stat()->protocol());
    EXPECT_EQ(fileText(), r->getInfo());

    // Without a network nothing is sent.
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::None);
    // The file still holds the record here, so it is the missing network and not a lack of data
    // that stops the upload.
    stat()->uploadData();
    EXPECT_FALSE(stat()->protocol());
}

// The interval is tested from both sides: one second short starts nothing, the last second does.
// Moving the manual clock is not enough, as the timer fires when the run loop handles its pending
// work.
TEST_F(StatCollectorTest, TheTimerUploadsEveryTenMinutes) {
    auto r = record(6);
    stat()->addStatInfo(r);
    clock.advance(LirvoStat::kUploadInterval - 1);
    kit::RunLoop::current().runPending();
    EXPECT_FALSE(stat()->protocol());
    clock.advance(1);
    kit::RunLoop::current().runPending();
    ASSERT_TRUE(stat()->protocol());
    ASSERT_TRUE(waitForUpload());
    EXPECT_EQ(uploads().size(), 1u);
}

// These two uploads bypass the record file and the ten-minute timer, and each has its own slot
// apart from protocol(). They can run side by side, so the test waits until both slots are empty.
TEST_F(StatCollectorTest, CrashInformationAndTheChannelReportGoAtOnce) {
    auto crash = StatInfo::buildCrashInfoWithOS(std::string("6.0"), std::string("1"), std::string("pad"),
                                                std::string("t"), {"frame 1"}, "1", "2");
    stat()->uploadCrashInfo(crash);
    stat()->uploadAppRecData(12);
    ASSERT_TRUE(stat()->crashReoprterProtocol());
    ASSERT_TRUE(stat()->appRecDataReportProtocol());
    ASSERT_TRUE(runUntil([this] { return !stat()->crashReoprterProtocol() && !stat()->appRecDataReportProtocol(); }));
    auto sent = uploads();
    // One request is right here although two were sent: the channel report goes to a different
    // address and is checked below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(Reports::statDocument(sent[0].body).value_or("").find(crash->getInfo()), std::string::npos);
    EXPECT_EQ(elementsOf(svc().requestsTo("/fcgi-bin/3g_actdata_rpt").at(0).body)["gl"], "12");
    EXPECT_EQ(fileText(), "(none)") << "the record file is not touched";
}
