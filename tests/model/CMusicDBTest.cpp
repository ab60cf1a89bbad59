/*
 * Runs CMusicDB against a real SQLite file in a temporary home and checks it through its own calls
 * and, for the schema and the stored bytes, through a second raw connection. A CCmdAlbum or
 * CCmdLyric is the key of a save and also the holder that a request fills, so most tests save with
 * one command and look up with a fresh one. The command's kind and list type decide which table a
 * request reads and which columns identify the row. The later tests cover failed updates,
 * notifications, the wipe and use from several threads.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdLyric.h"
#include "kit/core/ImageData.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "support/TempHome.h"

namespace {

// Fills all four channels, alpha included, with the same shade: 3 by 2 pixels give 24 equal bytes.
// Tests compare these bytes after a round trip through the database, so the stored form must be
// lossless.
std::shared_ptr<kit::ImageData> picture(uint8_t shade, int w = 3, int h = 2) {
    auto img = std::make_shared<kit::ImageData>();
    img->width = w;
    img->height = h;
    img->rgba.assign(static_cast<size_t>(w * h * 4), shade);
    return img;
}

// As the tests use them, kind 1 finds a row by its texts, kinds 0 and 2 find a download by its id,
// and kind 4 looks nothing up. For kind 1, list type 0 means the song table, 4 the singer table
// and 5 the album table. The command in album(...).get() dies at the end of the statement, so the
// database has to be finished with it when the call returns.
std::unique_ptr<CCmdAlbum> album(int kind, int listType, std::optional<std::string> singer,
                                 std::optional<std::string> song, std::optional<std::string> albumName = {},
                                 std::optional<std::string> id = {}) {
    auto c = std::make_unique<CCmdAlbum>();
    c->setKind(kind);
    c->setListType(listType);
    c->setSingerName(singer);
    c->setSongName(song);
    c->setAlbumName(albumName);
    c->setMusicId(id);
    return c;
}

// The lyric counterpart of album(), with the same kinds but no list type.
std::unique_ptr<CCmdLyric> lyric(int kind, std::optional<std::string> singer, std::optional<std::string> song,
                                 std::optional<std::string> id = {}) {
    auto c = std::make_unique<CCmdLyric>();
    c->setKind(kind);
    c->setSingerName(singer);
    c->setSongName(song);
    c->setMusicId(id);
    return c;
}

class CMusicDBTest : public ::testing::Test {
protected:
    // Both singletons are dropped before the database is fetched, so that neither carries a path
    // or a connection over from the previous test. The log is silenced because some tests provoke
    // failures on purpose.
    void SetUp() override {
        FileManager::resetSharedForTesting();
        CMusicDB::resetSharedForTesting();
        kit::log::setLevel(kit::log::Level::Off);
        db = CMusicDB::SharedInstance();
        db->CreateMusicDBIfNeed();
    }
    void TearDown() override {
        kit::log::setLevel(kit::log::Level::Warn);
        CMusicDB::resetSharedForTesting();
    }
    // The row count, or -1 for a table name that the database does not accept, so 0 really means
    // an empty table.
    int rows(const char* table) { return db->ItemNumInMusicTable(table); }

    // Declared before db and therefore destroyed after it: the database is let go while its
    // directory still exists.
    testsupport::TempHome home;
    std::shared_ptr<CMusicDB> db;
};

}  // namespace

TEST_F(CMusicDBTest, FileAndExactSchema) {
    std::string path = home.documents() + "/MusicDB.sql";
    EXPECT_EQ(db->databasePath(), path);
    ASSERT_TRUE(kit::Files::exists(path));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The filter leaves out SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT
    // brings with it. Ordering by rowid lists the tables as they were created, which the
    // comparison of names below relies on.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "select name, sql from sqlite_master where type='table' and name not like 'sqlite_%' order by rowid",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        names.push_back(name);
        // SQLite keeps the text of the column list as it was written, so the nine tabs and the
        // spelling AblumPic are part of what is compared. The same columns serve all four tables.
        EXPECT_EQ(sql, "CREATE TABLE " + name + " (ID INTEGER Primary key AUTOINCREMENT, SingerName text,SongName text," +
                           std::string(9, '\t') + " AlbumName,FileSize,AblumPic blob, Lyric, Grade,Type,MusicID,Time)");
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    EXPECT_EQ(names, (std::vector<std::string>{"LocalMusicTable", "DownloadMusicTable", "SingerCategoryTable",
                                               "AlbumCategoryTable"}));
    // The path is worked out from the system version at each call and not fixed when the database
    // is opened: with "5.0" the same object answers with the caches directory.
    kit::Device::setSystemVersion("5.0");
    EXPECT_EQ(db->databasePath(), home.caches() + "/MusicDB.sql");
}

TEST_F(CMusicDBTest, SavingTwiceKeepsOneRowWithTheNewerPictureStoredAsPng) {
    auto first = album(1, 0, "歌手", "Song");
    db->SaveAlbumImage(picture(10), first.get(), "LocalMusicTable");
    // The second picture differs in size as well as shade, so the look-up below can tell which
    // save won.
    db->SaveAlbumImage(picture(200, 4, 4), first.get(), "LocalMusicTable");
    EXPECT_EQ(rows("LocalMusicTable"), 1);

    auto look = album(1, 0, "歌手", "Song");
    db->RequestAlbumImage(look.get());
    EXPECT_TRUE(look->found());
    ASSERT_TRUE(look->picture());
    EXPECT_EQ(look->picture()->width, 4);
    EXPECT_EQ(look->picture()->rgba, picture(200, 4, 4)->rgba);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db->databasePath().c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "select AblumPic, Grade, Time from LocalMusicTable", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The blob is copied with its byte count, as it may contain zero bytes and SQLite's pointer
    // does not outlive the statement.
    std::string blob(static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    EXPECT_TRUE(kit::ImageData::isPNG(blob));
    EXPECT_EQ(sqlite3_column_int(st, 1), 3);
    // Four digits for the year, four pairs of digits and four dashes: 4 + 8 + 4 = 16.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).size(), 16u);  // yyyy-MM-dd-hh-mm
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(CMusicDBTest, AlbumPictureFoundBySingerAndAlbum) {
    db->SaveAlbumImage(picture(50), album(1, 5, "S", "X", "A").get(), "AlbumCategoryTable");
    // Only the song differs from the save before. In the album table singer and album make the
    // key, so this replaces the picture and adds no row; the look-up below finds it under yet
    // another song name.
    db->SaveAlbumImage(picture(60), album(1, 5, "S", "Y", "A").get(), "AlbumCategoryTable");
    EXPECT_EQ(rows("AlbumCategoryTable"), 1);
    auto look = album(1, 5, "S", "anything", "A");
    db->RequestAlbumImage(look.get());
    EXPECT_TRUE(look->found());
    EXPECT_EQ(look->picture()->rgba, picture(60)->rgba);

    auto singer = album(1, 4, "S", "X");
    db->SaveAlbumImage(picture(70), singer.get(), "SingerCategoryTable");
    auto lookSinger = album(1, 4, "S", "X");
    db->RequestAlbumImage(lookSinger.get());
    EXPECT_TRUE(lookSinger->found());
    // The same singer and song as above, but list type 0 sends the request to the song table,
    // which was never written. The tables do not stand in for one another.
    auto miss = album(1, 0, "S", "X");
    db->RequestAlbumImage(miss.get());
    EXPECT_FALSE(miss->found()) << "the song table holds nothing for it";
    EXPECT_FALSE(miss->picture());
}

TEST_F(CMusicDBTest, DownloadKindsAndLyrics) {
    // A kind 4 command can store a row even though a request of the same kind finds nothing.
    auto queued = lyric(4, "S", "T", "m1");
    db->SaveLyric(std::string("[00:01.00]歌词"), queued.get(), "DownloadMusicTable");
    // Has no names at all, so the id alone must find the row.
    auto later = lyric(2, std::nullopt, std::nullopt, "m1");
    db->RequestLyric(later.get());
    EXPECT_TRUE(later->found());
    EXPECT_EQ(later->lyric(), std::optional<std::string>("[00:01.00]歌词"));
    auto kind4 = lyric(4, "S", "T", "m1");
    db->RequestLyric(kind4.get());
    EXPECT_FALSE(kind4->found()) << "kind 4 looks nothing up";

    // The picture joins the row that the lyric made for "m1", which is why the count stays at 1.
    db->SaveAlbumImage(picture(90), album(2, 0, "S", "T", {}, "m1").get(), "DownloadMusicTable");
    EXPECT_EQ(rows("DownloadMusicTable"), 1);
    auto online = album(0, 0, {}, {}, {}, "m1");
    db->RequestAlbumImage(online.get());
    EXPECT_TRUE(online->found()) << "kind 0 reads the download table by id";

    // The same singer and song exist in the download table, but kind 1 does not look there.
    auto local = lyric(1, "S", "T");
    db->RequestLyric(local.get());
    EXPECT_FALSE(local->found());
    EXPECT_EQ(local->lyric(), std::nullopt);
}

// A missing singer or song must match itself on the next save, although NULL = NULL is not true in
// SQL, and quotes must come back as plain text. Each case saves two pictures and a lyric under one
// key, and all three have to land in a single row.
TEST_F(CMusicDBTest, MissingTextsAndApostrophes) {
    struct {
        std::optional<std::string> singer, song;
    } cases[] = {{std::nullopt, std::string("Title")},
                 {std::string("O'Brien"), std::nullopt},
                 {std::string("it's"), std::string("'); drop table LocalMusicTable; --")}};
    // Serves as shade, lyric number and expected row count. In the second case the pictures have
    // shades 2 and 102, the lyric is "lrc 2", the table holds 2 rows and the look-up must return
    // shade 102.
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        db->SaveAlbumImage(picture(static_cast<uint8_t>(n)), album(1, 0, c.singer, c.song).get(), "LocalMusicTable");
        db->SaveAlbumImage(picture(static_cast<uint8_t>(n + 100)), album(1, 0, c.singer, c.song).get(), "LocalMusicTable");
        db->SaveLyric(std::string("lrc ") + std::to_string(n), lyric(1, c.singer, c.song).get(), "LocalMusicTable");
        EXPECT_EQ(rows("LocalMusicTable"), n) << "one row per song";
        auto look = album(1, 0, c.singer, c.song);
        db->RequestAlbumImage(look.get());
        ASSERT_TRUE(look->found());
        EXPECT_EQ(look->picture()->rgba, picture(static_cast<uint8_t>(n + 100))->rgba);
        auto l = lyric(1, c.singer, c.song);
        db->RequestLyric(l.get());
        EXPECT_EQ(l->lyric(), std::optional<std::string>("lrc " + std::to_string(n)));
    }
}

TEST_F(CMusicDBTest, EmptyPictureIsNotFound) {
    auto c = album(1, 0, "S", "T");
    db->SaveAlbumImage(nullptr, c.get(), "LocalMusicTable");
    auto look = album(1, 0, "S", "T");
    // Set to true beforehand, so that the false below must have been written by the request: a row
    // without a picture clears the flag, while a missing row, further down, leaves it alone.
    look->setFound(true);
    db->RequestAlbumImage(look.get());
    EXPECT_FALSE(look->found());
    auto none = album(1, 0, "nobody", "T");
    none->setFound(true);
    db->RequestAlbumImage(none.get());
    EXPECT_TRUE(none->found()) << "no row leaves the holder untouched";
}

// A kind 0 save without an id inserts its row and then fails to update it. Starting from one good
// row, the counts go 2, 3, then 0 as the third failure recreates the file, then 1. The error count
// runs on through this, 1, 2, 3, 4, so the file is emptied at the third failure and not again at
// the fourth.
TEST_F(CMusicDBTest, ThirdFailedUpdateRecreatesTheFile) {
    db->SaveAlbumImage(picture(1), album(1, 0, "S", "T").get(), "LocalMusicTable");
    for (int i = 1; i <= 2; ++i) {
        db->SaveAlbumImage(picture(1), album(0, 0, "S", "T").get(), "LocalMusicTable");
        EXPECT_EQ(rows("LocalMusicTable"), 1 + i) << "the row is inserted before the failure";
        EXPECT_EQ(db->errCount(), i);
    }
    db->SaveAlbumImage(picture(1), album(0, 0, "S", "T").get(), "LocalMusicTable");
    EXPECT_EQ(db->errCount(), 3);
    EXPECT_EQ(rows("LocalMusicTable"), 0) << "the third failure empties the file";
    // 0 and not -1: the tables exist again after the file was emptied.
    EXPECT_EQ(rows("AlbumCategoryTable"), 0);
    db->SaveAlbumImage(picture(1), album(0, 0, "S", "T").get(), "LocalMusicTable");
    EXPECT_EQ(db->errCount(), 4);
    EXPECT_EQ(rows("LocalMusicTable"), 1) << "a fourth failure keeps the file";
}

TEST_F(CMusicDBTest, FileDeleteForgetsTheDownload) {
    db->SaveLyric(std::string("x"), lyric(2, "S", "T", "d1").get(), "DownloadMusicTable");
    db->SaveLyric(std::string("y"), lyric(2, "S", "U", "d2").get(), "DownloadMusicTable");
    auto& nc = kit::NotificationCenter::defaultCenter();
    // The payload is the id of the download, and one that no row has must delete nothing. The
    // counts are read right after each post, without a turn of the run loop.
    nc.post("fileDelete", std::string("nope"));
    EXPECT_EQ(rows("DownloadMusicTable"), 2);
    nc.post("fileDelete", std::string("d1"));
    EXPECT_EQ(rows("DownloadMusicTable"), 1);
    auto l = lyric(2, {}, {}, "d2");
    db->RequestLyric(l.get());
    EXPECT_EQ(l->lyric(), std::optional<std::string>("y"));
}

TEST_F(CMusicDBTest, UnknownTablesAreRefused) {
    db->SaveAlbumImage(picture(1), album(1, 0, "S", "T").get(), "LocalMusicTable; drop table x");
    db->SaveLyric(std::string("x"), lyric(1, "S", "T").get(), "Nope");
    EXPECT_EQ(rows("LocalMusicTable"), 0);
    // sqlite_master is present in every SQLite file, so being a real table is not enough for a
    // name to be accepted.
    EXPECT_EQ(rows("sqlite_master"), -1);
    // A null command must be ignored by saves and requests alike; the test passes here simply by
    // not crashing.
    db->SaveAlbumImage(picture(1), nullptr, "LocalMusicTable");
    db->RequestLyric(nullptr);
}

TEST_F(CMusicDBTest, WipePostsOnceOnTheMainThreadAndEmptiesEveryTable) {
    db->SaveAlbumImage(picture(1), album(1, 0, "S", "T").get(), "LocalMusicTable");
    db->SaveAlbumImage(picture(1), album(2, 0, "S", "T", {}, "m").get(), "DownloadMusicTable");
    db->SaveAlbumImage(picture(1), album(1, 4, "S", "T").get(), "SingerCategoryTable");
    db->SaveAlbumImage(picture(1), album(1, 5, "S", "T", "A").get(), "AlbumCategoryTable");
    int posted = 0;
    bool onMain = false;
    const void* sender = nullptr;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("IPodMediaNotification", [&](const kit::Notification& n) {
        ++posted;
        onMain = kit::RunLoop::isMainThread();
        sender = n.sender;
    });
    db->SyncWithiPodLibInThread();
    db->SyncWithiPodLibInThread();  // ignored while wiping
    // Still true at this point, because the state is cleared only once the main run loop gets to
    // turn, which happens below.
    EXPECT_TRUE(db->isSyncronizing());
    // The notification arrives on the main thread, so this thread has to run its loop while it
    // waits; sleeping would never let it through.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return posted > 0; }, 10.0));
    // Gives a second notification, had the ignored call caused one, the chance to arrive before
    // the count is checked.
    kit::RunLoop::main().runPending();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(sender, db.get());
    EXPECT_FALSE(db->isSyncronizing());
    for (const char* t : {"LocalMusicTable", "DownloadMusicTable", "SingerCategoryTable", "AlbumCategoryTable"})
        EXPECT_EQ(rows(t), 0) << t;
}

TEST_F(CMusicDBTest, SavesFromSeveralThreadsAndAWipeTogether) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) {
                // The singer differs for each thread and the title repeats after five rounds. Each
                // thread thus saves 5 songs twice, and 4 threads must leave 4 * 5 = 20 rows out of
                // 40 saves.
                auto c = album(1, 0, "S" + std::to_string(t), "T" + std::to_string(i % 5));
                db->SaveAlbumImage(picture(static_cast<uint8_t>(i)), c.get(), "LocalMusicTable");
                db->RequestAlbumImage(c.get());
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(rows("LocalMusicTable"), 20) << "no song got two rows";
    int posted = 0;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("IPodMediaNotification",
                                                                    [&](const kit::Notification&) { ++posted; });
    db->SyncWithiPodLibInThread();
    std::thread saver([this] {
        for (int i = 0; i < 10; ++i) db->SaveLyric(std::string("l"), lyric(1, "S", "T").get(), "LocalMusicTable");
    });
    // Joined before the wait, so that no save can still be running when the rows are counted.
    saver.join();
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return posted > 0; }, 10.0));
    // All ten saves use one song, so they make one row at most. It is gone if the wipe came after
    // the last save and there if a save followed the wipe; both orders are right, and more than
    // one row is not.
    int left = rows("LocalMusicTable");
    EXPECT_TRUE(left == 0 || left == 1) << left;
}
