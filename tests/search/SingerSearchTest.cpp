// Singers found by name: the tiles, their pages of 60 behind the load-more footer, the failures,
// the tile pictures from the service's picture route and the limit of 100 pictures.
#include <gtest/gtest.h>

#include "kit/ui/Image.h"
#include "player/ImageLoaderOperation.h"
#include "search/SearchCacheManager.h"
#include "search/SearchFixture.h"

using namespace kit;
using namespace search_test;
using lirvo::service::Fault;

namespace {

std::vector<std::string> ranges(const std::vector<std::string>& bodies) {
    std::vector<std::string> out;
    for (const auto& b : bodies) out.push_back(range(b));
    return out;
}

}  // namespace

class SingerSearchTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        showTab();
        toSingers();
    }
    RefreshBottomView& footer() const { return *tab->nextPageView(); }
    bool footerShows() const { return !footer().isHidden(); }
    // The singer searches only (not a singer's albums).
    std::vector<std::string> singerSearches() const {
        std::vector<std::string> out;
        for (const auto& b : searches(120))
            if (b.find("<singer>") != std::string::npos) out.push_back(b);
        return out;
    }
    void pullFooter() { pullPastEnd(tab->contentTable()); }
};

TEST_F(SingerSearchTest, ASearchShowsItsTipAsksForTheFirstSixtyAndFailuresBecomeToasts) {
    struct Case {
        std::optional<Fault> fault;
        double wait;
        const char* key;
        const char* tip;
    };
    const Case cases[] = {
        {Fault{.pathPrefix = "/", .stall = true, .count = 1, .method = "POST"}, 15.1, "歌手", SearchMusicViewController::kTimeoutTip},
        {Fault{.pathPrefix = "/", .status = 503, .count = 1, .method = "POST"}, 0, "歌手", SearchMusicViewController::kNetworkTip},
        {std::nullopt, 0, "没有这位歌手", SearchMusicViewController::kNothingFoundTip},
    };
    ASSERT_TRUE(waitFor([&] { return !tab->isWaitingForHotWords(); }));
    for (const Case& c : cases) {
        svc().clearLog();
        if (c.fault) svc().addFault(*c.fault);
        search(c.key);
        if (c.fault && c.fault->stall) {
            // Held by the service: the tip shows until the time-out.
            EXPECT_FALSE(tab->activityLabel()->isHidden());
            EXPECT_EQ(tab->activityLabel()->text(), SearchMusicViewController::kSingerLoadingTip);
        }
        EXPECT_TRUE(tab->contentTable()->isHidden());
        ASSERT_TRUE(waitFor([&] { return singerSearches().size() == 1; }));
        const std::string asked = singerSearches()[0];
        EXPECT_EQ(range(asked), "0-59");
        EXPECT_EQ(decoded(asked, "singer"), c.key);
        driver.advance(c.wait);
        EXPECT_TRUE(waitFor([&] { return toastShows(c.tip); })) << c.tip;
        EXPECT_TRUE(tab->activityLabel()->isHidden());
        EXPECT_FALSE(tab->netSongListView()) << "no song list opens for singers";
        driver.advance(3);
        svc().clearFaults();
        svc().releaseStalls();
    }
}

TEST_F(SingerSearchTest, FortyFiveSingersFitOnePageWithoutTheFooter) {
    searchSingers("乐队");
    EXPECT_EQ(tab->itemsArray().size(), 45u);
    EXPECT_EQ(tab->singerSum(), 45);
    EXPECT_FALSE(footerShows());
    EXPECT_FALSE(tab->contentTable()->isHidden());
    EXPECT_TRUE(tab->hotWordView()->isHidden());
    EXPECT_EQ(tab->pageState(), SearchMusicViewController::kSingerTiles);
    const auto& tile = tab->itemsArray()[0];
    EXPECT_EQ(tile->line1String(), "乐队1");
    EXPECT_EQ(tile->line2String(), "3张专辑");
    EXPECT_EQ(tile->itemType(), SearchMusicViewController::kSearchedSinger);
    EXPECT_FALSE(tile->isShowSelected());
    EXPECT_EQ(tab->contentTable()->numberOfRowsInSection(0), 9) << "five tiles a row";
    EXPECT_EQ(ranges(singerSearches()), (std::vector<std::string>{"0-59"}));
}

TEST_F(SingerSearchTest, AHundredAndThirtySingersComeInThreePagesThenNothingMoreIsAsked) {
    searchSingers("歌手");
    EXPECT_EQ(tab->itemsArray().size(), 60u);
    EXPECT_TRUE(footerShows());
    // The pull starts on a tile: it scrolls the grid and opens nothing. The service holds the
    // page, and a second pull while it is on its way asks nothing more.
    svc().addFault(Fault{.pathPrefix = "/", .stall = true, .count = 1, .method = "POST"});
    pullFooter();
    EXPECT_FALSE(tab->singerAlbumSongListView());
    ASSERT_TRUE(waitFor([&] { return singerSearches().size() == 2; }));
    EXPECT_TRUE(tab->isLoadingNextPage());
    pullFooter();
    EXPECT_TRUE(tab->isLoadingNextPage());
    // Let go without an answer: a toast, and the next pull asks again.
    svc().releaseStalls();
    ASSERT_TRUE(waitFor([&] { return toastShows(SearchMusicViewController::kNetworkTip); }));
    EXPECT_FALSE(tab->isLoadingNextPage());
    EXPECT_EQ(tab->itemsArray().size(), 60u);
    // The toast lies over the grid until it fades; the next pull waits for it to go.
    driver.advance(3.5);
    pullFooter();
    ASSERT_TRUE(waitFor([&] { return tab->itemsArray().size() == 120; }));
    EXPECT_FALSE(tab->isLoadingNextPage());
    pullFooter();
    ASSERT_TRUE(waitFor([&] { return tab->itemsArray().size() == 130; }));
    EXPECT_FALSE(footerShows()) << "every singer is shown";
    EXPECT_EQ(ranges(singerSearches()), (std::vector<std::string>{"0-59", "60-119", "60-119", "120-129"}));
    EXPECT_EQ(tab->itemsArray()[129]->line1String(), "歌手130");
    EXPECT_EQ(SearchCacheManager::shareSearchCacheManager()->getCacheList().size(), 60u) << "the cache keeps the first 60";
    EXPECT_EQ(tab->searchKeyWord()->theKeyWordTotalCount(), 130);

    // A page past the total sends nothing; the footer says all is loaded half a second later.
    tab->refreshBottomDidTriggerRefresh(tab->nextPageView());
    EXPECT_TRUE(tab->isLoadingNextPage());
    driver.advance(0.4);
    EXPECT_NE(footer().getState(), RefreshBottomView::kStateAllLoaded);
    driver.advance(0.1);
    EXPECT_EQ(footer().getState(), RefreshBottomView::kStateAllLoaded);
    EXPECT_FALSE(tab->isLoadingNextPage());
    // The hot words go out after it; the service saw no page past the last.
    tab->requestHotWords();
    ASSERT_TRUE(waitFor([&] { return !tab->isWaitingForHotWords(); }));
    EXPECT_EQ(singerSearches().size(), 4u);
}

TEST_F(SingerSearchTest, VisibleTilesGetTheirPicturesFromThePictureRoute) {
    searchSingers("乐队");
    const size_t shown = 15;  // three rows of five in sight, the third in part
    ASSERT_TRUE(waitFor([&] {
        for (size_t i = 0; i < shown; ++i)
            if (!tab->itemsArray()[i]->iconImage()) return false;
        return true;
    }));
    EXPECT_FALSE(tab->itemsArray()[44]->iconImage()) << "a tile out of sight waits";
    EXPECT_EQ(tab->imageLimitArray().size(), shown);
    const auto pictures = svc().requestsTo("/pic/c/singer_");
    ASSERT_FALSE(pictures.empty());
    for (const auto& r : pictures) EXPECT_EQ(r.path.substr(r.path.size() - 8), "_150.jpg") << r.path;
}

TEST_F(SingerSearchTest, TheHundredAndFirstPictureDropsTheFirst) {
    searchSingers("歌手");
    pullFooter();
    ASSERT_TRUE(waitFor([&] { return tab->itemsArray().size() == 120; }));
    auto picture = std::make_shared<ImageData>(Image::named("singer_album_pic_bg.png")->data());
    const auto& tiles = tab->itemsArray();
    auto deliver = [&](const KvFolderPtr& tile) {
        auto load = ImageLoaderOperation::initWithUrl(tile->identification(), std::nullopt);
        load->obj = tile;
        tab->imageLoaderOperation(load.get(), picture, 0);
    };
    for (size_t i = 0; i < 100; ++i) deliver(tiles[i]);
    EXPECT_EQ(tab->imageLimitArray().size(), 100u);
    EXPECT_TRUE(tiles[0]->iconImage());
    // The first tile filled again moves to the end; the 101st picture drops the second.
    deliver(tiles[0]);
    deliver(tiles[100]);
    EXPECT_EQ(tab->imageLimitArray().size(), 100u);
    EXPECT_TRUE(tiles[0]->iconImage());
    EXPECT_FALSE(tiles[1]->iconImage());
    EXPECT_TRUE(tiles[100]->iconImage());
    deliver(tiles[101]);
    EXPECT_FALSE(tiles[2]->iconImage());

    // A picture for a tile a new search dropped shows on no tile.
    auto dropped = tiles[110];
    EXPECT_FALSE(dropped->iconImage());
    searchSingers("乐队");
    deliver(dropped);
    EXPECT_FALSE(dropped->iconImage());
    for (const auto& tile : tab->itemsArray()) EXPECT_NE(tile, dropped);
}
