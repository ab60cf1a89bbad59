#pragma once
// The index letter of a name in the second model layer. No state; any thread.
#include <optional>
#include <string>

class PinYinIndexHelper {
public:
    // "#" for nil or an empty name; else the lower-case index letter of its first character
    // (a Latin letter, the Mandarin initial of a Chinese character), or "#".
    static std::string getPinYinIndex(const std::optional<std::string>& name);
};
