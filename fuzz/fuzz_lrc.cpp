// The LRC parser over arbitrary text; its lines must come out in time order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/CLyricParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLyricParser parser;
    parser.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t i = 1; i < parser.lines.size(); ++i) {
        if (parser.lines[i - 1].time > parser.lines[i].time || parser.lines[i].text.empty()) __builtin_trap();
    }
    return 0;
}
