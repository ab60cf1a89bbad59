#pragma once
// The local service for tests: one instance per test process on a free loopback port, with
// its faults cleared and its request log emptied before every test of a ServiceTest fixture.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "service/Service.h"

namespace lirvo::test {

// The running service (started on first use).
service::Service& testService();
// The generated catalogue (catalogue.json).
const nlohmann::json& testCatalogue();
// The bytes of a catalogue file ("music/1000001.mp3").
std::string catalogueFile(const std::string& relative);

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    service::Service& svc() { return testService(); }
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;
    void fault(const service::Fault& f) { testService().addFault(f); }
};

}  // namespace lirvo::test

namespace lirvo::service {
class XmlProtocol;
}

namespace lirvo::test {

// A service test that speaks to the XML protocol's answers directly (switches are cleared
// around every ServiceTest).
class XmlServiceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        xml = xmlProtocol();
        ASSERT_TRUE(xml);
    }
    static std::shared_ptr<service::XmlProtocol> xmlProtocol();
    std::shared_ptr<service::XmlProtocol> xml;
};

// Logs the demo account in at the service and has it hand out the key of one high-quality
// download of the song; "" when the service refuses.
std::string serviceDownloadKey(const std::string& songId, const std::string& kivo = "10001",
                               const std::string& password = "demo1234");

}  // namespace lirvo::test
