// URL-scheme payloads: hexadecimal text decoded to UTF-8; what decodes must encode back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LvUtils/BCD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view hex(reinterpret_cast<const char*>(data), size);
    auto text = BCD::dataFromHexString(hex);
    if (text && BCD::hexStringFromData(*text) != hex.substr(0, hex.size() / 2 * 2)) __builtin_trap();
    return 0;
}
