// Stream addresses: the cipher, the address table, and the stream hosts that decipher them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>

#include "kit/core/Clock.h"
#include "protocol/Base64Helper.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/URLFactory.h"
#include "service/StreamToken.h"
#include "support/ServiceFixture.h"

namespace {

using H = ProtocolSettings::Host;

// Each byte gives two lowercase digits, high half first, so 0x0a becomes "0a" and the length is
// always 2n.
std::string hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return out;
}

// The token of an address: all between the host and the last "/".
std::string tokenOf(const std::string& url) {
    const size_t start = url.find('/', std::string("http://").size());
    const size_t end = url.rfind('/');
    return url.substr(start + 1, end - start - 1);
}

// The leading slash stays and the query goes. Tests fetch this path, so the stream host has only
// the token and the file name to decide by.
std::string pathOf(const std::string& url) {
    const size_t start = url.find('/', std::string("http://").size());
    const size_t query = url.find('?');
    return url.substr(start, query == std::string::npos ? std::string::npos : query - start);
}

class StreamAddressTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ProtocolSettings::resetForTesting();
        const std::string self = "127.0.0.1:" + std::to_string(svc().port());
        // The loop sends each of the six hosts to the local service. StreamPlain gets its own name
        // afterwards, which must stay last, so that an address built for it can be told from the
        // others.
        for (H h : {H::StreamM4a24, H::StreamMp3128, H::StreamPlain, H::StreamM4a48, H::StreamM4a96, H::StreamMp3320})
            ProtocolSettings::setHost(h, self);
        ProtocolSettings::setHost(H::StreamPlain, "plain.stream.test");
    }
    void TearDown() override {
        ProtocolSettings::resetForTesting();
        ServiceTest::TearDown();
    }
    // Whole seconds since the epoch, the unit of the expiry time inside a token.
    static int64_t nowSeconds() {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    // The keys are read from the service at each call. A token that does not decipher gives
    // "(none)", which has no "^" and so fails the tests that look for one.
    std::string plainOf(const std::string& url) {
        return lirvo::service::decipherStreamToken(tokenOf(url), svc().streamKeys()).value_or("(none)");
    }
};

}  // namespace

// Fixed results are compared because a round trip would also pass with a cipher that is wrong in
// the same way in both directions.
TEST(StreamCipher, BlockVectors) {
    struct {
        unsigned char block[8];
        unsigned char key[16];
        const char* expected;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "6328a50896bde3c8"},
        {{0}, {0}, "a889f798182d8083"},
    };
    for (const auto& c : cases) {
        unsigned char out[8];
        tea_encrypt_block(c.block, c.key, out);
        EXPECT_EQ(hex(out, 8), c.expected);
    }
}

TEST(StreamCipher, PaddingMakesWholeBlocks) {
    // The sizes follow from adding 10 bytes and rounding up to a multiple of 8: 6 + 10 stays 16,
    // while 7 + 10 = 17 becomes 24, and 5000 + 10 becomes 5016.
    struct {
        size_t plain, cipher;
    } cases[] = {{0, 16}, {6, 16}, {7, 24}, {14, 24}, {5000, 5016}};
    for (const auto& c : cases)
        EXPECT_EQ(tea_encrypt_padded(std::string(c.plain, 'p'), "0123456789abcdef").size(), c.cipher) << c.plain;
    // Random padding: one text never enciphers twice alike.
    EXPECT_NE(tea_encrypt_padded("same", "k"), tea_encrypt_padded("same", "k"));
}

TEST_F(StreamAddressTest, TheAddressTable) {
    const std::string self = "http://127.0.0.1:" + std::to_string(svc().port()) + "/";
    // The type sets what is added to the id: nothing for 0 and 5, 30000000 for 1, 10000000 for 3
    // and 20000000 for 4. Types 7 and -1 give the same address as 5. Where stream_pos is present,
    // it repeats the first part of the token's path.
    struct {
        int32_t type, id;
        const char* path;  // the token's path ("" for no token)
        const char* file;
        const char* streamPos;
    } cases[] = {
        {0, 5, "5/5.m4a", "5.m4a", nullptr},
        {1, 7, "5/mp3/0/30000007.mp3", "30000007.mp3", "5"},
        {3, 5, "96/10000005.m4a", "10000005.m4a", nullptr},
        {4, 5, "86/20000005.m4a", "20000005.m4a", nullptr},
        {5, 1234, "3/mp3/23/1234.mp3", "1234.mp3", "3"},
        {7, 1234, "3/mp3/23/1234.mp3", "1234.mp3", "3"},
        {-1, 1234, "3/mp3/23/1234.mp3", "1234.mp3", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string url = URLFactory::getURLByUid("u-9", c.id, c.type);
        ASSERT_EQ(url.rfind(self, 0), 0u) << url;
        EXPECT_EQ(pathOf(url).substr(pathOf(url).rfind('/') + 1), c.file);
        std::string query = "?uid=u-9&ct=0&chid=0";
        if (c.streamPos) query += std::string("&stream_pos=") + c.streamPos;
        EXPECT_EQ(url.substr(url.find('?')), query) << "percent-encoded, never XML-escaped";
        // The plain text is the expiry time, the user id and the path, joined by "^", so type 0
        // ends in "^u-9^5/5.m4a".
        const std::string plain = plainOf(url);
        const size_t first = plain.find('^');
        ASSERT_NE(first, std::string::npos) << plain;
        EXPECT_EQ(plain.substr(first), std::string("^u-9^") + c.path);
        // A token lasts 2592000 seconds, which is 30 days. The 60 seconds of tolerance cover the
        // time between building the address and reading the clock here.
        const int64_t expiry = std::stoll(plain.substr(0, first));
        EXPECT_NEAR(static_cast<double>(expiry), static_cast<double>(nowSeconds() + 2592000), 60.0);
    }
    // Type 2 adds 30000000 to the id as well, but its address has neither token nor query.
    EXPECT_EQ(URLFactory::getURLByUid("u-9", 123, 2), "http://plain.stream.test/30000123.mp3");
    EXPECT_EQ(URLFactory::getURLByUid("u-9", 0, 0), "") << "no file id below 1";
    EXPECT_EQ(URLFactory::getURLByUid("u-9", -30000000, 1), "");
    // Ids near the 32-bit ends wrap instead of overflowing.
    EXPECT_EQ(URLFactory::getURLByUid("u-9", INT32_MAX, 1), "");
    // Type 5 adds nothing, so the largest id stays positive and gets an address. With type 1 the
    // sum wraps to a negative number and is refused as below 1.
    EXPECT_NE(URLFactory::getURLByUid("u-9", INT32_MAX, 5), "");
}

TEST_F(StreamAddressTest, AnyUserIdBuildsItsToken) {
    // An id this long shows that neither the cipher nor the address is cut to a fixed size.
    const std::string longId(5000, 'u');
    std::string url = URLFactory::getURLByUid(longId, 1000001, 1);
    ASSERT_FALSE(url.empty());
    EXPECT_NE(plainOf(url).find("^" + longId + "^5/mp3/"), std::string::npos);
    // Markup and separators in an id stay inside its value.
    url = URLFactory::getURLByUid("a&b=<c>\"", 1000001, 3);
    // A raw "&" would end the uid value and start another parameter, so it must appear as %26.
    EXPECT_NE(url.find("?uid=a%26b%3D%3Cc%3E%22&ct=0"), std::string::npos) << url;
}

TEST_F(StreamAddressTest, TheStreamHostsServeTheirTokensOnly) {
    httplib::Client client("127.0.0.1", svc().port());
    // The service answers these four types with the same MP3 bytes, even where the file name ends
    // in .m4a. The comparison proves that the token opened the right song, not its format.
    const std::string song = lirvo::test::catalogueFile("music/1000001.mp3");
    for (int32_t type : {0, 1, 3, 4}) {
        auto res = client.Get(pathOf(URLFactory::getURLByUid("u-1", 1000001, type)));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << type;
        EXPECT_EQ(res->body, song) << type;
    }
    auto hq = client.Get(pathOf(URLFactory::getURLByUid("u-1", 1000001, 5)));
    ASSERT_TRUE(hq);
    EXPECT_EQ(hq->body, lirvo::test::catalogueFile("music/1000001_hq.mp3"));

    // Another key, or a token moved to another file, is refused.
    const std::string good = pathOf(URLFactory::getURLByUid("u-1", 1000001, 1));
    ProtocolSettings::setStreamKey(ProtocolSettings::StreamKey::Mp3, "another key 16 b");
    const std::string otherKey = pathOf(URLFactory::getURLByUid("u-1", 1000001, 1));
    // The token names its own file, so pairing it with 30000002.mp3 contradicts what it says.
    const std::string moved = good.substr(0, good.rfind('/')) + "/30000002.mp3";
    for (const std::string& path : {otherKey, moved}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403) << path;
    }
    // The service takes the key the client is given.
    svc().setStreamKeys({"another key 16 b", lirvo::service::StreamKeys{}.m4a});
    // This is the very path that was refused above; only the service's MP3 key has changed since.
    auto res = client.Get(otherKey);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(StreamBase64, TheWriters) {
    // These bytes split into the six-bit values 62, 63, 63, 62, the two symbols in which the
    // standard and the URL alphabet differ.
    const std::string bytes = "\xfb\xff\xfe";
    EXPECT_EQ(base64_to_string(bytes), "+//+");
    EXPECT_EQ(base64_encode_variant(bytes, true, false), "-__-");
    EXPECT_EQ(base64_to_string(""), "");
    EXPECT_EQ(base64_to_string("a"), "YQ==");
    // 57 bytes encode to exactly 76 characters, one full line with its CR LF. One byte more adds
    // four characters, and that short last line gets no line end.
    const std::string wrapped = base64_encode_variant(std::string(57, 'x'), false, true);
    EXPECT_EQ(wrapped.size(), 78u) << "76 characters and CR LF";
    EXPECT_EQ(wrapped.substr(76), "\r\n");
    EXPECT_EQ(base64_encode_variant(std::string(58, 'x'), false, true).size(), 78u + 4u);
}
