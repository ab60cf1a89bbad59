// URL-scheme payloads: hexadecimal text decoded to UTF-8 (what decodes must encode back), then
// read as a song, which is taken only with a web address.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LvUtils/BCD.h"
#include "kit/core/Log.h"
#include "shell/LirvoPadAppDelegate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::log::setLevel(kit::log::Level::Off);
    std::string_view hex(reinterpret_cast<const char*>(data), size);
    auto text = BCD::dataFromHexString(hex);
    if (text && BCD::hexStringFromData(*text) != hex.substr(0, hex.size() / 2 * 2)) __builtin_trap();
    if (auto song = LirvoPadAppDelegate::songOfLinkPayload(std::string(hex), "fuzz")) {
        std::string start = song->url().substr(0, 8);
        for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (start.rfind("http://", 0) != 0 && start.rfind("https://", 0) != 0) __builtin_trap();
    }
    return 0;
}
