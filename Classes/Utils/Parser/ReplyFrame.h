#pragma once
// The frame of every reply of the XML request protocol: "@", the length of the XML text before
// compression (unsigned 32-bit, most significant byte first), then one gzip stream of the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ReplyFrame {

constexpr size_t kHeaderSize = 5;
// Inflation stops with an error once the text outgrows its announced length by more than this
// margin, or outgrows kMaxInflated whatever it announced: a small reply never swells into a
// decompression bomb.
constexpr size_t kInflateMargin = 64 * 1024;
constexpr size_t kMaxInflated = 16 * 1024 * 1024;

struct Unwrapped {
    std::string text;     // the first `length` inflated bytes, or all of them when fewer came
    uint32_t length = 0;  // the frame's length field
};

// Nullopt for a body shorter than the header, a missing "@", a length field above
// kMaxInflated, a gzip stream that is broken, cut
// short or over the caps, and a stream that inflates to nothing.
std::optional<Unwrapped> unwrap(std::string_view body);

}  // namespace ReplyFrame
