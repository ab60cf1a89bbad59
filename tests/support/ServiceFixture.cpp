#include "support/ServiceFixture.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "service/Reports.h"
#include "service/XmlProtocol.h"

namespace lirvo::test {

service::Service& testService() {
    static std::unique_ptr<service::Service> instance;
    static std::once_flag once;
    std::call_once(once, [] {
        instance = std::make_unique<service::Service>();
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

}  // namespace lirvo::test
