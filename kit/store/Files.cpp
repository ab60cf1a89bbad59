/*
 * Wraps POSIX and std::filesystem calls so that callers get results rather than exceptions.
 * createFile goes through writeAtomically, which fills a temporary beside the target and renames
 * it over, so a reader finds the old bytes or the new ones. moveItem tries a rename first and
 * falls back on copyTree, the recursive copy behind copyItem, only across file systems. readFile
 * is readStoredFile with its status narrowed to an optional. The free-space override is the one
 * piece of state kept between calls.
 */
#include "kit/store/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kit::Files {

namespace {

constexpr const char* kSkipBackupAttribute = "user.com.apple.MobileBackup";

// lstat looks at the link itself, so a dangling link counts as present here though exists()
// answers false for it. Move, copy and remove rely on this to see what really occupies a name.
bool lexists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// write may take fewer bytes than asked: if 4 of 10 go out, the next turn starts at p + 4 with n =
// 6. An empty buffer succeeds without a call.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// "/a/b.txt" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be
// opened as a folder name.
std::string parentOf(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

// A new or renamed entry survives a power loss only once its folder is flushed. Best effort: the
// file is already in place, so failure is not reported.
void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL refuses a file that appeared after the caller's check, so the unlink below can only
    // hit a file made here. The mask keeps the permission bits and drops the file type from
    // st_mode.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!writeAll(out, buf, static_cast<size_t>(r))) {
            ok = false;
            break;
        }
    }
    // Flushed before success is reported, because moveItem deletes the source on the strength of
    // it.
    if (ok && ::fsync(out) != 0) ok = false;
    ::close(in);
    // close can deliver a late write error, which makes the copy a failure like any other.
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool copyTree(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return false;
    // A link is copied as a link with its text unchanged, so a relative target is then resolved
    // from the new place.
    if (S_ISLNK(st.st_mode)) {
        std::string target(4096, '\0');
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return false;
        // readlink adds no terminator; its count is the length.
        target.resize(static_cast<size_t>(n));
        return ::symlink(target.c_str(), to.c_str()) == 0;
    }
    if (S_ISDIR(st.st_mode)) {
        // mkdir fails on an existing folder, so the cleanup below removes only a folder this call
        // made.
        if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) return false;
        // The names are collected and the folder closed before descending, so a deep tree does not
        // pile up open descriptors.
        auto names = contentsOfDirectory(from);
        bool ok = names.has_value();
        if (ok) {
            for (const auto& n : *names) {
                if (!copyTree(join(from, n), join(to, n))) {
                    ok = false;
                    break;
                }
            }
        }
        if (!ok) removeItem(to);
        return ok;
    }
    if (S_ISREG(st.st_mode)) return copyFile(from, to, st.st_mode);
    // A FIFO, socket or device is refused, and one inside a folder fails the copy of the whole
    // tree.
    return false;
}

}  // namespace

std::string join(const std::string& dir, const std::string& name) {
    // An empty dir must not add a slash: "b" would turn into "/b", a name at the root.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // copyTree descends into every name returned, so these two would send it back into the
        // folder itself and its parent.
        if (n == "." || n == "..") continue;
        names.push_back(std::move(n));
    }
    ::closedir(d);
    // readdir gives the file system's own order; sorting makes listings repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool createFile(const std::string& path, const std::string& contents) {
    if (path.empty() || isDirectory(path)) return false;
    return writeAtomically(path, contents);
}

bool createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return false;
    // Checked again because the library call's own result tells whether a folder was created, not
    // whether one is there.
    return isDirectory(path);
}

bool removeItem(const std::string& path) {
    // remove_all treats a missing path as success, so absence has to be turned into false here.
    if (path.empty() || !lexists(path)) return false;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec && !lexists(path);
}

bool moveItem(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !lexists(from) || lexists(to)) return false;
    // Check and move are one step in the kernel: a file that turns up at `to` after the lexists
    // test is still not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err == EEXIST) return false;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse to replace: a hard link does, for plain files.
        struct stat st;
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        // Only a link refused for crossing file systems goes on to the copy; other errors end the
        // move with the source in place.
        if (errno != EXDEV) return false;
        err = EXDEV;
    }
    if (err != EXDEV) return false;
    // Another file system: copy whole, then let go of the source.
    if (!copyTree(from, to)) return false;
    // The new name is flushed before the source goes, so a crash in between leaves at least one
    // copy. A source that cannot be removed does not undo the move: the item has arrived.
    syncFolder(parentOf(to));
    removeItem(from);
    return true;
}

bool copyItem(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !lexists(from) || lexists(to)) return false;
    return copyTree(from, to);
}

StoredFile readStoredFile(const std::string& path, uint64_t limit) {
    StoredFile out;
    // Non-blocking, so a FIFO put in a file's place cannot hold the caller; a link is followed
    // (what it names is checked below).
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        // A link whose target is gone also gives ENOENT and so counts as missing.
        out.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
        return out;
    }
    // Asked of the open descriptor, not the path, so the file checked is the very file read even
    // if the name is changed meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        out.status = ReadStatus::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        out.status = ReadStatus::NotAFile;
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        out.status = ReadStatus::TooLarge;
    }
    if (out.status != ReadStatus::Ok) {
        ::close(fd);
        return out;
    }
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            out.error = errno;
            out.status = ReadStatus::Unreadable;
            break;
        }
        if (r == 0) break;
        out.bytes.append(buf, static_cast<size_t>(r));
        // The file may grow while it is read: the limit holds for what is read too.
        if (out.bytes.size() > limit) {
            out.status = ReadStatus::TooLarge;
            break;
        }
    }
    ::close(fd);
    // A read that fails halfway hands out no partial bytes.
    if (out.status != ReadStatus::Ok) out.bytes.clear();
    return out;
}

std::optional<std::string> readFile(const std::string& path, uint64_t limit) {
    StoredFile f = readStoredFile(path, limit);
    if (f.status != ReadStatus::Ok) return std::nullopt;
    return std::move(f.bytes);
}

bool keepDamagedCopy(const std::string& path) {
    // Nothing at the path is success, so a caller may repeat the call after an earlier one moved
    // the file but the write that followed failed. When rename fails, its errno is left for
    // archiveRootObject to log.
    if (!lexists(path)) return true;
    return ::rename(path.c_str(), (path + kDamagedSuffix).c_str()) == 0;
}

void removeStaleTemporaries(const std::string& path) {
    const std::string dir = parentOf(path);
    // For "/a/list" the prefix is "list.tmp", and a match has 8 + 6 = 14 characters. Without a
    // slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string prefix = path.substr(path.find_last_of('/') + 1) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The names writeAtomically gives: the file's name, ".tmp" and six random characters.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string full = join(dir, name);
        struct stat st;
        // A folder or link that happens to fit the pattern is left alone.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

bool makePrivateFolder(const std::string& path) {
    if (!createDirectories(path)) return false;
    // Never through a link: the folder itself must be ours to close off.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Set explicitly because a new folder's mode depends on the umask and an existing one keeps
    // what it had.
    const bool ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

bool writeAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
    if (path.empty()) return false;
    // The same folder means the same file system, which rename needs. removeStaleTemporaries
    // matches this pattern, so the two must change together.
    std::string tmp = path + ".tmpXXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file as 0600, and fchmod then sets the mode exactly, untouched by the
    // umask. The fsync must come before the rename, or a crash could leave the final name on
    // incomplete contents.
    bool ok = ::fchmod(fd, mode & 07777) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // rename replaces a link at `path` itself rather than writing to what it names.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(parentOf(path));
    return true;
}

bool append(const std::string& path, const std::string& bytes) {
    // Never through a link, and never into anything but a plain file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Bytes go straight into the file, so a failure partway can leave some of them appended.
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::optional<uint64_t> fileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

namespace {
// Any thread may ask for free space; a test sets the override before it starts work.
std::atomic<int64_t> gFreeSpaceOverride{-1};
}  // namespace

void setFreeSpaceForTesting(std::optional<uint64_t> bytes) {
    // -1 stands for no override. The clamp keeps a count above INT64_MAX from turning negative and
    // being taken for none.
    gFreeSpaceOverride = bytes ? static_cast<int64_t>(std::min<uint64_t>(*bytes, INT64_MAX)) : -1;
}

std::optional<uint64_t> freeSpace(const std::string& path) {
    struct statvfs s;
    // Asked even under an override, so a missing path still gives nullopt.
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    if (const int64_t forced = gFreeSpaceOverride; forced >= 0) return static_cast<uint64_t>(forced);
    // Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 are 4096000
    // bytes.
    return static_cast<uint64_t>(s.f_bavail) * static_cast<uint64_t>(s.f_frsize);
}

bool setSkipBackup(const std::string& path) {
    if (path.empty()) return false;
    const char one = 1;
    // Flags of 0 create or replace the attribute, so marking twice succeeds.
    return ::setxattr(path.c_str(), kSkipBackupAttribute, &one, 1, 0) == 0;
}

bool hasSkipBackup(const std::string& path) {
    char v = 0;
    // A longer value does not fit the one-byte buffer and fails, so only a single byte of 1 counts
    // as the mark.
    return ::getxattr(path.c_str(), kSkipBackupAttribute, &v, 1) == 1 && v == 1;
}

}  // namespace kit::Files
