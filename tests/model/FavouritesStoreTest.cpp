/*
 * Checks, against a real SQLite file in a temporary home, how the favourites store keeps folder
 * rows, one song table per folder and the account row. The fixture replaces the shared file
 * manager and store before a test and creates the database. Tests then write through the store and
 * read back either through it or over a separate raw connection that lists the tables. The last
 * test stands outside the fixture and covers the in-memory list holder.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "LvModel/CFavoriateDB.h"
#include "LvUtils/FileManager.h"
#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "support/TempHome.h"

namespace {

class FavouritesStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both shared objects are dropped before the store is fetched, so the instance used by the
        // test belongs to this temporary home. The home is a member and is therefore already in
        // place when SetUp runs.
        FileManager::resetSharedForTesting();
        CFavoriateDB::resetSharedForTesting();
        db = CFavoriateDB::SharedInstance();
        db->CreateFavoriateDBIfNeed();
    }
    void TearDown() override {
        CFavoriateDB::resetSharedForTesting();
        // The account test changes this text through a static setter, so it is set to a fixed
        // value here before another test runs.
        CFavoriateDB::setAccountPasswordText("LnEwjbccds");
    }

    // Builds a folder request. The option selects what UpdateDirInfo does with it: in the tests
    // below 3 adds, 2 changes, 1 does nothing and 0 removes.
    std::unique_ptr<CFavoDirInfo> dir(const std::string& id, std::optional<std::string> name,
                                      std::optional<std::string> version, int32_t count, int32_t option) {
        auto d = std::make_unique<CFavoDirInfo>();
        d->setDirId(id);
        d->setDirName(name);
        d->setDirVersion(version);
        d->setSongCount(count);
        d->setOption(option);
        return d;
    }
    // The store gets a raw pointer only for the length of the call; the unique_ptr still owns the
    // request. The explicit close matters because option 1 leaves the connection open.
    void apply(const std::string& id, std::optional<std::string> name, std::optional<std::string> version,
               int32_t count, int32_t option) {
        auto d = dir(id, name, version, count, option);
        db->UpdateDirInfo(d.get());
        db->closeDB();
    }
    // Starts from an empty vector because GetCurrentDirInfo does not clear what it is given.
    std::vector<std::unique_ptr<CFavoDirInfo>> stored() {
        std::vector<std::unique_ptr<CFavoDirInfo>> dirs;
        db->GetCurrentDirInfo(dirs);
        return dirs;
    }
    // Names of the tables in the file, read beside the store.
    std::vector<std::string> tables() {
        std::vector<std::string> names;
        sqlite3* raw = nullptr;
        if (sqlite3_open(db->DataFilePath().c_str(), &raw) != SQLITE_OK) return names;
        sqlite3_stmt* st = nullptr;
        // SQLite's own bookkeeping tables are filtered out, and the sort gives a fixed order, so
        // tests can compare the whole list at once.
        sqlite3_prepare_v2(raw, "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name",
                           -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The statement must be finalized before the close, because sqlite3_close fails with
        // SQLITE_BUSY while one is pending. After a failed prepare it is null, and finalizing null
        // does nothing.
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return names;
    }

    // Declared before the store pointer, so it is destroyed after it.
    testsupport::TempHome home;
    std::shared_ptr<CFavoriateDB> db;
};

}  // namespace

TEST_F(FavouritesStoreTest, FileHoldsTheAccountAndFolderTables) {
    EXPECT_EQ(db->DataFilePath(), home.documents() + "/FavoriateDB.sql");
    EXPECT_EQ(tables(), (std::vector<std::string>{"DIRTable", "KivoAccountTable"}));
    EXPECT_FALSE(db->isOpen());
    std::vector<std::unique_ptr<CFavoDirInfo>> dirs;
    dirs.push_back(std::make_unique<CFavoDirInfo>());
    db->GetCurrentDirInfo(dirs);
    EXPECT_EQ(dirs.size(), 1u) << "an empty folder table leaves the vector as it was";
}

TEST_F(FavouritesStoreTest, FolderUpdatesFollowTheirOption) {
    // Option 3 writes the folder row and also creates its song table, named from the id: 7 gives
    // FavoMusicTable7. The version 12 passed here is not stored.
    apply("7", "旅行", "12", 5, 3);
    auto dirs = stored();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0]->dirName(), "旅行");
    EXPECT_EQ(dirs[0]->dirVersion(), "-1") << "a new folder starts without a version";
    EXPECT_EQ(dirs[0]->songCount(), 5);
    EXPECT_EQ(dirs[0]->option(), 3);
    EXPECT_EQ(tables(), (std::vector<std::string>{"DIRTable", "FavoMusicTable7", "KivoAccountTable"}));

    // Option 2 rewrites the existing row, so there is still one folder; name, count and option
    // change while the 99 is dropped.
    apply("7", "夜路", "99", 8, 2);
    dirs = stored();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0]->dirName(), "夜路");
    EXPECT_EQ(dirs[0]->dirVersion(), "-1") << "option 2 keeps the stored version";
    EXPECT_EQ(dirs[0]->songCount(), 8);
    EXPECT_EQ(dirs[0]->option(), 2);

    // Calls the store directly, since apply would close the connection before it can be checked.
    auto keep = dir("7", "别名", std::nullopt, 1, 1);
    db->UpdateDirInfo(keep.get());
    EXPECT_TRUE(db->isOpen()) << "option 1 leaves the connection open";
    db->closeDB();
    EXPECT_EQ(stored()[0]->dirName(), "夜路") << "option 1 changes nothing";

    apply("404", "无", std::nullopt, 1, 0);
    EXPECT_EQ(stored().size(), 1u) << "option 0 for an unknown folder does nothing";
    // Removal needs only the id, and it takes the song table away together with the row.
    apply("7", std::nullopt, std::nullopt, 0, 0);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(tables(), (std::vector<std::string>{"DIRTable", "KivoAccountTable"}));
}

TEST_F(FavouritesStoreTest, AFolderIdWithQuotesStaysOneTable) {
    // The id holds a double quote followed by a second statement. Put into a quoted table name
    // unescaped, it would end the name early and drop DIRTable.
    const std::string id = "x\"; drop table DIRTable; --";
    apply(id, "q", std::nullopt, 1, 3);
    EXPECT_EQ(tables(), (std::vector<std::string>{"DIRTable", "FavoMusicTable" + id, "KivoAccountTable"}));
    // Each quote inside the name is doubled, as SQL requires in a quoted identifier: a"b becomes
    // a""b.
    EXPECT_EQ(CFavoriateDB::songTableIdentifier("a\"b"), "\"FavoMusicTablea\"\"b\"");
    apply(id, std::nullopt, std::nullopt, 0, 0);
    EXPECT_EQ(tables(), (std::vector<std::string>{"DIRTable", "KivoAccountTable"}));
}

TEST_F(FavouritesStoreTest, AccountRowKeepsTheNumberAndTheSettingsTextOnly) {
    CFavoriateDB::setAccountPasswordText("setting-text");
    // The second save replaces the first account, and the password argument is not what gets
    // stored: reading back gives the static text.
    db->SaveAccountInfo("10001", "secret");
    db->SaveAccountInfo("10002", "secret2");
    std::optional<std::string> kivo, password;
    db->GetCurrentAccountInfo(kivo, password);
    EXPECT_EQ(kivo, "10002");
    EXPECT_EQ(password, "setting-text");
    std::string bytes = kit::Files::readFile(db->DataFilePath()).value_or("");
    // Searching the raw bytes also covers the second password, because it begins with the same
    // word.
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_EQ(CFavoriateDB::accountPasswordText(), "setting-text");
}

TEST_F(FavouritesStoreTest, AnUnopenableFileChangesNothing) {
    // SetUp has already created the file, so it has to go before a directory can take its path and
    // make the open fail.
    kit::Files::removeItem(db->DataFilePath());
    kit::Files::createDirectories(db->DataFilePath());  // a folder where the file should be
    std::optional<std::string> kivo = "keep", password;
    db->GetCurrentAccountInfo(kivo, password);
    // On failure the output arguments keep what the caller put in them.
    EXPECT_EQ(kivo, "keep");
    auto d = dir("1", "n", std::nullopt, 1, 3);
    db->UpdateDirInfo(d.get());
    EXPECT_FALSE(db->isOpen());
}

TEST(FavoriteCacheManager, HoldsAndClearsOneList) {
    FavoriteCacheManager::resetSharedForTesting();
    auto cache = FavoriteCacheManager::sharedFavoriteCacheManager();
    EXPECT_EQ(cache, FavoriteCacheManager::sharedFavoriteCacheManager());
    EXPECT_EQ(cache->cacheArray(), nullptr);
    // Clearing before a list has been set must be harmless. Once one is set, clearing leaves an
    // empty array, not null.
    cache->clearCacheList();
    auto list = std::make_shared<kit::Array>(kit::Array{kit::Value(std::string("a")), kit::Value(int64_t{2})});
    cache->setCacheArray(list);
    cache->clearCacheList();
    EXPECT_TRUE(cache->cacheArray()->empty());
    FavoriteCacheManager::resetSharedForTesting();
}
