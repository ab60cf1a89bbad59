#pragma once
// The picture and lyric cache of device-library and downloaded songs and of the local singer
// and album pages: one SQLite file ("MusicDB.sql" in the media folder) with four tables of the
// same columns. Every operation opens the file, works under one lock and closes it again; a
// save checks, inserts and updates inside one transaction.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/core/NotificationCenter.h"

namespace kit {
struct ImageData;
template <class T>
class SharedInstance;
}  // namespace kit
class CCmdAlbum;
class CCmdLyric;
class CMusicItem;
class SqliteDB;

class CMusicDB : public std::enable_shared_from_this<CMusicDB> {
public:
    static std::shared_ptr<CMusicDB> SharedInstance();
    static void resetSharedForTesting();

    // Called once at launch: observes "fileDelete" and creates the file and its tables when
    // the file is missing.
    void CreateMusicDBIfNeed();
    // `table` is one of the four table names; anything else is refused.
    void SaveAlbumImage(const std::shared_ptr<kit::ImageData>& picture, CCmdAlbum* cmd, const std::string& table);
    void RequestAlbumImage(CCmdAlbum* cmd);
    void SaveLyric(const std::optional<std::string>& lyric, CCmdLyric* cmd, const std::string& table);
    void RequestLyric(CCmdLyric* cmd);
    // Empties the cache on a thread of its own; "IPodMediaNotification" follows on the main thread.
    void SyncWithiPodLibInThread();
    // Rows of a table; -1 when the file cannot be opened or the table is unknown.
    int32_t ItemNumInMusicTable(const std::string& table);

    bool isSyncronizing() const { return isSyncronizing_; }
    int32_t errCount();
    std::string databasePath() const;

private:
    friend class kit::SharedInstance<CMusicDB>;
    CMusicDB() = default;

    // The helpers below expect iDBLock to be held.
    void createFileAndTablesLocked();
    void createTableLocked(const char* table);
    bool rowExistsLocked(SqliteDB& db, const std::string& table, int32_t kind, int32_t listType,
                         const std::optional<std::string>& singer, const std::optional<std::string>& song,
                         const std::optional<std::string>& album, const std::optional<std::string>& musicId);
    void insertItemLocked(SqliteDB& db, const CMusicItem& item, const std::string& table);
    void repairLocked();
    void forgetDownload(const std::string& downloadId);

    std::mutex iDBLock;
    int32_t iErrCount = 0;
    std::atomic<bool> isSyncronizing_{false};
    kit::Observation fileDeleteObservation_;
};
