// The data hub's page caches, deep copies and its own answers.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "Utils/Parser/HolderCopies.h"
#include "kit/core/ImageData.h"
#include "player/MusicData.h"
#include "protocol/AppData.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {

// Builds a list page whose end is inclusive, so three rows give start 0, end 2 and total 3. The gl
// text and the picture address are set so that the copy tests can show they are left behind.
std::unique_ptr<CCmdNormalList> list(int rows, const std::string& prefix = "歌") {
    auto l = std::make_unique<CCmdNormalList>();
    l->setStart(0);
    l->setTotal(rows);
    l->setEnd(rows - 1);
    l->setListId(std::string("L1"));
    l->setGl(std::string("gl-not-copied"));
    for (int i = 0; i < rows; ++i) {
        auto r = std::make_unique<CNormalListItem>();
        r->setSongName(prefix + std::to_string(i));
        r->setIndex(i);
        r->setAlbumPicUrl(std::string("http://x/p.png"));
        l->items().push_back(std::move(r));
    }
    return l;
}

// Row names carry the absolute position: search(2, 2) holds s2 and s3 and ends at 3. This makes
// the order after appending readable from the names.
std::unique_ptr<CCmdSearch> search(int start, int rows) {
    auto s = std::make_unique<CCmdSearch>();
    s->setStart(start);
    s->setEnd(start + rows - 1);
    s->setTotal(100);
    for (int i = 0; i < rows; ++i) {
        auto r = std::make_unique<CSearchItem>();
        r->setSongName("s" + std::to_string(start + i));
        s->items().push_back(std::move(r));
    }
    return s;
}

// A null page gives an empty vector, so a missing page shows up as a failed comparison and not as
// a crash.
std::vector<std::string> names(const CCmdSearch* s) {
    std::vector<std::string> out;
    if (s)
        for (const auto& r : s->items()) out.push_back(r->songName().value_or(""));
    return out;
}

// Stores the raw holder pointers in order of arrival. They are compared by identity and must not
// be followed later, since the receiver does not own them.
class Receiver : public NetMusicDataDelegete {
public:
    void NetMusicResponseCallBack(CCmdBase* holder) override { got.push_back(holder); }
    std::vector<CCmdBase*> got;
};

// The hub and the music data are process-wide, so both are reset before and after a test to keep
// one test's pages out of the next.
class AppDataPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppData::resetForTesting();
        MusicData::resetForTesting();
    }
    void TearDown() override {
        AppData::resetForTesting();
        MusicData::resetForTesting();
    }
    AppData& hub() { return AppData::getInstance(); }
};

}  // namespace

TEST_F(AppDataPagesTest, ListPagesKeepCopiesAndIgnoreNil) {
    auto given = list(3);
    hub().setHotPage(given.get());
    CCmdNormalList* first = hub().getHotPage();
    ASSERT_TRUE(first);
    EXPECT_NE(first, given.get());
    // Setting the page again replaces the earlier copy, which is why first is not used after this
    // line. The holder passed in still belongs to the caller.
    hub().setHotPage(given.get());
    EXPECT_EQ(given->items().size(), 3u) << "the given holder is never destroyed";
    ASSERT_TRUE(hub().getHotPage());
    EXPECT_EQ(hub().getHotPage()->items().size(), 3u);
    hub().setHotPage(nullptr);
    EXPECT_TRUE(hub().getHotPage()) << "nil leaves the slot";
    EXPECT_FALSE(hub().getNewPage());

    // The favourite-music slot copies even its own list.
    hub().setFavouritemusicList(given.get());
    // Passes the slot its own content. The copy has to be made before the old list is let go, or
    // the rows would be read after their release.
    hub().setFavouritemusicList(hub().getFavouritemusicList());
    EXPECT_EQ(hub().getFavouritemusicList()->items().size(), 3u);

    // Slots that take the holder over keep exactly it; nil empties them.
    auto board = std::make_unique<CCmdNormalList>();
    // The address is noted before the move, because board is empty afterwards. It proves that this
    // slot keeps the holder itself and not a copy.
    CCmdBase* raw = board.get();
    hub().seBillBoardPage(std::move(board));
    EXPECT_EQ(hub().getBillBoardPage(), raw);
    hub().seBillBoardPage(nullptr);
    EXPECT_FALSE(hub().getBillBoardPage());
    // The group text is tied to the music page: storing a new page clears it, whereas a nil page
    // changes nothing and leaves it in place.
    hub().setADGroup(std::string("group"));
    hub().setNetMusicPage(nullptr);
    EXPECT_TRUE(hub().getADGroup().has_value()) << "nil is ignored";
    hub().setNetMusicPage(std::make_unique<CCmdMusicPage>(3));
    EXPECT_FALSE(hub().getADGroup().has_value());
}

TEST_F(AppDataPagesTest, DeepCopiesTakeTheirFieldsOnly) {
    auto source = list(2);
    source->setAccount(std::string("10001"));
    source->setLeftDay(9);
    source->setCid(102);
    // The copy takes a chosen set of fields. The account, the left days and the list id come
    // along, while cid goes back to 0 even though the source has 102.
    auto copy = holdercopy::copyHolder(*source);
    EXPECT_EQ(copy->account(), "10001");
    EXPECT_EQ(copy->leftDay(), 9);
    EXPECT_EQ(copy->listId(), "L1");
    EXPECT_EQ(copy->cid(), 0) << "left at the constructor's value";
    EXPECT_FALSE(copy->gl());
    ASSERT_EQ(copy->items().size(), 2u);
    EXPECT_EQ(copy->items()[1]->songName(), "歌1");
    EXPECT_EQ(copy->items()[1]->index(), 1);
    EXPECT_FALSE(copy->items()[1]->albumPicUrl()) << "row fields past the tag stay empty";

    CNetMusicItem entry;
    entry.setName(std::string("首页"));
    // Unlike the holder's own cid above, the cid of a sub-entry is copied. Of its texts, href2Text
    // and glText are taken over, but href4Text and the parsed href2 are not.
    entry.setKind(16);
    GroupItemInfo g;
    g.type = 1;
    g.cid = 102;
    g.href2 = std::string("parsed");
    g.href2Text = std::string("h2");
    g.href4Text = std::string("h4");
    g.glText = std::string("gl");
    entry.subEntries().push_back(g);
    auto e = holdercopy::copyRow(entry);
    EXPECT_EQ(e->name(), "首页");
    EXPECT_EQ(e->kind(), 16);
    ASSERT_EQ(e->subEntries().size(), 1u);
    EXPECT_EQ(e->subEntries()[0].cid, 102);
    EXPECT_EQ(e->subEntries()[0].href2Text, "h2");
    EXPECT_EQ(e->subEntries()[0].glText, "gl");
    EXPECT_FALSE(e->subEntries()[0].href4Text) << "the href4 text is not copied";
    EXPECT_FALSE(e->subEntries()[0].href2) << "parsed texts stay empty";
}

TEST_F(AppDataPagesTest, SearchPagesReplaceFromZeroAndAppendLater) {
    auto first = search(0, 2);
    hub().addSearchPage(first.get());
    // The page is a temporary that is destroyed at the end of this statement, so the hub must hold
    // its own rows. Its start of 2 makes it an addition: the result is s0 to s3, with the end
    // moved to 3.
    hub().addSearchPage(search(2, 2).get());
    EXPECT_EQ(names(hub().getSearchPage()), (std::vector<std::string>{"s0", "s1", "s2", "s3"}));
    EXPECT_EQ(hub().getSearchPage()->end(), 3);
    // A start of 0 means a new search, so the four rows are replaced by one instead of being
    // joined. Index 1 is then out of range and gives null, as a negative index does.
    hub().addSearchPage(search(0, 1).get());
    EXPECT_EQ(names(hub().getSearchPage()), (std::vector<std::string>{"s0"}));
    EXPECT_TRUE(hub().getSearchItemByIndex(0));
    EXPECT_FALSE(hub().getSearchItemByIndex(1));
    EXPECT_FALSE(hub().getSearchItemByIndex(-1));
    hub().clearSearchPage();
    EXPECT_FALSE(hub().getSearchItemByIndex(0));
}

TEST_F(AppDataPagesTest, CachesShareWithTheirSlotsWithoutDanglingHolders) {
    // Favourites: cached by name, found again, removed; the slot follows.
    hub().removeAllFavouriteMuisicListFromCache();
    EXPECT_FALSE(hub().getFavouriteMusicListCache("a")) << "a memory warning on the empty cache";
    auto a = list(2, "a");
    // Caching stores one copy and also places it in the favourites slot; the two share the same
    // holder. The tests below check that dropping it from one side leaves the other usable.
    hub().cacheFavouriteMusicList(a.get(), "a");
    CCmdNormalList* cached = hub().getFavouriteMusicListCache("a");
    ASSERT_TRUE(cached);
    EXPECT_NE(cached, a.get());
    EXPECT_EQ(hub().getFavouritemusicList(), cached);
    hub().cacheFavouriteMusicList(list(1, "b").get(), "b");
    EXPECT_EQ(hub().getFavouriteMusicListCache("a"), cached);
    // This puts a separate four-row copy into the slot. The cached list a keeps its two rows.
    hub().setFavouritemusicList(list(4).get());
    EXPECT_EQ(hub().getFavouriteMusicListCache("a")->items().size(), 2u) << "the cache keeps what the slot let go";
    // Removing a key empties the slot too, even though the slot holds the four-row list at this
    // point and not the cached a.
    hub().removeFavouriteMusicListFromCacheByKey("a");
    EXPECT_FALSE(hub().getFavouritemusicList());
    EXPECT_FALSE(hub().getFavouriteMusicListCache("a"));
    hub().removeAllFavouriteMuisicListFromCache();
    EXPECT_FALSE(hub().getFavouriteMusicListCache("b"));

    // Search albums: clearing the search page leaves the cached page whole.
    hub().cacheSearchAlbumList(search(0, 2).get(), "album");
    CCmdSearch* page = hub().getSearchPage();
    ASSERT_TRUE(page);
    // A second page under the same key with start 2 is appended to the cached page, so its address
    // stays the same and the slot sees the new row as well.
    hub().cacheSearchAlbumList(search(2, 1).get(), "album");
    EXPECT_EQ(hub().getSearchPage(), page);
    // Clearing lets go of the slot's share only. The cache still owns the page with its three
    // rows, so the pointer in page remains valid.
    hub().clearSearchPage();
    ASSERT_EQ(hub().getSearchAlbumListCache("album"), page);
    EXPECT_EQ(names(page), (std::vector<std::string>{"s0", "s1", "s2"}));
    hub().removeSearchAlbumListFromCacheByKey("album");
    EXPECT_FALSE(hub().getSearchPage());
    EXPECT_FALSE(hub().getSearchAlbumListCache("album"));
}

TEST_F(AppDataPagesTest, PictureAnswersUpdateOrAddCoverEntries) {
    auto receiver = std::make_shared<Receiver>();
    hub().setDelegete(receiver);
    auto picture = std::make_shared<kit::ImageData>();
    picture->width = picture->height = 1;
    picture->rgba.assign(4, 200);

    // A type 3 answer carries a cover picture. With no entry for music id 77 yet, one is added and
    // it shares the picture object rather than copying it.
    CCmdAlbum answer;
    answer.setType(3);
    answer.setMusicId(std::string("77"));
    answer.setSongName(std::string("歌"));
    answer.setPicture(picture);
    hub().ResponseCallBack(&answer);
    auto item = MusicData::getInstance().findItemByMusicId(std::string("77"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->songImage, picture);

    // A copy with equal pixels at another address, so the check below can tell a replaced picture
    // from one left in place.
    auto other = std::make_shared<kit::ImageData>(*picture);
    CCmdAlbum again;
    again.setType(3);
    again.setMusicId(std::string("77"));
    // This answer has the same music id, so the existing entry is updated and the array stays at
    // one element. The pointer item, taken earlier, shows the change.
    again.setPicture(other);
    hub().ResponseCallBack(&again);
    EXPECT_EQ(MusicData::getInstance().musicArray().size(), 1u);
    EXPECT_EQ(item->songImage, other) << "the found entry takes the new picture";

    CCmdMusicPage page(8);
    page.setType(1);
    page.items().push_back(std::make_unique<CNetMusicItem>());
    hub().ResponseCallBack(&page);
    ASSERT_TRUE(hub().getRandomPage());
    // The hub keeps a copy for its random page, but passes the original holder on to the receiver,
    // as the next check shows for the three answers in turn.
    EXPECT_NE(hub().getRandomPage(), &page);
    EXPECT_EQ(receiver->got, (std::vector<CCmdBase*>{&answer, &again, &page}));

    // The folder model takes its name from the row's song name and its id from the row, which has
    // none here. The list is a temporary, so the model must hold its own values by the time they
    // are read.
    FavouriteFolderModel model(*list(1)->items()[0]);
    EXPECT_EQ(model.dirName(), "歌0");
    EXPECT_FALSE(model.dirID());
}

TEST_F(AppDataPagesTest, AMemoryWarningEmptiesTheFavouritesCache) {
    auto app = std::make_shared<LirvoPadAppDelegate>();
    app->applicationDidReceiveMemoryWarning();  // on the empty cache: nothing to do
    // Fills the cache and the slot together, so the second warning has to clear both. A slot left
    // behind would keep the list in memory.
    hub().cacheFavouriteMusicList(list(2).get(), "a");
    app->applicationDidReceiveMemoryWarning();
    EXPECT_FALSE(hub().getFavouriteMusicListCache("a"));
    EXPECT_FALSE(hub().getFavouritemusicList());
}
