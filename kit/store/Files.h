#pragma once
// Files and folders of the app's sandbox. Every operation reports failure through its result
// and never throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit::Files {

// dir + "/" + name without doubling the separator.
std::string join(const std::string& dir, const std::string& name);

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Names in a folder (no "." or ".."), sorted; nullopt when it cannot be listed.
std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);

// Creates (or empties) a file holding `contents`.
bool createFile(const std::string& path, const std::string& contents = {});
// mkdir -p; true when the folder exists afterwards.
bool createDirectories(const std::string& path);
// Removes a file or a whole folder tree; false when nothing was there or removal failed.
bool removeItem(const std::string& path);
// Moves a file or folder. Fails when the destination exists, and never deletes the source
// unless the item arrived whole at the destination.
bool moveItem(const std::string& from, const std::string& to);
// Copies a file or folder tree; fails when the destination exists.
bool copyItem(const std::string& from, const std::string& to);

// Reading a stored file. Only a plain file is read (a link is followed to what it names); the
// open never blocks, so a FIFO in a file's place is refused at once, and nothing past `limit`
// bytes is read.
enum class ReadStatus {
    Ok,
    Missing,     // nothing at the path
    Unreadable,  // there, but it cannot be read now (permissions, I/O, too many open files)
    NotAFile,    // a folder, FIFO, device, socket: a store counts it as damaged
    TooLarge,    // more than the limit: a store counts it as damaged
};
struct StoredFile {
    ReadStatus status = ReadStatus::Ok;
    int error = 0;      // errno of Missing and Unreadable
    std::string bytes;  // only when Ok
};
constexpr uint64_t kDefaultReadLimit = 256ull * 1024 * 1024;
StoredFile readStoredFile(const std::string& path, uint64_t limit);
// The bytes of a plain file of at most `limit` bytes; nullopt for anything else.
std::optional<std::string> readFile(const std::string& path, uint64_t limit = kDefaultReadLimit);

// A damaged stored file about to be replaced is first kept beside it under this suffix (one
// copy: a later damaged file replaces an earlier copy). True when nothing is left at `path`.
constexpr const char* kDamagedSuffix = ".damaged";
bool keepDamagedCopy(const std::string& path);
// Removes the temporaries writeAtomically left beside `path` (a crash between writing and
// renaming); a store calls it when it opens, before any write of its own.
void removeStaleTemporaries(const std::string& path);
// mkdir -p, then mode 0700 on the folder itself; fails when the folder is a link.
bool makePrivateFolder(const std::string& path);
// Temporary file in the same folder, fsync, rename into place, fsync of the folder.
bool writeAtomically(const std::string& path, const std::string& bytes, unsigned mode = 0644);
// Appends and fsyncs; creates the file when missing. Refuses a link or anything but a plain file.
bool append(const std::string& path, const std::string& bytes);

std::optional<uint64_t> fileSize(const std::string& path);
// Free bytes for the user on the file system that holds `path`.
std::optional<uint64_t> freeSpace(const std::string& path);
// For tests: freeSpace answers this for every path that exists (nullopt: the file system's count).
void setFreeSpaceForTesting(std::optional<uint64_t> bytes);

// The do-not-back-up mark: a one-byte extended attribute. Answers false where the file
// system keeps no user attributes.
bool setSkipBackup(const std::string& path);
bool hasSkipBackup(const std::string& path);

}  // namespace kit::Files
