#include "kit/core/Utf16.h"

namespace kit {

size_t utf8CharBytes(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + len > s.size()) len = 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            len = 1;
            break;
        }
    return len;
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8CharBytes(s, i);
        if (len == 1) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (len == 2 && c < 0xC2) return false;                   // overlong
        if (len == 3 && c == 0xE0 && c1 < 0xA0) return false;     // overlong
        if (len == 3 && c == 0xED && c1 >= 0xA0) return false;    // surrogate
        if (len == 4 && c == 0xF0 && c1 < 0x90) return false;     // overlong
        if (len == 4 && (c > 0xF4 || (c == 0xF4 && c1 >= 0x90))) return false;  // past U+10FFFF
        i += len;
    }
    return true;
}

namespace {
// Length in bytes and UTF-16 units of the character starting at s[i].
void charAt(std::string_view s, size_t i, size_t& bytes, size_t& units) {
    bytes = utf8CharBytes(s, i);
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
    return utf16Prefix(s.substr(i), units);
}

}  // namespace kit
