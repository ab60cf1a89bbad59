/*
 * Checks small helpers for versions, hex text, addresses, names, logging, compression and file
 * paths, mostly by running tables of inputs against expected results. The tests that touch files
 * work inside a temporary home. The directory helper chooses its base from a global system
 * version, which is filled at launch from the device. Tests that change that global save it first
 * and put it back at the end, since it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "LvUtils/BCD.h"
#include "LvUtils/ComHelper.h"
#include "LvUtils/FileHelper.h"
#include "LvUtils/GZIPHelper.h"
#include "LvUtils/StringMD5.h"
#include "LvUtils/StringVersion.h"
#include "LvUtils/UIDeviceHardware.h"
#include "kit/core/Log.h"
#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "shell/LvGlobals.h"
#include "support/TempHome.h"

TEST(StoresHelpers, VersionsCompareNumerically) {
    struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"4.3", "5.0.1", -1}, {"10.0", "5.0.1", 1}, {"5.0.1", "5.0.1", 0}, {"5.0.0", "5.0", 1},
        {"5.0", "5.0.0", -1}, {"5.1", "5.0.1", 1},  {"6.0", "5.0", 1},     {"5.00", "5.0", 0},
        {"4.3.3", "5.0", -1}, {"", "5.0", -1},      {"5.0a", "5.0", 1},    {"99999999999999999999", "1", 1},
    };
    // Parts are compared as numbers, so 10.0 is above 5.0.1 and 5.00 equals 5.0. If all shared
    // parts are equal, the version with more parts is greater, which puts 5.0.0 above 5.0. The
    // twenty-digit part checks that a huge number does not wrap round to a small one.
    for (const auto& c : cases) EXPECT_EQ(isBiger(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StoresHelpers, HexPayloadDecoding) {
    struct {
        const char* hex;
        std::optional<std::string> expected;
    } cases[] = {
        {"E4BDA0", std::string("你")},
        {"e4bda0", std::nullopt},
        {"414", std::string("A")},
        {"4", std::string()},
        {"", std::string()},
        {"4G", std::nullopt},
        {"FF", std::nullopt},  // not UTF-8
        {"E4BD", std::nullopt},
        {"616263", std::string("abc")},
    };
    // Digits are read in pairs and an odd last one is dropped, so 414 gives A and a lone 4 gives
    // an empty string. Lower-case digits are refused, and the bytes must form whole UTF-8
    // characters: E4BD lacks the third byte of E4BDA0.
    for (const auto& c : cases) EXPECT_EQ(BCD::dataFromHexString(c.hex), c.expected) << c.hex;
    EXPECT_EQ(BCD::hexStringFromData("你a"), "E4BDA061");
    EXPECT_EQ(BCD::dataFromHexString(BCD::hexStringFromData("歌 'x'")), std::optional<std::string>("歌 'x'"));
    // 255 marks a character that is not an accepted digit; no real digit exceeds 15.
    EXPECT_EQ(BCD::mycharTo4Bits('f'), 255);
}

TEST(StoresHelpers, HostOfAnAddress) {
    struct {
        std::optional<std::string> url, host;
    } cases[] = {
        {"http://a.lirvo.com", "a.lirvo.com"},
        {"http://a.lirvo.com/x/y", "a.lirvo.com"},
        {"https://127.0.0.1:8080/p", "127.0.0.1:8080"},
        {"http://127.0.0.1:9/p", "127.0.0.1:9"},
        {"HTTP://a.com/x", "HTTP:"},
        {"ftp://a.com/x", "ftp:"},
        {"a.com", "a.com"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ComHelper::getHostFromUrl(c.url), c.host) << c.url.value_or("nil");
    EXPECT_TRUE(ComHelper::isValidLirvoAddress(std::string("about:blank")));
    EXPECT_TRUE(ComHelper::isValidLirvoAddress(std::nullopt));
    EXPECT_TRUE(ComHelper::isValidLirvoAddress(std::string("http://m.lirvo.com:80/x")));
    // The domain must end the host and have a label in front of it, so a longer host that merely
    // contains it fails, and so does the bare domain. A port is allowed.
    EXPECT_FALSE(ComHelper::isValidLirvoAddress(std::string("http://m.lirvo.com.evil.org/x")));
    EXPECT_FALSE(ComHelper::isValidLirvoAddress(std::string("http://lirvo.com/x")));
}

TEST(StoresHelpers, TextMeasuresAndNames) {
    // A Latin letter counts as half a unit and a Chinese character as a whole one, and the sum is
    // rounded up: abc is 1.5 and gives 2.
    EXPECT_EQ(ComHelper::unicodeLengthOfString(""), 0);
    EXPECT_EQ(ComHelper::unicodeLengthOfString("a"), 1);
    EXPECT_EQ(ComHelper::unicodeLengthOfString("ab"), 1);
    EXPECT_EQ(ComHelper::unicodeLengthOfString("abc"), 2);
    EXPECT_EQ(ComHelper::unicodeLengthOfString("你好"), 2);
    EXPECT_EQ(ComHelper::leftStringByUnicodeLength("abcdef", 2), "abcd");
    EXPECT_EQ(ComHelper::leftStringByUnicodeLength("你好吗", 2), "你好");
    // The letter and the first character make 1.5 units; adding the next would make 2.5, above the
    // limit of 2, so the cut comes before it.
    EXPECT_EQ(ComHelper::leftStringByUnicodeLength("a你好", 2), "a你");
    EXPECT_FALSE(ComHelper::isValidName(std::string(" \t\r\n")));
    EXPECT_TRUE(ComHelper::isValidName(std::string(" a ")));
    EXPECT_FALSE(ComHelper::isValidName(std::nullopt));
    EXPECT_EQ(ComHelper::GetEmpty(2), "----");
    EXPECT_EQ(ComHelper::GetEmpty(-1), "");
    EXPECT_EQ(ComHelper::getDefaultWorkResultDescription(6), "ip限制错误");
    // A code without a text of its own gets the general unknown-error message, whereas the state
    // description below falls back to the number itself.
    EXPECT_EQ(ComHelper::getDefaultWorkResultDescription(9), "未知的错误");
    EXPECT_EQ(ComHelper::getDefaultRetStateDescription(-3), "-3");
    EXPECT_EQ(md5sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(UIDeviceHardware::platformString("iPad1,1"), "iPad");
    // An unknown model is returned unchanged, so the caller still gets something to show.
    EXPECT_EQ(UIDeviceHardware::platformString("iPad9,9"), "iPad9,9");
}

TEST(StoresHelpers, AssertionLoggerLine) {
    std::string logged;
    kit::log::setSink([&](kit::log::Level, const std::string& s) { logged += s; });
    auto old = kit::log::level();
    // The level is lowered so that the assertion line is not filtered out before it reaches the
    // sink.
    kit::log::setLevel(kit::log::Level::Debug);
    log_assertion_failure("/src/a.cpp", "foo", 131);
    kit::log::setLevel(old);
    // The sink refers to a local string, so it must be removed before the test returns.
    kit::log::setSink({});
    EXPECT_NE(logged.find("*** Assertion failure in (foo, /src/a.cpp:131)."), std::string::npos) << logged;
}

TEST(StoresHelpers, GzipBlocksAndFiles) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "歌词 line " + std::to_string(i) + "\n";
    auto packed = GZIPHelper::compressData(text);
    ASSERT_TRUE(packed);
    // The size is checked first because the next lines index the two magic bytes of the gzip
    // header.
    ASSERT_GE(packed->size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>((*packed)[1]), 0x8B);
    EXPECT_EQ(GZIPHelper::uncompressZippedData(*packed), std::optional<std::string>(text));
    // Empty input is a valid result in both directions, not an error.
    EXPECT_EQ(GZIPHelper::uncompressZippedData(""), std::optional<std::string>(""));
    EXPECT_EQ(GZIPHelper::compressData(""), std::optional<std::string>(""));
    // A stream cut in half gives no result at all, not the part that could be inflated.
    EXPECT_EQ(GZIPHelper::uncompressZippedData(packed->substr(0, packed->size() / 2)), std::nullopt);
    EXPECT_EQ(GZIPHelper::uncompressZippedData("x"), std::nullopt);
    // A zlib-wrapped stream is inflated too.
    const unsigned char zlibHello[] = {0x78, 0x9c, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x07, 0x00, 0x06, 0x2c, 0x02, 0x15};
    EXPECT_EQ(GZIPHelper::uncompressZippedData(std::string(reinterpret_cast<const char*>(zlibHello), sizeof zlibHello)),
              std::optional<std::string>("hello"));

    testsupport::TempHome home;
    std::string src = home.documents() + "/src", gz = home.documents() + "/src.gz", out = home.documents() + "/out";
    ASSERT_TRUE(kit::Files::createFile(src, text));
    EXPECT_EQ(GZIPHelper::compressDataFromFile(src, gz), 0);
    EXPECT_EQ(GZIPHelper::uncompressZippedDataFromFile(gz, out), 0);
    EXPECT_EQ(kit::Files::readFile(out), std::optional<std::string>(text));
    auto whole = *kit::Files::readFile(gz);
    // A gzip stream ends in an 8-byte trailer, so cutting 10 bytes also removes the end of the
    // compressed data.
    ASSERT_TRUE(kit::Files::createFile(gz, whole.substr(0, whole.size() - 10)));
    EXPECT_EQ(GZIPHelper::uncompressZippedDataFromFile(gz, out), -3) << "a truncated stream";
    // The source is still truncated, yet the result is 1 and not -3: the output that cannot be
    // opened is reported first.
    EXPECT_EQ(GZIPHelper::uncompressZippedDataFromFile(gz, home.documents() + "/no/such/dir/out"), 1);
}

TEST(StoresHelpers, FileHelperFollowsTheKeptVersion) {
    testsupport::TempHome home;
    auto saved = gSystemVersion;
    struct {
        std::optional<std::string> version;
        bool caches;
    } cases[] = {{"4.3", true}, {"5.0", true}, {"5.0.1", false}, {"10.0", false}, {std::nullopt, false}};
    // Versions up to and including 5.0 use Caches; 5.0.1 and later use Documents, as does an
    // unknown version.
    for (const auto& c : cases) {
        gSystemVersion = c.version;
        EXPECT_EQ(FileHelper::getLirvoDirPath(), c.caches ? home.caches() : home.documents()) << c.version.value_or("nil");
    }
    // A fixed newer version makes the paths below resolve under Documents.
    gSystemVersion = "6.0";
    EXPECT_EQ(FileHelper::getFullFilePath("a/b"), home.documents() + "/a/b");
    EXPECT_EQ(FileHelper::getLibraryLirvoPath(), home.path() + "/Library/Lirvo");
    std::string f = home.documents() + "/f";
    EXPECT_TRUE(FileHelper::createFileWithPath(f));
    EXPECT_TRUE(FileHelper::fileIsExistWithPath(f));
    // Despite its name, this check is also true for a plain file.
    EXPECT_TRUE(FileHelper::dirIsExistWithPath(f));
    EXPECT_EQ(FileHelper::getFileSizeWithPath(f), 0);
    // A missing file reports 0 just like an empty one, so the size cannot show whether a file
    // exists.
    EXPECT_EQ(FileHelper::getFileSizeWithPath(f + "x"), 0);
    FileHelper::moveFile(f, home.caches() + "/f");
    EXPECT_FALSE(FileHelper::fileIsExistWithPath(f));
    EXPECT_FALSE(FileHelper::addSkipBackupAttributeToItemAtPath(std::nullopt));
    EXPECT_TRUE(FileHelper::deleteFileWithPath(home.caches() + "/f"));
    gSystemVersion = saved;
}

TEST(StoresHelpers, LaunchKeepsDeviceFacts) {
    testsupport::TempHome home;
    auto savedVersion = gSystemVersion;
    auto savedMachine = gMachineName;
    // The device version must be set before the launch step, which copies it into the global. With
    // 4.3 the directory helper then has to choose Caches.
    kit::Device::setSystemVersion("4.3");
    keepDeviceFactsAtLaunch();
    EXPECT_EQ(gSystemVersion, std::optional<std::string>("4.3"));
    EXPECT_EQ(gMachineName, std::optional<std::string>(UIDeviceHardware::platform()));
    EXPECT_EQ(FileHelper::getLirvoDirPath(), home.caches());
    gSystemVersion = savedVersion;
    gMachineName = savedMachine;
}
