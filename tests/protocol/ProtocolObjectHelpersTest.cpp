// The helpers of the protocol objects: Base64, the libxml2 readers, the version code, the
// stopwatches, the channel id, the device facts and the host lookup.
#include <gtest/gtest.h>

#include <string>

#include "LvUtils/ComHelper.h"
#include "kit/core/Clock.h"
#include "kit/net/Reachability.h"
#include "kit/store/Device.h"
#include "protocol/Base64Helper.h"
#include "protocol/ComInfo.h"
#include "protocol/Hourglass.h"
#include "protocol/LirvoChid.h"
#include "protocol/ProtocolBase.h"
#include "protocol/XmlHelpers.h"
#include "support/TempHome.h"

namespace {

// Gives the same bytes for the same index on each call, so bytes(54) is a prefix of bytes(55); the
// wrapping cases below rely on that. The cast keeps the low eight bits, and as 7 is odd, the first
// 256 values are all different.
std::string bytes(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 7 + 1);
    return out;
}

}  // namespace

// 54 bytes are 18 groups of three and give 18 * 4 = 72 characters, exactly one full line, so this
// is the smallest input that gets a CR LF.
TEST(Base64HelperTest, WrappedAndUnwrappedForms) {
    const std::string line = Base64Helper::getEncodedDataWithoutWarpped(bytes(54));
    ASSERT_EQ(line.size(), 72u);

    struct Case {
        size_t count;
        bool wrap;
        std::string expected;
    } cases[] = {
        {54, true, line + "\r\n"},
        {55, true, line + "\r\n" + Base64Helper::getEncodedDataWithoutWarpped(bytes(55)).substr(72)},
        {0, true, ""},
    };
    // The size function must predict the encoder's output to the byte, since callers size buffers
    // with it: 54 bytes give 72 + 2 = 74, 55 bytes give 74 + 4 = 78, and no bytes give 0.
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Helper::getEncordData(bytes(c.count)), c.expected) << c.count;
        EXPECT_EQ(base64_wrapped_size(c.count), c.expected.size()) << c.count;
    }
    // Skips the 72 characters and the CR LF of the first line. The one byte left over becomes two
    // characters and two pads.
    const std::string tail = Base64Helper::getEncordData(bytes(55)).substr(74);
    EXPECT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail.substr(2), "==") << "no CR LF after a short last line";

    // 100 bytes need 34 groups, the last one padded, so 34 * 4 = 136 characters.
    const std::string unwrapped = Base64Helper::getEncodedDataWithoutWarpped(bytes(100));
    EXPECT_EQ(unwrapped.size(), 136u);
    EXPECT_EQ(unwrapped.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64Helper::getEncordString("iPad"), "aVBhZA==");
}

// The length argument goes in as the capacity of the buffer, and a capacity that is too small
// makes the call return false. Ten bytes need 16 characters and no line end, so the encoder is
// offered 15.
TEST(Base64HelperTest, TooLittleSpaceIsRefused) {
    const std::string in = bytes(10);
    char out[16];
    size_t length = base64_wrapped_size(10) - 1;
    EXPECT_FALSE(base64_encode_wrapped(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out, &length, true));
    unsigned char decoded[8];
    length = sizeof decoded;
    EXPECT_FALSE(base64_decode_skipping("aGVsbG8gd29ybGQ=", 16, decoded, &length)) << "needs 12";
}

// Characters outside the alphabet are skipped wherever they stand, and the first pad ends the
// reading even if more text follows. Pads are not required: "a*G!k" leaves "aGk", three characters
// that give the two bytes of "hi".
TEST(Base64HelperTest, DecodingSkipsBlanksAndStopsAtTheFirstPad) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"aGVsbG8=", "hello"},
        {" aG Vs\r\nbG\t8=", "hello"},
        {"aGVsbG8=IGlnbm9yZWQ=", "hello"},
        {"aGk=", "hi"},
        {"aA==", "h"},
        {"a*G!k", "hi"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64Helper::getDecordData(c.text), c.expected) << c.text;
    EXPECT_EQ(Base64Helper::getDecordString(Base64Helper::getEncordString("保护知识版权")), "保护知识版权");
    // The four characters decode to FF FE FD. The string form checks the encoding and returns no
    // value, while the data form would have no such check to fail.
    EXPECT_EQ(Base64Helper::getDecordString("//79"), std::nullopt) << "bytes that are no UTF-8";
}

// The XPath readers for text and numbers need exactly one match: two matches or none read as "" or
// 0. The raw query still hands back both nodes, but gives null when nothing matches.
TEST(XmlHelpersTest, XPathAndNodeReadings) {
    XmlDocument doc = xml_read_document(
        "<?xml version=\"1.0\"?><root><a>42</a><b>x</b><b>y</b><c>abc</c><d>aGVsbG8=</d><e>-9000000000</e></root>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(xml_xpath_int(doc.get(), "/root/a"), 42);
    EXPECT_EQ(xml_xpath_string(doc.get(), "/root/b", false), "") << "two matches";
    EXPECT_EQ(xml_xpath_string(doc.get(), "/root/missing", false), "");
    EXPECT_EQ(xml_xpath_int(doc.get(), "/root/b"), 0);
    EXPECT_EQ(xml_xpath_string(doc.get(), "/root/d", true), "hello");
    EXPECT_FALSE(xml_xpath_content(doc.get(), "/root/b"));
    EXPECT_FALSE(xml_xpath_query(doc.get(), "/root/missing"));
    EXPECT_EQ(xml_xpath_query(doc.get(), "/root/b")->nodesetval->nodeNr, 2);

    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The nodes found here belong to the document, so doc has to outlive them. A name that is not
    // there gives null, which the node readers accept.
    auto child = [&](const char* name) {
        for (xmlNode* n = root->children; n; n = n->next)
            if (xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(name))) return n;
        // The cast gives both return statements the type xmlNode*; a bare nullptr would break the
        // deduction of the lambda's return type.
        return static_cast<xmlNode*>(nullptr);
    };
    EXPECT_EQ(xml_node_int(child("c")), 0) << "not a number";
    EXPECT_EQ(xml_node_int(child("a")), 42);
    EXPECT_EQ(xml_node_int(nullptr), 0);
    // The value does not fit in 32 bits, so it shows that the 64-bit reader does not pass through
    // an int.
    EXPECT_EQ(xml_node_int64(child("e")), -9000000000LL);
    EXPECT_EQ(xml_node_string(child("d"), true), "hello");
    EXPECT_EQ(xml_node_string(child("c"), false), "abc");
    EXPECT_EQ(xml_node_string(nullptr, false), "");

    EXPECT_FALSE(xml_read_document("not xml"));
    EXPECT_FALSE(xml_read_document(""));
}

TEST(ProtocolBaseTest, ClientVersionCode) {
    const std::string saved = kit::Device::appVersion();
    struct Case {
        const char* version;
        const char* code;
    } cases[] = {{"3.4.5", "30405"}, {"1.2", "10200"}, {"2", "20000"}, {"1.2.3.4", "10204"}};
    for (const auto& c : cases) {
        kit::Device::setAppVersion(c.version);
        EXPECT_EQ(ProtocolBase::getCVStr(), c.code) << c.version;
    }
    kit::Device::setAppVersion(saved);
}

// Time moves by clock.advance alone, so the sums are exact: 2 + 1 = 3 seconds at the pause, the 5
// paused seconds are not counted, and 1.5 more make 4.5 at the stop. Unknown names read as 0.
TEST(HourglassTest, StartPauseAndStop) {
    kit::ManualClock clock;
    Hourglass::resetForTesting();
    auto& glasses = Hourglass::sharedHourglass();
    EXPECT_EQ(glasses.stopByName("never"), 0);
    EXPECT_EQ(glasses.pauseByName("never"), 0);

    glasses.startByName("a");
    clock.advance(2.0);
    glasses.startByName("a");  // already running: keeps its first start
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(glasses.pauseByName("a"), 3.0);
    clock.advance(5.0);  // paused
    glasses.startByName("a");
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(glasses.stopByName("a"), 4.5);
    EXPECT_EQ(glasses.stopByName("a"), 0) << "a stopped name is gone";
    Hourglass::resetForTesting();
}

TEST(LirvoChidTest, WithoutTheResourceTheChannelIsOhOhOne) {
    testsupport::TempHome home;
    // Points the lookup at an empty home so that no channel resource is found; the reset without a
    // path at the end undoes this for later tests.
    LirvoChid::resetForTesting(home.path());
    EXPECT_EQ(LirvoChid::getGeneralChid(), "001");
    LirvoChid::resetForTesting();
}

TEST(ComInfoTest, NoJailbreakAndNoCarrier) {
    EXPECT_FALSE(ComInfo::getJailBroken()) << "a shell on the machine is no jailbreak";
    EXPECT_EQ(ComInfo::getMCC(), "");
    EXPECT_EQ(ComInfo::getMNC(), "");
    EXPECT_EQ(ComInfo::getNetworkName(), "");
}

TEST(ComHelperHostTest, AddressOfAHostName) {
    struct Case {
        std::optional<kit::NetworkKind> network;
        std::optional<std::string> host;
        std::string expected;
    } cases[] = {
        {kit::NetworkKind::None, std::string("127.0.0.1"), ""},
        {kit::NetworkKind::WiFi, std::nullopt, ""},
        {kit::NetworkKind::WiFi, std::string(""), "0.0.0.0"},
        {kit::NetworkKind::WiFi, std::string("127.0.0.1"), "127.0.0.1"},
        {kit::NetworkKind::Mobile, std::string("::1"), "::1"},
    };
    for (const auto& c : cases) {
        kit::ReachabilityMonitor::setOverride(c.network);
        EXPECT_EQ(ComHelper::getIpAddressFromHost(c.host), c.expected) << c.host.value_or("nil");
    }
    // The override is shared by the whole process and would otherwise stay on the last case,
    // Mobile, for the tests that follow.
    kit::ReachabilityMonitor::setOverride(std::nullopt);
}
