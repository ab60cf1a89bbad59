#pragma once
// Builds reply frames for tests: "@", a big-endian length, then a compressed stream.
#include <cstdint>
#include <string>
#include <string_view>

namespace testframe {

// The bytes compressed with the given zlib window bits (31 gzip, 15 zlib, -15 raw deflate).
std::string compress(std::string_view bytes, int windowBits = 31);
// "@" and the length, most significant byte first.
std::string header(uint32_t length);
// A whole frame of an XML text, its length field telling the text's size.
std::string frame(std::string_view xml);

}  // namespace testframe
