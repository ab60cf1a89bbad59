#pragma once
// The string hash the records' hashes are built on: stable across runs (unlike std::hash),
// so a hash written down once means the same thing later.
#include <cstdint>
#include <string_view>

inline uint32_t lvTextHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}
