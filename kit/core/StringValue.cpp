/*
 * Trims texts and reads leading integers by stepping through UTF-8 one character at a time,
 * testing each for white space by its code point; the step is at least one byte, so both scans
 * move forward whatever the bytes are.
 */
#include "kit/core/StringValue.h"

#include <climits>
#include <cstdint>

#include "kit/core/Utf16.h"

namespace kit {

namespace {
// The code point of the well-formed character at byte i (0xFFFD for anything else).
char32_t codePointAt(std::string_view s, size_t i, size_t n) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (n) {
        case 1: return b(0) < 0x80 ? b(0) : 0xFFFD;
        case 2: return char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        // The bytes E3 80 80 give 3 << 12 | 0 | 0 = 0x3000, which isBlank() accepts.
        case 3: return char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        case 4: return char32_t(b(0) & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
        default: return 0xFFFD;
    }
}

bool isBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

std::string trimWhitespaceAndNewlines(std::string_view s) {
    size_t begin = 0, end = 0, i = 0;
    bool seen = false;
    while (i < s.size()) {
        const size_t n = std::max<size_t>(1, utf8CharBytes(s, i));
        if (!isBlank(codePointAt(s, i, n))) {
            if (!seen) begin = i;
            seen = true;
            // Moves past each non-blank character, so trailing blanks are left out while inner
            // ones stay: " a b " ends with begin 1 and end 4, giving "a b".
            end = i + n;
        }
        i += n;
    }
    return seen ? std::string(s.substr(begin, end - begin)) : std::string();
}

long long leadingInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = std::max<size_t>(1, utf8CharBytes(s, i));
        if (!isBlank(codePointAt(s, i, n))) break;
        i += n;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 1ULL + LLONG_MAX : LLONG_MAX;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned digit = unsigned(s[i] - '0');
        // Tests value * 10 + digit > limit without overflowing. For a positive text at
        // 922337203685477580, a next digit 7 just fits, while 8 makes the quotient
        // 922337203685477579 and the result is held at the limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    // The magnitude of LLONG_MIN does not fit a long long, so that value cannot be reached by
    // negation.
    if (negative) return value == 1ULL + LLONG_MAX ? LLONG_MIN : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

}  // namespace kit
