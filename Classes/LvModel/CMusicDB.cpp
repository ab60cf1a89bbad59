/*
 * Caches pictures and lyrics by song. A save checks the table name, takes iDBLock, opens the file,
 * inserts a bare row if none matches and then updates the one column it came for. A request runs
 * one select and hands its result back through the command object. A failed picture update or row
 * count raises iErrCount and goes to repairLocked, and SyncWithiPodLibInThread replaces the whole
 * file. The lock is a plain std::mutex, so the Locked helpers must not take it again and code that
 * holds it must not call the public operations.
 */
#include "LvModel/CMusicDB.h"

#include <ctime>
#include <thread>

#include "LvUtils/PictureSizes.h"
#include "LvModel/CMusicItem.h"
#include "LvUtils/FileManager.h"
#include "LvUtils/SqliteDB.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdLyric.h"
#include "kit/core/ImageDecode.h"
#include "kit/core/Clock.h"
#include "kit/core/ImageData.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/SharedInstance.h"
#include "kit/store/Files.h"

namespace {

constexpr const char* kFileName = "MusicDB.sql";
constexpr const char* kLocalMusicTable = "LocalMusicTable";
constexpr const char* kDownloadMusicTable = "DownloadMusicTable";
constexpr const char* kSingerCategoryTable = "SingerCategoryTable";
constexpr const char* kAlbumCategoryTable = "AlbumCategoryTable";
const char* const kTables[] = {kLocalMusicTable, kDownloadMusicTable, kSingerCategoryTable, kAlbumCategoryTable};

// Kinds of the songs the cache keeps.
constexpr int32_t kKindLocal = 1;
constexpr int32_t kKindDownloaded = 2;
constexpr int32_t kKindQueuedForDownload = 4;
// List types of the local singer and album pages.
constexpr int32_t kListSinger = 4;
constexpr int32_t kListAlbum = 5;

// Table names are joined into the SQL text, so the public methods that take one test it here
// before building a statement.
bool isKnownTable(const std::string& t) {
    for (const char* k : kTables)
        if (t == k) return true;
    return false;
}

bool isDownloadKind(int32_t kind) { return kind == kKindDownloaded || kind == kKindQueuedForDownload; }

// The spelling AblumPic is the column's real name in stored files, and the statements below repeat
// it. Changing it means changing them all and also dealing with existing files, which "if not
// exists" leaves untouched.
std::string createStatement(const std::string& table) {
    return "create table if not exists " + table + " (ID INTEGER Primary key AUTOINCREMENT, SingerName text,SongName text," +
           std::string(9, '\t') + " AlbumName,FileSize,AblumPic blob, Lyric, Grade,Type,MusicID,Time);";
}

std::string nowText() {
    // The clock value is divided by 1000 because time_t counts seconds.
    std::time_t t = static_cast<std::time_t>(kit::Clock::wallNow() / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%I-%M", &tm);
    return buf;
}

// A missing text compares with IS, so a song without a singer or title still finds its row.
const char* pictureUpdate(int32_t kind, int32_t listType) {
    // The table is chosen by kind and list type alone, not by the table name the caller passes to
    // SaveAlbumImage. The two have to agree, or the row is inserted in one table and the update
    // looks in another.
    if (isDownloadKind(kind))
        return "update DownloadMusicTable set AblumPic=? where SingerName IS ? and SongName IS ? and MusicID IS ?;";
    // Kinds other than local and download have no picture statement; the null tells SaveAlbumImage
    // so.
    if (kind != kKindLocal) return nullptr;
    if (listType == kListSinger) return "update SingerCategoryTable set AblumPic=? where SingerName IS ? and SongName IS ?;";
    if (listType == kListAlbum) return "update AlbumCategoryTable set AblumPic=? where SingerName IS ? and AlbumName IS ?;";
    return "update LocalMusicTable set AblumPic=? where SingerName IS ? and SongName IS ?;";
}

}  // namespace

std::shared_ptr<CMusicDB> CMusicDB::SharedInstance() { return kit::SharedInstance<CMusicDB>::get(); }

void CMusicDB::resetSharedForTesting() { kit::SharedInstance<CMusicDB>::reset(); }

std::string CMusicDB::databasePath() const { return FileManager::sharedFileManager()->getMediaFileDir() + kFileName; }

int32_t CMusicDB::errCount() {
    // iErrCount is a plain integer that worker threads may raise, so it is read under the same
    // lock.
    std::lock_guard lock(iDBLock);
    return iErrCount;
}

void CMusicDB::CreateMusicDBIfNeed() {
    // The observer holds only a weak pointer, so the observation stored in this object does not
    // keep the object alive. The instance must already be owned by a shared_ptr, or the weak
    // pointer is empty and the handler does nothing.
    std::weak_ptr<CMusicDB> weak = weak_from_this();
    fileDeleteObservation_ =
        kit::NotificationCenter::defaultCenter().addObserver("fileDelete", [weak](const kit::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            // The pointer form of any_cast gives null on a type mismatch instead of throwing, so
            // notifications whose object is not text are ignored.
            if (std::any_cast<std::string>(&n.object) || std::any_cast<const char*>(&n.object))
                self->forgetDownload(n.objectString());
        });
    std::lock_guard lock(iDBLock);
    createFileAndTablesLocked();
}

// Does all its work only when the file is missing. A file that exists but lacks a table is not
// completed here, which is why repairLocked creates tables separately.
void CMusicDB::createFileAndTablesLocked() {
    std::string path = databasePath();
    if (kit::Files::exists(path)) return;
    if (!kit::Files::createFile(path)) return;
    FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(path);
    for (const char* t : kTables) createTableLocked(t);
}

void CMusicDB::createTableLocked(const char* table) {
    // Opens a connection of its own, so it needs only the lock and the file, not a connection from
    // the caller.
    SqliteDB db(databasePath(), false);
    if (db.isOpen()) db.exec(createStatement(table));
}

// The key depends on the kind: downloads match on MusicID alone, local album pages on singer and
// album, other local songs on singer and song. IS is used so that a NULL parameter matches a NULL
// column, which = never does. Any other kind reports no row.
bool CMusicDB::rowExistsLocked(SqliteDB& db, const std::string& table, int32_t kind, int32_t listType,
                               const std::optional<std::string>& singer, const std::optional<std::string>& song,
                               const std::optional<std::string>& album, const std::optional<std::string>& musicId) {
    std::string sql;
    if (isDownloadKind(kind))
        sql = "select ID from " + table + " Where MusicID IS ? ;";
    else if (kind == kKindLocal && listType == kListAlbum)
        sql = "select ID from " + table + " Where SingerName IS ? and AlbumName IS ?;";
    else if (kind == kKindLocal)
        sql = "select ID from " + table + " Where SingerName IS ? and SongName IS ?;";
    else
        return false;
    SqliteStatement st(db.handle(), sql);
    if (!st.ok()) return false;
    if (isDownloadKind(kind)) {
        st.bindText(1, musicId);
    } else {
        st.bindText(1, singer);
        st.bindText(2, listType == kListAlbum ? album : song);
    }
    return st.step() == SQLITE_ROW;
}

// FileSize, AblumPic, Lyric and Type are literal NULLs and take no parameter number. Grade is the
// seventh column but parameter 4, MusicID is 5 and Time is 6.
void CMusicDB::insertItemLocked(SqliteDB& db, const CMusicItem& item, const std::string& table) {
    SqliteStatement st(db.handle(), "insert into " + table +
                                        " (SingerName, SongName, AlbumName, FileSize, AblumPic, Lyric, Grade, Type, "
                                        "MusicID, Time) values (?, ?, ?, NULL, NULL, NULL, ?, NULL, ?, ?);");
    if (!st.ok()) return;
    st.bindText(1, item.singerName);
    st.bindText(2, item.songName);
    st.bindText(3, item.albumName);
    st.bindInt(4, item.grade);
    st.bindText(5, item.musicId);
    st.bindText(6, item.time);
    st.step();
}

namespace {
CMusicItem itemFor(const std::optional<std::string>& singer, const std::optional<std::string>& song,
                   const std::optional<std::string>& album, const std::optional<std::string>& musicId) {
    CMusicItem item;
    item.singerName = singer;
    item.songName = song;
    item.albumName = album;
    item.musicId = musicId;
    item.time = nowText();
    item.grade = 3;
    return item;
}
}  // namespace

void CMusicDB::SaveAlbumImage(const std::shared_ptr<kit::ImageData>& picture, CCmdAlbum* cmd, const std::string& table) {
    if (!cmd || !isKnownTable(table)) return;
    std::optional<std::string> png;
    // Encoding is done before the lock is taken, so other users of the cache do not wait for it. A
    // missing picture and an empty encoding both leave png without a value.
    if (picture) {
        std::string bytes = picture->encodePNG();
        if (!bytes.empty()) png = std::move(bytes);
    }
    const int32_t kind = cmd->kind(), listType = cmd->listType();
    std::lock_guard lock(iDBLock);
    // Repair may delete the file, so a failure is only noted here and handled after the inner
    // scope has closed the connection.
    bool failed = false;
    {
        SqliteDB db(databasePath(), false);
        if (!db.isOpen()) return;
        // IMMEDIATE takes the write lock before the check, so no other connection can add the same
        // row between the check and the insert.
        db.exec("BEGIN IMMEDIATE;");
        if (!rowExistsLocked(db, table, kind, listType, cmd->singerName(), cmd->songName(), cmd->albumName(),
                             cmd->musicId()))
            insertItemLocked(db, itemFor(cmd->singerName(), cmd->songName(), cmd->albumName(), cmd->musicId()), table);
        const char* sql = pictureUpdate(kind, listType);
        SqliteStatement st(db.handle(), sql ? sql : "");
        if (sql && st.ok()) {
            st.bindBlob(1, png);
            st.bindText(2, cmd->singerName());
            // Parameter 3 follows the statement chosen by pictureUpdate: the album name for a
            // local album page, the song name otherwise. Only the download statement has a fourth
            // parameter.
            st.bindText(3, (kind == kKindLocal && listType == kListAlbum) ? cmd->albumName() : cmd->songName());
            if (isDownloadKind(kind)) st.bindText(4, cmd->musicId());
            st.step();
        } else {
            kit::log::error("Error update album: '%s'", db.errorMessage().c_str());
            ++iErrCount;
            failed = true;
        }
        db.exec("COMMIT;");
    }
    // iDBLock is still held here, as repairLocked requires.
    if (failed) repairLocked();
}

void CMusicDB::RequestAlbumImage(CCmdAlbum* cmd) {
    if (!cmd) return;
    const int32_t kind = cmd->kind(), listType = cmd->listType();
    std::string sql;
    bool byId = false;
    if (kind == kKindLocal && listType == kListSinger)
        sql = "Select  AblumPic from SingerCategoryTable Where SingerName IS ? and SongName IS ?;";
    else if (kind == kKindLocal && listType == kListAlbum)
        sql = "Select  AblumPic from AlbumCategoryTable Where SingerName IS ? and AlbumName IS ?;";
    else if (kind == kKindLocal)
        sql = "Select  AblumPic from LocalMusicTable Where SingerName IS ? and SongName IS ?;";
    else {
        // Every kind other than local is looked up among the downloads by MusicID.
        sql = "Select  AblumPic from DownloadMusicTable Where MusicID IS ?;";
        byId = true;
    }
    std::lock_guard lock(iDBLock);
    SqliteDB db(databasePath(), false);
    if (!db.isOpen()) return;
    // Declared after the connection, so it is destroyed before it; the lock, declared first, is
    // released last, when the file is already closed.
    SqliteStatement st(db.handle(), sql);
    if (!st.ok()) return;
    if (byId) {
        st.bindText(1, cmd->musicId());
    } else {
        st.bindText(1, cmd->singerName());
        st.bindText(2, listType == kListAlbum ? cmd->albumName() : cmd->songName());
    }
    // Without a row the command is left untouched. With a row whose picture is NULL, empty or
    // undecodable, setFound(false) is called, so the two cases differ for the caller.
    if (st.step() != SQLITE_ROW) return;
    std::string bytes = st.isNull(0) ? std::string() : st.columnBlob(0);
    auto image = bytes.empty() ? std::nullopt : kit::decodeImage(bytes, kLargestCoverSide, kLargestCoverSide);
    if (image) {
        cmd->setPicture(std::make_shared<kit::ImageData>(std::move(*image)));
        cmd->setFound(true);
    } else {
        cmd->setFound(false);
    }
}

void CMusicDB::SaveLyric(const std::optional<std::string>& lyric, CCmdLyric* cmd, const std::string& table) {
    if (!cmd || !isKnownTable(table)) return;
    const int32_t kind = cmd->kind();
    std::lock_guard lock(iDBLock);
    SqliteDB db(databasePath(), false);
    if (!db.isOpen()) return;
    db.exec("BEGIN IMMEDIATE;");
    // List type 0 selects the singer and song key for local songs, because lyrics belong to a song
    // and not to a singer or album page.
    if (!rowExistsLocked(db, table, kind, 0, cmd->singerName(), cmd->songName(), cmd->albumName(), cmd->musicId()))
        insertItemLocked(db, itemFor(cmd->singerName(), cmd->songName(), cmd->albumName(), cmd->musicId()), table);
    const char* sql = nullptr;
    if (kind == kKindLocal)
        sql = "update LocalMusicTable set Lyric=? where SingerName IS ? and SongName IS ?;";
    else if (isDownloadKind(kind))
        sql = "update DownloadMusicTable set Lyric=? where SingerName IS ? and SongName IS ? and MusicID IS ?;";
    if (sql) {
        // This scope finishes the statement before COMMIT runs.
        SqliteStatement st(db.handle(), sql);
        if (st.ok()) {
            st.bindText(1, lyric);
            st.bindText(2, cmd->singerName());
            st.bindText(3, cmd->songName());
            if (isDownloadKind(kind)) st.bindText(4, cmd->musicId());
            st.step();
        }
    }
    db.exec("COMMIT;");
}

void CMusicDB::RequestLyric(CCmdLyric* cmd) {
    if (!cmd) return;
    const int32_t kind = cmd->kind();
    // Songs still queued for download are not looked up, although SaveLyric stores lyrics for
    // them.
    if (kind != kKindLocal && kind != kKindDownloaded) return;
    std::lock_guard lock(iDBLock);
    SqliteDB db(databasePath(), false);
    if (!db.isOpen()) return;
    SqliteStatement st(db.handle(), kind == kKindLocal
                                        ? "Select  Lyric from LocalMusicTable Where SingerName IS ? and SongName IS ?;"
                                        : "Select  Lyric from DownloadMusicTable Where MusicID IS ?;");
    if (!st.ok()) return;
    if (kind == kKindLocal) {
        st.bindText(1, cmd->singerName());
        st.bindText(2, cmd->songName());
    } else {
        st.bindText(1, cmd->musicId());
    }
    if (st.step() != SQLITE_ROW) return;
    // A row without a lyric reports not found, while a missing row leaves the command as it was.
    // An empty but non-NULL text counts as found.
    if (st.isNull(0)) {
        cmd->setFound(false);
        return;
    }
    cmd->setLyric(st.columnText(0));
    cmd->setFound(true);
}

void CMusicDB::forgetDownload(const std::string& downloadId) {
    std::lock_guard lock(iDBLock);
    SqliteDB db(databasePath(), false);
    if (!db.isOpen()) return;
    SqliteStatement st(db.handle(), "delete from DownloadMusicTable where MusicID=?;");
    st.bindText(1, downloadId);
    st.step();
}

// The result is also -1 when the count statement cannot be prepared, for example because the table
// is missing. The repair that follows helps the next call, not this one.
int32_t CMusicDB::ItemNumInMusicTable(const std::string& table) {
    if (!isKnownTable(table)) return -1;
    std::lock_guard lock(iDBLock);
    int32_t count = -1;
    bool failed = false;
    {
        SqliteDB db(databasePath(), false);
        if (!db.isOpen()) return -1;
        SqliteStatement st(db.handle(), "select count(*) from " + table + ";");
        if (!st.ok()) {
            ++iErrCount;
            failed = true;
        } else if (st.step() == SQLITE_ROW) {
            count = static_cast<int32_t>(st.columnInt(0));
        }
    }
    if (failed) repairLocked();
    return count;
}

void CMusicDB::repairLocked() {
    // Only the third failure since launch gives up on the file.
    if (iErrCount == 3) kit::Files::removeItem(databasePath());
    // On failures one and two the file normally still exists, so this returns at once and only the
    // two song tables below are created if missing. On the third the file has just been removed,
    // so it is built anew with all four tables. From the fourth on the count no longer equals 3
    // and the file is kept again.
    createFileAndTablesLocked();
    createTableLocked(kLocalMusicTable);
    createTableLocked(kDownloadMusicTable);
}

void CMusicDB::SyncWithiPodLibInThread() {
    bool idle = false;
    // The exchange lets one caller in at a time; a second call during a run returns at once and
    // starts no thread. The flag is cleared on the main thread at the end.
    if (!isSyncronizing_.compare_exchange_strong(idle, true)) return;
    // The captured shared pointer keeps the object alive for the detached thread and the
    // main-thread block after it. shared_from_this throws if no shared_ptr owns the object.
    std::thread([self = shared_from_this()] {
        {
            std::lock_guard lock(self->iDBLock);
            // Operations open and close the file under this lock, so none of them has it open
            // while it is removed.
            kit::Files::removeItem(self->databasePath());
            self->createFileAndTablesLocked();
        }
        {
            // The lock is given up between the two steps, so a waiting operation can already use
            // the new, empty file before VACUUM runs.
            std::lock_guard lock(self->iDBLock);
            SqliteDB db(self->databasePath(), false);
            if (db.isOpen()) db.exec("VACUUM;");
        }
        kit::runOnMain([self] {
            // Cleared before the post, so an observer that reacts to the notification can start
            // the next run.
            self->isSyncronizing_ = false;
            kit::NotificationCenter::defaultCenter().post("IPodMediaNotification", self);
        });
    }).detach();
}
