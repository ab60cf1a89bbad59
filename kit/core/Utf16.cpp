/*
 * Steps through UTF-8 text one character at a time, so that lengths and cuts can be given in
 * UTF-16 units without converting the text. One walker applies the strict byte ranges and serves
 * validation and repair. The other looks at bit patterns alone and serves counting and cutting.
 * Both advance by at least one byte inside the text, which is what ends every loop here.
 */
#include "kit/core/Utf16.h"

namespace kit {

size_t utf8CharBytes(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A character cut off by the end of the text counts byte by byte, so a caller's index cannot
    // step past the end. A final E2 82 gives two steps of one byte.
    if (i + len > s.size()) len = 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            len = 1;
            break;
        }
    return len;
}

namespace {

// Bytes of the well-formed character at s[i] (`valid`), or else of the maximal invalid subpart
// there: the longest start of a well-formed sequence, at least one byte.
size_t utf8Step(std::string_view s, size_t i, bool& valid) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    valid = true;
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so they keep
    // n at 0. The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after
    // ED and values too large after F4.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c == 0xED) n = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    if (n == 0) {
        valid = false;
        return 1;
    }
    for (size_t k = 1; k < n; ++k) {
        const bool inRange = i + k < s.size() && byte(i + k) >= (k == 1 ? lo : 0x80) && byte(i + k) <= (k == 1 ? hi : 0xBF);
        if (!inRange) {
            valid = false;
            // The byte that broke the sequence is left for the next step, since it may start a
            // character: E2 82 41 gives 2 here, and the 41 survives as "A".
            return k;
        }
    }
    return n;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    bool valid = true;
    for (size_t i = 0; i < s.size() && valid;) i += utf8Step(s, i, valid);
    return valid;
}

std::string toValidUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        bool valid = true;
        const size_t n = utf8Step(s, i, valid);
        if (valid) out.append(s.substr(i, n));
        else out.append("\xEF\xBF\xBD");
        i += n;
    }
    return out;
}

namespace {
// Length in bytes and UTF-16 units of the character starting at s[i].
void charAt(std::string_view s, size_t i, size_t& bytes, size_t& units) {
    bytes = utf8CharBytes(s, i);
    // Four-byte characters lie above U+FFFF and take a surrogate pair.
    units = bytes == 4 ? 2 : 1;
}
}  // namespace

size_t utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t b, u;
        charAt(s, i, b, u);
        i += b;
        n += u;
    }
    return n;
}

std::string utf16Prefix(std::string_view s, size_t units) {
    size_t used = 0, i = 0;
    while (i < s.size()) {
        size_t b, u;
        charAt(s, i, b, u);
        // A pair that does not fit whole ends the prefix: with 2 units allowed, "a" followed by a
        // four-byte character gives just "a".
        if (used + u > units) break;
        used += u;
        i += b;
    }
    return std::string(s.substr(0, i));
}

std::string utf16Substring(std::string_view s, size_t from, size_t units) {
    size_t used = 0, i = 0;
    while (i < s.size() && used < from) {
        size_t b, u;
        charAt(s, i, b, u);
        used += u;
        i += b;
    }
    // The loop leaves i at s.size() at the latest, so a start past the end gives an empty string
    // and substr cannot throw.
    return utf16Prefix(s.substr(i), units);
}

}  // namespace kit
