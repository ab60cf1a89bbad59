/*
 * Escapes text one byte at a time. Measuring and appending share keptAsIs(), so for equal
 * arguments the measured size matches the bytes appended.
 */
#include "kit/net/PercentEncoding.h"

namespace kit {

namespace {
bool keptAsIs(unsigned char c, std::string_view keep) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || keep.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

size_t percentEncodedSize(std::string_view value, std::string_view keep) {
    size_t size = 0;
    for (unsigned char c : value) size += keptAsIs(c, keep) ? 1 : 3;
    return size;
}

void appendPercentEncoded(std::string& out, std::string_view value, std::string_view keep) {
    static const char* kHex = "0123456789ABCDEF";
    // Unsigned, so a byte above 0x7F gives a table index from 8 to 15, not a negative one.
    for (unsigned char c : value) {
        if (keptAsIs(c, keep)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High half first: a space, 0x20, becomes %20.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

std::string percentEncoded(std::string_view value, std::string_view keep) {
    std::string out;
    // A lower bound: each escape adds two bytes beyond it.
    out.reserve(value.size());
    appendPercentEncoded(out, value, keep);
    return out;
}

}  // namespace kit
