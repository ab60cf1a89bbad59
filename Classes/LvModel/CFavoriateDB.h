#pragma once
// The account's server song lists kept on the device: one row per favourite folder, a song
// table per folder and a one-row account table, in "FavoriateDB.sql" of the media folder; and
// an in-memory holder of one cached list. Main thread only (only the creation of the shared
// instances is locked).
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/Value.h"

namespace kit {
template <class T>
class SharedInstance;
}
class SqliteDB;

// One favourite folder as the server describes it. Owned by whoever holds the pointer.
class CFavoDirInfo {
public:
    const std::string& dirId() const { return dirId_; }
    const std::string& dirVersion() const { return dirVersion_; }
    const std::string& dirName() const { return dirName_; }
    int32_t songCount() const { return songCount_; }
    int32_t option() const { return option_; }
    // A nil text leaves the field as it is.
    void setDirId(const std::optional<std::string>& v) { if (v) dirId_ = *v; }
    void setDirVersion(const std::optional<std::string>& v) { if (v) dirVersion_ = *v; }
    void setDirName(const std::optional<std::string>& v) { if (v) dirName_ = *v; }
    void setSongCount(int32_t v) { songCount_ = v; }
    void setOption(int32_t v) { option_ = v; }

private:
    std::string dirId_;
    std::string dirVersion_;
    std::string dirName_;
    int32_t songCount_ = 0;
    int32_t option_ = 0;
};

class CFavoriateDB {
public:
    static constexpr const char* kFileName = "FavoriateDB.sql";
    enum TableKind { kAccountTable = 1, kDirTable = 2, kSongTable = 3 };

    static std::shared_ptr<CFavoriateDB> SharedInstance();
    static void resetSharedForTesting();
    ~CFavoriateDB();

    // The text stored in the account row's password column in place of any password. The
    // stored files always carried this value; it is a setting so that no code holds it.
    static std::string accountPasswordText();
    static void setAccountPasswordText(std::string text);

    void CreateFavoriateDBIfNeed();
    bool openDB();
    void closeDB();
    std::string DataFilePath() const;
    // Kind 1 the account table, 2 the folders, 3 a folder's songs; any other kind does nothing.
    void CreateFavoriateTable(const std::string& name, int32_t kind);
    void DeleteMusicDB(const std::string& fileName);
    // Leaves both untouched when the table cannot be read.
    void GetCurrentAccountInfo(std::optional<std::string>& kivoNum, std::optional<std::string>& password);
    // Stores the account number only; the password given is never written.
    void SaveAccountInfo(const std::optional<std::string>& kivoNum, const std::optional<std::string>& password);
    // Appends one new record per stored folder.
    void GetCurrentDirInfo(std::vector<std::unique_ptr<CFavoDirInfo>>& dirs);
    // Applies one folder as the server sent it: option 0 deletes, 1 keeps, 2 keeps the stored
    // version, others update; an unknown folder is inserted unless its option is 0.
    void UpdateDirInfo(CFavoDirInfo* info);
    void DeleteDirByID(const std::string& dirId);
    void DropFavoMusicTableByName(const std::string& table);

    // "FavoMusicTable" and the folder id, as a quoted identifier for a statement.
    static std::string songTableIdentifier(const std::string& dirId);
    bool isOpen() const { return iFavoDB != nullptr; }

private:
    friend class kit::SharedInstance<CFavoriateDB>;
    CFavoriateDB() = default;

    // The row's ID and its stored version, or -1.
    int64_t DirInfoExist(const std::string& dirId, std::optional<std::string>& version);
    void InsertDirInfo(const CFavoDirInfo& info);
    void DoUpdatetDirInfo(const CFavoDirInfo& info);
    bool execute(const std::string& sql);

    std::unique_ptr<SqliteDB> iFavoDB;
};

// One cached list of any kind.
class FavoriteCacheManager {
public:
    static std::shared_ptr<FavoriteCacheManager> sharedFavoriteCacheManager();
    static void resetSharedForTesting();

    const std::shared_ptr<kit::Array>& cacheArray() const { return cacheArray_; }
    void setCacheArray(std::shared_ptr<kit::Array> array) { cacheArray_ = std::move(array); }
    void clearCacheList();

private:
    friend class kit::SharedInstance<FavoriteCacheManager>;
    FavoriteCacheManager() = default;

    std::shared_ptr<kit::Array> cacheArray_;
};
