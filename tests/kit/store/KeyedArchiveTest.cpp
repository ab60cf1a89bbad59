/*
 * Saves values with KeyedArchiver and reads them back with KeyedUnarchiver, from files and from
 * bytes in memory. A small class of its own goes through the archive by way of a registered
 * factory, which has to be in place before anything holding that class is read. Bad input must
 * come back as null, and the file that held it must survive the next save under the damaged
 * suffix.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "support/TempHome.h"

using namespace kit;

namespace {
// A linked record: `next` makes the archive hold an object within an object of the same class.
class Song : public Codable {
public:
    std::string title;
    int64_t id = 0;
    std::shared_ptr<Song> next;
    std::string archiveClassName() const override { return "ArchiveTestSong"; }
    // `next` is written only when set, so the last song has no such key and reading it must give a
    // null pointer. The keys have to match those the factory asks for.
    void encodeWithCoder(Coder& c) const override {
        c.encode("title", title);
        c.encode("id", id);
        if (next) c.encode("next", next);
    }
    // The name must equal what `archiveClassName` returns, as it is what ties archived bytes to
    // this factory. Reading `next` goes through the same factory again, one level deeper for each
    // linked song.
    static void registerClass() {
        KeyedArchiver::registerClass("ArchiveTestSong", [](const Decoder& d) {
            auto s = std::make_shared<Song>();
            s->title = d.decodeString("title");
            s->id = d.decodeInteger("id");
            s->next = d.decodeObject<Song>("next");
            return s;
        });
    }
};
}  // namespace

TEST(KeyedArchive, RoundTripOfMixedValuesAndRegisteredClasses) {
    testsupport::TempHome home;
    Song::registerClass();
    auto a = std::make_shared<Song>();
    a->title = "月亮";
    a->id = 7;
    a->next = std::make_shared<Song>();
    a->next->title = "b";
    // The length 2 is given because the data starts with a zero byte, at which a plain C string
    // would end.
    Value root(Dictionary{{"songs", Value(Array{Value(a), Value("x"), Value(3.5), Value(Data{std::string("\0\1", 2)})})},
                          {"count", Value(2)}});
    std::string path = home.documents() + "/dlFinishTask";
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(root, path));

    Value back = KeyedUnarchiver::unarchiveObjectWithFile(path);
    ASSERT_NE(back.dictionary(), nullptr);
    EXPECT_EQ(back["count"], Value(2));
    const Array& songs = *back["songs"].array();
    ASSERT_EQ(songs.size(), 4u);
    auto s = songs[0].objectAs<Song>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "月亮");
    EXPECT_EQ(s->id, 7);
    ASSERT_TRUE(s->next);
    EXPECT_EQ(s->next->title, "b");
    EXPECT_EQ(songs[1], Value("x"));
    EXPECT_EQ(songs[2], Value(3.5));
    EXPECT_EQ(songs[3], Value(Data{std::string("\0\1", 2)}));
}

// Each bad content goes through the same round: read as null, save, save again. The copy beside
// must hold the bad bytes after both saves, so the second save may not replace it with the first
// one's good archive.
TEST(KeyedArchive, MissingCorruptOrUnknownReadsAsNil) {
    testsupport::TempHome home;
    Song::registerClass();
    std::string path = home.documents() + "/a";
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile(path).isNull());

    auto song = std::make_shared<Song>();
    // A sound archive from which the truncated, wrongly tagged and renamed ones are cut. The
    // nested case is built by hand: 100,000 repeated bytes that must give null and not exhaust the
    // stack.
    std::string bytes = KeyedArchiver::archivedData(Value(Array{Value(song), Value("tail")}));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", bytes.substr(0, bytes.size() - 3)},
        {"garbage", "not an archive at all"},
        {"empty", ""},
        {"wrong tag", "lvUD" + bytes.substr(4)},
        {"deep nesting", "lvKA" + std::string(100000, '\x81') + std::string(1, '\x01')},
    };
    const std::string kept = path + Files::kDamagedSuffix;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the copy left by the case before, so that what is compared below comes from this
        // one.
        Files::removeItem(kept);
        ASSERT_TRUE(Files::writeAtomically(path, c.bytes));
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile(path).isNull());
        // The first save keeps the damaged file beside; later saves replace only the archive.
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value("new"), path));
        EXPECT_EQ(Files::readFile(kept), c.bytes);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value("newer"), path));
        EXPECT_EQ(Files::readFile(kept), c.bytes);
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithFile(path), Value("newer"));
    }
    // One that cannot be read at launch (here a link to itself) is kept too, not overwritten.
    Files::removeItem(kept);
    Files::removeItem(path);
    ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile(path).isNull());
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value("new"), path));
    struct stat st;
    // lstat is needed: the moved link still names the archive's path, where a good file now lies,
    // so stat would follow it and report a plain file.
    EXPECT_EQ(::lstat(kept.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A sound archive read and saved again leaves no copy.
    Files::removeItem(kept);
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value("again"), path));
    EXPECT_FALSE(Files::exists(kept));
    std::string renamed = bytes;
    auto pos = renamed.find("ArchiveTestSong");
    ASSERT_NE(pos, std::string::npos);
    // Changing one letter keeps the length, so the archive stays well formed and only the class
    // name, now `XrchiveTestSong`, is unknown.
    renamed[pos] = 'X';
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(renamed).isNull()) << "unregistered class";
}
