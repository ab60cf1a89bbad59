#pragma once
// Where the system keeps its files: the configuration folder (documents) and the media
// folder (caches on OS 5.0, documents otherwise), the do-not-back-up mark, the device
// library's saved song list, and the one-time start-up migration of older versions' files.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/store/Value.h"

namespace kit {
template <class T>
class SharedInstance;
}

// Progress of the music move; called on the move's own thread.
class FileManagerDelegate {
public:
    virtual ~FileManagerDelegate() = default;
    virtual void onFileCopyProcess(int32_t /*total*/, int32_t /*attempted*/) {}
    virtual void onFileCopyResult(int32_t /*total*/, int32_t /*moved*/) {}
};

class FileManager : public std::enable_shared_from_this<FileManager> {
public:
    static std::shared_ptr<FileManager> sharedFileManager();
    static void resetSharedForTesting();

    // Folder of type 0 (documents) or 1 (caches) with "/" appended; "" for any other type.
    std::string getDirWithType(int type);
    std::string getConfigFileDir();
    std::string getMediaFileDir();
    std::string getUserMediaArrayPath();
    std::string getUserListPath();
    std::string getUserListNamePath();

    // The device library's saved song list, as a keyed archive.
    void saveUserMediaArray(const kit::Array& songs);
    // Saving nil leaves a file from which nothing is read back.
    void saveUserMediaArray(std::nullptr_t);
    // Null when missing or unreadable.
    kit::Value loadUserMediaArray();

    // Marks a file do-not-back-up; NO on OS 5.0 and below (nothing done) or on failure.
    bool addSkipBackupAttributeToItemAtURL(const std::string& path);

    // Start-up migration.
    bool docDirHasConfigFiles();
    bool docDirHasMusicFiles();
    void startMoveConfigFiles();
    void checkConfigFilesBackup();
    void startMoveMusicFiles();
    void stopMoveMusicFiles();
    void registerCallBackReceiver(std::weak_ptr<FileManagerDelegate> receiver);

    int32_t haveCopyFileNum() const { return haveCopyFileNum_; }
    int32_t totalFileNum() const { return totalFileNum_; }
    int32_t sucCopyFileNum() const { return sucCopyFileNum_; }
    bool copying() const { return copying_; }

    // Waits (bounded in real time) until the last music move has ended. For tests.
    bool waitForMusicMoveForTesting(double realTimeout);

    // One family of a folder type, in listing order; empty when the folder cannot be listed.
    std::vector<std::string> getDirMusicFilesWithType(int type);
    std::vector<std::string> getDirDBFilesWithType(int type);
    std::vector<std::string> getDirConfigFilesWithType(int type);

private:
    friend class kit::SharedInstance<FileManager>;
    FileManager() = default;
    void saveUserMediaValue(const kit::Value& songs);

    enum class Family { Music, Database, Config };
    std::vector<std::string> listFamily(Family family, int type);
    // Moves one file; logs as the family does; answers success.
    bool moveOne(Family family, const std::string& name, int from, int to);
    void moveConfigFilesFrom(int from, int to);
    void moveDBFilesFrom(int from, int to);
    void moveMusicFilesFrom(int from, int to);
    void moveConfigFiles();
    void moveDBFiles();
    void moveMusicFiles();
    void checkMusicFilesBackup();
    void markFamily(Family family);
    bool isVersion50();
    bool isAboveVersion50();

    std::atomic<int32_t> haveCopyFileNum_{0};
    std::atomic<int32_t> totalFileNum_{0};
    std::atomic<int32_t> sucCopyFileNum_{0};
    std::atomic<bool> copying_{false};
    std::mutex delegateMutex_;
    std::weak_ptr<FileManagerDelegate> delegate_;

    std::mutex moveMutex_;
    std::condition_variable moveEnded_;
    int movesRunning_ = 0;
};
