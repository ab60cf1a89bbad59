// The home page, "新歌推荐": when it asks for its adverts and recommended songs, what it makes of
// the answers, its failures, the pull to refresh, and the board of recommended songs.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "online/HomeFixture.h"
#include "online/NetHomePageCacheManager.h"
#include "player/DownloadTask.h"
#include "player/MusicDownloadManager.h"

using namespace kit;
using namespace home_test;
using online_test::field;

// Adds the means to fill the song cache beforehand, to post a song answer without the server, and
// to read the board's pages and their cover requests. The download manager is shared by the
// process, so it is reset around each test; a task left in its queue could otherwise disable a
// download button in the next one.
class HomePageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        MusicDownloadManager::resetForTesting();
    }
    void TearDown() override {
        HomeTest::TearDown();
        MusicDownloadManager::resetForTesting();
    }
    // Songs put into the cache as an earlier answer left them.
    static void cacheSongs(int count) {
        auto cache = NetHomePageCacheManager::shareInstance();
        for (int i = 0; i < count; ++i) {
            auto song = std::make_shared<LvMediaInfo>();
            // Ids start with "9", so cached songs cannot be mistaken for those of recommendReply,
            // which start with "20".
            song->setMusicId("9" + std::to_string(i));
            auto task = ImageTask::create();
            task->setObjectData(song);
            cache->addImageTask(task);
        }
    }
    // A song answer posted for the page.
    void postSongAnswer(int32_t code) {
        // The answer skips the server and goes straight to the notification centre, so the test
        // can choose any code. The list is empty and lives on this stack frame, and the envelope
        // holds its address, so the settle has to run before this function returns.
        CCmdNormalList holder;
        auto env = std::make_shared<MsgResponseData>(1, code, home().selfPtr(), &holder);
        NotificationCenter::defaultCenter().post(Notification{"HP_RecommendNotification", env, nullptr, {}});
        driver.settle();
    }
    BillBoardView& page(int index) const {
        // An index outside the board throws from at(), a negative one included, since it turns
        // into a huge unsigned value.
        return *std::static_pointer_cast<BillBoardView>(board().billBoardViewArray().at(size_t(index)));
    }
    int currentPage() const { return board().pageControl()->currentPage(); }
    // The songs of the board whose covers are being asked for.
    std::vector<int> pagesAsking() const {
        // Pages come out in ascending order and once each, because the inner loop stops at the
        // first tile that is asking. Every tile must have its task, as it is read without a check.
        std::vector<int> out;
        for (int p = 0; p < int(board().billBoardViewArray().size()); ++p)
            for (const auto& tile : page(p).billboardItemArray())
                if (tile->extraData()->isRequestingImage()) {
                    out.push_back(p);
                    break;
                }
        return out;
    }
    // Pulls the page's scroll view down past the header's threshold and lets go.
    void pull() {
        auto* scroll = home().scrollView();
        // Points are converted out of the scroll view because the driver takes screen positions.
        // The finger moves 200 points down.
        driver.drag(scroll->convertPointTo({10, 100}, nullptr), scroll->convertPointTo({10, 300}, nullptr));
        driver.settle();
    }
};

TEST_F(HomePageTest, OneRequestPairGoesOutAfterTheDelayAndTwoAppearancesSendOneSongRequest) {
    showTab();
    // Stops 0.1 short of the delay; the 0.15 after the extra appearance then ends 0.05 past it.
    // The requests are expected at that moment, so the late appearance must neither send a second
    // pair nor start the wait again.
    driver.advance(HomePageViewController::kRequestDelay - 0.1);
    EXPECT_TRUE(postsWith(kHome).empty());
    EXPECT_TRUE(postsWith(kRecommend).empty());
    // The tab told the page twice that it appears; one more appearance comes.
    home().viewWillAppear(false);
    driver.advance(0.15);
    ASSERT_EQ(postsWith(kHome).size(), 1u);
    ASSERT_EQ(postsWith(kRecommend).size(), 1u);
    EXPECT_EQ(field(postsWith(kRecommend)[0]->body, "sin"), 0);
    // Both ends are counted, so 0 to 72 asks for 73 songs.
    EXPECT_EQ(field(postsWith(kRecommend)[0]->body, "ein"), 72);
    EXPECT_NE(postsWith(kRecommend)[0]->body.find("<gl>5</gl>"), std::string::npos);
    EXPECT_TRUE(home().isRequestListData());
    driver.advance(1);
    EXPECT_EQ(postsWith(kHome).size(), 1u) << "the adverts wait while the songs are awaited";
    EXPECT_EQ(postsWith(kRecommend).size(), 1u);
}

TEST_F(HomePageTest, NothingGoesOutWhenThePageLeavesFirst) {
    showTab();
    // This has to stay shorter than kRequestDelay, or the requests would be out before the page
    // leaves and the test would prove nothing.
    driver.advance(0.5);
    tab->viewWillDisappear(false);
    driver.advance(2);
    EXPECT_TRUE(postsWith(kHome).empty());
    EXPECT_TRUE(postsWith(kRecommend).empty());
}

TEST_F(HomePageTest, LeavingDropsTheRequestsAndThePicturesBeingFetched) {
    showHome();
    // Only the adverts are answered, so on leaving there is both a song request still open and
    // advert pictures on their way. The assertion that follows makes sure there is something to
    // drop.
    answer(kHome, homeReply(adverts(3)));
    ASSERT_FALSE(openPostsWith("/pic/ad_").empty());
    tab->viewWillDisappear(false);
    EXPECT_FALSE(home().isRequestListData());
    EXPECT_TRUE(openPostsWith(kRecommend).empty());
    EXPECT_TRUE(openPostsWith("/pic/ad_").empty());
    EXPECT_EQ(carousel().getADList().size(), 3u) << "the adverts stay";
}

TEST_F(HomePageTest, WithSixPagesCachedOnlyTheAdvertsAreAskedFor) {
    struct Case {
        int cached;
        size_t songRequests;
        int pages;
    };
    // Six pages of twelve need 72 songs. With 72 cached the board is built from the cache; with 71
    // the cache is emptied and the songs are asked for, and as no answer comes the board has no
    // pages.
    for (const Case& c : {Case{72, 0, 6}, Case{71, 1, 0}}) {
        SCOPED_TRACE(c.cached);
        NetHomePageCacheManager::resetForTesting();
        cacheSongs(c.cached);
        // The server keeps the posts of the earlier case, so only the difference counts.
        const size_t before = postsWith(kRecommend).size();
        showHome();
        EXPECT_EQ(postsWith(kRecommend).size() - before, c.songRequests);
        EXPECT_FALSE(openPostsWith(kHome).empty());
        EXPECT_EQ(board().totalPage(), c.pages);
        if (c.songRequests) {
            EXPECT_EQ(NetHomePageCacheManager::shareInstance()->getCacheListSize(), 0) << "cleared first";
        }
        tab->viewWillDisappear(false);
        // Dropping the tab makes the next case start with a new page instead of one that has
        // already loaded.
        tab.reset();
    }
}

TEST_F(HomePageTest, TheRegionStateSendsNothing) {
    AppData::getInstance().SetForbiddenIP(true);
    showHome();
    // The tab hides its page bar; it still selects the page again each time it shows.
    container().setSelectedIndex(1);
    container().setSelectedIndex(0, true);
    driver.advance(2);
    // Calls the header's callback directly, as a pull would, so a refresh asked for by the user is
    // covered along with showing and selecting the page.
    home().refreshHeaderDidTriggerRefresh(home().refreshHeaderView());
    EXPECT_TRUE(postsWith(kHome).empty());
    EXPECT_TRUE(postsWith(kRecommend).empty());
}

TEST_F(HomePageTest, TheAnswersBecomeAdvertsAndCachedSongs) {
    showHome();
    auto ads = adverts(2);
    // The second advert opens a web page, so the answer holds two kinds of advert and the link can
    // be checked to reach the right one.
    ads[1].act = 4;
    ads[1].link = "http://127.0.0.1:9/i/vip_benefits.html";
    answer(kHome, homeReply(ads));
    const auto& list = carousel().getADList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->action(), 0);
    EXPECT_EQ(list[0]->iGT(), 1);
    EXPECT_EQ(list[0]->iGL(), "0");
    EXPECT_EQ(list[0]->iCid(), 102);
    EXPECT_EQ(list[0]->imageURL(), "http://127.0.0.1:9/pic/ad_0.png");
    EXPECT_EQ(list[0]->iInfo(), "广告0");
    EXPECT_EQ(list[0]->iDir(), "ad0");
    EXPECT_TRUE(list[0]->bReady());
    EXPECT_FALSE(list[0]->mvItem());
    EXPECT_EQ(list[1]->linkURL(), "http://127.0.0.1:9/i/vip_benefits.html");
    EXPECT_EQ(openPostsWith("/pic/ad_").size(), 2u) << "both pictures are asked for";

    answer(kRecommend, recommendReply(73));
    auto cache = NetHomePageCacheManager::shareInstance();
    // All 73 songs are cached, although the board shows only whole pages of twelve. The list id
    // comes from the reply's dir, and index 72 has the id "20" followed by "72".
    ASSERT_EQ(cache->getCacheListSize(), 73);
    EXPECT_EQ(cache->dirid(), "14005");
    EXPECT_EQ(cache->getCacheList()[72]->objectData()->musicId(), std::optional<std::string>("2072"));
    EXPECT_FALSE(cache->getCacheList()[0]->cache());
    EXPECT_FALSE(home().isRequestListData());
}

TEST_F(HomePageTest, FailedSongAnswersToastAndLeaveTheBoardAsItWas) {
    showHome();
    fillHome();
    // A copy of the page pointers. Comparing it later shows that the very same page objects are
    // still there, not just an equal number of rebuilt ones.
    const auto pages = board().billBoardViewArray();
    ASSERT_EQ(pages.size(), 6u);
    struct Case {
        int32_t code;
        const char* toast;
    };
    for (const Case& c : {Case{75, "没有列表数据，请稍候重试。"}, Case{72, "请求超时。"}, Case{73, "连接错误，请检查网络。"},
                          Case{74, "连接错误，请检查网络。"}}) {
        SCOPED_TRACE(c.code);
        postSongAnswer(c.code);
        EXPECT_TRUE(toastShows(c.toast));
        EXPECT_EQ(board().billBoardViewArray(), pages);
        // Lets the toast go before the next case. Codes 73 and 74 share one text, so a toast left
        // over from the first would satisfy the check for the second.
        driver.advance(2.5);
    }
    // The service's own answers: a list without rows, and none within the time.
    home().requestRecommendBill(true);
    // A successful reply without rows has to end in the same toast as code 75.
    answer(kRecommend, recommendReply(0));
    EXPECT_TRUE(toastShows("没有列表数据，请稍候重试。"));
    EXPECT_EQ(board().billBoardViewArray(), pages);
    EXPECT_EQ(NetHomePageCacheManager::shareInstance()->getCacheListSize(), 0) << "cleared before asking";
    driver.advance(2.5);
    home().requestRecommendBill(true);
    // Nothing is answered here, so the wait runs on until the request times out.
    driver.advance(15.1);
    EXPECT_TRUE(toastShows("请求超时。"));
}

TEST_F(HomePageTest, APullForcesBothRequestsAndTheFirstAnswerEndsIt) {
    showHome();
    fillHome();
    // Counted after the first load, whose answered posts stay in the server's list.
    const size_t adsBefore = postsWith(kHome).size(), songsBefore = postsWith(kRecommend).size();
    pull();
    EXPECT_TRUE(home().isReloading());
    EXPECT_EQ(postsWith(kHome).size(), adsBefore + 1);
    EXPECT_EQ(postsWith(kRecommend).size(), songsBefore + 1);
    EXPECT_TRUE(carousel().getADList().empty()) << "the adverts are dropped for the new ones";
    // The song request is still open at this point, so the adverts' answer alone is enough to end
    // the reload and put the header back to normal.
    answer(kHome, homeReply(adverts(2)));
    EXPECT_FALSE(home().isReloading());
    EXPECT_EQ(home().refreshHeaderView()->getState(), RefreshStatusView::kStateNormal);
}

// ---- The board ----

TEST_F(HomePageTest, WholePagesOfTwelveOnly) {
    struct Case {
        int songs, pages;
    };
    // Pages are the songs divided by twelve, rounded down: 11 gives 0, 12 gives 1, and 73 gives 6
    // with one song left over.
    for (const Case& c : {Case{11, 0}, Case{12, 1}, Case{73, 6}}) {
        SCOPED_TRACE(c.songs);
        showHome();
        answer(kRecommend, recommendReply(c.songs));
        EXPECT_EQ(board().totalPage(), c.pages);
        EXPECT_EQ(int(board().billBoardViewArray().size()), c.pages);
        EXPECT_EQ(board().pageControl()->numberOfPages(), c.pages);
        if (c.pages == 6) {
            // Page 5 ends at song 5 * 12 + 11 = 71, whose id is "2071"; "2072" is the one left
            // out.
            EXPECT_EQ(songIdsOf(page(5)).back(), "2071") << "the 73rd song is shown nowhere";
        }
        tab->viewWillDisappear(false);
        tab.reset();
        // The cache outlives the tab. Left full, it could fill the next case's board and keep its
        // request from going out.
        NetHomePageCacheManager::resetForTesting();
    }
}

TEST_F(HomePageTest, TileFiveOfPageThreePlaysThatPagesTwelveSongs) {
    showHome();
    fillHome();
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification&) { ++notFolder; });
    // Two taps go from page 0 to page 2, the third page.
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    driver.advance(0.5);
    ASSERT_EQ(currentPage(), 2);
    auto tile = page(2).billboardItemArray()[5];
    ASSERT_TRUE(driver.tap(tile));
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->playListType(), 6);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("推荐单曲"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("14005"));
    ASSERT_TRUE(engine->getPlayItem());
    // Tile 5 of page 2 is song 2 * 12 + 5 = 29, and its id is "20" followed by "29".
    EXPECT_EQ(engine->getPlayItem()->musicId(), std::optional<std::string>("2029"));
    EXPECT_EQ(notFolder, 1);
    auto played = engine->getPlayItem();
    // Compares pointers: the engine plays the tile's own song object, not a copy with the same id.
    EXPECT_EQ(played, tile->extraData()->objectData());
}

TEST_F(HomePageTest, TheArrowsWrapAndOnlyTheCurrentPageHoldsCovers) {
    showHome();
    fillHome();
    EXPECT_EQ(pagesAsking(), std::vector<int>{0});
    // A cover comes for a tile of page 0.
    auto cover = lastOpen("album_0_");
    ASSERT_TRUE(cover);
    // Song 0 is the first tile of page 0. Its cover is answered so that the next step has a loaded
    // picture to drop as well as open requests.
    ASSERT_TRUE(cover->reply(pngOf(200, 40, 40)));
    driver.advance(0.2);
    EXPECT_TRUE(page(0).billboardItemArray()[0]->gotImage());

    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    EXPECT_EQ(currentPage(), 1);
    EXPECT_EQ(pagesAsking(), std::vector<int>{1});
    EXPECT_FALSE(page(0).billboardItemArray()[0]->gotImage()) << "a neighbour's covers are dropped";
    EXPECT_FALSE(page(0).billboardItemArray()[0]->imageView()->image());
    // Song 1 is also on page 0 and its cover was never answered. The underscore at the end of the
    // marker keeps it from matching songs 10 to 19.
    EXPECT_TRUE(openPostsWith("album_1_").empty()) << "and its requests";

    // The first tap goes back from page 1 to page 0, which asks for its covers again; the second
    // wraps round to page 5.
    ASSERT_TRUE(driver.tap("dcbillboardpageupLeftBtn"));
    ASSERT_TRUE(driver.tap("dcbillboardpageupLeftBtn"));
    EXPECT_EQ(currentPage(), 5) << "left from the first page goes to the last";
    // Page 0 is no neighbour of page 5: it keeps what it asked for until it is one again.
    EXPECT_EQ(pagesAsking(), (std::vector<int>{0, 5}));
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    EXPECT_EQ(currentPage(), 0) << "right from the last page goes to the first";
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    EXPECT_EQ(currentPage(), 1);
    // Page 0 is next to page 1 and has dropped its requests. Page 5 is not, since the wrap of the
    // arrows does not make the two ends neighbours, so it keeps its own.
    EXPECT_EQ(pagesAsking(), (std::vector<int>{1, 5}));
    // The strip holds the pages shown and their neighbours, at their places.
    auto* strip = board().billBoardScrollView();
    EXPECT_EQ(strip->contentOffset().x, 930);
    // The pages shown so far are 0, 1 and 5. With their neighbours that makes 0, 1, 2, 4 and 5;
    // page 3 is next to none of them and was never put on the strip.
    for (int p : {0, 1, 2, 4, 5}) EXPECT_EQ(page(p).superview(), strip) << p;
    EXPECT_EQ(page(3).superview(), nullptr);
    EXPECT_EQ(page(2).frame().x(), 2 * 930);
}

TEST_F(HomePageTest, TurningKeepsThePageAtTheNewWidth) {
    showHome();
    fillHome();
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    turn(orientation::Portrait);
    EXPECT_EQ(currentPage(), 2);
    auto* strip = board().billBoardScrollView();
    EXPECT_EQ(strip->frame(), Rect(47, 0, 666, 486));
    // The offset is worked out again from the page number: 2 * 666 = 1332, where the landscape
    // width gave 2 * 930 = 1860. An offset left as it was would show the wrong part of the strip.
    EXPECT_EQ(strip->contentOffset().x, 2 * 666);
    EXPECT_EQ(strip->contentSize(), Size(6 * 666, 486));
    EXPECT_EQ(page(2).frame(), Rect(2 * 666, 0, 666, 486));
    // A tile is 666 / 2 = 333 wide and 486 / 6 = 81 high. Tile 3 falls in column 3 % 2 = 1 and row
    // 3 / 2 = 1, hence its origin at 333, 81.
    EXPECT_EQ(page(2).billboardItemArray()[3]->frame(), Rect(333, 81, 333, 81)) << "two columns of six rows";
    EXPECT_EQ(board().view()->frame(), Rect(4, 230, 760, 514));
}

TEST_F(HomePageTest, TheDownloadButtonFollowsTheDownloadQueue) {
    showHome();
    fillHome();
    auto tile = page(0).billboardItemArray()[0];
    ASSERT_TRUE(tile->dlButton()->isEnabled());
    ASSERT_TRUE(driver.tap(tile->dlButton()->self()));
    // The watching delegate only notes the song, so the tap by itself queues nothing; the task is
    // made by hand below.
    ASSERT_EQ(mvApp->downloads.size(), 1u);
    EXPECT_EQ(mvApp->downloads[0]->musicId(), std::optional<std::string>("200"));
    EXPECT_EQ(mvApp->downloads[0]->dirID(), std::optional<std::string>("14005"));

    auto task = std::make_shared<DownloadTask>();
    // The id is what ties the task to the tile: it equals the music id of the first song.
    task->setDlId(std::string("200"));
    task->setName(std::string("推荐0"));
    task->setType(".mp3");
    task->setUrl(std::string("http://127.0.0.1:9/music/200.mp3"));
    auto& downloads = MusicDownloadManager::getInstance();
    ASSERT_EQ(downloads.add2DownloadTaskQueue(task), 0);
    // Settling lets the queue's change reach the tiles before the buttons are read.
    driver.settle();
    EXPECT_FALSE(tile->dlButton()->isEnabled()) << "dlTaskAdd: the song is queued";
    // The second tile's song is not queued, so its button must stay enabled; the change concerns
    // one song and not the whole page.
    EXPECT_TRUE(page(0).billboardItemArray()[1]->dlButton()->isEnabled());
    downloads.deleteTask(task, false);
    driver.settle();
    EXPECT_TRUE(tile->dlButton()->isEnabled()) << "dlTaskRomve: it may be downloaded again";
}
