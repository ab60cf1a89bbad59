/*
 * Runs one local service for the whole test process and puts it back into a known state around a
 * ServiceTest. The first call to testService starts it, and the other functions reach it through
 * that call, so tests share its faults, log, switches and stream keys. TearDown clears them again,
 * except for the log, so that a later test without this fixture does not inherit them.
 */
#include "support/ServiceFixture.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CParseXMLDownloadKey.h"
#include "service/Reports.h"
#include "service/XmlProtocol.h"

namespace lirvo::test {

service::Service& testService() {
    static std::unique_ptr<service::Service> instance;
    static std::once_flag once;
    std::call_once(once, [] {
        instance = std::make_unique<service::Service>();
        // ADD_FAILURE does not stop the test: the instance is returned even so, and later calls do
        // not try to start it again.
        if (!instance->start()) ADD_FAILURE() << "the local service could not start";
    });
    return *instance;
}

std::string catalogueFile(const std::string& relative) {
    std::ifstream in(testService().dataDir() + "/" + relative, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const nlohmann::json& testCatalogue() {
    // Exceptions are off, so a missing or malformed file gives a discarded json value instead of a
    // throw.
    static const nlohmann::json catalogue = nlohmann::json::parse(catalogueFile("catalogue.json"), nullptr, false);
    return catalogue;
}

void ServiceTest::SetUp() {
    testService().clearFaults();
    testService().clearLog();
    if (auto xml = service::XmlProtocol::of(testService())) xml->setSwitches({});
    if (auto reports = service::Reports::of(testService())) reports->setSwitches({});
    testService().setStreamKeys({});
}

void ServiceTest::TearDown() {
    testService().clearFaults();
    if (auto xml = service::XmlProtocol::of(testService())) xml->setSwitches({});
    if (auto reports = service::Reports::of(testService())) reports->setSwitches({});
    testService().setStreamKeys({});
}

std::shared_ptr<service::XmlProtocol> XmlServiceTest::xmlProtocol() { return service::XmlProtocol::of(testService()); }

std::string ServiceTest::url(const std::string& path) const { return testService().baseUrl() + path; }

// The login (cid 113, password as its MD5) must come before the download request (cid 127). Its
// answer is not looked at; a refusal shows in the second answer, which then fails to parse or
// holds no ltk.
std::string serviceDownloadKey(const std::string& songId, const std::string& kivo, const std::string& password) {
    auto xml = service::XmlProtocol::of(testService());
    if (!xml) return {};
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>S1</sid><v>171</v>";
    xml->answer(head + "<cid>113</cid><favor><seq>101</seq><reqtype>1</reqtype><kivo>" + kivo + "</kivo><pass>" +
                md5sum(password) + "</pass></favor></root>");
    CParseXMLDownloadKey parser(2);
    if (!parser.Parse(xml->answer(head + "<kivo>" + kivo + "</kivo><cid>127</cid><super><req>4</req><id>" + songId +
                                  "</id></super></root>")))
        return {};
    return parser.ltk.value_or("");
}

}  // namespace lirvo::test
