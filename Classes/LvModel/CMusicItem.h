#pragma once
// One row to be inserted into the picture and lyric cache database.
#include <cstdint>
#include <optional>
#include <string>

class CMusicItem {
public:
    CMusicItem() = default;
    virtual ~CMusicItem() = default;

    std::optional<std::string> songName;
    std::optional<std::string> singerName;
    std::optional<std::string> albumName;
    std::optional<std::string> musicId;
    // Local time of insertion, "yyyy-MM-dd-hh-mm".
    std::optional<std::string> time;
    int32_t grade = 3;
};
