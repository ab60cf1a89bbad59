/*
 * Turns the bytes of a text into upper-case hex digits and reads such digits back, checking that
 * the decoded bytes form UTF-8.
 */
#include "LvUtils/BCD.h"

#include "kit/core/Utf16.h"

std::string BCD::hexStringFromData(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    // Unsigned, so a byte of 0x80 or more still gives an index from 0 to 15; byte 0xC3 becomes
    // "C3".
    for (unsigned char c : text) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
    return out;
}

uint8_t BCD::mycharTo4Bits(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 255;
}

std::optional<std::string> BCD::dataFromHexString(std::string_view hex) {
    size_t n = hex.size() / 2;
    std::string bytes;
    bytes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t hi = mycharTo4Bits(hex[2 * i]), lo = mycharTo4Bits(hex[2 * i + 1]);
        // 255 lies outside the range of a digit, so it marks failure, and lower-case "c3" is
        // refused.
        if (hi == 255 || lo == 255) return std::nullopt;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    if (!kit::isValidUtf8(bytes)) return std::nullopt;
    return bytes;
}
