#pragma once
// Time, size and text formatting.
#include <cstdint>
#include <string>
#include <vector>

namespace kit {
class Font;
}

class LvUtil {
public:
    // Whole milliseconds of a number of seconds, as unsigned decimal text (1.5 gives "1500",
    // -2 gives "2000").
    static std::string millisecond(double seconds);
    // Play time: " 1:05", "12:34", " 1:02:05"; "- 1:05" for negative times of a second or more.
    static std::string formainterval(double seconds);
    // Megabytes with two decimals and "M": 1,572,864 gives "1.50M".
    static std::string formatBytes(int64_t bytes);
    // Free bytes of the root volume, all free blocks counted; -1 when it cannot be read.
    static int64_t getFreeSpace();

    // The text cut into lines no wider than `width` points in `font`, breaking before a run of
    // ASCII letters where one is cut. Nothing for an empty text, a missing font or a width below 1.
    static std::vector<std::string> splitNSString(const std::string& text, float width, const kit::Font* font);
    // The same, appending the lines to `output`.
    static void splitString(const std::string& text, int32_t width, const kit::Font* font,
                            std::vector<std::string>* output);
};
