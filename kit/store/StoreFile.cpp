/*
 * Remembers what the last read found and lets that decide how save may treat the file. open()
 * comes first, since a save made before it would take the file for missing. Both open and save go
 * through read(), the place where a file is classified.
 */
#include "kit/store/StoreFile.h"

#include <cstring>

#include "kit/core/Log.h"
#include "kit/store/Files.h"

namespace kit {

StoreFile::StoreFile(std::string path, const char magic[4], uint64_t limit, std::string what)
    : path_(std::move(path)), limit_(limit), what_(std::move(what)) {
    std::memcpy(magic_, magic, sizeof magic_);
}

std::optional<Dictionary> StoreFile::open() {
    // Done before this store writes anything, so its own live temporary cannot be among those
    // removed.
    Files::removeStaleTemporaries(path_);
    return read();
}

std::optional<Dictionary> StoreFile::read() {
    Files::StoredFile file = Files::readStoredFile(path_, limit_);
    switch (file.status) {
        case Files::ReadStatus::Missing:
            state_ = State::Missing;
            return std::nullopt;
        case Files::ReadStatus::Unreadable:
            // Warns only on entering the state; otherwise every save that retries would log again.
            if (state_ != State::Unreadable)
                log::warn("%s: the file cannot be read (%s); working in memory and leaving it alone", what_.c_str(),
                          std::strerror(file.error));
            state_ = State::Unreadable;
            return std::nullopt;
        case Files::ReadStatus::NotAFile:
        case Files::ReadStatus::TooLarge:
            break;
        case Files::ReadStatus::Ok:
            // Bytes that decode to something other than a dictionary count as damaged too.
            if (auto v = decodeValue(file.bytes, magic_, false); v && v->dictionary()) {
                state_ = State::Loaded;
                return *v->dictionary();
            }
            break;
    }
    log::warn("%s: the file is damaged; starting empty", what_.c_str());
    state_ = State::Damaged;
    return std::nullopt;
}

StoreFile::Saved StoreFile::save(Dictionary& values, unsigned mode) {
    if (state_ == State::Unreadable) {
        // emplace leaves keys already present: {a:1, b:2} in the file under {b:3} gives {a:1,
        // b:3}. The merge lands in the caller's own dictionary.
        auto stored = read();
        if (state_ == State::Unreadable) return Saved::KeptInMemory;
        // What was set meanwhile wins over what the file held.
        if (stored)
            for (auto& [key, value] : *stored) values.emplace(key, value);
    }
    // Comes after the retry above, since that read may itself have found the file damaged.
    if (state_ == State::Damaged && !Files::keepDamagedCopy(path_)) {
        log::warn("%s: the damaged file cannot be kept aside; not replacing it", what_.c_str());
        return Saved::Failed;
    }
    if (!Files::writeAtomically(path_, encodeValue(Value(values), magic_, false), mode)) return Saved::Failed;
    // Set only on success; after a failed write the old state stands and the next save repeats the
    // same precautions.
    state_ = State::Loaded;
    return Saved::Written;
}

}  // namespace kit
