#pragma once
// Covers kept as files in the caches folder: "<title>-<album>.jpg" (the singer stands in for an
// empty album; with neither there is no file). Written as JPEG of the best quality, replacing
// an older file, and marked do-not-back-up. A "/" in a name becomes "_", so a song's names
// never reach outside the folder. Main thread only; no state of its own.
#include <memory>
#include <optional>
#include <string>

#include "kit/core/ImageData.h"

class AlbumFile {
public:
    // The largest cover file read back.
    static constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;

    // The file's path; nullopt when the song has neither album nor singer.
    static std::optional<std::string> pathFor(const std::optional<std::string>& title,
                                              const std::optional<std::string>& singer,
                                              const std::optional<std::string>& album);
    static bool writeToFileWithData(const kit::ImageData& cover, const std::optional<std::string>& title,
                                    const std::optional<std::string>& singer, const std::optional<std::string>& album);
    // nil when there is no such file (or it holds no picture).
    static std::shared_ptr<kit::ImageData> getAlbumWithName(const std::optional<std::string>& title,
                                                            const std::optional<std::string>& singer,
                                                            const std::optional<std::string>& album);
};
