/*
 * Stores pictures as PNG blobs in one SQLite file and finds them again by the MD5 of their url.
 * One table lasts between runs and is held to a row limit; the other is dropped and made anew
 * whenever the manager is constructed or the temporary cache is cleared. One mutex guards the
 * shared connection, while the slow PNG encoding and decoding happen outside it. When the file
 * cannot be made or opened, lookups return null and writes do nothing.
 */
#include "player/ImageCacheManager.h"

#include "LvUtils/PictureSizes.h"
#include "LvUtils/FileManager.h"
#include "LvUtils/SqliteDB.h"
#include "LvUtils/StringMD5.h"
#include "kit/core/ImageDecode.h"
#include "kit/store/Files.h"

namespace {

constexpr const char* kFileName = "ImageCacheDB.db";
constexpr const char* kLocalTable = "LocalCacheTable";
// In spite of its name this table lives in the same file on disk; its rows last until the next
// drop.
constexpr const char* kMemoryTable = "MemoryCacheTable";

// Table names come only from here.
const char* tableFor(int32_t cacheType) {
    switch (cacheType) {
        case ImageCacheManager::kPersistentCache: return kLocalTable;
        case ImageCacheManager::kTemporaryCache: return kMemoryTable;
        default: return nullptr;
    }
}

}  // namespace

std::shared_ptr<ImageCacheManager> ImageCacheManager::sharedInstance() {
    return kit::SharedInstance<ImageCacheManager>::get();
}

void ImageCacheManager::resetForTesting() { kit::SharedInstance<ImageCacheManager>::reset(); }

ImageCacheManager::~ImageCacheManager() = default;

ImageCacheManager::ImageCacheManager() {
    std::lock_guard lock(mutex_);
    auto files = FileManager::sharedFileManager();
    const std::string dir = files->getMediaFileDir();
    // The slash is added only when the folder does not already end in one.
    path_ = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + kFileName;
    if (kit::Files::exists(path_)) {
        albumCacheDB = std::make_unique<SqliteDB>(path_, false);
        if (!albumCacheDB->isOpen()) return;
        // Rows of the last run are thrown away by dropping the table; the persistent table is left
        // untouched.
        albumCacheDB->exec(std::string("drop table ") + kMemoryTable);
        createTableLocked(kTemporaryCache);
        return;
    }
    kit::Files::createDirectories(dir);
    if (!kit::Files::createFile(path_)) return;  // no file, no tables: every statement fails
    // The file is created before SQLite opens it so that the attribute has something to be set on.
    // An existing file took the other branch and is not marked again.
    files->addSkipBackupAttributeToItemAtURL(path_);
    albumCacheDB = std::make_unique<SqliteDB>(path_, false);
    if (!albumCacheDB->isOpen()) return;
    // The order counts: the first table made on a new file gets the md5key index, so persistent
    // lookups are the indexed ones.
    createTableLocked(kPersistentCache);
    createTableLocked(kTemporaryCache);
}

// The caller must hold mutex_ and pass one of the two known cache types, since a null table name
// cannot be made into a string.
bool ImageCacheManager::createTableLocked(int32_t cacheType) {
    const std::string table = tableFor(cacheType);
    if (!albumCacheDB || !albumCacheDB->isOpen()) return false;
    const bool made = albumCacheDB->exec("create table if not exists " + table +
                                         " (ID INTEGER Primary key AUTOINCREMENT, url text, md5key text, album blob, "
                                         "type text);");
    // Index names are unique within the file: only the first table made gets this one.
    albumCacheDB->exec("create index md5keyindex on " + table + "(md5key);");
    // Only the table decides the answer; the index statement fails whenever its name is already
    // taken, and that does not matter.
    return made;
}

std::optional<std::string> ImageCacheManager::MD5(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return md5sum(*text);
}

void ImageCacheManager::cacheImage(const std::shared_ptr<kit::ImageData>& picture,
                                   const std::optional<std::string>& url, int32_t cacheType) {
    const char* table = tableFor(cacheType);
    if (!picture || !url || !table) return;
    // Encoded before the lock is taken, so other threads can use the cache meanwhile.
    const std::string png = picture->encodePNG();
    std::lock_guard lock(mutex_);
    if (!albumCacheDB || !albumCacheDB->isOpen()) return;
    sqlite3* db = albumCacheDB->handle();
    if (cacheType == kPersistentCache) {
        SqliteStatement count(db, std::string("select count(*) from ") + table + ";");
        // At the limit one row leaves for the one about to be added, so the count holds steady and
        // does not creep up.
        if (count.step() == SQLITE_ROW && count.columnInt(0) >= kMaxPersistentRows) {
            // The oldest row goes: the lowest row id, whatever order a plain scan would give.
            albumCacheDB->exec(std::string("delete from ") + table + " where rowid = (select min(rowid) from " + table +
                               ");");
            const auto size = kit::Files::fileSize(path_);
            if (size && *size > kCompactFileSize) albumCacheDB->exec("VACUUM;");
        }
    }
    // The table name is joined in because SQL cannot bind one; the values are bound. Nothing makes
    // md5key unique, so caching a url twice adds a second row.
    SqliteStatement insert(db, std::string("insert into ") + table + " (url, md5key, album, type) values (?, ?, ?, ?);");
    insert.bindText(1, url);
    insert.bindText(2, MD5(url));
    insert.bindBlob(3, png);
    insert.bindText(4, std::to_string(cacheType));
    insert.step();
}

std::shared_ptr<kit::ImageData> ImageCacheManager::imageForUrl(const std::optional<std::string>& url,
                                                               int32_t cacheType) {
    const char* table = tableFor(cacheType);
    if (!url || !table) return nullptr;
    std::string blob;
    {
        std::lock_guard lock(mutex_);
        if (!albumCacheDB || !albumCacheDB->isOpen()) return nullptr;
        SqliteStatement select(albumCacheDB->handle(),
                               std::string("select album from ") + table + " where md5key = ? limit 1;");
        if (!select.ok()) return nullptr;
        // The key must be made exactly as in cacheImage, or stored rows would not be found.
        select.bindText(1, MD5(url));
        if (select.step() != SQLITE_ROW) return nullptr;
        // The bytes are taken into blob while the statement still exists; decoding then needs
        // neither the statement nor the lock.
        blob = select.columnBlob(0);
    }
    // The side limits bound what a stored picture may decode to. A blob that does not decode gives
    // null, just like a missing row.
    auto decoded = kit::decodeImage(blob, kLargestPictureSide, kLargestPictureSide);
    return decoded ? std::make_shared<kit::ImageData>(std::move(*decoded)) : nullptr;
}

void ImageCacheManager::clearTemporaryCache() {
    // Under the lock like every other statement: the connection is never used by two threads.
    std::lock_guard lock(mutex_);
    if (!albumCacheDB || !albumCacheDB->isOpen()) return;
    // Drop and creation happen under one lock, so no other thread meets the moment without a
    // table.
    albumCacheDB->exec(std::string("drop table ") + kMemoryTable);
    createTableLocked(kTemporaryCache);
}

void ImageCacheManager::deleteCachedAlbumFrom(const std::string& table, const std::string& column,
                                              const std::string& value) {
    // Table and column names cannot be bound, so they must match these fixed names before they are
    // joined into the statement. Other names are ignored silently.
    if (table != kLocalTable && table != kMemoryTable) return;
    if (column != "ID" && column != "url" && column != "md5key" && column != "type") return;
    std::lock_guard lock(mutex_);
    if (!albumCacheDB || !albumCacheDB->isOpen()) return;
    SqliteStatement del(albumCacheDB->handle(), "delete from " + table + " where " + column + " = ?;");
    // The value is bound as text even for ID; SQLite converts it for an integer column, so "12"
    // matches row 12.
    del.bindText(1, value);
    del.step();
}
