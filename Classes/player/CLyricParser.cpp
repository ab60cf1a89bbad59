#include "player/CLyricParser.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the C conversion reads it: blanks, an optional sign, digits, stopping at
// anything else. Saturates far above any time so that the arithmetic below cannot overflow.
int64_t readNumber(std::string_view s, size_t* used = nullptr) {
    constexpr int64_t kLimit = 1'000'000'000'000;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) v = std::min(kLimit, v * 10 + (s[i] - '0'));
    if (used) *used = i;
    return negative ? -v : v;
}

int32_t clampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The milliseconds of a time tag's inside ("mm:ss.xx", "mm:ss", "ss.x", ...). The fraction
// counts as LRC writes it: ".5" and ".50" are half a second, ".05" 50 ms; digits past the
// third are below a millisecond and ignored.
int32_t timeOf(std::string_view tag) {
    int64_t minutes = 0;
    std::string_view seconds = tag;
    if (const size_t colon = tag.find(':'); colon != std::string_view::npos) {
        minutes = readNumber(tag.substr(0, colon));
        seconds = tag.substr(colon + 1);
    }
    size_t used = 0;
    const int64_t whole = readNumber(seconds, &used);
    int64_t fraction = 0;
    if (used < seconds.size() && seconds[used] == '.') {
        int scale = 100;
        for (size_t i = used + 1; i < seconds.size() && isDigit(seconds[i]) && scale > 0; ++i, scale /= 10) {
            fraction += (seconds[i] - '0') * scale;
        }
    }
    return clampToInt32(minutes * 60'000 + whole * 1000 + fraction);
}

// The next time tag in `text` ("[" and a digit, closed by "]"): where its inside starts and ends.
bool nextTimeTag(std::string_view text, size_t& inside, size_t& close) {
    for (size_t from = 0;;) {
        const size_t open = text.find('[', from);
        if (open == std::string_view::npos) return false;
        if (open + 1 < text.size() && isDigit(text[open + 1])) {
            close = text.find(']', open + 1);
            if (close == std::string_view::npos) return false;
            inside = open + 1;
            return true;
        }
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
        const size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;  // the last line needs no line feed
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
        if (inside.empty() || !isDigit(inside[0])) {
            ReadTag(inside);
            at = close + 1;
            continue;
        }
        // A timed line: every further time tag on it gets the text after the last one; text
        // standing between tags is dropped.
        std::vector<int32_t> times{timeOf(inside)};
        std::string_view rest = line.substr(close + 1);
        size_t tagInside = 0, tagClose = 0;
        while (nextTimeTag(rest, tagInside, tagClose)) {
            times.push_back(timeOf(rest.substr(tagInside, tagClose - tagInside)));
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
