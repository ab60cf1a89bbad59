#pragma once
// The picture cache of the online pages, keyed by the address a picture was loaded from, in
// the SQLite file "ImageCacheDB.db" of the media folder: a persistent table for online singer
// pictures (cache type 1, at most 301 rows) and a temporary one for radio channel pictures
// (cache type 2), emptied at every launch and on request.
//
// Threads: any thread calls cacheImage, imageForUrl, clearTemporaryCache and
// deleteCachedAlbumFrom (picture operations on their own threads, the picture request and
// the radio page on the main thread). The manager's lock guards the one connection, which is
// opened without SQLite's own mutex: every statement runs under it. Nothing is called back
// while it is held.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/core/ImageData.h"
#include "kit/core/SharedInstance.h"

class SqliteDB;

class ImageCacheManager {
public:
    static constexpr int32_t kPersistentCache = 1;  // "LocalCacheTable"
    static constexpr int32_t kTemporaryCache = 2;   // "MemoryCacheTable"
    // The persistent table keeps this many rows; one more insert first deletes the oldest.
    static constexpr int64_t kMaxPersistentRows = 301;
    // Past this size the file is compacted when the persistent table is trimmed.
    static constexpr uint64_t kCompactFileSize = 32505855;

    // Made on first use: prepares the file and opens the connection.
    static std::shared_ptr<ImageCacheManager> sharedInstance();
    static void resetForTesting();
    ~ImageCacheManager();

    // Stores the picture as PNG under the address; nothing for a missing picture or address or
    // a cache type other than 1 and 2.
    void cacheImage(const std::shared_ptr<kit::ImageData>& picture, const std::optional<std::string>& url,
                    int32_t cacheType);
    // The first picture stored under the address, or nullptr.
    std::shared_ptr<kit::ImageData> imageForUrl(const std::optional<std::string>& url, int32_t cacheType);
    // Empties the temporary table.
    void clearTemporaryCache();
    // Deletes the rows of a table ("LocalCacheTable" or "MemoryCacheTable") whose column ("ID",
    // "url", "md5key" or "type") equals the value; other names are refused.
    void deleteCachedAlbumFrom(const std::string& table, const std::string& column, const std::string& value);

    // The key of an address: its MD5 digest in lower-case hex; nil for nil.
    static std::optional<std::string> MD5(const std::optional<std::string>& text);

    std::string databasePath() const { return path_; }

private:
    friend class kit::SharedInstance<ImageCacheManager>;
    ImageCacheManager();
    bool createTableLocked(int32_t cacheType);

    std::recursive_mutex mutex_;
    std::string path_;
    std::unique_ptr<SqliteDB> albumCacheDB;
};
