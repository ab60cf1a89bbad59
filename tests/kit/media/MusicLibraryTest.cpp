/*
 * Checks how a folder of audio files becomes a list of media items, from tag decoding and the
 * folder walk to ids, asset addresses, change notices and the scan index. The scan tests write
 * files into a temporary folder, make a MusicLibrary on it and compare what defaultQuery returns.
 * The change tests watch a folder and step a manual clock, so that quiet periods pass without
 * sleeping. The index tests edit the SQLite file between scans, which tells a remembered title
 * from one read again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/MusicLibrary.h"
#include "kit/media/TagText.h"
#include "support/LibraryTestFiles.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using kit::MusicLibrary;
using testlib::TagFrame;

namespace {

// Keyed by relative path so that a test need not depend on scan order. Two items with the same
// path would collapse into one, which is why callers check the size as well.
std::map<std::string, kit::MediaItemPtr> byPath(const std::shared_ptr<kit::MediaQuery>& q) {
    std::map<std::string, kit::MediaItemPtr> m;
    for (auto& item : q->items()) m[item->relativePath] = item;
    return m;
}

}  // namespace

// The input is raw bytes with no stated encoding: GBK where the bytes form valid pairs, otherwise
// Latin-1. Text ends at the first NUL, and the explicit length 5 is what gets that NUL and the
// junk after it into the test string.
TEST(MusicLibraryTest, LegacyTagTextTable) {
    struct Case {
        std::string bytes, expected;
    } cases[] = {
        {"Plain ASCII", "Plain ASCII"},
        {testlib::toGbk("月亮代表我的心"), "月亮代表我的心"},
        {testlib::toGbk("邓丽君") + std::string("\0junk", 5), "邓丽君"},
        {"Caf\xE9", "Café"},                      // a lone lead byte at the end is not GBK
        {"Beyonc\xE9 Knowles", "Beyoncé Knowles"},  // nor one followed by a space
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::decodeLegacyTagText(c.bytes), c.expected) << c.expected;
}

TEST(MusicLibraryTest, ReadsPropertiesOfTaggedAndUntaggedFiles) {
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "utf8.mp3", 2, {{"TIT2", 3, "小城故事"}, {"TALB", 3, "淡淡幽情"}, {"TPE1", 3, "Teresa"}});
    // The number in each frame is the ID3v2 text encoding: 3 is UTF-8 and 0 is Latin-1. Here GBK
    // bytes are labelled 0, so the label can't be taken at its word and the bytes have to decide.
    testlib::writeMp3(dir / "gbk.mp3", 2,
                      {{"TIT2", 0, testlib::toGbk("甜蜜蜜")}, {"TALB", 0, testlib::toGbk("专辑")},
                       {"TPE1", 0, testlib::toGbk("邓丽君")}});
    testlib::writeMp3(dir / "latin1.mp3", 2, {{"TIT2", 0, "Caf\xE9"}, {"TPE1", 0, "Ren\xE9"}});
    testlib::writeMp3(dir / "bare.mp3", 3);

    auto q = MusicLibrary::make(dir.path())->defaultQuery();
    // A null query means that the folder was unavailable, so this stops the test before the query
    // is used.
    ASSERT_TRUE(q);
    auto items = byPath(q);
    ASSERT_EQ(items.size(), 4u);

    struct Expect {
        std::string path;
        std::optional<std::string> title, album, artist;
        double duration;
    } expects[] = {
        {"utf8.mp3", "小城故事", "淡淡幽情", "Teresa", 2},
        {"gbk.mp3", "甜蜜蜜", "专辑", "邓丽君", 2},
        {"latin1.mp3", "Café", std::nullopt, "René", 2},
        {"bare.mp3", std::nullopt, std::nullopt, std::nullopt, 3},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.path);
        auto& item = items.at(e.path);
        // These compare optionals, so a missing tag must come back as no value; an empty string
        // would fail.
        EXPECT_EQ(item->title, e.title);
        EXPECT_EQ(item->albumTitle, e.album);
        EXPECT_EQ(item->artist, e.artist);
        EXPECT_NEAR(item->playbackDuration, e.duration, 0.1);
        EXPECT_EQ(item->mediaType, kit::kMediaTypeMusic);
        EXPECT_EQ(item->filePath, (dir / e.path).string());
    }
    // Grouped by title: one collection per item.
    ASSERT_EQ(q->collections().size(), 4u);
    // The untagged file has no title to group by, yet it still gets a collection of its own.
    for (auto& c : q->collections()) EXPECT_EQ(c.items.size(), 1u);
}

// Tags are read through the scan's own cached reader: whatever the size of the tag and wherever
// it ends against the reader's blocks, what it reads is what TagLib reads from the file itself.
TEST(MusicLibraryTest, TagsReadThroughTheScanReaderMatchTagLibsOwnReading) {
    testlib::TempFolder dir;
    const std::string tone = testlib::toneMp3(2);
    auto withTitle = [](size_t bytes) { return std::vector<TagFrame>{{"TIT2", 3, std::string(bytes, 'x')}, {"TPE1", 3, "歌手"}}; };
    // The v1.mp3 case spells out a 128-byte ID3v1 block: 3 bytes of TAG, a title of 9 + 21 = 30,
    // an artist of 10 + 20 = 30, then 30 for the album, 4 for the year, 30 for the comment and 1
    // for the genre. Readers look for the block in the last 128 bytes, so a field of the wrong
    // length would hide it.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"small.mp3", testlib::id3v2Tag({{"TIT2", 3, "小城故事"}, {"TALB", 3, "淡淡幽情"}}) + tone},
        // Tags ending just before, on and after a 4 KiB block's end, and one read past the cache.
        {"edge1.mp3", testlib::id3v2Tag(withTitle(4020)) + tone},
        {"edge2.mp3", testlib::id3v2Tag(withTitle(4060)) + tone},
        {"edge3.mp3", testlib::id3v2Tag(withTitle(4100)) + tone},
        {"large.mp3", testlib::id3v2Tag(withTitle(70000)) + tone},
        // An ID3v1 tag at the end only, and a file cut in the middle of its audio.
        {"v1.mp3", tone + "TAG" + std::string("Old Title").append(21, '\0') + std::string("Old Artist").append(20, '\0') +
                       std::string(30 + 4 + 30, '\0') + std::string(1, '\xff')},
        {"cut.mp3", testlib::id3v2Tag({{"TIT2", 3, "Cut"}}) + tone.substr(0, tone.size() / 3)},
        {"junk.mp3", std::string(10000, '\x55')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testlib::writeFile(dir / c.name, c.bytes);
        struct stat status {};
        const kit::TagText ours = kit::readMp3Tags(dir / c.name, &status);
        // The status comes back from the same call as the tags, so the caller gets the file's size
        // without a stat of its own.
        EXPECT_EQ(status.st_size, static_cast<off_t>(c.bytes.size()));
        TagLib::MPEG::File theirs((dir / c.name).c_str(), true, TagLib::AudioProperties::Average);
        // TagLib gives an empty string for a field that is absent, while TagText has no value
        // there. This maps the one to the other, as UTF-8.
        auto text = [](const TagLib::String& s) -> std::optional<std::string> {
            return s.isEmpty() ? std::nullopt : std::optional<std::string>(s.to8Bit(true));
        };
        // For a file TagLib finds invalid, the expected result is no text and a duration of 0.
        const TagLib::Tag* tag = theirs.isValid() ? theirs.tag() : nullptr;
        EXPECT_EQ(ours.title, tag ? text(tag->title()) : std::nullopt);
        EXPECT_EQ(ours.album, tag ? text(tag->album()) : std::nullopt);
        EXPECT_EQ(ours.artist, tag ? text(tag->artist()) : std::nullopt);
        const auto* props = theirs.isValid() ? theirs.audioProperties() : nullptr;
        // The doubles can be compared exactly because both should come from the same whole
        // milliseconds divided by 1000.
        EXPECT_EQ(ours.duration, props ? props->lengthInMilliseconds() / 1000.0 : 0.0);
    }
    // Nothing to open: no status.
    struct stat status {};
    // Set to a non-zero value first, so that the 0 below proves the failed call cleared the
    // status.
    status.st_mode = 1;
    EXPECT_FALSE(kit::readMp3Tags(dir / "absent.mp3", &status).title);
    EXPECT_EQ(status.st_mode, 0u);
}

TEST(MusicLibraryTest, ScanSkipsHiddenNonAudioAndLinkLoops) {
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "a.mp3", 1);
    testlib::writeMp3(dir / "Album/b.MP3", 1);
    testlib::writeMp3(dir / "Album/Disc 2/c.mp3", 1);
    testlib::writeMp3(dir / "Album/长的名字的一首歌曲.mp3", 1);
    // Written after b.MP3 but expected before it, so the order has to come from the names and not
    // from creation.
    testlib::writeMp3(dir / "Album/a.mp3", 1);
    testlib::writeMp3(dir / ".hidden.mp3", 1);
    testlib::writeMp3(dir / ".cache/d.mp3", 1);
    testlib::writeFile(dir / "notes.txt", "hello");
    testlib::writeFile(dir / "Album/cover.jpg", "\xFF\xD8\xFF");
    testlib::writeFile(dir / "mp3", "no extension");
    // If the link were followed without a check, a.mp3 would turn up again as Album/loop/a.mp3,
    // and so on without end.
    fs::create_symlink(dir.path(), dir / "Album/loop");       // a loop back to the top
    fs::create_symlink(dir / "gone.mp3", dir / "dangling.mp3");  // a link to nothing

    auto q = MusicLibrary::make(dir.path())->defaultQuery();
    ASSERT_TRUE(q);
    // The order is compared, not just the set. The Chinese name follows b.MP3 because its first
    // UTF-8 byte, 0xE9, is above 'b' at 0x62. Disc 2 comes last although 'D' is below 'a', since a
    // folder's own files go before its subfolders.
    std::vector<std::string> paths;
    for (auto& item : q->items()) paths.push_back(item->relativePath);
    // A folder's files in name order (bytes compared), then its folders.
    EXPECT_EQ(paths, (std::vector<std::string>{"a.mp3", "Album/a.mp3", "Album/b.MP3", "Album/长的名字的一首歌曲.mp3",
                                               "Album/Disc 2/c.mp3"}));
}

TEST(MusicLibraryTest, IdsAreStableAcrossScansAndRestartsAndFollowThePath) {
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "歌手/一.mp3", 1);
    testlib::writeMp3(dir / "two.mp3", 1);

    auto first = byPath(MusicLibrary::make(dir.path())->defaultQuery());
    auto again = byPath(MusicLibrary::make(dir.path())->defaultQuery());  // another run
    ASSERT_EQ(first.size(), 2u);
    for (auto& [path, item] : first) {
        EXPECT_EQ(item->persistentID, again.at(path)->persistentID);
        EXPECT_EQ(item->assetURL, again.at(path)->assetURL);
        // 0 is never a valid id here, so callers can tell it from a real one.
        EXPECT_NE(item->persistentID, 0u);
    }
    EXPECT_NE(first.at("two.mp3")->persistentID, first.at("歌手/一.mp3")->persistentID);

    fs::rename(dir / "two.mp3", dir / "renamed.mp3");
    auto renamed = byPath(MusicLibrary::make(dir.path())->defaultQuery());
    ASSERT_TRUE(renamed.count("renamed.mp3"));
    // The id belongs to the path and not to the content: the renamed file counts as a new item,
    // while its neighbour keeps its id.
    EXPECT_NE(renamed.at("renamed.mp3")->persistentID, first.at("two.mp3")->persistentID);
    EXPECT_EQ(renamed.at("歌手/一.mp3")->persistentID, first.at("歌手/一.mp3")->persistentID);
}

TEST(MusicLibraryTest, AssetAddressLeadsToTheFileWithoutAScan) {
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "歌手/a b.mp3", 1);
    auto lib = MusicLibrary::make(dir.path());
    std::string url = MusicLibrary::assetURLForRelativePath("歌手/a b.mp3");
    EXPECT_EQ(url, "music-library://item/%E6%AD%8C%E6%89%8B/a%20b.mp3?id=" +
                       std::to_string(MusicLibrary::persistentIDForRelativePath("歌手/a b.mp3")));
    // No query has run on this library yet, so the address alone must be enough to find the file.
    // Slashes stay as they are in the address, and other special bytes are percent-encoded.
    EXPECT_EQ(lib->fileForAssetURL(url), dir / "歌手/a b.mp3");
    EXPECT_EQ(lib->defaultQuery()->items().at(0)->assetURL, url);

    auto item = lib->itemForRelativePath("歌手/a b.mp3");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->assetURL, url);

    // This id is the right one for ../x.mp3, so those two addresses must be refused for leaving
    // the folder and not for a mismatched id. In the same way missing.mp3 carries its correct id
    // and fails only because no such file exists.
    std::string id = "?id=" + std::to_string(MusicLibrary::persistentIDForRelativePath("../x.mp3"));
    for (std::string bad : {std::string("music-library://item/..%2Fx.mp3") + id, std::string("music-library://item/../x.mp3") + id,
                            std::string("music-library://item/%E6%AD%8C%E6%89%8B/a%20b.mp3?id=1"),  // wrong id
                            std::string("music-library://item/missing.mp3?id=") +
                                std::to_string(MusicLibrary::persistentIDForRelativePath("missing.mp3")),
                            std::string("file:///etc/passwd"), std::string("music-library://item/%zz.mp3?id=1")})
        EXPECT_FALSE(lib->fileForAssetURL(bad)) << bad;
    // The same address stops resolving once the file is gone, so the file's existence is checked
    // at the time of the call.
    fs::remove(dir / "歌手/a b.mp3");
    EXPECT_FALSE(lib->fileForAssetURL(url));
}

// Callers can tell two outcomes apart: a null query with a reason when the folder can't be used,
// and a query with no items when it is merely empty. An empty path counts as missing, and an
// unavailable folder has the date 0.
TEST(MusicLibraryTest, UnavailableFolderIsNotAnEmptyLibrary) {
    testlib::TempFolder dir;
    testlib::writeFile(dir / "file", "x");
    fs::create_directory(dir / "empty");
    struct Case {
        fs::path folder;
        kit::LibraryAvailability expected;
    } cases[] = {
        {dir / "missing", kit::LibraryAvailability::Missing},
        {fs::path(), kit::LibraryAvailability::Missing},
        {dir / "file", kit::LibraryAvailability::NotAFolder},
        {dir / "empty", kit::LibraryAvailability::Available},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto lib = MusicLibrary::make(c.folder);
        kit::LibraryAvailability why{};
        auto q = lib->defaultQuery(&why);
        EXPECT_EQ(why, c.expected);
        EXPECT_EQ(lib->availability(), c.expected);
        if (c.expected == kit::LibraryAvailability::Available) {
            ASSERT_TRUE(q);
            EXPECT_TRUE(q->items().empty());
            EXPECT_GT(lib->lastModifiedDate(), 0);
        } else {
            EXPECT_FALSE(q);
            EXPECT_EQ(lib->lastModifiedDate(), 0);
        }
    }
}

TEST(MusicLibraryTest, UnreadableFolderIsUnavailable) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    testlib::TempFolder dir;
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    auto lib = MusicLibrary::make(dir / "locked");
    EXPECT_FALSE(lib->defaultQuery());
    EXPECT_EQ(lib->availability(), kit::LibraryAvailability::Unreadable);
    // Access is given back before dir goes out of scope, because a recursive removal can't list a
    // folder it may not open.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(MusicLibraryTest, StandardFolderComesFromTheUserDirsFile) {
    testlib::TempFolder dir;
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    // No user-dirs file exists yet, so this is the fallback of Music under the home folder. The
    // next two cases cover a value with $HOME to expand and an absolute path.
    EXPECT_EQ(MusicLibrary::standardMusicFolder(), dir / "Music");
    testlib::writeFile(dir / "cfg/user-dirs.dirs", "# comment\nXDG_MUSIC_DIR=\"$HOME/音乐\"\n");
    EXPECT_EQ(MusicLibrary::standardMusicFolder(), dir / "音乐");
    testlib::writeFile(dir / "cfg/user-dirs.dirs", "XDG_MUSIC_DIR=\"/srv/music\"\n");
    EXPECT_EQ(MusicLibrary::standardMusicFolder(), fs::path("/srv/music"));

    MusicLibrary::setDefaultFolder(dir / "chosen");
    EXPECT_EQ(MusicLibrary::defaultLibrary()->folder(), dir / "chosen");
    // Repeated calls must return the same library object, not an equal one made anew.
    EXPECT_EQ(MusicLibrary::defaultLibrary(), MusicLibrary::defaultLibrary());
    MusicLibrary::resetForTesting();
    // The reset drops the chosen folder along with the library, so the next call works out the
    // standard folder again.
    EXPECT_EQ(MusicLibrary::defaultLibrary()->folder(), fs::path("/srv/music"));
    MusicLibrary::resetForTesting();
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

// Holds a library on a folder with old dates and counts its change notices. The observer reads lib
// when a notice arrives, so a test may put another library there and have that one counted
// instead. The folder is declared before lib because lib is built from its path.
class MusicLibraryChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testlib::writeMp3(dir / "a.mp3", 1);
        // Dates well in the past, so any change made now is newer.
        fs::last_write_time(dir / "a.mp3", fs::file_time_type::clock::now() - std::chrono::hours(24));
        fs::last_write_time(dir.path(), fs::file_time_type::clock::now() - std::chrono::hours(24));
        observation = kit::NotificationCenter::defaultCenter().addObserver(
            kit::kMusicLibraryDidChangeNotification, [this](const kit::Notification& n) {
                if (n.objectAs<MusicLibrary>() == lib) ++notices;
            });
    }
    // Runs work still queued while the members it may touch are alive.
    void TearDown() override { kit::RunLoop::main().runPending(); }
    // Waits (bounded) for the watcher to see a change, then lets the burst settle.
    bool settle() {
        // Waiting for the watcher comes first: the quiet period is measured on the manual clock,
        // and moving it before a change is pending would achieve nothing. False means that no
        // change was seen within the limit.
        if (!kit::RunLoop::main().runUntil([&] { return lib->changeNoticePending(); }, 5.0)) return false;
        clock.advance(MusicLibrary::kQuietPeriod);
        kit::RunLoop::main().runPending();
        return true;
    }

    kit::ManualClock clock;
    testlib::TempFolder dir;
    std::shared_ptr<MusicLibrary> lib = MusicLibrary::make(dir.path());
    kit::Observation observation;
    int notices = 0;
};

TEST_F(MusicLibraryChangeTest, ChangesAreAnnouncedOnceSettledWithANewerDate) {
    testlib::writeMp3(dir / "before.mp3", 1);  // before notices were asked for: nothing
    // Adding the file made the folder's date current. Both dates go back a day so that the later
    // comparison with before holds even where file times are coarse.
    fs::last_write_time(dir.path(), fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::last_write_time(dir / "before.mp3", fs::file_time_type::clock::now() - std::chrono::hours(24));
    kit::RunLoop::main().runPending();
    EXPECT_FALSE(lib->changeNoticePending());
    int64_t before = lib->lastModifiedDate();

    lib->beginGeneratingLibraryChangeNotifications();
    testlib::writeMp3(dir / "new/b.mp3", 1);
    testlib::writeMp3(dir / "new/c.mp3", 1);
    ASSERT_TRUE(settle());
    // Two files and a new folder give a single notice, since they fall into one burst.
    EXPECT_EQ(notices, 1);
    EXPECT_GT(lib->lastModifiedDate(), before);
    // The four are a.mp3, before.mp3, new/b.mp3 and new/c.mp3; the one added before watching began
    // is found by the scan all the same.
    EXPECT_EQ(lib->defaultQuery()->items().size(), 4u);

    // Files in a folder made after watching began are watched too; removal counts.
    fs::remove(dir / "new/b.mp3");
    ASSERT_TRUE(settle());
    EXPECT_EQ(notices, 2);

    // Hidden and non-audio files are not the library's business.
    testlib::writeFile(dir / "notes.txt", "x");
    testlib::writeFile(dir / ".partial.mp3", "x");
    // Gives the watcher a moment to see the files. Without it the check below would pass simply
    // because nothing had been looked at yet.
    kit::RunLoop::main().runFor(0.05);
    EXPECT_FALSE(lib->changeNoticePending());

    lib->endGeneratingLibraryChangeNotifications();
    testlib::writeMp3(dir / "after.mp3", 1);
    kit::RunLoop::main().runFor(0.05);
    EXPECT_FALSE(lib->changeNoticePending());
    EXPECT_EQ(notices, 2);
}

// Each write comes after 0.9 of a quiet period, so the quiet period alone never runs out. Eight
// rounds add up to 7.2 quiet periods, and the notice has to come within them through the limit on
// the total delay.
TEST_F(MusicLibraryChangeTest, AContinuousBurstIsAnnouncedWithinTheLongestDelay) {
    lib->beginGeneratingLibraryChangeNotifications();
    for (int i = 0; i < 8 && notices == 0; ++i) {
        testlib::writeFile(dir / ("f" + std::to_string(i) + ".mp3"), "x");
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return lib->changeNoticePending(); }, 5.0));
        clock.advance(MusicLibrary::kQuietPeriod * 0.9);
        kit::RunLoop::main().runPending();
    }
    EXPECT_EQ(notices, 1);
    lib->endGeneratingLibraryChangeNotifications();
}

TEST_F(MusicLibraryChangeTest, FolderRemovedAndRestoredIsAnnounced) {
    testlib::TempFolder outer;
    auto root = outer / "Music";
    testlib::writeMp3(root / "x.mp3", 1);
    // The library watches a folder inside outer, so that the watched folder itself can be removed
    // and put back while its parent stays.
    lib = MusicLibrary::make(root);
    lib->beginGeneratingLibraryChangeNotifications();
    fs::remove_all(root);
    ASSERT_TRUE(settle());
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(lib->defaultQuery());

    testlib::writeMp3(outer / "staging/x.mp3", 1);
    // The folder is filled elsewhere and then renamed into place, so it comes back in one step
    // with its file already inside.
    fs::rename(outer / "staging", root);
    ASSERT_TRUE(settle());
    EXPECT_EQ(notices, 2);
    ASSERT_TRUE(lib->defaultQuery());
    EXPECT_EQ(lib->defaultQuery()->items().size(), 1u);
    lib->endGeneratingLibraryChangeNotifications();
}

namespace {

// The scan index's file in the sandbox, and a direct write into it as a test's stand-in for
// "what an earlier scan remembered".
std::string indexFile(const testsupport::TempHome& home) { return home.caches() + "/MusicLibrary.sqlite"; }

// Changes the title in every row and leaves the other columns alone, so a row still matches its
// file as before. A failed ASSERT here only leaves this helper; the calling test goes on.
void setIndexedTitle(const testsupport::TempHome& home, const std::string& title) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(indexFile(home).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE files SET title = ?1", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, title.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Makes a new library on each call, so the answer comes from a fresh scan and not from an earlier
// object's memory. No value means that the file was found but has no title; the two texts in
// brackets mark an unusable folder and a missing file.
std::optional<std::string> titleOf(const fs::path& folder, const std::string& rel) {
    auto q = MusicLibrary::make(folder)->defaultQuery();
    if (!q) return "(unavailable)";
    for (auto& item : q->items())
        if (item->relativePath == rel) return item->title;
    return "(absent)";
}

}  // namespace

TEST(MusicLibraryIndexTest, UnchangedFilesComeFromTheIndexAndChangedOnesAreReadAgain) {
    // Set up before the first scan, so that the index is written in the sandbox.
    testsupport::TempHome home;
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "a.mp3", 1, {{"TIT2", 3, "Real"}});
    EXPECT_EQ(titleOf(dir.path(), "a.mp3"), "Real");
    ASSERT_TRUE(fs::exists(indexFile(home)));

    // An unchanged file is not read again: what the index holds is what the scan answers.
    setIndexedTitle(home, "Remembered");
    EXPECT_EQ(titleOf(dir.path(), "a.mp3"), "Remembered");

    // A rewrite with the same size is seen, even with its modification time put back.
    const auto when = fs::last_write_time(dir / "a.mp3");
    // News is as long as Real, so the size stays the same, and the next line restores the
    // modification time. Neither of them can give the rewrite away.
    testlib::writeMp3(dir / "a.mp3", 1, {{"TIT2", 3, "News"}});
    fs::last_write_time(dir / "a.mp3", when);
    EXPECT_EQ(titleOf(dir.path(), "a.mp3"), "News");

    // A file that appears is read; one that goes is gone, and its row with it.
    testlib::writeMp3(dir / "b.mp3", 1, {{"TIT2", 3, "Bee"}});
    EXPECT_EQ(titleOf(dir.path(), "b.mp3"), "Bee");
    fs::remove(dir / "b.mp3");
    EXPECT_EQ(titleOf(dir.path(), "b.mp3"), "(absent)");
    // The new b.mp3 has no title on purpose: if the old row had survived and been used, the answer
    // would be Bee.
    testlib::writeMp3(dir / "b.mp3", 1);
    EXPECT_EQ(titleOf(dir.path(), "b.mp3"), std::nullopt);
}

TEST(MusicLibraryIndexTest, ADamagedIndexIsRebuiltNotTrusted) {
    testsupport::TempHome home;
    testlib::TempFolder dir;
    testlib::writeMp3(dir / "a.mp3", 1, {{"TIT2", 3, "Real"}});
    ASSERT_EQ(titleOf(dir.path(), "a.mp3"), "Real");
    // The cases run in order on one index file, so each damages what the one before rebuilt. In
    // the last, the table stays readable and only user_version differs; Stale would show up if
    // rows were used without checking the layout.
    struct Case {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"junk bytes", [&] { testlib::writeFile(indexFile(home), std::string(4096, 'x')); }},
        {"cut short", [&] { fs::resize_file(indexFile(home), 100); }},
        {"another layout", [&] {
             sqlite3* db = nullptr;
             sqlite3_open(indexFile(home).c_str(), &db);
             sqlite3_exec(db, "UPDATE files SET title = 'Stale'; PRAGMA user_version = 99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        EXPECT_EQ(titleOf(dir.path(), "a.mp3"), "Real");
        // Made again: the next scan trusts it.
        setIndexedTitle(home, "Remembered");
        EXPECT_EQ(titleOf(dir.path(), "a.mp3"), "Remembered");
    }
}
