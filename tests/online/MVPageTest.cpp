// The music-video page, "MV": its one request, what it makes of the answer, its failures and
// pull to refresh, and the board of music-video tiles.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdMVList.h"
#include "online/HomeFixture.h"
#include "online/MVPageCacheManager.h"
#include "protocol/CActionMV.h"

using namespace kit;
using namespace home_test;
using online_test::field;

class MVPageTest : public HomeTest {
protected:
    // One advert for each outcome of a tap: the first carries a stream to play, the second the
    // identifiers of a video list, the third a web link. Their order matters, because tests reach
    // them by index and by stepping the carousel.
    static std::vector<Advert> mvAdverts() {
        Advert play;
        play.act = 1, play.type = 19, play.cid = 129, play.gt = 19, play.gl = "602", play.title = "新歌MV首播";
        play.picture = "http://127.0.0.1:9/pic/ad_711.png", play.href6 = "http://127.0.0.1:9/mv/602.mp4", play.dir = "ad711";
        Advert list;
        list.act = 0, list.type = 13, list.cid = 129, list.gt = 19, list.gl = "all", list.title = "全部MV";
        list.picture = "http://127.0.0.1:9/pic/ad_712.png", list.dir = "ad712";
        Advert link;
        link.act = 4, link.type = 13, link.title = "Sarnic会员特权", link.link = "http://127.0.0.1:9/i/vip_benefits.html";
        link.picture = "http://127.0.0.1:9/pic/ad_713.png", link.dir = "ad713";
        return {play, list, link};
    }
    // A missing page throws from at(), which fails the test instead of reading past the end. The
    // reference stays good only while the board keeps that page.
    MVBoardView& page(int index) const {
        return *std::static_pointer_cast<MVBoardView>(mvBoard().billBoardViewArray().at(size_t(index)));
    }
};

TEST_F(MVPageTest, OneHomeRequestGoesOutAfterTheDelayAndNoneWhenThePageLeavesFirst) {
    showTab();
    ASSERT_TRUE(driver.tapText("MV"));
    // The two steps fall on either side of the delay: 0.1 s before it nothing is sent, and 0.05 s
    // after it the request is out.
    driver.advance(MVPageVC::kRequestDelay - 0.1);
    EXPECT_TRUE(postsWith(kMVHome).empty());
    driver.advance(0.15);
    ASSERT_EQ(postsWith(kMVHome).size(), 1u);
    EXPECT_NE(postsWith(kMVHome)[0]->body.find("<kivo>(null)</kivo><cid>129</cid></root>"), std::string::npos)
        << "request type 0, nobody logged in";
    EXPECT_TRUE(mvPage().isRequestListData());

    // The first request is still unanswered when the page appears again and then leaves. The total
    // stays at one, so the second appearance sends nothing, and no post is left open, so the first
    // was dropped.
    mvPage().viewWillAppear(false);
    driver.advance(0.5);
    mvPage().viewWillDisappear(false);
    driver.advance(2);
    EXPECT_EQ(postsWith(kMVHome).size(), 1u);
    EXPECT_TRUE(openPostsWith(kMVHome).empty()) << "leaving drops the request";
    EXPECT_FALSE(mvPage().isRequestListData());
}

TEST_F(MVPageTest, TheAnswerFillsTheCarouselAndTheBoard) {
    showMV();
    answer(kMVHome, mvReply(mvAdverts(), videos(0, 13)));
    const auto& ads = mvPage().homeImagePage()->getADList();
    ASSERT_EQ(ads.size(), 3u);
    EXPECT_EQ(ads[0]->action(), 1);
    EXPECT_EQ(ads[0]->type(), 19);
    ASSERT_TRUE(ads[0]->mvItem());
    EXPECT_EQ(ads[0]->mvItem()->href6(), std::optional<std::string>("http://127.0.0.1:9/mv/602.mp4"));
    EXPECT_EQ(ads[0]->imageURL(), "http://127.0.0.1:9/pic/ad_711.png");
    EXPECT_EQ(ads[1]->iGT(), 19);
    EXPECT_EQ(ads[1]->iGL(), "all");
    EXPECT_EQ(ads[1]->iCid(), 129);
    EXPECT_EQ(ads[1]->iInfo(), "全部MV");
    EXPECT_EQ(ads[1]->iDir(), "ad712");
    EXPECT_EQ(ads[2]->linkURL(), "http://127.0.0.1:9/i/vip_benefits.html");
    EXPECT_FALSE(mvPage().homeImagePage()->middleButton()->isHidden()) << "the video advert plays at once";

    // 13 videos make two pages of six; the 13th is kept but not shown.
    EXPECT_EQ(MVPageCacheManager::shareInstance()->getCacheListSize(), 13);
    // 13 / 6 gives two whole pages. The last tile shown is 1 * 6 + 5 = 11, so video 12 is cached
    // without a tile.
    EXPECT_EQ(mvBoard().totalPage(), 2);
    EXPECT_EQ(mvBoard().pageControl()->numberOfPages(), 2);
    EXPECT_EQ(page(1).billboardItemArray()[5]->line1Label()->text(), "MV11");
    EXPECT_EQ(page(0).billboardItemArray()[0]->line2Label()->text(), "歌手0");

    // The play button plays the middle advert's video; a tap on the link advert opens its page.
    ASSERT_TRUE(driver.tap("dcHomeImagePagemiddleButton"));
    ASSERT_EQ(mvApp->presented.size(), 1u);
    EXPECT_EQ(mvApp->presented[0], ads[0]->mvItem());
    // One step left from the first of three adverts wraps round to the third, the link, which the
    // single tap then opens.
    mvPage().homeImagePage()->onLeftBtn();
    mvPage().homeImagePage()->onSingleTap();
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/i/vip_benefits.html"});

    // Showing the page again asks for nothing: the carousel holds adverts with pictures.
    mvPage().viewWillAppear(false);
    driver.advance(1);
    EXPECT_EQ(postsWith(kMVHome).size(), 1u);
}

TEST_F(MVPageTest, WholePagesOfSixOnly) {
    struct Case {
        int videos, pages;
    };
    // The counts sit on both sides of a page's edge: 5 videos fill no page, 6 fill one, and 13
    // still only two.
    for (const Case& c : {Case{5, 0}, Case{6, 1}, Case{12, 2}, Case{13, 2}}) {
        SCOPED_TRACE(c.videos);
        showMV();
        answer(kMVHome, mvReply(mvAdverts(), videos(0, c.videos)));
        EXPECT_EQ(mvBoard().totalPage(), c.pages);
        EXPECT_EQ(int(mvBoard().billBoardViewArray().size()), c.pages);
        tab->viewWillDisappear(false);
        tab.reset();
        // The cache is a shared instance that outlives the tab, so it is reset along with the tab;
        // otherwise the next case would start with this one's videos.
        MVPageCacheManager::resetForTesting();
    }
}

TEST_F(MVPageTest, AdvertsOnlyEmptyTheCacheAndVideosOnlyRebuildTheBoard) {
    showMV();
    answer(kMVHome, mvReply(mvAdverts(), videos(0, 12)));
    ASSERT_EQ(mvBoard().totalPage(), 2);
    // A copy of the list of page pointers. Comparing it later shows that the very same views are
    // still there, not equal ones built anew.
    const auto pages = mvBoard().billBoardViewArray();

    // Passing true forces the request, though the carousel already holds adverts.
    mvPage().resquestADPicUrl(true);
    answer(kMVHome, mvReply(mvAdverts(), {}));
    EXPECT_EQ(mvPage().homeImagePage()->getADList().size(), 3u);
    EXPECT_EQ(MVPageCacheManager::shareInstance()->getCacheListSize(), 0);
    EXPECT_TRUE(toastShows("没有列表数据，请稍候重试。"));
    EXPECT_EQ(mvBoard().billBoardViewArray(), pages) << "the board keeps its pages";
    // Lets the toast run out, so that its absence after the next answer means something.
    driver.advance(2.5);

    mvPage().resquestADPicUrl(true);
    // Six videos numbered from 20 make one page, so the two old pages must be replaced, not added
    // to.
    answer(kMVHome, mvReply({}, videos(20, 6)));
    EXPECT_TRUE(mvPage().homeImagePage()->getADList().empty()) << "the adverts were dropped with the request";
    EXPECT_EQ(mvBoard().totalPage(), 1);
    EXPECT_EQ(page(0).billboardItemArray()[0]->line1Label()->text(), "MV20");
    EXPECT_FALSE(toastShows("没有列表数据，请稍候重试。"));
}

TEST_F(MVPageTest, FailuresToastAndLeaveTheBoard) {
    showMV();
    answer(kMVHome, mvReply(mvAdverts(), videos(0, 6)));
    const auto pages = mvBoard().billBoardViewArray();
    struct Case {
        // The code picks how the request ends: 75 is an answer without a response, 72 is silence
        // for 15.1 seconds, and 74 is a failed connection.
        int32_t code;
        const char* toast;
    };
    for (const Case& c : {Case{75, "没有列表数据，请稍候重试。"}, Case{72, "请求超时。"}, Case{74, "连接错误，请检查网络。"}}) {
        SCOPED_TRACE(c.code);
        mvPage().resquestADPicUrl(true);
        auto post = lastOpen(kMVHome);
        ASSERT_TRUE(post);
        if (c.code == 75) ASSERT_TRUE(post->replyWithoutResponse());
        else if (c.code == 72) driver.advance(15.1);
        else ASSERT_TRUE(post->fail());
        driver.settle();
        EXPECT_TRUE(toastShows(c.toast));
        EXPECT_EQ(mvBoard().billBoardViewArray(), pages);
        EXPECT_EQ(MVPageCacheManager::shareInstance()->getCacheListSize(), 6);
        // Each toast has to be gone before the next case, or a leftover could be taken for the new
        // one.
        driver.advance(2.5);
    }
}

TEST_F(MVPageTest, APullAsksAgainEvenWhileARequestIsOutAndAnyAnswerEndsIt) {
    showMV();
    ASSERT_EQ(openPostsWith(kMVHome).size(), 1u);
    mvPage().refreshHeaderDidTriggerRefresh(mvPage().refreshHeaderView());
    EXPECT_TRUE(mvPage().isReloading());
    auto open = openPostsWith(kMVHome);
    // The request from showing the page is still open, so the pull's own request makes two.
    ASSERT_EQ(open.size(), 2u) << "forced, a second request goes out";
    // Each answer is handled in turn.
    ASSERT_TRUE(open[0]->reply(mvReply(mvAdverts(), videos(0, 6))));
    driver.settle();
    // The first answer ends the pull although the second request is still out. The later answer is
    // not discarded: its 12 videos turn the one page into two.
    EXPECT_FALSE(mvPage().isReloading());
    EXPECT_EQ(mvBoard().totalPage(), 1);
    ASSERT_TRUE(open[1]->reply(mvReply(mvAdverts(), videos(0, 12))));
    driver.settle();
    EXPECT_EQ(mvBoard().totalPage(), 2);

    // A page of the carousel's music-video list, for another requester, ends a pull too.
    mvPage().refreshHeaderDidTriggerRefresh(mvPage().refreshHeaderView());
    auto list = std::make_shared<CCmdMVList>();
    list->setRequestType(CActionMV::kList);
    // The requester tag is a new integer made here, so it can match no request of the page's own.
    // The notification is posted directly, and the page must drop both its reloading and its
    // requesting state all the same.
    auto env = std::make_shared<MsgResponseData>(CActionMV::kCmdType, CActionMV::kMessage, std::make_shared<int>(1), nullptr);
    env->setObject(list);
    NotificationCenter::defaultCenter().post(Notification{kMVHomePageNotification, env, nullptr, {}});
    EXPECT_FALSE(mvPage().isReloading());
    EXPECT_FALSE(mvPage().isRequestListData());
}

TEST_F(MVPageTest, ATilePlaysItsVideoUnlessItHasNoStream) {
    showMV();
    auto vids = videos(0, 6);
    // The stream is removed before the answer is built, so the third tile is made from a video
    // that has none.
    vids[2].href6.clear();
    answer(kMVHome, mvReply(mvAdverts(), vids));
    ASSERT_TRUE(driver.tap(page(0).billboardItemArray()[1]));
    ASSERT_EQ(mvApp->presented.size(), 1u);
    EXPECT_EQ(mvApp->presented[0]->gl(), std::optional<std::string>("61"));
    // The tap itself must succeed, which shows that the tile was reached; only the count of
    // presented videos stays the same.
    ASSERT_TRUE(driver.tap(page(0).billboardItemArray()[2]));
    EXPECT_EQ(mvApp->presented.size(), 1u) << "a video without a stream ignores taps";
}

TEST_F(MVPageTest, CoversComeForTheCurrentPageOnly) {
    showMV();
    answer(kMVHome, mvReply({}, videos(0, 13)));
    // Asked by their full addresses after the picture host.
    EXPECT_EQ(openPostsWith("http://127.0.0.1:9/http://127.0.0.1:9/pic/mv_").size(), 6u);
    auto cover = lastOpen("/pic/mv_5.png");
    ASSERT_TRUE(cover);
    ASSERT_TRUE(cover->reply(pngOf(30, 90, 200)));
    driver.advance(0.2);
    EXPECT_TRUE(page(0).billboardItemArray()[5]->gotImage());
    // Turning the page releases the old page's loaded picture and drops its unanswered requests,
    // such as video 0's, while the new page asks from video 6 on.
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    EXPECT_FALSE(page(0).billboardItemArray()[5]->gotImage());
    EXPECT_TRUE(openPostsWith("/pic/mv_0.png").empty());
    EXPECT_FALSE(openPostsWith("/pic/mv_6.png").empty());
    // With two pages, right from page 1 goes to page 0, and left from page 0 goes back to page 1.
    ASSERT_TRUE(driver.tap("dcbillboardpageupRightBtn"));
    EXPECT_EQ(mvBoard().pageControl()->currentPage(), 0) << "the right arrow wraps";
    ASSERT_TRUE(driver.tap("dcbillboardpageupLeftBtn"));
    EXPECT_EQ(mvBoard().pageControl()->currentPage(), 1) << "so does the left";
}
