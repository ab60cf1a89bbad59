/*
 * Runs short jobs against one SQLite connection held in iFavoDB: a job opens it on demand,
 * prepares its statements and closes it at the end. UpdateDirInfo is the centre of the folder
 * side. It makes sure the folder table exists, looks the row up by DirID and then deletes, updates
 * or inserts. DirInfoExist, InsertDirInfo and DoUpdatetDirInfo use the connection without checking
 * it, so they may run only after openDB has returned true. A folder row and its song table are
 * tied together only by the folder id in the table's name.
 */
#include "LvModel/CFavoriateDB.h"

#include <mutex>

#include "LvUtils/FileManager.h"
#include "LvUtils/SqliteDB.h"
#include "kit/core/SharedInstance.h"
#include "kit/store/Files.h"

namespace {

// These names are part of the stored file: after a change here, rows already on a device would no
// longer be found under the new name.
const char* const kAccountTableName = "KivoAccountTable";
const char* const kDirTableName = "DIRTable";
const char* const kSongTablePrefix = "FavoMusicTable";

std::mutex& settingMutex() {
    static std::mutex m;
    return m;
}
std::string& passwordText() {
    static auto* text = new std::string("LnEwjbccds");
    return *text;
}

// Table names cannot be bound as parameters, so they go into the SQL text quoted. An inner quote
// is doubled, as SQL requires: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// An unknown kind yields an empty string, which execute refuses to run. Because of "if not exists"
// the statement can be repeated before any write, but it also leaves an existing table's columns
// as they are, so a column added here does not reach files already created.
std::string createStatement(const std::string& table, int32_t kind) {
    const std::string head = "create table if not exists " + quotedIdentifier(table) +
                             " (ID INTEGER Primary key AUTOINCREMENT, ";
    switch (kind) {
    case CFavoriateDB::kAccountTable:
        return head + "KivoNum text, Password text, PasswordMD5, Time, Res1, Res2, Res3);";
    case CFavoriateDB::kDirTable:
        return head + "DirName text, DirID text, DirVersion, SongCount, Option, Time, Res1, Res2, Res3);";
    case CFavoriateDB::kSongTable:
        return head + "SongName text, SingerName text, AlbumName Text, FileSize, Duriation, DownLoad, WiFiURL, "
                      "GPRSURL, M4AURL, Time, Res1, Res2, Res3);";
    default:
        return {};
    }
}

}  // namespace

std::shared_ptr<CFavoriateDB> CFavoriateDB::SharedInstance() { return kit::SharedInstance<CFavoriateDB>::get(); }
void CFavoriateDB::resetSharedForTesting() { kit::SharedInstance<CFavoriateDB>::reset(); }
// Defined here because the header only forward-declares SqliteDB, and destroying the unique_ptr
// needs the complete type.
CFavoriateDB::~CFavoriateDB() = default;

std::string CFavoriateDB::accountPasswordText() {
    // The copy returned is made while the lock is held, so a concurrent setAccountPasswordText
    // cannot change the text halfway through.
    std::lock_guard lock(settingMutex());
    return passwordText();
}

void CFavoriateDB::setAccountPasswordText(std::string text) {
    std::lock_guard lock(settingMutex());
    passwordText() = std::move(text);
}

std::string CFavoriateDB::DataFilePath() const {
    return FileManager::sharedFileManager()->getMediaFileDir() + kFileName;
}

// The result is already quoted, for example "FavoMusicTable12" with its quotes for id 12.
// DropFavoMusicTableByName adds quotes itself and therefore takes the plain name instead.
std::string CFavoriateDB::songTableIdentifier(const std::string& dirId) {
    return quotedIdentifier(kSongTablePrefix + dirId);
}

// An existing file ends the call at once, without a look at its tables. UpdateDirInfo and
// SaveAccountInfo therefore create the table they write to again before using it.
void CFavoriateDB::CreateFavoriateDBIfNeed() {
    std::string path = DataFilePath();
    if (kit::Files::exists(path)) return;
    if (!kit::Files::createFile(path)) return;
    FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(path);
    if (!openDB()) return;
    CreateFavoriateTable(kAccountTableName, CFavoriateDB::kAccountTable);
    CreateFavoriateTable(kDirTableName, CFavoriateDB::kDirTable);
    closeDB();
}

// Calling this with the connection already open keeps that connection, which lets DeleteDirByID
// run from inside UpdateDirInfo. The member is set only after a successful open, so a non-null
// iFavoDB means a usable handle.
bool CFavoriateDB::openDB() {
    if (iFavoDB) return true;
    auto db = std::make_unique<SqliteDB>(DataFilePath(), false);
    if (!db->isOpen()) return false;
    iFavoDB = std::move(db);
    return true;
}

void CFavoriateDB::closeDB() { iFavoDB.reset(); }

// Returns false without a connection or with an empty statement, so callers need not test for
// either.
bool CFavoriateDB::execute(const std::string& sql) { return iFavoDB && !sql.empty() && iFavoDB->exec(sql); }

void CFavoriateDB::CreateFavoriateTable(const std::string& name, int32_t kind) {
    execute(createStatement(name, kind));
}

void CFavoriateDB::DeleteMusicDB(const std::string& fileName) {
    // An empty name would address the media folder itself, and a slash or ".." could lead out of
    // it.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "..") return;
    kit::Files::removeItem(FileManager::sharedFileManager()->getMediaFileDir() + fileName);
}

void CFavoriateDB::GetCurrentAccountInfo(std::optional<std::string>& kivoNum, std::optional<std::string>& password) {
    if (!openDB()) return;
    {
        // The inner scope destroys the statement before closeDB destroys the connection it was
        // prepared on; the other methods use the same pattern. Only the first row is read, and
        // with an empty table both outputs keep their values.
        SqliteStatement st(iFavoDB->handle(), std::string("select KivoNum, Password from ") + kAccountTableName + ";");
        if (!st.ok()) {
            closeDB();
            return;
        }
        if (st.step() == SQLITE_ROW) {
            kivoNum = st.isNull(0) ? std::nullopt : std::optional<std::string>(st.columnText(0));
            password = st.isNull(1) ? std::nullopt : std::optional<std::string>(st.columnText(1));
        }
    }
    closeDB();
}

void CFavoriateDB::SaveAccountInfo(const std::optional<std::string>& kivoNum, const std::optional<std::string>&) {
    if (!openDB()) return;
    // The old row goes first, which keeps the table at one row. If the table is missing, this
    // fails without effect and the next call creates it.
    execute(std::string("delete from ") + kAccountTableName + ";");
    CreateFavoriateTable(kAccountTableName, CFavoriateDB::kAccountTable);
    {
        SqliteStatement st(iFavoDB->handle(), std::string("insert into ") + kAccountTableName +
                                                  " (KivoNum, Password, PasswordMD5, Time, Res1, Res2, Res3) "
                                                  "values (?, ?, NULL, NULL, NULL, NULL, NULL);");
        if (st.ok()) {
            st.bindText(1, kivoNum);
            st.bindText(2, accountPasswordText());
            st.step();
        }
    }
    closeDB();
}

void CFavoriateDB::GetCurrentDirInfo(std::vector<std::unique_ptr<CFavoDirInfo>>& dirs) {
    if (!openDB()) return;
    {
        SqliteStatement st(iFavoDB->handle(),
                           std::string("select DirName, DirID, DirVersion, SongCount, Option from ") + kDirTableName + ";");
        while (st.ok() && st.step() == SQLITE_ROW) {
            auto info = std::make_unique<CFavoDirInfo>();
            // Result columns count from 0, while bound parameters count from 1. A NULL text
            // becomes nullopt, which the setters ignore, so the field keeps its empty default.
            auto text = [&](int c) { return st.isNull(c) ? std::nullopt : std::optional<std::string>(st.columnText(c)); };
            info->setDirName(text(0));
            info->setDirId(text(1));
            info->setDirVersion(text(2));
            info->setSongCount(static_cast<int32_t>(st.columnInt(3)));
            info->setOption(static_cast<int32_t>(st.columnInt(4)));
            dirs.push_back(std::move(info));
        }
    }
    closeDB();
}

// AUTOINCREMENT ids start at 1, so -1 cannot be mistaken for a row. The version is written only
// when a row is found.
int64_t CFavoriateDB::DirInfoExist(const std::string& dirId, std::optional<std::string>& version) {
    SqliteStatement st(iFavoDB->handle(), std::string("select ID, DirVersion from ") + kDirTableName + " where DirID = ?;");
    if (!st.ok()) return -1;
    st.bindText(1, dirId);
    if (st.step() != SQLITE_ROW) return -1;
    version = st.isNull(1) ? std::nullopt : std::optional<std::string>(st.columnText(1));
    return st.columnInt(0);
}

void CFavoriateDB::InsertDirInfo(const CFavoDirInfo& info) {
    SqliteStatement st(iFavoDB->handle(), std::string("insert into ") + kDirTableName +
                                              " (DirName, DirID, DirVersion, SongCount, Option, Time, Res1, Res2, "
                                              "Res3) values (?, ?, ?, ?, ?, NULL, NULL, NULL, NULL);");
    if (!st.ok()) return;
    st.bindText(1, info.dirName());
    st.bindText(2, info.dirId());
    // A new folder is stored with version -1 whatever version came in. If it arrives as version 7
    // with option 3, the row says -1, and only a later update with option 3 writes 7.
    st.bindText(3, std::string("-1"));
    st.bindInt(4, info.songCount());
    st.bindInt(5, info.option());
    st.step();
}

// An empty text or a zero number means "not given" and leaves the stored column alone. With name
// Pop, no version, count 12 and option 2, the set list is "DirName = ?, SongCount = ?, Option =
// ?", bound as 1 to 3, and the id becomes parameter 4. The tests below must stay in the same order
// as those above, or values land in the wrong columns.
void CFavoriateDB::DoUpdatetDirInfo(const CFavoDirInfo& info) {
    std::string set;
    auto add = [&set](const char* column) { set += (set.empty() ? "" : ", ") + std::string(column) + " = ?"; };
    if (!info.dirName().empty()) add("DirName");
    if (!info.dirVersion().empty()) add("DirVersion");
    if (info.songCount() != 0) add("SongCount");
    if (info.option() != 0) add("Option");
    if (set.empty()) return;
    SqliteStatement st(iFavoDB->handle(), std::string("update ") + kDirTableName + " set " + set + " where DirID = ?;");
    if (!st.ok()) return;
    int i = 1;
    if (!info.dirName().empty()) st.bindText(i++, info.dirName());
    if (!info.dirVersion().empty()) st.bindText(i++, info.dirVersion());
    if (info.songCount() != 0) st.bindInt(i++, info.songCount());
    if (info.option() != 0) st.bindInt(i++, info.option());
    st.bindText(i, info.dirId());
    st.step();
}

void CFavoriateDB::UpdateDirInfo(CFavoDirInfo* info) {
    if (!info || !openDB()) return;
    CreateFavoriateTable(kDirTableName, CFavoriateDB::kDirTable);
    std::optional<std::string> stored;
    int64_t row = DirInfoExist(info->dirId(), stored);
    if (row >= 0) {
        switch (info->option()) {
        case 0:
            DeleteDirByID(info->dirId());
            break;
        case 1:
            // Nothing changes; the connection stays open for the next operation.
            return;
        case 2:
            // This changes the caller's record as well: after the call it carries the stored
            // version.
            info->setDirVersion(stored);
            DoUpdatetDirInfo(*info);
            break;
        default:
            DoUpdatetDirInfo(*info);
        }
    } else if (info->option() != 0) {
        InsertDirInfo(*info);
        // The song table is created along with the row, so that DeleteDirByID later finds one to
        // drop.
        CreateFavoriateTable(kSongTablePrefix + info->dirId(), CFavoriateDB::kSongTable);
    }
    closeDB();
}

// Works with or without an open connection, but closes it in both cases. The second closeDB in
// UpdateDirInfo then has nothing left to do.
void CFavoriateDB::DeleteDirByID(const std::string& dirId) {
    if (!openDB()) return;
    {
        SqliteStatement st(iFavoDB->handle(), std::string("delete from ") + kDirTableName + " where DirID = ?;");
        if (st.ok()) {
            st.bindText(1, dirId);
            st.step();
        }
    }
    DropFavoMusicTableByName(kSongTablePrefix + dirId);
    closeDB();
}

void CFavoriateDB::DropFavoMusicTableByName(const std::string& table) {
    if (!iFavoDB) return;
    // There is no "if exists", so a missing table counts as a failure, and a failure closes the
    // connection.
    if (!execute("drop table " + quotedIdentifier(table) + ";")) closeDB();
}

std::shared_ptr<FavoriteCacheManager> FavoriteCacheManager::sharedFavoriteCacheManager() {
    return kit::SharedInstance<FavoriteCacheManager>::get();
}
void FavoriteCacheManager::resetSharedForTesting() { kit::SharedInstance<FavoriteCacheManager>::reset(); }

void FavoriteCacheManager::clearCacheList() {
    // Empties the array in place, so others who hold the same array see it emptied too.
    if (cacheArray_ && !cacheArray_->empty()) cacheArray_->clear();
}
