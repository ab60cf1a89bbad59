// The second model layer: song, singer, album and folder records, their manager, the recent
// list and the row values.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "LvModel/ContentValues.h"
#include "LvModel/FolderInfo.h"
#include "LvModel/PinYinIndexHelper.h"
#include "LvModel/RecentUsed.h"
#include "LvModel/SingerInfo.h"
#include "LvModel/SongInfo.h"
#include "LvModel/SongInfoManager.h"
#include "LvSetup/SetupHelper.h"
#include "LvUtils/FileHelper.h"
#include "LvUtils/LirvoFileManager.h"
#include "kit/store/Files.h"
#include "kit/ui/Image.h"
#include "protocol/Base64Helper.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlHelpers.h"
#include "support/TempHome.h"

namespace {

// Shared state is reset on both sides of each test, so no record, path or setting leaks from one
// test into the next. The temporary home is a member, so it exists before SetUp and outlives
// TearDown.
class SecondModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SongInfoManager::resetForTesting();
        LirvoFileManager::resetForTesting();
        ProtocolSettings::resetForTesting();
        // This user id has to show up in the addresses that songs build, as uid=u-7.
        SetupHelper::setUID(std::string("u-7"));
    }
    void TearDown() override {
        SongInfoManager::resetForTesting();
        LirvoFileManager::resetForTesting();
        ProtocolSettings::resetForTesting();
    }
    std::shared_ptr<SongInfoManager> manager() { return SongInfoManager::sharedSongInfoManager(); }
    // The returned handle is what keeps the record alive. A caller that drops it may get a fresh
    // record next time, without the fields it had set.
    std::shared_ptr<SongInfo> song(int64_t id, int32_t type) { return manager()->getSongWithId(id, type, std::nullopt, std::nullopt); }

    testsupport::TempHome home;
};

// An element "<item>" with the given children.
XmlDocument itemWith(const std::string& children) { return xml_read_document("<item>" + children + "</item>"); }

std::string b64(const std::string& s) { return Base64Helper::getEncordString(s); }

}  // namespace

// Addresses are built on first request from the id, the user id and the quality. For id 1000001
// the file is 11000001.m4a in middle quality, 21000001.m4a in high quality and 1000001.mp3 in top
// quality.
TEST_F(SecondModelTest, LazyAddresses) {
    auto online = song(1000001, SongInfo::kOnline);
    const std::string live = online->song_WapLiveURL();
    EXPECT_EQ(live.rfind("http://", 0), 0u);
    EXPECT_NE(live.find("?uid=u-7&ct=0&chid=0"), std::string::npos);
    EXPECT_EQ(online->song_WapLiveURL(), live) << "built once, then kept";
    EXPECT_NE(online->song_WapDownLoadURL().find("&stream_pos=5"), std::string::npos);
    EXPECT_NE(online->song_MiddleLiveURL().find("/11000001.m4a?"), std::string::npos);
    EXPECT_NE(online->song_HighLiveURL().find("/21000001.m4a?"), std::string::npos);
    EXPECT_EQ(online->song_TopDownloadURL(), "") << "no top quality known";
    // A non-zero top size is what enables the top address. The empty answer given just before must
    // not be kept as the built address, or this change would have no effect.
    online->setTopFileSize(1);
    const std::string top = online->song_TopDownloadURL();
    EXPECT_NE(top.find("/1000001.mp3?"), std::string::npos);
    EXPECT_NE(top.find("&stream_pos=3"), std::string::npos);
    EXPECT_EQ(online->song_TopDownloadURL(), top);

    auto wifi = song(9, SongInfo::kWifiOnly);
    // A Wi-Fi-only song builds nothing of its own: all five getters hand back this address, even
    // the top one, although no top size is set.
    wifi->setSong_WifiURL("http://wifi/9.mp3");
    for (const auto& a : {wifi->song_WapLiveURL(), wifi->song_WapDownLoadURL(), wifi->song_MiddleLiveURL(),
                          wifi->song_HighLiveURL(), wifi->song_TopDownloadURL()})
        EXPECT_EQ(a, "http://wifi/9.mp3");
    // Same id as the Wi-Fi song but another type, hence another record, so the address set above
    // does not reach it.
    EXPECT_EQ(song(9, 2)->song_WapLiveURL(), "") << "other types build nothing";
}

TEST_F(SecondModelTest, DownloadPathSizeAndRate) {
    auto s = song(5, SongInfo::kOnline);
    const std::string file = kit::Files::join(home.documents(), "iMusic/5-1.tm0");
    ASSERT_TRUE(kit::Files::createDirectories(kit::Files::join(home.documents(), "iMusic")));
    ASSERT_TRUE(kit::Files::createFile(file, "12345"));
    // A wrong size is set before the path on purpose. Reading 5, the length of the file's content,
    // proves that setting the path dropped the 99 and that the file was measured.
    s->setSong_DownloadFileSize(99);
    // The stored form is relative to Documents and the getter for the full path puts the directory
    // in front, so the two getters differ for the same file.
    s->setDbDownLoadFilePath("iMusic/5-1.tm0");
    EXPECT_EQ(s->song_DownLoadFilePath(), file);
    EXPECT_EQ(s->dbDownLoadFilePath(), "iMusic/5-1.tm0");
    EXPECT_EQ(s->song_DownloadFileSize(), 5) << "a new path forgets the cached size and measures";
    EXPECT_TRUE(s->isDownloadOk());
    EXPECT_TRUE(s->isExistLocalFile());
    // The relative path is resolved under Documents. With a leading ../ it points outside, where
    // this test made no file, and type 8 counts as present even without a path.
    EXPECT_TRUE(SongInfo::isExistLocalFileBySongType(1, std::string("iMusic/5-1.tm0")));
    EXPECT_FALSE(SongInfo::isExistLocalFileBySongType(1, std::string("../iMusic/5-1.tm0")));
    EXPECT_TRUE(SongInfo::isExistLocalFileBySongType(8, std::nullopt));
    // A path outside Documents cannot be shortened, so its stored form is the whole path.
    s->setSong_DownLoadFilePath("/elsewhere/x.mp3");
    EXPECT_EQ(s->dbDownLoadFilePath(), "/elsewhere/x.mp3");
    // An empty stored path has to stay empty; joining it to Documents would name the directory
    // itself.
    s->setDbDownLoadFilePath("");
    EXPECT_EQ(s->song_DownLoadFilePath(), "");

    // The rate comes from the file's extension, and the digit in it is not the rate: tm8 gives 3
    // while tm6 gives 4. Only rate 5 is the upper limit here. In dir.tm0/a the ending belongs to
    // the folder, so the rate is 0.
    struct {
        const char* path;
        int32_t rate;
        bool upLimit;
    } rates[] = {{"a.mp3", 1, false}, {"a.tm3", 1, false}, {"a.tm4", 2, false}, {"a.tm8", 3, false},
                 {"a.tm6", 4, false}, {"a.tm0", 5, true},   {"a.wav", 0, false}, {"dir.tm0/a", 0, false}};
    for (const auto& r : rates) {
        s->setSong_DownLoadFilePath(r.path);
        EXPECT_EQ(s->song_DownloadFileRate(), r.rate) << r.path;
        EXPECT_EQ(s->isUpLimitRate(), r.upLimit) << r.path;
    }
    // No path is set here, so the answer comes from the type and not from an extension.
    EXPECT_TRUE(song(6, SongInfo::kWifiOnly)->isUpLimitRate());
}

TEST_F(SecondModelTest, AddressPositionsAndCandidateFiles) {
    auto s = song(5, SongInfo::kOnline);
    s->setSong_WifiURL("http://w/5");
    // The result is the position of the matching address among those the song holds, 3 for Wi-Fi
    // and 6 for the top download. Zero means no match and is also the answer for a missing
    // address.
    EXPECT_EQ(s->getURLIndex(std::string("http://w/5")), 3);
    EXPECT_EQ(s->getURLIndex(std::nullopt), 0);
    EXPECT_EQ(s->getURLIndex(std::string("http://other")), 0);
    s->setSong_TopDownloadURL("http://t/5");
    EXPECT_EQ(s->getURLIndex(std::string("http://t/5")), 6);

    // The candidates are named by id and type, here 5-1, with tm0 in front. The finished mp3
    // stands at index 5 and its .tmp form at index 11, so finished files are tried before that
    // partial one.
    auto files = s->allMayBeFiles();
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files[0], LirvoFileManager::getMusicDirPath() + "/5-1.tm0");
    EXPECT_EQ(files[5], LirvoFileManager::getMusicDirPath() + "/5-1.mp3");
    EXPECT_EQ(files[11], LirvoFileManager::getMusicDirPath() + "/5-1.mp3.tmp");
    // A path set on the song goes to the end of the list, after the names derived from its id.
    s->setSong_DownLoadFilePath("/d/x.mp3");
    EXPECT_EQ(s->allMayBeFiles().back(), "/d/x.mp3");
}

TEST_F(SecondModelTest, TheXmlReader) {
    struct {
        std::string children;
        bool made;
        int32_t type;
    } cases[] = {
        {"<gl>7</gl><act>3</act>", true, SongInfo::kOnline},
        {"<gl>7</gl><act>2</act>", true, SongInfo::kWifiOnly},
        {"<gl>7</gl>", true, SongInfo::kWifiOnly},
        {"<gl>7</gl><l>1</l><act>3</act>", true, SongInfo::kWifiOnly},
        {"<gl>7</gl><l>0</l>", true, SongInfo::kOnline},
        {"<act>3</act>", false, 0},
        {"", false, 0},
    };
    // The act value 3 means online and 2, or no act at all, means Wi-Fi only. An l element
    // outweighs this: 1 forces Wi-Fi only despite act 3, and 0 gives online without any act.
    // Without gl there is no id and therefore no song.
    for (const auto& c : cases) {
        // The document owns its nodes, so it must stay in a variable for as long as the root
        // element is being read.
        auto doc = itemWith(c.children);
        auto s = SongInfo::translateSongFromNode(xmlDocGetRootElement(doc.get()));
        EXPECT_EQ(s != nullptr, c.made) << c.children;
        if (s) {
            EXPECT_EQ(s->song_Type(), c.type) << c.children;
        }
    }
    // Names travel as Base64 and are decoded by the reader, while numbers and the address are
    // plain. The second gl at the end checks that elements are applied in order, with 9 replacing
    // 8.
    auto doc = itemWith("<gl>8</gl><act>3</act><info1>" + b64("晴天") + "</info1><info2>" + b64("周") +
                        "</info2><info3>" + b64("叶惠美") + "</info3><href3>http://w/8</href3><size128>100</size128>" +
                        "<size320>300</size320><playtime>61</playtime><singerid>4</singerid><albumid>5</albumid>" +
                        "<gl>9</gl>");
    auto s = SongInfo::translateSongFromNode(xmlDocGetRootElement(doc.get()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->song_ID(), 9) << "a later repeat wins";
    EXPECT_EQ(s->song_Name(), "晴天");
    // The XML carries no index letter, so it is derived from the decoded name, whose first
    // character is read as qing.
    EXPECT_EQ(s->song_Name_Index(), "q");
    EXPECT_EQ(s->song_Singer(), "周");
    EXPECT_EQ(s->singerId(), 4u);
    EXPECT_EQ(s->song_Album(), "叶惠美");
    // The singer's name is passed on to the album record too, although the XML gives it only once.
    EXPECT_EQ(s->albumInfo()->singer_name(), "周");
    EXPECT_EQ(s->song_WifiURL(), "http://w/8");
    EXPECT_EQ(s->standardFileSize(), 100);
    EXPECT_EQ(s->topFileSize(), 300);
    EXPECT_EQ(s->song_Duration(), 61.0);
}

TEST_F(SecondModelTest, TheJsonReader) {
    // Ids may arrive as numbers or as text, as albumid does here, and a null value must read as
    // absent instead of failing the whole song.
    const nlohmann::json d = {{"songid", 77},          {"singerid", 3},          {"albumid", "4"},
                              {"songname", b64("A")},  {"singername", b64("S")}, {"albumname", b64("L")},
                              {"url", "http://w/77"},  {"n128Size", 10},         {"320size", 30},
                              {"singerdesc", nullptr}, {"playtime", 12.5}};
    auto s = SongInfo::translateSongFromJsonData(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->song_Type(), SongInfo::kOnline);
    EXPECT_EQ(s->song_Name(), "A");
    EXPECT_EQ(s->song_Singer(), "S");
    EXPECT_EQ(s->albumId(), 4u);
    EXPECT_EQ(s->song_WifiURL(), "http://w/77");
    EXPECT_EQ(s->topFileSize(), 30);
    EXPECT_EQ(s->song_Introduction(), std::nullopt);
    EXPECT_EQ(s->song_Duration(), 12.5);
    // Reading the same data again finds the record that s still holds, so the pointers are equal,
    // not just the contents.
    EXPECT_EQ(SongInfo::translateSongFromJsonData(d), s);
}

TEST_F(SecondModelTest, OneIdentityOneObjectAlsoThroughAnArchive) {
    auto a = manager()->getSongWithId(5, 1, std::string("First"), std::nullopt);
    // The record for id 5 and type 1 already exists, so the name and index given here are ignored.
    // The index stays f, derived from First.
    auto b = manager()->getSongWithId(5, 1, std::string("Second"), std::string("z"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->song_Name(), "First");
    EXPECT_EQ(a->song_Name_Index(), "f");
    // The type is part of the identity, so id 5 with type 4 is a different record.
    EXPECT_NE(song(5, 4), a);
    EXPECT_EQ(manager()->getSongWithId(5, 1), a);

    a->setSingerInfo(manager()->getSingerWithId(3, "S", std::nullopt));
    a->setSong_WifiURL("http://w/5");
    // This file is never created, and the path is set before the size because a new path forgets
    // the cached size. The 1234 read after decoding can then come only from the archive, and
    // decoding has to keep the same order.
    a->setSong_DownLoadFilePath(kit::Files::join(home.documents(), "gone.mp3"));
    a->setSong_DownloadFileSize(1234);
    const std::string bytes = kit::KeyedArchiver::archivedData(kit::Value(a));
    // While the record is alive, unarchiving returns that very object and not a second one with
    // the same identity.
    EXPECT_EQ(kit::KeyedUnarchiver::unarchiveObjectWithData(bytes).objectAs<SongInfo>(), a) << "the shared record";

    // Once nothing outside holds it, the record goes; the archive makes it again, whole.
    const auto singer = a->singerInfo();
    const std::string middle = a->song_MiddleLiveURL();
    // Both handles point to one record, so both must go before it can be released. The manager
    // does not keep songs alive itself: the lookup without a name then returns null and creates
    // nothing.
    a.reset();
    b.reset();
    EXPECT_EQ(manager()->getSongWithId(5, 1), nullptr);
    EXPECT_EQ(manager()->songCount(), 0u);
    auto back = kit::KeyedUnarchiver::unarchiveObjectWithData(bytes).objectAs<SongInfo>();
    ASSERT_TRUE(back);
    EXPECT_EQ(manager()->getSongWithId(5, 1), back);
    EXPECT_EQ(back->song_Name(), "First");
    EXPECT_EQ(back->song_WifiURL(), "http://w/5");
    EXPECT_EQ(back->song_DownloadFileSize(), 1234) << "the stored size survives the path";
    EXPECT_EQ(back->singerInfo(), singer);
    EXPECT_EQ(back->song_MiddleLiveURL(), middle) << "archived through its getter";
}

TEST_F(SecondModelTest, SingerKeys) {
    auto m = manager();
    // The singer starts with a name and no id, since 0 stands for unknown.
    auto a = m->getSingerWithId(0, "A", std::nullopt);
    // The name finds the record, and because its id was still 0 it takes over the 7 instead of a
    // new record being made.
    EXPECT_EQ(m->getSingerWithId(7, "A", std::nullopt), a);
    EXPECT_EQ(a->singerId(), 7u);
    // The record named A already has id 7, so a different non-zero id cannot be merged into it and
    // gets a record of its own. From here on two singers are named A, and the id decides between
    // them.
    auto nine = m->getSingerWithId(9, "A", std::nullopt);
    EXPECT_NE(nine, a);
    EXPECT_EQ(nine->singerId(), 9u);
    EXPECT_EQ(m->getSingerWithId(0, "A", std::nullopt), a) << "the name keeps the first record";
    EXPECT_EQ(m->getSingerWithId(9, "A", std::nullopt), nine) << "found under its id";
    // White space is trimmed before the lookup, so this name becomes empty. Nameless singers are
    // found by that empty name alone, which is why asking with id 3 later returns the record
    // holding id 7.
    auto blank = m->getSingerWithId(7, " \t", std::nullopt);
    EXPECT_EQ(blank->name(), "");
    EXPECT_EQ(blank->singerId(), 7u) << "a singer keeps its id";
    EXPECT_EQ(m->getSingerWithId(3, "", std::nullopt), blank) << "all nameless singers share one";
    // A name that reads as a number is not an id.
    auto named7 = m->getSingerWithId(0, "7", std::nullopt);
    EXPECT_NE(named7, a);
    EXPECT_EQ(named7->name(), "7");
    // The nameless singer also carries id 7, and another singer is named 7, yet neither displaces
    // the first record for this pair.
    EXPECT_EQ(m->getSingerWithId(7, "A", std::nullopt), a);
    // An index passed in is kept as given; only without one is it derived from the name, as a is
    // from A.
    EXPECT_EQ(m->getSingerWithId(0, "B", std::string("x"))->name_Index(), "x");
    EXPECT_EQ(a->name_Index(), "a");

    // The same blank name is treated differently for albums: the id 7 is dropped, so nothing can
    // later be looked up or built from it.
    auto album = m->getAlbumWithId(7, "  ", std::nullopt);
    EXPECT_EQ(album->albumId(), 0u) << "an album without a name loses its id";
    EXPECT_EQ(album->name(), "");
}

TEST_F(SecondModelTest, PicturesOfSingersAndAlbums) {
    SongInfoManager::setPictureHost(std::string("pic.test"));
    auto singer = SingerInfo::initWithID(345);
    // The folder 45 is the last two digits of the id 345. The option picks the size: 1 gives 500,
    // 2 gives 300 and 3 gives 150.
    EXPECT_EQ(singer->getImageUrlByImageOption(2), "http://pic.test/music/photo/singer_300/45/300_singerpic_345_0.jpg");
    EXPECT_EQ(singer->getImageUrlByImageOption(1), "http://pic.test/music/photo/singer_500/45/500_singerpic_345_0.jpg");
    EXPECT_EQ(singer->getImageUrlByImageOption(3), "http://pic.test/music/photo/singer/45/150_singerpic_345_0.jpg");
    // An address set by hand takes precedence over the one built from the id.
    singer->setBigImageUrl("http://big");
    EXPECT_EQ(singer->getImageUrlByImageOption(2), "http://big");
    EXPECT_EQ(AlbumInfo::initWithID(345)->getImageUrlByImageOption(0),
              "http://pic.test/music/photo/album/45/150_albumpic_345_0.jpg");
    // With id 0 no address or file name can be built. Only an address that was set explicitly is
    // returned, and every other request here gives an empty string.
    auto noId = SingerInfo::initWithID(0);
    noId->setSmallImageUrl("http://small");
    EXPECT_EQ(noId->getImageUrlByImageOption(3), "http://small");
    EXPECT_EQ(noId->getImageUrlByImageOption(2), "");
    EXPECT_EQ(noId->getImageByImageOption(3), "");
    EXPECT_EQ(singer->getImageByImageOption(3), kit::Files::join(home.documents(), "iArtist/345.png"));
    EXPECT_EQ(singer->getImageByImageOption(1), kit::Files::join(home.documents(), "iArtist/big/345.png"));
    // The test never creates this folder; it is there once the path of the big picture has been
    // asked for.
    EXPECT_TRUE(kit::Files::isDirectory(kit::Files::join(home.documents(), "iArtist/big")));

    auto m = manager();
    auto picture = std::make_shared<kit::Image>(kit::ImageData{1, 1, {0, 0, 0, 255}});
    // One picture is stored under 40 different keys, so the limit applies to keys and not to
    // distinct pictures.
    for (int i = 0; i < 40; ++i) m->setImage(picture, "k" + std::to_string(i));
    EXPECT_EQ(m->imageCount(), 40u);
    m->setImage(picture, "new");
    EXPECT_EQ(m->imageCount(), 40u) << "the 41st picture pushes one out";
    // Which older key was pushed out is left open; what matters is that the newest one is not the
    // victim.
    EXPECT_EQ(m->getImageByKey("new"), picture);
    m->removeImageByKey("new");
    EXPECT_FALSE(m->getImageByKey("new"));
    m->removeAllImg();
    EXPECT_EQ(m->imageCount(), 0u);
}

TEST_F(SecondModelTest, FoldersAndTheirRanges) {
    auto m = manager();
    auto f = m->getFolderInfoWithKivo(1, 0);
    EXPECT_EQ(m->getFolderInfoWithKivo(1, 0), f);
    EXPECT_TRUE(f->editable());
    EXPECT_EQ(f->folder_Op(), 5);
    EXPECT_EQ(f->type(), ClusterInfo::kFolder);
    struct {
        uint32_t kivo;
        int32_t id;
        bool online, system, local;
    } cases[] = {{1, 0, true, false, false},      {1, 200, true, false, false},  {1, 201, false, true, false},
                 {1, 9999, false, true, false},   {1, 10000, false, false, true}, {1, 20000, false, false, true},
                 {1, 20001, false, false, false}, {0, 5, false, false, false},    {0, 10000, false, false, false}};
    // For kivo 1 the id alone decides: 0 to 200 is online, 201 to 9999 is system, 10000 to 20000
    // is local, and 20001 is none of them. With kivo 0 no range applies, so even 10000 is not
    // local.
    for (const auto& c : cases) {
        auto folder = FolderInfo::initWithKivo(c.kivo, c.id);
        EXPECT_EQ(folder->isUserOnlineFolder(), c.online) << c.id;
        EXPECT_EQ(folder->isSystemFolder(), c.system) << c.id;
        EXPECT_EQ(folder->isUserLocalFolder(), c.local) << c.id;
        EXPECT_EQ(folder->isUserFolder(), c.online || c.local) << c.id;
    }
    // Equal ids give 1 and not 0, so this result cannot serve as a test for equality.
    EXPECT_EQ(f->compareByFolderId(*FolderInfo::initWithKivo(1, 0)), 1);
    EXPECT_EQ(f->compareByFolderId(*FolderInfo::initWithKivo(1, 3)), -1);

    auto doc = itemWith("<id>12</id><dv>99</dv><c>4</c><n>" + b64("我的") + "</n><crtv>7</crtv>");
    auto read = FolderInfo::translateFolderFromNode(xmlDocGetRootElement(doc.get()));
    // The reader registers the folder with the manager, so looking it up under the fixed kivo and
    // the id from the XML returns the same object.
    EXPECT_EQ(read, m->getFolderInfoWithKivo(FolderInfo::kXmlFolderKivo, 12));
    EXPECT_EQ(read->folder_Name(), "我的");
    EXPECT_EQ(read->folder_TimeTag(), 99u);
    EXPECT_EQ(read->folder_Count(), 4);
    EXPECT_EQ(read->folder_create_Time(), 7u);
    m->removeFolder(read);
    // The old record is still held by read, so its address cannot be reused and the inequality
    // really shows a new object.
    EXPECT_NE(m->getFolderInfoWithKivo(FolderInfo::kXmlFolderKivo, 12), read);
}

TEST_F(SecondModelTest, ConcurrentLookupsShareOneRecord) {
    constexpr int kThreads = 4, kRounds = 200;
    std::vector<std::thread> threads;
    // Each thread writes only to its own set, and the vector is sized before the threads start, so
    // the test's bookkeeping needs no lock.
    std::vector<std::set<const void*>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t, &seen] {
            for (int i = 0; i < kRounds; ++i) {
                // The few ids make the threads collide, and since each handle is dropped at the
                // end of the round, songs may be released and created again while others look them
                // up.
                auto s = manager()->getSongWithId(i % 7, 1, std::string("n"), std::nullopt);
                s->song_WapLiveURL();
                // Ids repeat every 5 rounds and names every 3, so the same name meets different
                // ids and both ways of finding a singer are exercised.
                auto singer = manager()->getSingerWithId(static_cast<uint32_t>(i % 5), "S" + std::to_string(i % 3),
                                                         std::nullopt);
                // Only the address is kept, without a handle. The expectation of a single address
                // therefore also needs the album to stay alive between calls.
                seen[t].insert(manager()->getAlbumWithId(9, "L", std::nullopt).get());
                // A null picture is passed on purpose: this has to be harmless while other threads
                // read and write the same keys.
                manager()->setImage(nullptr, std::to_string(i));
                manager()->getImageByKey(std::to_string(i));
                singer->name_Index();
            }
        });
    // The sets may be read only after every thread has ended.
    for (auto& th : threads) th.join();
    std::set<const void*> all;
    for (auto& s : seen) all.insert(s.begin(), s.end());
    EXPECT_EQ(all.size(), 1u);
}

TEST(SecondModelIndex, PinYinIndexLetters) {
    // A missing name, an empty one and one that begins with a digit share the index #, while Latin
    // letters are lowered and Chinese characters give the first letter of their pinyin.
    EXPECT_EQ(PinYinIndexHelper::getPinYinIndex(std::nullopt), "#");
    EXPECT_EQ(PinYinIndexHelper::getPinYinIndex(std::string()), "#");
    EXPECT_EQ(PinYinIndexHelper::getPinYinIndex(std::string("Beyond")), "b");
    EXPECT_EQ(PinYinIndexHelper::getPinYinIndex(std::string("周杰伦")), "z");
    EXPECT_EQ(PinYinIndexHelper::getPinYinIndex(std::string("1999")), "#");
}

namespace {
// Compares by name, so two separate objects with the same name count as one entry in the recent
// list. A record that is not a ClusterInfo gives false, which is a definite answer and not an
// empty optional.
struct Entry : ClusterInfo {
    std::optional<bool> isContentEqual(const RecentUsedProtocol& other) const override {
        auto* o = dynamic_cast<const ClusterInfo*>(&other);
        return o && o->name() == name();
    }
};
std::shared_ptr<Entry> entry(const std::string& name) {
    auto e = std::make_shared<Entry>();
    e->setName(name);
    return e;
}
// Joins the one-letter names so that order and contents can be checked in a single comparison.
std::string names(const std::vector<std::shared_ptr<Entry>>& list) {
    std::string out;
    for (auto& e : list) out += e->name();
    return out;
}
}  // namespace

TEST(SecondModelRecent, TheRecentList) {
    testsupport::TempHome home;
    RecentUsed<Entry> recent(3, "songs");
    EXPECT_EQ(recent.keyName(), "RecentUsed_songs");
    // Each new entry goes to the front, so c, b, a is held as abc. Adding d to the full list of
    // three then drops c from the end and leaves dab.
    for (const char* n : {"c", "b", "a"}) recent.setLastUsed(entry(n));
    recent.setLastUsed(entry("d"));
    EXPECT_EQ(names(recent.getRecentData()), "dab");
    // An equal entry is moved to the front instead of being stored twice, so dab becomes bda and
    // nothing is dropped.
    recent.setLastUsed(entry("b"));
    EXPECT_EQ(names(recent.getRecentData()), "bda");
    EXPECT_NE(recent.description().find("name=d, nameIndex=, type=0"), std::string::npos);
    // Null is ignored: d is still at index 1 afterwards, so nothing was put in front of it.
    recent.setLastUsed(nullptr);
    EXPECT_EQ(recent.findObjectIndex(*entry("d")), 1u);
    EXPECT_EQ(recent.findObjectIndex(*entry("x")), RecentUsed<Entry>::kNotFound);
    // This is the largest signed 32-bit value, so it does not turn negative when an index is kept
    // in an int.
    EXPECT_EQ(RecentUsed<Entry>::kNotFound, 2147483647u);

    // Plain records compare as the very same record.
    RecentUsed<ClusterInfo> plain(3, "plain");
    auto one = std::make_shared<ClusterInfo>();
    plain.setLastUsed(one);
    EXPECT_EQ(plain.findObjectIndex(*one), 0u);
    // The temporary has the same empty contents as the stored record but is another object, so it
    // is not found.
    EXPECT_EQ(plain.findObjectIndex(ClusterInfo()), RecentUsed<ClusterInfo>::kNotFound);

    // Six stored elements face a limit of three. The list takes the first three dictionaries in
    // stored order, so the oldest entries are the ones left out.
    kit::Array stored;
    for (const char* n : {"1", "2", "3", "4", "5"}) stored.emplace_back(kit::Dictionary{{"name", n}, {"type", 2}});
    stored.emplace_back("not a dictionary");
    kit::UserDefaults::standard().setObject("RecentUsed_five", stored);
    RecentUsed<Entry> five(3, "five");
    EXPECT_EQ(names(five.getRecentData()), "123");
    EXPECT_EQ(five.getRecentData()[0]->type(), 2);
    // Saving writes the shortened list back, so the stored array shrinks from six elements to
    // three.
    five.save();
    EXPECT_EQ(kit::UserDefaults::standard().arrayForKey("RecentUsed_five")->size(), 3u);
}

TEST(SecondModelRows, RowValues) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 42 AS i, 2.9 AS r, -2.9 AS n, NULL AS z, 'x''y' AS t", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    ContentValues row;
    row.initWith(st);
    // The statement and the database are closed before any value is read. The row must therefore
    // own copies, because text pointers from SQLite do not survive sqlite3_finalize.
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(row.getString("i"), "42");
    // Reals are cut towards zero, not rounded: 2.9 becomes 2 and -2.9 becomes -2.
    EXPECT_EQ(row.getString("r"), "2");
    EXPECT_EQ(row.getString("n"), "-2");
    // A NULL column reads as an empty string and still counts as present, whereas a column that is
    // not in the row gives no string at all.
    EXPECT_EQ(row.getString("z"), "");
    EXPECT_TRUE(row.valueExist("z"));
    EXPECT_EQ(row.getString("t"), "x'y");
    EXPECT_EQ(row.getInt("i"), 42);
    EXPECT_EQ(row.getString("missing"), std::nullopt);
    // A missing number reads as 0, just like a stored 0, so a caller who needs the difference has
    // to ask valueExist.
    EXPECT_EQ(row.getLongLong("missing"), 0);

    ContentValues put;
    EXPECT_EQ(put.getInsertValue(), "() VALUES()");
    EXPECT_EQ(put.getSetValue(), "");
    // The quotes and SQL in this value must not reach the statement text. The text holds only
    // column names and question marks, and the value is handed over separately for binding.
    put.put("name", std::string("O'Brien\"); DROP TABLE t;--"));
    put.putUnsignedInt("id", 4000000000u);
    // Columns come out sorted by name, not in the order they were put. The values must follow the
    // same order, or they would be bound to the wrong columns.
    EXPECT_EQ(put.getInsertValue(), "(id,name) VALUES(?,?)");
    EXPECT_EQ(put.getSetValue(), "id=?,name=?");
    EXPECT_EQ(put.getValues(), (std::vector<std::string>{"4000000000", "O'Brien\"); DROP TABLE t;--"}));
    // 4000000000 does not fit a signed 32-bit integer, so it checks that the value is kept as
    // unsigned all the way.
    EXPECT_EQ(put.getUnsignedInt("id"), 4000000000u);
    EXPECT_EQ(put.description(), "(id=?,name=?)");

    // This test does not use the fixture, so it has to clear the shared manager itself, before and
    // after.
    SongInfoManager::resetForTesting();
    ContentValues singerRow;
    // The singer's id is read from this column, and the reader registers the singer under it, so
    // the lookup with 31 finds the same object.
    singerRow.putUnsignedInt("K_SONG_RESERVE11", 31);
    singerRow.put("singer", std::string("林"));
    singerRow.put("singerindex", std::string("l"));
    auto singer = SingerInfo::translateData(singerRow);
    EXPECT_EQ(singer, SongInfoManager::sharedSongInfoManager()->getSingerWithId(31, "林", std::nullopt));
    EXPECT_EQ(singer->name_Index(), "l");
    SongInfoManager::resetForTesting();
}
