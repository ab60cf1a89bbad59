/*
 * Moves the music, database and config files between the documents folder (type 0) and the caches
 * folder (type 1), and stores the user's media list. Which folder holds media depends on whether
 * the OS version equals 5.0. A music move first moves the database on the calling thread, then the
 * songs on a detached thread that reports to a weakly held delegate. That thread shares the
 * running flag, the counters and the delegate with callers, so the delegate and the count of
 * running moves have their own mutexes.
 */
#include "LvUtils/FileManager.h"

#include <chrono>
#include <thread>

#include "LvUtils/StringVersion.h"
#include "kit/core/Log.h"
#include "kit/core/SharedInstance.h"
#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "kit/store/Sandbox.h"

namespace {
constexpr const char* kMusicDBName = "MusicDB.sql";
const char* const kConfigNames[] = {"ipodmusiclist", "userlistdictionary", "userlistnamearray", "dlFinishTask",
                                    "dlUnFinishTask"};

// The length is tested first, since the subtraction would wrap round for a name shorter than the
// suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::shared_ptr<FileManager> FileManager::sharedFileManager() { return kit::SharedInstance<FileManager>::get(); }

void FileManager::resetSharedForTesting() { kit::SharedInstance<FileManager>::reset(); }

// True for a version that compares equal to "5.0"; versions below it answer false here and in
// isAboveVersion50.
bool FileManager::isVersion50() { return isBiger(kit::Device::systemVersion(), "5.0") == 0; }
bool FileManager::isAboveVersion50() { return isBiger(kit::Device::systemVersion(), "5.0") > 0; }

std::string FileManager::getDirWithType(int type) {
    switch (type) {
        // The "/" at the end matters: callers append file names directly. An unknown type gives
        // "", which listFamily treats as no folder.
        case 0: return kit::Sandbox::documentsPath() + "/";
        case 1: return kit::Sandbox::cachesPath() + "/";
        default: return {};
    }
}

std::string FileManager::getConfigFileDir() { return getDirWithType(0); }
std::string FileManager::getMediaFileDir() { return getDirWithType(isVersion50() ? 1 : 0); }
std::string FileManager::getUserMediaArrayPath() { return getConfigFileDir() + "ipodmusiclist"; }
std::string FileManager::getUserListPath() { return getConfigFileDir() + "userlistdictionary"; }
std::string FileManager::getUserListNamePath() { return getConfigFileDir() + "userlistnamearray"; }

void FileManager::saveUserMediaArray(const kit::Array& songs) { saveUserMediaValue(kit::Value(songs)); }

// A null list is archived as an empty Value, so the earlier list is replaced, not kept.
void FileManager::saveUserMediaArray(std::nullptr_t) { saveUserMediaValue(kit::Value()); }

void FileManager::saveUserMediaValue(const kit::Value& songs) {
    std::string path = getUserMediaArrayPath();
    // The mark is set after the write because it belongs to the file on disk. When archiving
    // fails, nothing is marked.
    if (!kit::KeyedArchiver::archiveRootObject(songs, path)) return;
    addSkipBackupAttributeToItemAtURL(path);
}

kit::Value FileManager::loadUserMediaArray() { return kit::KeyedUnarchiver::unarchiveObjectWithFile(getUserMediaArrayPath()); }

bool FileManager::addSkipBackupAttributeToItemAtURL(const std::string& path) {
    // Up to and including 5.0 nothing is marked and the answer is false.
    if (!isAboveVersion50()) return false;
    return kit::Files::setSkipBackup(path);
}

// Lists the names, without folder, of the files in one directory that belong to the family. An
// unknown type or an unreadable folder gives an empty list, so callers cannot tell these from a
// folder without matches.
std::vector<std::string> FileManager::listFamily(Family family, int type) {
    std::string dir = getDirWithType(type);
    if (dir.empty()) return {};
    auto names = kit::Files::contentsOfDirectory(dir);
    if (!names) return {};
    std::vector<std::string> out;
    for (const auto& n : *names) {
        if (!kit::Files::exists(dir + n) || kit::Files::isDirectory(dir + n)) continue;  // shallow: files only
        bool member = false;
        switch (family) {
            // The database counts as music too, so a music move also picks it up if it is still in
            // the source folder.
            case Family::Music: member = endsWith(n, ".mp3") || n == kMusicDBName; break;
            case Family::Database: member = n == kMusicDBName; break;
            case Family::Config:
                for (const char* c : kConfigNames) member = member || n == c;
                break;
        }
        if (member) out.push_back(n);
    }
    return out;
}

std::vector<std::string> FileManager::getDirMusicFilesWithType(int type) { return listFamily(Family::Music, type); }
std::vector<std::string> FileManager::getDirDBFilesWithType(int type) { return listFamily(Family::Database, type); }
std::vector<std::string> FileManager::getDirConfigFilesWithType(int type) { return listFamily(Family::Config, type); }

// Looks in type 1, the folder moveConfigFiles takes files from, so true means there are files to
// move.
bool FileManager::docDirHasConfigFiles() { return !getDirConfigFilesWithType(1).empty(); }

// Checks the source folder of moveMusicFiles: documents on 5.0, caches otherwise.
bool FileManager::docDirHasMusicFiles() { return !getDirMusicFilesWithType(isVersion50() ? 0 : 1).empty(); }

// Moves one file under the same name and answers whether it worked. Database moves are not logged.
bool FileManager::moveOne(Family family, const std::string& name, int from, int to) {
    std::string src = getDirWithType(from) + name, dst = getDirWithType(to) + name;
    bool ok = kit::Files::moveItem(src, dst);
    if (family != Family::Database) {
        if (ok)
            kit::log::info("Move file:%s to %s  succ!", src.c_str(), dst.c_str());
        else
            kit::log::info("Move file:%s  failed", name.c_str());
    }
    return ok;
}

void FileManager::moveConfigFilesFrom(int from, int to) {
    // The names are collected before the first move, so the moves do not disturb the listing. A
    // failed file does not stop the others.
    for (const auto& n : getDirConfigFilesWithType(from)) moveOne(Family::Config, n, from, to);
}

void FileManager::moveDBFilesFrom(int from, int to) {
    for (const auto& n : getDirDBFilesWithType(from)) moveOne(Family::Database, n, from, to);
}

// Goes from caches to documents on every OS version, unlike music and database files.
void FileManager::moveConfigFiles() { moveConfigFilesFrom(1, 0); }

void FileManager::moveDBFiles() {
    if (isVersion50())
        moveDBFilesFrom(0, 1);
    else
        moveDBFilesFrom(1, 0);
}

void FileManager::startMoveConfigFiles() {
    kit::log::info("start CopyFiles start.");
    moveConfigFiles();
}

void FileManager::markFamily(Family family) {
    // Returns early to avoid listing the folder when addSkipBackupAttributeToItemAtURL would
    // refuse each file.
    if (!isAboveVersion50()) return;
    std::string dir = getDirWithType(0);
    for (const auto& n : listFamily(family, 0)) addSkipBackupAttributeToItemAtURL(dir + n);
}

void FileManager::checkConfigFilesBackup() { markFamily(Family::Config); }
void FileManager::checkMusicFilesBackup() { markFamily(Family::Music); }

void FileManager::moveMusicFilesFrom(int from, int to) {
    kit::log::info("start CopyFiles start.");
    auto names = getDirMusicFilesWithType(from);
    // The total is fixed before the first move, and the counters restart, so each run reports its
    // own numbers.
    totalFileNum_ = static_cast<int32_t>(names.size());
    haveCopyFileNum_ = 0;
    sucCopyFileNum_ = 0;
    // Takes a strong reference under the lock and releases the lock before the callback runs. The
    // receiver thus stays alive during the call and can register another receiver from inside it
    // without a deadlock.
    auto listener = [this] {
        std::lock_guard lock(delegateMutex_);
        return delegate_.lock();
    };
    for (const auto& n : names) {
        // A stop takes effect between files; the file being moved is finished first.
        if (!copying_) break;
        // Counts attempts, failed ones included, while progress is reported after a success. If
        // the second of three files fails, the receiver sees 1 of 3 and then 3 of 3, and the
        // result says 2 of 3.
        ++haveCopyFileNum_;
        if (moveOne(Family::Music, n, from, to)) {
            ++sucCopyFileNum_;
            if (auto d = listener()) d->onFileCopyProcess(totalFileNum_, haveCopyFileNum_);
        }
    }
    // The result is reported after a stop as well, so fewer successes than the total can mean
    // failures or a stop.
    if (auto d = listener()) d->onFileCopyResult(totalFileNum_, sucCopyFileNum_);
    kit::log::info("copy totalfile:%d sucfiles:%d", totalFileNum_.load(), sucCopyFileNum_.load());
    kit::log::info("start CopyFiles end.");
}

void FileManager::moveMusicFiles() {
    if (isVersion50()) {
        moveMusicFilesFrom(0, 1);
    } else {
        moveMusicFilesFrom(1, 0);
        // Runs after the move so that the files just brought into documents are marked along with
        // those already there.
        checkMusicFilesBackup();
    }
}

void FileManager::startMoveMusicFiles() {
    // The database goes first, on the calling thread, so it is normally gone from the source
    // folder when the music is listed.
    moveDBFiles();
    // Set before the thread starts; otherwise its first check could end the move at once.
    copying_ = true;
    {
        std::lock_guard lock(moveMutex_);
        // Counted before the thread exists, so a wait that begins right after this call already
        // sees the move.
        ++movesRunning_;
    }
    // The captured shared pointer keeps the object alive until the detached thread ends. The
    // receiver's callbacks run on that thread.
    std::thread([self = shared_from_this()] {
        self->moveMusicFiles();
        std::lock_guard lock(self->moveMutex_);
        --self->movesRunning_;
        self->moveEnded_.notify_all();
    }).detach();
}

// Returns at once, without waiting for the moving thread to finish.
void FileManager::stopMoveMusicFiles() { copying_ = false; }

void FileManager::registerCallBackReceiver(std::weak_ptr<FileManagerDelegate> receiver) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(receiver);
}

bool FileManager::waitForMusicMoveForTesting(double realTimeout) {
    std::unique_lock lock(moveMutex_);
    // The condition is tested under the lock before waiting, so with no move running this returns
    // true at once. False means the time ran out.
    return moveEnded_.wait_for(lock, std::chrono::duration<double>(realTimeout), [this] { return movesRunning_ == 0; });
}
