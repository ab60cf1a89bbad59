/*
 * Checks the reply holders and their rows without any server or session. The tests cover who owns
 * what: rows die with their holder even when it is deleted through the base type, while a delegate
 * is not kept alive by it. They also pin the values a new holder starts with, which tell "never
 * set" apart from zero or empty, and what the setters do with nil.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "Utils/Parser/CCmdLyric.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"

namespace {

// Rows that count their own destruction, to see that a holder frees each exactly once.
template <class Row>
struct CountedRow : Row {
    // The counter is borrowed and must outlive the row, since the destructor writes to it.
    explicit CountedRow(int* gone) : gone_(gone) {}
    ~CountedRow() override { ++*gone_; }
    int* gone_;
};

// Fills the holder with three counting rows, destroys it and returns how many destructors ran: 3
// when each is freed once, less on a leak. The member pointer picks the accessor of the row list,
// so one body serves holders that share no such accessor in their base.
template <class Holder, class Row>
int destroyedRowsOf(std::unique_ptr<Holder> holder, std::vector<std::unique_ptr<Row>>& (Holder::*rows)()) {
    int gone = 0;
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<CountedRow<Row>>(&gone);
        row->setSongName("song " + std::to_string(i));
        ((*holder).*rows)().push_back(std::move(row));
    }
    std::unique_ptr<CCmdBase> base = std::move(holder);  // destroyed through the base, as the actions do
    // Moving the holder to the base pointer must not destroy any row; the count may rise only at
    // the reset.
    EXPECT_EQ(gone, 0);
    base.reset();
    return gone;
}

}  // namespace

TEST(Holder, EveryHolderFreesItsRowsOnceThroughTheBase) {
    EXPECT_EQ(destroyedRowsOf(std::make_unique<CCmdNormalList>(), &CCmdNormalList::items), 3);
    EXPECT_EQ(destroyedRowsOf(std::make_unique<CCmdSearch>(), &CCmdSearch::items), 3);

    int gone = 0;
    {
        std::unique_ptr<CCmdBase> page;
        // Built by hand, since this holder needs a message number and its entries have
        // sub-entries. The inner scope ends the holder's life before the count is read; the result
        // is 2, because the entries are counted and not their sub-entries.
        auto musicPage = std::make_unique<CCmdMusicPage>(5);
        for (int i = 0; i < 2; ++i) {
            auto entry = std::make_unique<CountedRow<CNetMusicItem>>(&gone);
            entry->subEntries().resize(2);
            entry->subEntries()[1].href2Text = "ad";
            musicPage->items().push_back(std::move(entry));
        }
        page = std::move(musicPage);
    }
    EXPECT_EQ(gone, 2);

    struct CountedCandidate : CLyricItem {
        explicit CountedCandidate(int* g) : g_(g) {}
        ~CountedCandidate() override { ++*g_; }
        int* g_;
    };
    gone = 0;
    {
        std::unique_ptr<CCmdBase> lyric;
        auto holder = std::make_unique<CCmdLyric>();
        holder->candidates().push_back(std::make_unique<CountedCandidate>(&gone));
        holder->candidates().push_back(std::make_unique<CountedCandidate>(&gone));
        lyric = std::move(holder);
    }
    EXPECT_EQ(gone, 2);
}

TEST(Holder, DefaultsOfNewHolders) {
    CCmdSearch search;
    search.setSearchType(0);
    search.setKeyword("周杰伦");
    EXPECT_EQ(search.searchType(), 0);
    EXPECT_EQ(search.gt(), -1);  // a keyword search keeps gt -1
    EXPECT_FALSE(search.success());
    EXPECT_EQ(search.type(), 0);
    EXPECT_FALSE(search.dir().has_value());
    // An untouched search reports -1, so the 0 read above is the value that was set and not a
    // default.
    EXPECT_EQ(CCmdSearch().searchType(), -1);

    CCmdLyric lyric;
    EXPECT_EQ(lyric.mode(), 1);
    EXPECT_FALSE(lyric.found());
    EXPECT_FALSE(lyric.key1().has_value());
    EXPECT_TRUE(lyric.candidates().empty());

    CCmdMusicPage page(6);
    EXPECT_EQ(page.message(), 6);
    EXPECT_TRUE(page.items().empty());

    CCmdNormalList list;
    EXPECT_EQ(list.start(), 0);
    EXPECT_EQ(list.verifyPicture(), nullptr);
    EXPECT_FALSE(list.account().has_value());

    CCmdAlbum album;
    EXPECT_FALSE(album.found());
    EXPECT_FALSE(album.attachedObject().has_value());
    EXPECT_EQ(CCmdADPic().urlMode(), 0);
    EXPECT_FALSE(CCmdHeaderIcon().account().has_value());

    EXPECT_EQ(CSearchItem().gt(), -1);
    EXPECT_EQ(CNetMusicItem().index(), -1);
    EXPECT_EQ(CLyricItem().kind(), -1);
    EXPECT_FALSE(CNormalListItem().songName().has_value());
}

TEST(Holder, TextSettersIgnoreNilAndKeepEmpty) {
    CNormalListItem row;
    row.setSongName("未知歌曲");
    // A null pointer and an empty optional both leave the earlier title standing; an empty string,
    // further down, replaces it.
    row.setSongName(static_cast<const char*>(nullptr));
    row.setSongName(std::optional<std::string>());
    EXPECT_EQ(row.songName(), "未知歌曲");
    row.setSongName(std::string());
    ASSERT_TRUE(row.songName().has_value());  // empty is a value, not nil
    EXPECT_EQ(*row.songName(), "");

    CCmdAlbum album;
    auto picture = std::make_shared<kit::ImageData>();
    picture->width = picture->height = 1;
    // One pixel takes four bytes, one for each RGBA channel.
    picture->rgba.assign(4, 0xff);
    album.setPicture(picture);
    // Passing null does not clear the picture, the same rule as for the text setters.
    album.setPicture(nullptr);
    EXPECT_EQ(album.picture(), picture);
    album.setAttachedObject(std::make_shared<int>(7));
    // The cast must name exactly the stored type, here the shared pointer and not int, or
    // std::any_cast throws.
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(album.attachedObject()), 7);
}

TEST(Holder, DelegateIsNotRetained) {
    struct Listener : CCmdDelegate {
        void ResponseCallBack(CCmdBase* h) override { seen = h; }
        CCmdBase* seen = nullptr;
    };
    CCmdLyric lyric;
    EXPECT_EQ(lyric.delegate(), nullptr);
    auto listener = std::make_shared<Listener>();
    lyric.setDelegate(listener);
    if (auto d = lyric.delegate()) d->ResponseCallBack(&lyric);
    EXPECT_EQ(listener->seen, &lyric);
    std::weak_ptr<Listener> weak = listener;
    // This was the last owner. The holder must now report null rather than a pointer to the
    // destroyed listener.
    listener.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(lyric.delegate(), nullptr);
}
