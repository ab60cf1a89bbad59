// Tile and row models: index letters, section letters, and the initialisers.
#include <gtest/gtest.h>

#include <algorithm>

#include "LvModel/IndexLetter.h"
#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "LvModel/SongDetail.h"
#include "Utils/Parser/CSearchItem.h"
#include "kit/core/IndexedCollation.h"
#include "kit/media/MusicLibrary.h"
#include "kit/store/KeyedArchive.h"
#include "player/DownloadTask.h"

TEST(IndexLetterTest, TableOfCases) {
    // The rows cover both ends of the table and its neighbours: 0x4DFF and 0x9FA6 lie one step
    // outside 0x4E00 to 0x9FA5, and the brackets directly follow Z and z in ASCII. Several
    // characters have more than one reading, such as 乐, 单, 曾 and 长; the table settles on a single
    // letter for a character whatever the word, here l, d, c and z.
    const struct {
        char16_t c;
        char letter;
    } cases[] = {
        {u'一', 'y'}, {u'丁', 'd'}, {u'中', 'z'}, {u'乐', 'l'}, {u'仇', 'c'}, {u'单', 'd'}, {u'国', 'g'},
        {u'曾', 'c'}, {u'朴', 'p'}, {u'查', 'c'}, {u'行', 'x'}, {u'重', 'z'}, {u'长', 'z'}, {u'音', 'y'},
        {u'龥', 'y'}, {u'A', 'a'}, {u'Z', 'z'},  {u'a', 'a'}, {u'z', 'z'},  {u'[', '#'}, {u'{', '#'},
        {u'0', '#'},  {0x4DFF, '#'}, {0x9FA6, '#'}, {0xFF21 /* full-width A */, '#'},
    };
    for (const auto& c : cases) EXPECT_EQ(indexLetterForCharacter(c.c), c.letter) << int(c.c);
}

TEST(IndexLetterTest, TableHoldsOnlyTheInitialsOfMandarin) {
    std::string seen;
    // Walks all 20902 characters of the range, both ends included, so a hole in the table can't go
    // unnoticed.
    for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const char l = indexLetterForCharacter(char16_t(c));
        ASSERT_TRUE(l >= 'a' && l <= 'z') << unsigned(c);
        if (seen.find(l) == std::string::npos) seen += l;
    }
    std::sort(seen.begin(), seen.end());
    // The letters i, u and v are absent because no pinyin syllable begins with them; one turning
    // up would mean a damaged table.
    EXPECT_EQ(seen, "abcdefghjklmnopqrstwxyz");
}

TEST(IndexLetterTest, SectionLettersOfRowsAndTiles) {
    // Rows and tiles differ for an empty name alone: the row answers empty text, the tile #. ASCII
    // characters stand for themselves, with letters raised to upper case, so 7 and [ are kept.
    // Chinese goes through the index letter, 周 giving z and then Z. Other scripts, the full-width
    // Ａ and the emoji, which takes two UTF-16 units, end up under #.
    const struct {
        const char* name;
        const char* row;
        const char* tile;
    } cases[] = {
        {"", "", "#"},           {"apple", "A", "A"},    {"7 Days", "7", "7"},   {"周杰伦", "Z", "Z"},
        {"Привет", "#", "#"},    {"さくら", "#", "#"},   {"Ａbc", "#", "#"},    {"[x]", "[", "["},
        {"\xF0\x9F\x8E\xB5 emoji", "#", "#"},
    };
    for (const auto& c : cases) {
        SongDetail row;
        row.setSongName(c.name);
        EXPECT_EQ(row.getTheSongName(), c.row) << c.name;
        KvFolder tile;
        tile.setLine1String(c.name);
        EXPECT_EQ(tile.getLine1NameFirst(), c.tile) << c.name;
        // Asking for the first letter leaves the full name as it was.
        EXPECT_EQ(tile.getLine1Name(), c.name);
    }
}

TEST(IndexedCollationTest, SectionsAndOrder) {
    const auto& collation = kit::IndexedCollation::current();
    // 26 letters and a closing # make 27, so sections run from 0 to 26.
    ASSERT_EQ(collation.sectionTitles().size(), 27u);
    EXPECT_EQ(collation.sectionTitles().back(), "#");
    // A section is the letter's place counted from 0, in either case: i is 8 and V is 21. Chinese
    // is filed by its index letter, so 中 joins Z at 25 and 曾 joins C at 2. Whatever has no letter,
    // the empty text included, falls into 26.
    const struct {
        const char* text;
        int section;
    } cases[] = {{"A", 0}, {"i", 8}, {"U", 20}, {"V", 21}, {"ZZZ", 25}, {"中", 25}, {"曾", 2},
                 {"7", 26}, {"#", 26}, {"", 26}, {"Я", 26}, {"あ", 26}};
    for (const auto& c : cases) EXPECT_EQ(collation.sectionForString(c.text), c.section) << c.text;
    EXPECT_TRUE(collation.less("", "A"));
    EXPECT_TRUE(collation.less("Z", "ZZZ"));
    // In plain byte order a, 97, would come after B, 66; the collation has to put letter before
    // case.
    EXPECT_TRUE(collation.less("a", "B"));
    EXPECT_EQ(collation.compare("abc", "abc"), 0);
}

TEST(TileModelTest, SingerTiles) {
    auto singer = std::make_shared<LvMediaInfo>();
    // For a singer, the song name field carries the singer's name and the singer name field the
    // second line of the tile.
    singer->setSongName("周杰伦");
    singer->setSingerName("台湾");
    singer->setIAlbumURL("http://p/1.jpg");
    singer->setIGL("gl9");
    singer->setICid(4);
    singer->setIGT(7);
    singer->setAlbumCount(12);

    auto hot = KvFolder::initWithHotSinger(singer);
    // The picture address serves as the tile's identification too, so two singers sharing a
    // picture would share it.
    EXPECT_EQ(hot->identification(), "http://p/1.jpg");
    EXPECT_EQ(hot->albumURL(), "http://p/1.jpg");
    EXPECT_EQ(hot->line1String(), "周杰伦");
    EXPECT_EQ(hot->line2String(), "台湾");
    EXPECT_EQ(hot->itemType(), kKvFolderOnlineSinger);
    EXPECT_TRUE(hot->isShowSelected());
    EXPECT_EQ(hot->gl(), "gl9");
    EXPECT_EQ(hot->cid(), 4);
    EXPECT_EQ(hot->gt(), 7);

    auto searched = KvFolder::initWithSearchSinger(singer);
    // A search tile builds its second line from the album count, 12 here, and leaves out the text
    // the hot tile shows.
    EXPECT_EQ(searched->line2String(), "12张专辑");
    EXPECT_EQ(searched->line1String(), "周杰伦");

    // A missing singer still yields a usable tile with empty texts, so callers need no null check
    // on the result.
    auto empty = KvFolder::initWithHotSinger(nullptr);
    EXPECT_EQ(empty->line1String(), "");
    EXPECT_EQ(empty->getLine1NameFirst(), "#");
}

TEST(RowModelTest, LibraryItemRows) {
    // A persistent id makes the row source type 2, otherwise it is 1. Broken follows track status
    // 1 in both kinds; 0 and 2 count as playable.
    const struct {
        bool persistent;
        int32_t trackStatus;
        int32_t sourceType;
        bool broken;
    } cases[] = {{true, 0, 2, false}, {true, 1, 2, true}, {false, 2, 1, false}, {false, 1, 1, true}};
    for (const auto& c : cases) {
        auto item = std::make_shared<IPodMusicInfoItem>();
        item->setSongName("Song");
        item->setSingerName("Singer");
        item->setDuration(61.5);
        item->setTrackStatus(c.trackStatus);
        item->setQualityType(320);
        if (c.persistent)
            item->setPersistentID("42");
        else
            item->setMusicid("dl7");
        auto row = SongDetailWithImage::initWithLvMusicInfoItem(item);
        EXPECT_EQ(row->sourceType(), c.sourceType);
        EXPECT_EQ(row->isBroken(), c.broken);
        // The row shares the item instead of copying it, so a later change to the item is visible
        // through song().
        EXPECT_EQ(row->song(), item);
        EXPECT_EQ(row->songName(), "Song");
        EXPECT_EQ(row->albumName(), "");
        EXPECT_EQ(row->duration(), 61.5);
        EXPECT_EQ(row->qualitType(), 320);
        // One of the two ids is unset in each case. Comparing with the item checks that the unset
        // one is carried over as it is, not filled from the other.
        EXPECT_EQ(row->persistentID(), item->persistentID());
        EXPECT_EQ(row->musicID(), item->musicid());
        EXPECT_EQ(row->image(), nullptr);
    }
}

TEST(RowModelTest, PlayListRowsByMusicType) {
    // The music type passes straight into the source type. Type 1 alone is a download file, and
    // type 2 alone gets a persistent id; the music id is set for all three.
    const struct {
        int32_t musicType;
        int32_t sourceType;
        bool downloadFile;
        bool persistent;
    } cases[] = {{0, 0, false, false}, {1, 1, true, false}, {2, 2, false, true}};
    for (const auto& c : cases) {
        auto info = std::make_shared<LvMediaInfo>();
        info->setMusicType(c.musicType);
        info->setMusicId("m1");
        info->setSongName("s");
        info->setHqType1(128);
        auto row = SongDetailWithImage::initWithMediaInfoItem(info);
        EXPECT_EQ(row->sourceType(), c.sourceType);
        EXPECT_EQ(row->isDownloadFile(), c.downloadFile);
        EXPECT_EQ(row->persistentID().has_value(), c.persistent);
        EXPECT_EQ(row->musicID(), "m1");
        EXPECT_EQ(row->qualitType(), 128);
        // A play list row has no library item behind it, so code using song() must expect null for
        // such rows.
        EXPECT_EQ(row->song(), nullptr);
    }
    EXPECT_EQ(SongDetailWithImage::initWithMediaInfoItem(nullptr)->songName(), "");
}

TEST(RowModelTest, RarelyUsedInitialisers) {
    CSearchItem search;
    search.setSongName("歌");
    search.setSongId("s9");
    search.setAlbumCount(3);
    search.setGt(5);
    search.setDuration(200);
    auto s = SongDetailWithImage::initWithSearchItem(search);
    EXPECT_EQ(s->iSubItemNum(), 3);
    EXPECT_EQ(s->iGT(), 5);
    // The song id fills two fields, iGL and musicID.
    EXPECT_EQ(s->iGL(), "s9");
    EXPECT_EQ(s->musicID(), "s9");
    EXPECT_EQ(s->duration(), 200);

    DownloadTask task;
    task.setDlId("d1");
    task.setName("n");
    task.setDuration(90);
    auto d = SongDetailWithImage::initWithDownloadTask(task);
    EXPECT_EQ(d->sourceType(), 1);
    // The download id is used as both persistent id and music id, although the source type is 1.
    EXPECT_EQ(d->persistentID(), "d1");
    EXPECT_EQ(d->musicID(), "d1");
    EXPECT_FALSE(d->isBroken());

    kit::MediaItem untitled;
    untitled.artist = "x";
    // Without a title the version with an image refuses the item and answers null, while the plain
    // SongDetail still builds a row with the artist.
    EXPECT_EQ(SongDetailWithImage::initWithMPMediaItem(untitled), nullptr);
    EXPECT_EQ(SongDetail::initWithMPMediaItem(untitled)->singerName(), "x");
}

TEST(RowModelTest, ArchivingKeepsTextsKindDurationAndItemButNotSection) {
    auto item = std::make_shared<IPodMusicInfoItem>();
    item->setSongName("inner");
    item->setPersistentID("5");
    // Runs without and with the inner item, because an absent song has to come back as null and
    // not as an empty item.
    for (bool withItem : {false, true}) {
        auto row = std::make_shared<SongDetail>();
        row->setSongName("名");
        row->setAlbumName("al");
        row->setSingerName("si");
        row->setMusicID("m");
        row->setType(3);
        row->setDuration(12.25);
        // Set to 9 so that the 0 after unarchiving proves the section was left out; whoever loads
        // rows has to assign sections again.
        row->setSectionNum(9);
        if (withItem) row->setSong(item);
        auto back = kit::KeyedUnarchiver::unarchiveObjectWithData(
                        kit::KeyedArchiver::archivedData(kit::Value(std::shared_ptr<kit::Codable>(row))))
                        .objectAs<SongDetail>();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->songName(), "名");
        EXPECT_EQ(back->albumName(), "al");
        EXPECT_EQ(back->singerName(), "si");
        EXPECT_EQ(back->musicID(), "m");
        EXPECT_EQ(back->type(), 3);
        EXPECT_EQ(back->duration(), 12.25);
        EXPECT_EQ(back->sectionNum(), 0);
        // Stops here on a mismatch, before the inner item is dereferenced.
        ASSERT_EQ(back->song() != nullptr, withItem);
        if (withItem) {
            EXPECT_EQ(back->song()->persistentID(), "5");
        }
    }
}
