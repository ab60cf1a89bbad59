#include "player/CLyricParser.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of at least one digit from `s` at `i`. Saturates far above any time so that the
// arithmetic below cannot overflow.
bool readDigits(std::string_view s, size_t& i, int64_t& value) {
    constexpr int64_t kLimit = 1'000'000'000'000;
    const size_t start = i;
    value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) value = std::min(kLimit, value * 10 + (s[i] - '0'));
    return i > start;
}

// A decimal number as the C conversion reads it: blanks, an optional sign, digits, stopping at
// anything else.
int64_t readNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    readDigits(s, i, v);
    return negative ? -v : v;
}

int32_t clampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The milliseconds of a time tag's inside: minutes ":" seconds, optionally "." or ":" and a
// fraction, digits only. Anything else in brackets ("[2]", "[1+1=2]", "[00:xx]") is lyric text,
// not a time. The fraction counts as LRC writes it: ".5" and ".50" are half a second, ".05"
// 50 ms; digits past the third are below a millisecond and ignored.
std::optional<int32_t> timeOf(std::string_view tag) {
    size_t i = 0;
    int64_t minutes = 0, seconds = 0;
    if (!readDigits(tag, i, minutes) || i >= tag.size() || tag[i++] != ':') return std::nullopt;
    if (!readDigits(tag, i, seconds)) return std::nullopt;
    int64_t fraction = 0;
    if (i < tag.size()) {
        if (tag[i] != '.' && tag[i] != ':') return std::nullopt;
        const size_t first = ++i;
        int64_t ignored = 0;
        if (!readDigits(tag, i, ignored) || i != tag.size()) return std::nullopt;
        int scale = 100;
        for (size_t d = first; d < i && scale > 0; ++d, scale /= 10) fraction += (tag[d] - '0') * scale;
    }
    return clampToInt32(minutes * 60'000 + seconds * 1000 + fraction);
}

// The next time tag in `text`: its time and where its "]" stands. Brackets that hold no time
// are passed over and stay part of the text.
std::optional<int32_t> nextTimeTag(std::string_view text, size_t& close) {
    for (size_t from = 0;;) {
        const size_t open = text.find('[', from);
        if (open == std::string_view::npos) return std::nullopt;
        close = text.find(']', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (auto time = timeOf(text.substr(open + 1, close - open - 1))) return time;
        from = open + 1;
    }
}

}  // namespace

CLyricParser::~CLyricParser() = default;

CLyricParser* CLyricParser::SharedInstance() {
    static CLyricParser* const shared = new CLyricParser();
    return shared;
}

void CLyricParser::ResetSharedForTesting() { SharedInstance()->Clear(); }

void CLyricParser::Clear() {
    ResetTags();
    lines.clear();
}

void CLyricParser::ResetTags() {
    al.reset();
    ar.reset();
    by.reset();
    ti.reset();
    ve.reset();
    offset = 0;
}

void CLyricParser::Parse(std::string_view text) {
    if (text.empty()) return;
    ParseLines(text);
}

void CLyricParser::ParseLines(std::string_view text) {
    std::vector<LyricEntry> parsed;
    size_t pos = 0;
    while (pos < text.size()) {
        // CR, CR-LF and LF each end a line; the last line needs no end.
        const size_t end = text.find_first_of("\r\n", pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos) pos = text.size();
        else pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        ParseLine(line, parsed);
    }
    InsertEntries(std::move(parsed));
}

void CLyricParser::ParseLine(std::string_view line, std::vector<LyricEntry>& parsed) {
    size_t at = 0;
    for (;;) {
        const size_t open = line.find('[', at);
        if (open == std::string_view::npos) return;
        const size_t close = line.find(']', open + 1);
        if (close == std::string_view::npos) return;
        const std::string_view inside = line.substr(open + 1, close - open - 1);
        const std::optional<int32_t> first = timeOf(inside);
        if (!first) {
            // A named tag ("ti:", "offset:", ...); a bracket holding anything else is passed over.
            if (inside.empty() || !isDigit(inside[0])) ReadTag(inside);
            at = close + 1;
            continue;
        }
        // A timed line: every further time tag on it gets the text after the last one; text
        // standing between tags is dropped.
        std::vector<int32_t> times{*first};
        std::string_view rest = line.substr(close + 1);
        size_t tagClose = 0;
        while (auto time = nextTimeTag(rest, tagClose)) {
            times.push_back(*time);
            rest = rest.substr(tagClose + 1);
        }
        if (rest.empty()) return;
        // From the last tag to the first, the order in which equal times are kept.
        for (auto t = times.rbegin(); t != times.rend(); ++t) {
            LyricEntry& entry = parsed.emplace_back();
            entry.time = *t;
            entry.SetText(std::string(rest));
        }
        return;
    }
}

void CLyricParser::ReadTag(std::string_view tag) {
    // The value follows the two-letter name and its colon; a tag too short to have one has an
    // empty value.
    const std::string_view name = tag.substr(0, std::min<size_t>(2, tag.size()));
    const std::string value(tag.size() > 3 ? tag.substr(3) : std::string_view());
    if (name == "al") al = value;
    else if (name == "ar") ar = value;
    else if (name == "by") by = value;
    else if (name == "ti") ti = value;
    else if (name == "ve") ve = value;
    else if (tag.substr(0, 6) == "offset" && tag.size() > 7) offset = clampToInt32(readNumber(tag.substr(7)));
}

void CLyricParser::InsertEntries(std::vector<LyricEntry>&& parsed) {
    // The same order as inserting each entry before the first later one: the new entries sorted
    // stably among themselves, then merged behind held entries of equal time.
    const auto byTime = [](const LyricEntry& a, const LyricEntry& b) { return a.time < b.time; };
    std::stable_sort(parsed.begin(), parsed.end(), byTime);
    const auto held = static_cast<std::ptrdiff_t>(lines.size());
    lines.insert(lines.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    std::inplace_merge(lines.begin(), lines.begin() + held, lines.end(), byTime);
}
