// The picture cache of the online pages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LvUtils/FileManager.h"
#include "LvUtils/SqliteDB.h"
#include "kit/store/Files.h"
#include "player/ImageCacheManager.h"
#include "support/TempHome.h"

namespace {

// A picture told apart from others by its width.
std::shared_ptr<kit::ImageData> picture(int width) {
    auto p = std::make_shared<kit::ImageData>();
    p->width = width;
    p->height = 1;
    // Four bytes per pixel and a height of 1, so the buffer length agrees with the stated size.
    p->rgba.assign(size_t(width) * 4, 200);
    return p;
}

// A missing picture counts as width 0, which no test picture has, so a miss cannot pass for a hit.
int widthOf(const std::shared_ptr<kit::ImageData>& p) { return p ? p->width : 0; }

}  // namespace

// Runs the picture cache on a database file in a temporary home. Cache type 1 goes to
// LocalCacheTable, which survives a restart, and type 2 to MemoryCacheTable, which does not.
// Pictures are told apart by width, and row counts are read over a separate connection.
class ImageCacheManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManager::resetSharedForTesting();
        ImageCacheManager::resetForTesting();
    }
    void TearDown() override {
        ImageCacheManager::resetForTesting();
        FileManager::resetSharedForTesting();
    }
    // Fetches the shared instance on each call, so that code running after relaunch gets the new
    // manager and not the dropped one.
    std::shared_ptr<ImageCacheManager> cache() { return ImageCacheManager::sharedInstance(); }
    // The table name is joined into the SQL, so pass only fixed names. A result of -1 means the
    // query failed, which keeps it apart from an empty table.
    int64_t rows(const std::string& table) {
        SqliteDB db(cache()->databasePath(), false);
        SqliteStatement count(db.handle(), "select count(*) from " + table + ";");
        return count.step() == SQLITE_ROW ? count.columnInt(0) : -1;
    }
    // Stands for an application restart: the manager is dropped while its database file stays, and
    // the next cache() call starts over on that file.
    void relaunch() { ImageCacheManager::resetForTesting(); }

    testsupport::TempHome home;
};

TEST_F(ImageCacheManagerTest, StoresAndFindsByAddressInEachTable) {
    EXPECT_EQ(cache()->databasePath(), FileManager::sharedFileManager()->getMediaFileDir() + "ImageCacheDB.db");
    const struct {
        const char* url;
        int32_t type;
        int width;
    } cases[] = {
        {"http://pic/Singer.jpg", 1, 3},
        {"http://pic/singer.jpg", 1, 4},  // differs only in case: its own key
        {"http://pic/o'brien.png", 1, 5},
        {"http://pic/radio.png", 2, 6},
    };
    // All pictures are stored before the first is read, so an entry that overwrote another, such
    // as the two addresses that differ only in case, would show up.
    for (const auto& c : cases) cache()->cacheImage(picture(c.width), std::string(c.url), c.type);
    for (const auto& c : cases) EXPECT_EQ(widthOf(cache()->imageForUrl(std::string(c.url), c.type)), c.width) << c.url;
    EXPECT_EQ(cache()->imageForUrl(std::string("http://pic/radio.png"), 1), nullptr) << "tables are apart";
    EXPECT_EQ(cache()->imageForUrl(std::string("http://pic/none.png"), 1), nullptr);
    EXPECT_EQ(cache()->imageForUrl(std::nullopt, 1), nullptr);
}

TEST_F(ImageCacheManagerTest, RefusesOtherCacheTypes) {
    for (int32_t type : {0, 3, -1}) cache()->cacheImage(picture(2), std::string("http://x"), type);
    // A missing picture or address is dropped silently, and neither table gains a row.
    cache()->cacheImage(nullptr, std::string("http://x"), 1);
    cache()->cacheImage(picture(2), std::nullopt, 1);
    EXPECT_EQ(rows("LocalCacheTable"), 0);
    EXPECT_EQ(rows("MemoryCacheTable"), 0);
    // The address is now really stored, so the misses below come from the refused type and not
    // from an absent row.
    cache()->cacheImage(picture(2), std::string("http://x"), 1);
    EXPECT_EQ(cache()->imageForUrl(std::string("http://x"), 3), nullptr);
    EXPECT_EQ(cache()->imageForUrl(std::string("http://x"), 0), nullptr);
    EXPECT_NE(cache()->imageForUrl(std::string("http://x"), 1), nullptr);
}

TEST_F(ImageCacheManagerTest, PersistentTableKeeps301RowsDroppingTheOldest) {
    // Fills the table up to its limit. Trimming leaves 301 rows, so the first picture is still
    // there after this loop and the 302nd store pushes it out.
    for (int i = 1; i <= 301; ++i) cache()->cacheImage(picture(i), "http://p/" + std::to_string(i), 1);
    EXPECT_EQ(rows("LocalCacheTable"), 301);
    // This read does not save the row: picture 1 is still the next to go, because age is judged by
    // row id and not by last use.
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://p/1"), 1)), 1);
    cache()->cacheImage(picture(302), std::string("http://p/302"), 1);
    EXPECT_EQ(rows("LocalCacheTable"), 301);
    EXPECT_EQ(cache()->imageForUrl(std::string("http://p/1"), 1), nullptr) << "the lowest row id went";
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://p/2"), 1)), 2);
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://p/302"), 1)), 302);

    // The temporary table is never trimmed; a picture stored twice is two rows.
    for (int i = 0; i < 2; ++i) cache()->cacheImage(picture(1), std::string("http://r/1"), 2);
    EXPECT_EQ(rows("MemoryCacheTable"), 2);
}

TEST_F(ImageCacheManagerTest, RelaunchAndClearEmptyOnlyTheTemporaryTable) {
    cache()->cacheImage(picture(7), std::string("http://singer"), 1);
    cache()->cacheImage(picture(8), std::string("http://radio"), 2);
    // The file is kept over the restart, so the lost type 2 picture was removed by the new
    // manager's start and not by a deleted database.
    relaunch();
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://singer"), 1)), 7);
    EXPECT_EQ(cache()->imageForUrl(std::string("http://radio"), 2), nullptr);

    cache()->cacheImage(picture(9), std::string("http://radio"), 2);
    cache()->clearTemporaryCache();
    EXPECT_EQ(cache()->imageForUrl(std::string("http://radio"), 2), nullptr);
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://singer"), 1)), 7);
    // Both tables must still accept pictures after a clear.
    cache()->cacheImage(picture(10), std::string("http://radio"), 2);
    cache()->cacheImage(picture(11), std::string("http://singer2"), 1);
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://radio"), 2)), 10);
    EXPECT_EQ(widthOf(cache()->imageForUrl(std::string("http://singer2"), 1)), 11);
}

// Three threads store and read while the main thread clears the temporary table 50 times. Each
// thread uses its own address and width, so a picture of another width means that results were
// mixed up.
TEST_F(ImageCacheManagerTest, ClearingRacesReadsAndStoresFromOtherThreads) {
    auto manager = cache();
    manager->cacheImage(picture(5), std::string("http://singer"), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongSinger{0};
    std::vector<std::thread> operations;
    for (int t = 0; t < 3; ++t)
        operations.emplace_back([&, t] {
            while (!stop) {
                manager->cacheImage(picture(t + 1), "http://radio/" + std::to_string(t), 2);
                auto radio = manager->imageForUrl("http://radio/" + std::to_string(t), 2);
                // A missing picture is allowed here, since a clear may fall between the store and
                // the read. The type 1 picture is not affected by clearing and has to be found
                // each time.
                if (radio && radio->width != t + 1) ++wrongSinger;
                if (widthOf(manager->imageForUrl(std::string("http://singer"), 1)) != 5) ++wrongSinger;
            }
        });
    for (int i = 0; i < 50; ++i) manager->clearTemporaryCache();
    stop = true;
    for (auto& t : operations) t.join();
    EXPECT_EQ(wrongSinger, 0);
    // Threads may have stored again after the last clear in the loop, so the table is certain to
    // be empty only after they are joined and it is cleared once more.
    manager->clearTemporaryCache();
    EXPECT_EQ(rows("MemoryCacheTable"), 0);
}

// The key is 32 hexadecimal digits, and letter case matters when comparing it. An absent address
// gives no key at all.
TEST_F(ImageCacheManagerTest, KeyIsTheLowerCaseMd5OfTheAddress) {
    EXPECT_EQ(ImageCacheManager::MD5(std::string("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ImageCacheManager::MD5(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ImageCacheManager::MD5(std::nullopt), std::nullopt);
}
