/*
 * Reads a Range header into byte positions and turns these into status, offset, length and
 * Content-Range for a body of known size. Parsing knows nothing of the size, so clamping and the
 * 416 answer are left to the second step; a header that can't be read gives no range, which that
 * step answers with the whole body.
 */
#include "service/Range.h"

namespace lirvo::service {

namespace {

bool readNumber(std::string_view s, size_t& pos, int64_t& out) {
    size_t start = pos;
    int64_t n = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Stops before n * 10 + 9 could pass INT64_MAX. `pos` then rests on a digit and `out` is
        // untouched.
        if (n > (INT64_MAX - 9) / 10) return false;
        n = n * 10 + (s[pos] - '0');
        ++pos;
    }
    out = n;
    return pos > start;
}

void skipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

}  // namespace

std::optional<ByteRange> parseRange(std::string_view header) {
    constexpr std::string_view kUnit = "bytes=";
    if (header.substr(0, kUnit.size()) != kUnit) return std::nullopt;
    size_t pos = kUnit.size();
    skipBlanks(header, pos);
    ByteRange r;
    if (!readNumber(header, pos, r.first)) return std::nullopt;
    if (pos >= header.size() || header[pos] != '-') return std::nullopt;
    ++pos;
    int64_t last = 0;
    // False means an open end when no digit follows. A number too large also gives false, but
    // leaves `pos` among its digits, so the end test below refuses it.
    if (readNumber(header, pos, last)) {
        if (last < r.first) return std::nullopt;
        r.last = last;
    }
    skipBlanks(header, pos);
    // Whatever is left over refuses the header, such as ",5-6" in "bytes=0-1,5-6".
    if (pos != header.size()) return std::nullopt;
    return r;
}

RangeAnswer answerRange(const std::optional<ByteRange>& range, int64_t size) {
    RangeAnswer a;
    if (!range) {
        a.length = size;
        return a;
    }
    // With an empty body even first byte 0 is past the end and gives 416.
    if (range->first >= size) {
        a.status = 416;
        a.contentRange = "bytes */" + std::to_string(size);
        return a;
    }
    int64_t last = range->last ? *range->last : size - 1;
    if (last >= size) last = size - 1;
    a.status = 206;
    a.offset = range->first;
    // Both ends are inclusive: 900-2000 of 1000 bytes is clamped to 999 and sends 999 - 900 + 1 =
    // 100 bytes.
    a.length = last - range->first + 1;
    a.contentRange = "bytes " + std::to_string(range->first) + "-" + std::to_string(last) + "/" + std::to_string(size);
    return a;
}

}  // namespace lirvo::service
