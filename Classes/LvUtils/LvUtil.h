#pragma once
// Time, size and text formatting.
#include <string>

class LvUtil {
public:
    // Whole milliseconds of a number of seconds, as unsigned decimal text (1.5 gives "1500",
    // -2 gives "2000").
    static std::string millisecond(double seconds);
};
