/*
 * Turns a finished reply into what the caller asked for: the raw body, a decoded picture, or a
 * byte range with its position. The range response builds the request header from its start and
 * end fields and later parses the reply's range through intValue, while its body is stored by the
 * inherited data response.
 */
#include "protocol/Mini_TTURLResponse.h"

#include <climits>
#include <cstdlib>

namespace {

// Reads a number the way text-to-integer conversion of the platform did: leading blanks, a
// sign, the digits up to the first other character, clamped to 32 bits; 0 without digits.
int32_t intValue(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Stops before n can overflow 64 bits, yet lets 2147483648 through so that "-2147483648"
        // still negates to exactly INT_MIN; without a sign it clamps to INT_MAX.
        if (n > static_cast<int64_t>(INT_MAX) + 1) break;
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(n);
}

}  // namespace

std::optional<kit::Error> Mini_TTURLDataResponse::request(const std::shared_ptr<Mini_TTURLRequest>&,
                                                          const kit::HttpResponseHead&, const std::string& data) {
    _data = data;
    return std::nullopt;
}

std::optional<kit::Error> Mini_TTURLImageResponse::request(const std::shared_ptr<Mini_TTURLRequest>&,
                                                           const kit::HttpResponseHead&, const std::string& data) {
    auto image = kit::ImageData::decode(data);
    // Undecodable bytes still complete without an error, so callers must check image() for null.
    _image = image ? std::make_shared<kit::ImageData>(std::move(*image)) : nullptr;
    return std::nullopt;
}

std::string Mini_TTURLRangeDataResponse::rangeHeaderValue() const {
    // One blank after "=", as the service's download servers have always been sent.
    if (_nRequestRangeEnd >= 0)
        return "bytes= " + std::to_string(_nRequestRangeStart) + "-" + std::to_string(_nRequestRangeEnd);
    // A negative end means open-ended: start 100 with end -1 gives "bytes= 100-".
    return "bytes= " + std::to_string(_nRequestRangeStart) + "-";
}

void Mini_TTURLRangeDataResponse::readContentRange(const std::string& value) {
    size_t blank = value.find(' ');
    if (blank == std::string::npos) return;
    std::string spec = value.substr(blank + 1);
    size_t next = spec.find(' ');
    if (next != std::string::npos) spec = spec.substr(0, next);
    size_t dash = spec.find('-');
    if (dash == std::string::npos) return;
    std::string first = spec.substr(0, dash);
    std::string rest = spec.substr(dash + 1);
    size_t slash = rest.find('/');
    // No field is written until every separator is found. "bytes 0-24/3456789" splits into "0" and
    // "24/3456789", storing start 0 and total 3456789; the end, 24, is not kept.
    if (slash == std::string::npos) return;
    _nRangeStart = intValue(first);
    _nRangeTotalSize = intValue(rest.substr(slash + 1));
    _hasContentRange = true;
}
