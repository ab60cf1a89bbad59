/*
 * Repairs malformed UTF-8 and compares the result with a table of expected strings. Each row also
 * checks the validator: repaired text must be valid, and the input is valid exactly when repair
 * left it unchanged.
 */
#include <gtest/gtest.h>

#include "kit/core/Utf16.h"

namespace {
const std::string kFffd = "\xEF\xBF\xBD";
}

TEST(Utf8, EachMaximalInvalidSubpartBecomesOneReplacementCharacter) {
    // In the standard's example F1 80 80, E1 80 and C2 are each a sequence cut short, so six bytes
    // become three replacements. In an overlong form or a surrogate no prefix is acceptable, so
    // each byte gets its own.
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"valid text is unchanged", "abc 七里香 \xF0\x9F\x8E\xB5", "abc 七里香 \xF0\x9F\x8E\xB5"},
        {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", kFffd + kFffd + kFffd + kFffd + kFffd},
        {"surrogates", "\xED\xA0\x80x", kFffd + kFffd + kFffd + "x"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"bytes never valid", "\xFE\xFF", kFffd + kFffd},
        {"cut at the end", "a\xE4\xB8", "a" + kFffd},
        {"cut before a valid character", "\xE4\xB8中", kFffd + "中"},
        {"Latin-1 text", "caf\xE9", "caf" + kFffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::toValidUtf8(c.in), c.out) << c.name;
        EXPECT_TRUE(kit::isValidUtf8(c.out)) << c.name;
        EXPECT_EQ(kit::isValidUtf8(c.in), c.in == c.out) << c.name;
    }
}
