/*
 * Checks the conversion of list rows, search rows, device songs and finished downloads into the
 * one record type used for media lists. Each source is filled with known values, converted and
 * compared field by field. Sources of the last two kinds must have an album, or the whole list is
 * refused, while an online row may lack one. Device songs are also sent through the keyed archive
 * and compared for equality.
 */
#include <gtest/gtest.h>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "kit/store/KeyedArchive.h"
#include "support/TempHome.h"

namespace {
// The numbers all differ, so a value copied into the wrong field shows up in the comparison.
std::unique_ptr<CNormalListItem> listRow(const char* id, const char* album) {
    auto row = std::make_unique<CNormalListItem>();
    row->setSongName("月亮代表我的心");
    row->setSingerName("Teresa");
    row->setAlbumName(album);
    row->setAlbumPicUrl("pic/1.png");
    row->setSongId(id);
    row->setUrl("http://127.0.0.1/music/1.mp3");
    row->setHqUrl("http://127.0.0.1/music/1hq.mp3");
    row->setCid(102);
    row->setGt(9);
    row->setGl("0");
    row->setHqType(320);
    row->setHqSize(9000000);
    row->setDuration(215);
    row->setSize(3440000);
    row->setAction(7);
    row->setTag(3);
    row->setLrcUrl("lrc/1.lrc");
    row->setQrcUrl("qrc/1.qrc");
    return row;
}

// Builds a device song, or, without a persistent id, an item that has no asset address either and
// can serve as a downloaded song. A null album leaves the field absent, which is not the same as
// an empty name.
IPodMusicInfoItemPtr device(const char* name, const char* album, const char* pid) {
    auto i = std::make_shared<IPodMusicInfoItem>();
    i->setSongName(std::string(name));
    if (album) i->setAlbumName(std::string(album));
    i->setSingerName(std::string("Singer"));
    i->setDuration(61.5);
    i->setNetMediaAction(-1);
    if (pid) {
        i->setPersistentID(std::string(pid));
        i->setAssetURL(std::string("file:///music/") + name + ".mp3");
    }
    return i;
}
}  // namespace

// No source gives no list, while an empty source gives an empty list; callers can tell the two
// apart.
TEST(ListConvert, NilAndEmptyInputs) {
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(nullptr).has_value());
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithSearchList(nullptr).has_value());
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(std::nullopt).has_value());

    CCmdNormalList list;
    CCmdSearch search;
    auto a = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(&list);
    auto b = LvUtilMediaListConvert::getLvMediaInfoArrayWithSearchList(&search);
    auto c = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(std::vector<IPodMusicInfoItemPtr>{});
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->empty() && b->empty() && c->empty());
}

TEST(ListConvert, ListRowsBecomeOnlineRecordsThatOutliveTheHolder) {
    // Declared outside the block so that the records are read after the source list and its rows
    // are destroyed. Records that pointed into the rows would fail here.
    std::optional<LvMediaInfoList> out;
    {
        CCmdNormalList list;
        list.items().push_back(listRow("1001", "Album"));
        // Only the song id is set, to show that the remaining fields may be left out of an online
        // row.
        auto noAlbum = std::make_unique<CNormalListItem>();
        noAlbum->setSongId("1002");
        list.items().push_back(std::move(noAlbum));
        out = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(&list);
    }
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    const auto& r = *(*out)[0];
    EXPECT_EQ(r.songName(), "月亮代表我的心");
    EXPECT_EQ(r.singerName(), "Teresa");
    EXPECT_EQ(r.albumName(), "Album");
    EXPECT_EQ(r.iAlbumURL(), "pic/1.png");
    EXPECT_EQ(r.musicId(), "1001");
    EXPECT_EQ(r.url(), "http://127.0.0.1/music/1.mp3");
    EXPECT_EQ(r.hqUrl1(), "http://127.0.0.1/music/1hq.mp3");
    EXPECT_EQ(r.iCid(), 102);
    EXPECT_EQ(r.iGT(), 9);
    EXPECT_EQ(r.iGL(), "0");
    EXPECT_EQ(r.hqType1(), 320);
    EXPECT_EQ(r.hqSize1(), 9000000);
    // The source holds whole seconds, while the record keeps a double.
    EXPECT_DOUBLE_EQ(r.duration(), 215.0);
    EXPECT_EQ(r.fileSize(), 3440000);
    EXPECT_EQ(r.netMediaAction(), 7);
    EXPECT_EQ(r.iTagL(), 3);
    // Music type 0 marks an online song; the device test below expects 2 for songs on the device
    // and 1 for downloaded ones.
    EXPECT_EQ(r.musicType(), 0);
    EXPECT_EQ(r.lrcUrl(), "lrc/1.lrc");
    EXPECT_EQ(r.qrcUrl(), "qrc/1.qrc");

    const auto& bare = *(*out)[1];
    EXPECT_EQ(bare.musicId(), "1002");
    EXPECT_EQ(bare.albumName(), "") << "a row without an album gives a record without one";
    EXPECT_EQ(bare.songName(), "");
}

TEST(ListConvert, SearchRowsUseTheSongIdAsListIdAndNoTag) {
    CCmdSearch search;
    auto row = std::make_unique<CSearchItem>();
    row->setSongName("Song");
    row->setSingerName("Singer");
    row->setAlbumName("Album");
    row->setSongId("2001");
    // A negative count has to come through unchanged, without being raised to zero.
    row->setAlbumCount(-2);
    row->setGt(3);
    row->setCid(5);
    row->setDuration(30);
    search.items().push_back(std::move(row));
    auto out = LvUtilMediaListConvert::getLvMediaInfoArrayWithSearchList(&search);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 1u);
    const auto& r = *(*out)[0];
    EXPECT_EQ(r.musicId(), "2001");
    // Search rows have no list id of their own set here, so the song id fills both fields.
    EXPECT_EQ(r.iGL(), "2001");
    EXPECT_EQ(r.iTagL(), 0);
    EXPECT_EQ(r.albumCount(), -2);
    EXPECT_EQ(r.iGT(), 3);
    EXPECT_EQ(r.iCid(), 5);
    EXPECT_EQ(r.musicType(), 0);
    EXPECT_DOUBLE_EQ(r.duration(), 30.0);
}

TEST(ListConvert, DeviceAndUserListItemsByTheirKind) {
    // No persistent id is passed, so this item takes the downloaded path: its id comes from
    // musicid and its location from filename.
    auto dl = device("下载的歌", "专辑", nullptr);
    dl->setMusicid(std::string("3001"));
    dl->setFilename(std::string("/home/u/Documents/music/3001.mp3"));
    dl->setQualityType(320);
    dl->setNetMediaAction(5);
    auto out = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(
        std::vector<IPodMusicInfoItemPtr>{device("a", "", "123456789"), dl});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    const auto& d = *(*out)[0];
    EXPECT_EQ(d.musicType(), 2);
    // For a device song the persistent id becomes the record's music id, and the asset address
    // goes into iPodURL.
    EXPECT_EQ(d.musicId(), "123456789");
    EXPECT_EQ(d.iPodURL(), "file:///music/a.mp3");
    EXPECT_EQ(d.albumName(), "") << "an empty name counts as present";
    EXPECT_EQ(d.netMediaAction(), -1);
    EXPECT_DOUBLE_EQ(d.duration(), 61.5);
    const auto& u = *(*out)[1];
    EXPECT_EQ(u.musicType(), 1);
    EXPECT_EQ(u.musicId(), "3001");
    EXPECT_EQ(u.filePath(), "/home/u/Documents/music/3001.mp3");
    // A downloaded song has a file path and no device address; the two locations are not filled
    // together.
    EXPECT_EQ(u.iPodURL(), "");
    EXPECT_EQ(u.hqType1(), 320);
    EXPECT_EQ(u.netMediaAction(), 5);
}

TEST(ListConvert, OneItemWithoutAnAlbumGivesNoListAtAll) {
    // The incomplete item comes last, so the two good ones before it are thrown away too. A caller
    // gets a full list or none.
    std::vector<IPodMusicInfoItemPtr> items{device("a", "x", "1"), device("b", "y", "2"), device("c", nullptr, "3")};
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(items).has_value());
}

TEST(IPodMusicInfoItem, ArchiveRoundTripKeepsWhatIsArchived) {
    auto a = device("歌", "专辑", "99");
    a->setTrackStatus(1);
    a->setQualityType(128);
    a->setIsPlaying(true);
    a->setSortNum(4);
    // The item is archived inside an array, so the round trip covers the container as well as the
    // object's own coding.
    kit::Array list{kit::Value(a)};
    auto back = kit::KeyedUnarchiver::unarchiveObjectWithData(kit::KeyedArchiver::archivedData(kit::Value(list)));
    ASSERT_TRUE(back.array());
    ASSERT_EQ(back.array()->size(), 1u);
    auto b = (*back.array())[0].objectAs<IPodMusicInfoItem>();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->songName(), "歌");
    EXPECT_EQ(b->albumName(), "专辑");
    EXPECT_EQ(b->singerName(), "Singer");
    EXPECT_EQ(b->assetURL(), "file:///music/歌.mp3");
    EXPECT_EQ(b->persistentID(), "99");
    EXPECT_DOUBLE_EQ(b->duration(), 61.5);
    EXPECT_EQ(b->trackStatus(), 1);
    EXPECT_EQ(b->qualityType(), 128);
    // Fields that were absent must come back absent and not as empty strings.
    EXPECT_FALSE(b->musicid().has_value());
    EXPECT_FALSE(b->filename().has_value());
    // The item was built with -1, so the 0 shows that a field left out of the archive falls back
    // to its default.
    EXPECT_EQ(b->netMediaAction(), 0) << "not archived";
    EXPECT_FALSE(b->isPlaying());
}

// Two items with the same content are equal only if both carry a download id, and the quality
// counts too: the same song at 320 is a different item.
TEST(IPodMusicInfoItem, EqualityNeedsADownloadId) {
    auto a = device("s", "a", "1"), b = device("s", "a", "1");
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b)) << "device songs equal only themselves";
    a->setMusicid(std::string("7"));
    b->setMusicid(std::string("7"));
    EXPECT_TRUE(a->isEqual(b));
    // Equal items must have equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(a->hash(), b->hash());
    b->setQualityType(320);
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(nullptr));
}

namespace {
// Builds a download with an mp3 type and a quality of 320. A null album leaves it absent, which
// makes the conversion refuse the list.
DownloadTaskPtr task(const char* id, const char* album) {
    auto t = std::make_shared<DownloadTask>();
    t->setDlId(std::string(id));
    t->setName(std::string("晚风"));
    t->setSinger(std::string("林晓月"));
    if (album) t->setAlbum(std::string(album));
    t->setUrl("http://127.0.0.1/music/" + std::string(id) + ".mp3");
    t->setType(".mp3");
    t->setDuration(187);
    t->setQualityType(320);
    t->setNetMediaAction(3);
    return t;
}
}  // namespace

TEST(ListConvert, DownloadTasksBecomeDownloadedSongs) {
    // The expected file path depends on the home directory, so a temporary one is set up before a
    // task is asked for its path.
    testsupport::TempHome home;
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithDLTaskList(std::nullopt));
    auto none = LvUtilMediaListConvert::getLvMediaInfoArrayWithDLTaskList(std::vector<DownloadTaskPtr>{});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    auto t = task("1000001", "专辑1");
    auto out = LvUtilMediaListConvert::getLvMediaInfoArrayWithDLTaskList(std::vector<DownloadTaskPtr>{t});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 1u);
    const auto& r = *(*out)[0];
    EXPECT_EQ(r.musicType(), 1);
    EXPECT_EQ(r.musicId(), "1000001");
    EXPECT_EQ(r.songName(), "晚风");
    EXPECT_EQ(r.albumName(), "专辑1");
    EXPECT_EQ(r.url(), "http://127.0.0.1/music/1000001.mp3");
    EXPECT_EQ(r.hqType1(), 320);
    // Compared with the task's own answer and not a fixed text, because the directory differs from
    // run to run.
    EXPECT_EQ(r.filePath(), t->getAbsFilePath());
    EXPECT_DOUBLE_EQ(r.duration(), 187.0);
    EXPECT_EQ(r.netMediaAction(), 3);

    // The first task is complete, yet it is not returned either: the rule is the same as for
    // device items.
    EXPECT_FALSE(LvUtilMediaListConvert::getLvMediaInfoArrayWithDLTaskList(
        std::vector<DownloadTaskPtr>{task("1", "a"), task("2", nullptr)}))
        << "one task without an album: no list at all";
}

// Follows a download through both steps, from task to user list item and from item to record. The
// item gets no persistent id or asset address, and that is what makes the second step treat it as
// type 1.
TEST(IPodMusicInfoItem, AFinishedDownloadBecomesAUserListSong) {
    testsupport::TempHome home;
    auto t = task("1000002", "专辑2");
    auto item = IPodMusicInfoItem::initWithDownloadMusic(*t);
    EXPECT_FALSE(item->persistentID());
    EXPECT_FALSE(item->assetURL());
    EXPECT_EQ(item->musicid(), "1000002");
    EXPECT_EQ(item->filename(), t->getAbsFilePath());
    EXPECT_EQ(item->qualityType(), 320);
    EXPECT_EQ(item->netMediaAction(), 3);
    EXPECT_DOUBLE_EQ(item->duration(), 187.0);
    auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(std::vector<IPodMusicInfoItemPtr>{item});
    ASSERT_TRUE(songs);
    EXPECT_EQ((*songs)[0]->musicType(), 1);
    // The path must survive both conversions unchanged, since the record refers to the downloaded
    // file through it.
    EXPECT_EQ((*songs)[0]->filePath(), t->getAbsFilePath());
}
