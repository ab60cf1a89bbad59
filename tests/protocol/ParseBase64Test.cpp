/*
 * Pins down the sizes and bytes of the buffer-based base64 calls and checks that the string
 * helpers agree with them. A caller asks for the size first, allocates that much, then encodes or
 * decodes into it; both sizes include room for a closing NUL.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Utils/Parser/Base64.h"

// Sizes are rounded up to whole groups: 4 bytes need two groups of four characters plus the NUL,
// 9. Decoding "QUJDRA==" counts six characters, two groups of three bytes plus the NUL, 7, though
// only 4 bytes result.
TEST(ParseBase64, BufferSizes) {
    EXPECT_EQ(base64_encoded_size(0), 1u);
    EXPECT_EQ(base64_encoded_size(1), 5u);
    EXPECT_EQ(base64_encoded_size(3), 5u);
    EXPECT_EQ(base64_encoded_size(4), 9u);
    EXPECT_EQ(base64_decoded_size("QUJD"), 4u);
    EXPECT_EQ(base64_decoded_size("QUJDRA=="), 7u);  // the run stops at "="
    EXPECT_EQ(base64_decoded_size(""), 1u);
}

TEST(ParseBase64, EncodesWithPaddingAndCountsTheNul) {
    struct Case {
        std::string bytes, text;
    };
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg=="},
                                           {"fo", "Zm8="},
                                           {"foo", "Zm9v"},
                                           {"foobar", "Zm9vYmFy"},
                                           {"周杰伦", "5ZGo5p2w5Lym"},
                                           {std::string("\0\xff\xfe", 3), "AP/+"}}) {
        // Filled with 'x' so that a missing NUL would show in the string comparison.
        std::vector<char> out(base64_encoded_size(c.bytes.size()), 'x');
        const size_t n = base64_encode(out.data(), reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(n, c.text.size() + 1) << c.text;
        EXPECT_STREQ(out.data(), c.text.c_str());
        EXPECT_EQ(base64EncodeString(c.bytes), c.text);
        EXPECT_EQ(base64DecodeString(c.text), c.bytes);
    }
}

TEST(ParseBase64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // "Zm9vYm" has two characters after the full group: 12 bits, enough for one more byte, "b".
    for (const Case& c : std::vector<Case>{{"Zm9v\nYmFy", "foo"},
                                           {"Zm9v YmFy", "foo"},
                                           {"Zm8=Zm9v", "fo"},
                                           {"Zm9v-YmFy", "foo"},
                                           {"Zm9vY", "foo"},      // a dangling sixth of a byte gives nothing
                                           {"Zm9vYm", "foob"},
                                           {"\nZm9v", ""},
                                           {"", ""}}) {
        std::vector<unsigned char> out(base64_decoded_size(c.text), 'x');
        const size_t n = base64_decode(out.data(), c.text);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), c.bytes) << c.text;
        // The decoder's count leaves out the NUL, while the encoder's includes it.
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(base64DecodeString(c.text), c.bytes);
    }
}
