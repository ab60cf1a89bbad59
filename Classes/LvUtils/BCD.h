#pragma once
// Hexadecimal text of UTF-8 texts, as the URL-scheme payload carries them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BCD {
public:
    // Upper-case digits, two per byte, high digit first.
    static std::string hexStringFromData(std::string_view text);
    // Pairs of upper-case digits read as UTF-8 text; a last odd digit is ignored. nullopt when a
    // pair holds another character or the bytes are not UTF-8.
    static std::optional<std::string> dataFromHexString(std::string_view hex);
    // 0-15 for '0'-'9' and 'A'-'F', 255 for anything else.
    static uint8_t mycharTo4Bits(char c);
};
