#pragma once
// One timed line of a lyric.
#include <cstdint>
#include <optional>
#include <string>

struct LyricEntry {
    int32_t time = 0;   // start of the line, milliseconds from the start of the song
    int32_t index = 0;  // 0 when parsed; free for the lyric views
    std::string text;

    // A nil text leaves the line unchanged.
    void SetText(const char* t) {
        if (t) text = t;
    }
    void SetText(std::optional<std::string> t) {
        if (t) text = std::move(*t);
    }
};
