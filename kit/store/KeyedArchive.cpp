/*
 * Turns Value trees into archive bytes and back, leaving the format to encodeValue and
 * decodeValue. Two tables serve the whole process, each under its own mutex: factories by class
 * name, and paths whose last read gave nothing. Reading a file records its outcome there, and
 * archiveRootObject consults that record to decide whether the old file must be kept aside first.
 * A class has to be registered before instantiate can make one.
 */
#include "kit/store/KeyedArchive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "kit/core/Log.h"
#include "kit/store/Files.h"

namespace kit {

namespace {
constexpr char kArchiveMagic[4] = {'l', 'v', 'K', 'A'};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, KeyedArchiver::Factory>& registry() {
    // Never freed, so the table can still be used while other statics are destroyed at exit.
    static auto* r = new std::map<std::string, KeyedArchiver::Factory>();
    return *r;
}

// Archives that were there when read but gave nothing (damaged, or unreadable at the time): the
// first write to such a path keeps the old file beside it before replacing it.
std::mutex& unreadMutex() {
    static std::mutex m;
    return m;
}
std::set<std::string>& unreadPaths() {
    static auto* s = new std::set<std::string>();
    return *s;
}
// Paths are compared as text: "/a/b" and "/a//b" are separate entries, so read and write should
// spell a path alike.
void noteRead(const std::string& path, bool gaveNothing) {
    std::lock_guard lock(unreadMutex());
    if (gaveNothing)
        unreadPaths().insert(path);
    else
        unreadPaths().erase(path);
}
// Something at the path that no archive write made: recorded by a read, or not a plain file.
bool holdsUnreadFile(const std::string& path) {
    {
        std::lock_guard lock(unreadMutex());
        if (unreadPaths().count(path)) return true;
    }
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

const Value& Decoder::decode(const std::string& key) const {
    // Returned by reference for missing keys, so it has to outlive the call. A found value lives
    // only as long as the dictionary behind the decoder.
    static const Value kNull;
    auto it = fields_.find(key);
    return it == fields_.end() ? kNull : it->second;
}

std::string Decoder::decodeString(const std::string& key) const {
    auto s = decode(key).string();
    // A value that yields no string reads as empty text; decodeOptionalString tells that apart
    // from a stored empty string.
    return s ? *s : std::string();
}

std::optional<std::string> Decoder::decodeOptionalString(const std::string& key) const {
    auto s = decode(key).string();
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

void KeyedArchiver::registerClass(const std::string& className, Factory factory) {
    std::lock_guard lock(registryMutex());
    // Registering a name again replaces its factory.
    registry()[className] = std::move(factory);
}

bool KeyedArchiver::isClassRegistered(const std::string& className) {
    std::lock_guard lock(registryMutex());
    return registry().count(className) != 0;
}

std::shared_ptr<Codable> KeyedArchiver::instantiate(const std::string& className, const Dictionary& fields) {
    Factory f;
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(className);
        if (it == registry().end()) return nullptr;
        // Copied so the factory runs with the lock released: it may call instantiate for nested
        // objects, which would deadlock on this mutex.
        f = it->second;
    }
    if (!f) return nullptr;
    try {
        // The Decoder only refers to `fields`, so a factory must not keep it. A factory that
        // throws counts as one that refuses.
        return f(Decoder(fields));
    } catch (...) {
        return nullptr;
    }
}

std::string KeyedArchiver::archivedData(const Value& root) { return encodeValue(root, kArchiveMagic, true); }

bool KeyedArchiver::archiveRootObject(const Value& root, const std::string& path) {
    if (holdsUnreadFile(path) && !Files::keepDamagedCopy(path)) {
        log::warn("archive %s: the file that could not be read cannot be kept aside (%s); not replacing it",
                  path.c_str(), std::strerror(errno));
        return false;
    }
    if (!Files::writeAtomically(path, archivedData(root))) return false;
    // Cleared only once the new file is in place. If the write fails after the old file was moved
    // aside, a retry finds nothing to keep and goes on.
    noteRead(path, false);
    return true;
}

Value KeyedUnarchiver::unarchiveObjectWithData(const std::string& bytes) {
    auto v = decodeValue(bytes, kArchiveMagic, true);
    return v ? std::move(*v) : Value();
}

Value KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
    // Lists of songs and folders: far below this; anything larger reads as damaged (nil).
    constexpr uint64_t kArchiveLimit = 64 * 1024 * 1024;
    Files::StoredFile file = Files::readStoredFile(path, kArchiveLimit);
    if (file.status == Files::ReadStatus::Missing) {
        noteRead(path, false);
        return Value();
    }
    auto v = file.status == Files::ReadStatus::Ok ? decodeValue(file.bytes, kArchiveMagic, true) : std::nullopt;
    if (!v) log::warn("archive %s: damaged or unreadable; read as nil, kept aside before it is replaced", path.c_str());
    // Tests whether decoding worked, not what it gave: a sound archive holding null is not
    // recorded as damaged.
    noteRead(path, !v);
    return v ? std::move(*v) : Value();
}

}  // namespace kit
