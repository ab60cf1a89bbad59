#include "LvUtils/LvUtil.h"

#include <sys/statvfs.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "kit/core/Utf16.h"
#include "kit/ui/Font.h"

std::string LvUtil::millisecond(double seconds) {
    // The small bias keeps a whole number of milliseconds that binary fractions cannot hold
    // exactly (1.001 s) from truncating to the millisecond below.
    double ms = std::fabs(seconds) * 1000.0 + 1e-6;
    uint64_t whole = ms >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, whole);
    return buf;
}

std::string LvUtil::formainterval(double x) {
    double m = std::fabs(x);
    uint32_t s = m >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(m);
    // Values between -1 and 0 print as zero without a sign.
    bool negative = x <= 0 && m >= 1;
    long minutes = static_cast<long>((s / 60) % 60);
    long secs = static_cast<long>(s % 60);
    char buf[48];
    if (s < 3600) {
        std::snprintf(buf, sizeof buf, negative ? "-%2ld:%02ld" : "%2ld:%02ld", minutes, secs);
    } else {
        long hours = static_cast<long>(s / 3600);
        std::snprintf(buf, sizeof buf, negative ? "-%2ld:%02ld:%02ld" : "%2ld:%02ld:%02ld", hours, minutes, secs);
    }
    return buf;
}

std::string LvUtil::formatBytes(int64_t bytes) {
    float mb = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2fM", static_cast<double>(mb));
    return buf;
}

int64_t LvUtil::getFreeSpace() {
    struct statvfs st {};
    if (statvfs("/", &st) != 0) return -1;
    return static_cast<int64_t>(st.f_bfree) * static_cast<int64_t>(st.f_frsize);
}

std::vector<std::string> LvUtil::splitNSString(const std::string& text, float width, const kit::Font* font) {
    std::vector<std::string> lines;
    splitString(text, static_cast<int32_t>(width), font, &lines);
    return lines;
}

namespace {
// Where each character of a UTF-8 text starts, so that a line is never cut inside a character
// (a character outside the basic plane is two UTF-16 units that stay together).
struct CharMap {
    std::vector<size_t> byteAt;  // byte offset of each character, plus the text's end
    std::vector<char> asciiLetter;

    explicit CharMap(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            byteAt.push_back(i);
            asciiLetter.push_back((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            i += kit::utf8CharBytes(s, i);
        }
        byteAt.push_back(s.size());
    }
    size_t count() const { return asciiLetter.size(); }
};
}  // namespace

void LvUtil::splitString(const std::string& original, int32_t width, const kit::Font* font,
                         std::vector<std::string>* output) {
    if (width < 1 || !font || !output) return;
    std::string text = original;
    // Each turn emits one line of at least one character, so the loop ends.
    while (!text.empty()) {
        if (kit::text::sizeOf(text, *font).width <= width) {
            output->push_back(text);
            return;
        }
        CharMap map(text);
        const size_t chars = map.count();
        // n: the most characters whose prefix still fits.
        size_t n = chars - 1;
        while (n > 0 && kit::text::sizeOf(std::string_view(text).substr(0, map.byteAt[n]), *font).width > width) --n;
        size_t cut = n;
        if (n == 0) {
            // Not even one character fits: it goes on a line of its own.
            cut = 1;
        } else if (map.asciiLetter[n]) {
            // Break before the word that would be cut, unless the whole line is one word.
            size_t k = n;
            while (k > 0 && map.asciiLetter[k]) --k;
            if (map.asciiLetter[k]) {
                cut = n;  // every character up to n is a letter
            } else if (k >= 1) {
                cut = k;  // the non-letter opens the next line
            } else {
                cut = 1;
            }
        }
        output->push_back(text.substr(0, map.byteAt[cut]));
        text = text.substr(map.byteAt[cut]);
    }
}
