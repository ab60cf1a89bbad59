/*
 * Finds the letter for a name by decoding its first UTF-8 character to one UTF-16 unit and
 * classifying that unit. Ideographs are looked up in the generated table, which is indexed by
 * distance from the first ideograph.
 */
#include "LvModel/IndexLetter.h"

#include <cctype>

#include "kit/core/Utf16.h"

// Made at build time (tools/initials): one lower-case initial per character of U+4E00 … U+9FA5.
extern const char kPinyinInitials[20903];

namespace {

constexpr char16_t kFirstIdeograph = 0x4E00;
constexpr char16_t kLastIdeograph = 0x9FA5;

}  // namespace

char16_t firstUtf16Unit(std::string_view s) {
    const size_t n = kit::utf8CharBytes(s, 0);
    const auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(s[i])); };
    switch (n) {
        case 1: return b(0) < 0x80 ? char16_t(b(0)) : char16_t(0xFFFD);
        case 2: return char16_t(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
        case 3: return char16_t(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
        case 4: {
            const char32_t cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
            // U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D. Surrogates lie outside the ideograph
            // range, so such a name ends up under '#'.
            return char16_t(0xD800 + ((cp - 0x10000) >> 10));
        }
        default: return 0;
    }
}

char indexLetterForCharacter(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char(c - u'A' + 'a');
    if (c >= u'a' && c <= u'z') return char(c);
    if (c >= kFirstIdeograph && c <= kLastIdeograph) return kPinyinInitials[c - kFirstIdeograph];
    return '#';
}

std::string sectionLetterForName(std::string_view name) {
    if (name.empty()) return {};
    const char16_t first = firstUtf16Unit(name);
    // ASCII bypasses the index letter, so a name starting with "7" is filed under "7" and not
    // under "#".
    const char letter = first < 0x80 ? char(first) : indexLetterForCharacter(first);
    return std::string(1, char(std::toupper(static_cast<unsigned char>(letter))));
}
