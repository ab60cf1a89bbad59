#pragma once
// The byte ranges the service honours on song streams and downloads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lirvo::service {

struct ByteRange {
    int64_t first = 0;
    // Inclusive; nullopt for an open end ("a-").
    std::optional<int64_t> last;
};

// Reads "bytes=a-b" or "bytes=a-", with or without blanks after "=". Anything else (suffix
// ranges, several ranges, other units, a last byte before the first) is no range at all.
std::optional<ByteRange> parseRange(std::string_view header);

struct RangeAnswer {
    int status = 200;          // 200 whole body, 206 part, 416 unsatisfiable
    int64_t offset = 0;        // first byte sent
    int64_t length = 0;        // bytes sent
    std::string contentRange;  // the Content-Range value; "" for 200
};

// What to answer for a body of `size` bytes: an end at or past the size is clamped to its last
// byte; 416 with "bytes */size" only when the first byte lies at or past the size.
RangeAnswer answerRange(const std::optional<ByteRange>& range, int64_t size);

}  // namespace lirvo::service
