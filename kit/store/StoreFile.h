#pragma once
// The file behind a dictionary store (user defaults, credentials): what reading it found, and
// writing it only when nothing is lost by it.
//   - missing: the store starts empty and the first save creates the file;
//   - damaged (not a plain file, too large, or not the store's format): the store starts empty,
//     the file stays untouched until the first save, which keeps it beside as ".damaged";
//   - unreadable (it is there but cannot be read now): logged, never overwritten; the store
//     works in memory and every save reads again, merging the file's values under its own once
//     the file can be read.
// Not thread-safe: the owning store calls it under its own lock.
#include <cstdint>
#include <optional>
#include <string>

#include "kit/store/Value.h"

namespace kit {

class StoreFile {
public:
    enum class Saved { Written, KeptInMemory, Failed };

    StoreFile(std::string path, const char magic[4], uint64_t limit, std::string what);

    // Removes the store's stale temporaries and reads the file.
    std::optional<Dictionary> open();
    // Writes `values` (first merging the file's values under them when it has become readable).
    Saved save(Dictionary& values, unsigned mode);
    const std::string& path() const { return path_; }

private:
    enum class State { Missing, Loaded, Damaged, Unreadable };
    std::optional<Dictionary> read();

    std::string path_;
    char magic_[4];
    uint64_t limit_;
    std::string what_;
    State state_ = State::Missing;
};

}  // namespace kit
