#pragma once
// Reading a music file's tags. Old tagging tools stored Chinese text as GBK bytes in frames
// marked Latin-1; such text is recognised and decoded, genuine Latin-1 text stays as it is.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kit {

struct TagText {
    // Absent when the file has no such tag or an empty one.
    std::optional<std::string> title;
    std::optional<std::string> album;
    std::optional<std::string> artist;
    // Seconds; 0 when the file cannot be read as MP3 audio.
    double duration = 0;
};

// Reads the ID3v2/APE/ID3v1 tags and the length of an MP3 file. Any thread. When `status` is
// given it receives the status of the file as it was opened for reading, so a caller that keeps
// what it read need not look the file up again; it is cleared (st_mode 0) when no regular file
// could be opened.
TagText readMp3Tags(const std::filesystem::path& path, struct stat* status = nullptr);

// The text of a tag field stored as "Latin-1", as UTF-8: GBK when the bytes are valid GBK and
// not plain ASCII, Latin-1 otherwise. Stops at the first NUL.
std::string decodeLegacyTagText(const std::string& bytes);

}  // namespace kit
