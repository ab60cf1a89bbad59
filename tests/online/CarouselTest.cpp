// The advert carousel of the home page: moving between adverts, the automatic advance, what a tap
// and the play button do, and the dialogs it opens and feeds page by page.
#include <gtest/gtest.h>

#include "kit/ui/GestureRecognizer.h"
#include "online/HomeFixture.h"
#include "online/MVListVC.h"
#include "protocol/CActionMV.h"

using namespace kit;
using namespace home_test;
using online_test::field;

// Works on a live home page: input goes through the driver, and the tests answer the page's
// requests by hand. Tests that loop over cases tear the page down at the end of a round, since
// showWith builds a new one.
class CarouselTest : public HomeTest {
protected:
    // The page shown, its requests answered with these adverts.
    void showWith(const std::vector<ADTaskPtr>& ads) {
        // The page has to exist first, as carousel() belongs to it. The list is then set directly,
        // so a test does not depend on the adverts a server reply would bring.
        showHome();
        carousel().setADTaskList(ads);
        driver.settle();
    }
    static std::vector<ADTaskPtr> made(int count) {
        std::vector<ADTaskPtr> out;
        for (const auto& a : adverts(count)) out.push_back(advert(a));
        return out;
    }
    // The adverts whose pictures the three views show, left to right.
    std::vector<int> shown(const std::vector<ADTaskPtr>& ads) const {
        std::vector<int> out;
        for (ADImageView* v : {carousel().leftImageView(), carousel().middleImageView(), carousel().rightImageView()}) {
            // Stays -1 when a view's picture belongs to no advert in the list. The comparison is
            // by picture, and a later match replaces an earlier one, so adverts need distinct
            // pictures for the answer to mean anything.
            int found = -1;
            for (size_t i = 0; i < ads.size(); ++i)
                if (v->image() == ads[i]->getImage()) found = int(i);
            out.push_back(found);
        }
        return out;
    }
    void beat(int times) {
        // Posts the beats directly without moving the driver's clock, so the count depends on
        // notifications and not on elapsed time.
        for (int i = 0; i < times; ++i) NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
        driver.settle();
    }
    View* tapArea() const { return carousel().view()->viewWithTag(HomeImagePage::kTapAreaTag); }
    // A drag across the tap area, sideways as the user sees it.
    void swipe(double dx) {
        View* area = tapArea();
        // The drag starts at x 280 inside the tap area and ends dx further on, so a positive dx
        // moves right. Both points are converted out of the area's own coordinates before the
        // driver gets them.
        driver.drag(area->convertPointTo({280, 100}, nullptr), area->convertPointTo({280 + dx, 100}, nullptr));
        driver.settle();
    }
    // Lets a pushed dialog come in.
    void letPushEnd() { driver.advance(NavigationController::kPushDuration + 0.1); }
    std::shared_ptr<MVItem> mvItem(bool stream = true) {
        auto item = std::make_shared<MVItem>();
        item->setGl(std::string("601"));
        if (stream) item->setHref6(std::string("http://127.0.0.1:9/mv/601.mp4"));
        return item;
    }
};

TEST_F(CarouselTest, NextAndPreviousWrapAndBindTheViewsAndThePlayButton) {
    struct Move {
        bool next;
        int middle;
        std::vector<int> views;  // left, middle, right
    };
    // The start and the views after each move, as advert indexes. Neighbours wrap: with five
    // adverts and 0 in the middle, left is 4 and right is 1, and going back from there shows 3, 4,
    // 0. Two adverts put the same one on both sides. A single advert leaves the right view empty,
    // -1, until the first move binds it.
    struct Case {
        int count;
        std::vector<int> start;
        std::vector<Move> moves;
    };
    const Case cases[] = {
        {1, {0, 0, -1}, {{true, 0, {0, 0, 0}}, {false, 0, {0, 0, 0}}}},
        {2, {1, 0, 1}, {{true, 1, {0, 1, 0}}, {true, 0, {1, 0, 1}}, {false, 1, {0, 1, 0}}}},
        {5, {4, 0, 1}, {{false, 4, {3, 4, 0}}, {false, 3, {2, 3, 4}}, {true, 4, {3, 4, 0}}, {true, 0, {4, 0, 1}}, {true, 1, {0, 1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto ads = made(c.count);
        // Each advert its own picture, so the views tell which they show.
        for (size_t i = 0; i < ads.size(); ++i) ads[i]->setImage(Image::withData(*ImageData::decode(pngOf(40 * int(i), 0, 0))));
        // Advert 1 links somewhere, advert 3 opens a music-video list: no play button on them.
        if (c.count > 1) ads[1]->setLinkURL("http://127.0.0.1:9/i/vip_benefits.html");
        // Set before showWith, so that the play button is already right when the adverts are first
        // bound.
        if (c.count > 3) ads[3]->setIGT(19);
        showWith(ads);
        EXPECT_EQ(shown(ads), c.start);
        for (const Move& m : c.moves) {
            if (m.next) carousel().onRightBtn();
            else carousel().onLeftBtn();
            EXPECT_EQ(carousel().currentCount(), m.middle);
            EXPECT_EQ(carousel().middleImageView()->tag(), m.middle);
            EXPECT_EQ(shown(ads), m.views);
            // After a move the scroll view is back at its resting offset and the three views have
            // changed pictures instead. Left elsewhere, the middle view would no longer be the one
            // on show.
            EXPECT_EQ(carousel().imageScrollView()->contentOffset().x, HomeImagePage::kRestOffset);
            EXPECT_EQ(carousel().middleButton()->isHidden(), m.middle == 1 || m.middle == 3) << m.middle;
            // Only the view showing an advert hears its picture (with one advert, the last bound).
            if (c.count > 1) {
                // The cast picks out the delegate part of the view, so that two pointers of the
                // same type are compared.
                EXPECT_EQ(ads[size_t(m.middle)]->delegate().get(), static_cast<ADTaskDelegate*>(carousel().middleImageView()));
            }
        }
        // The page is told that it goes off screen before it is released; the next case then
        // starts with its own.
        tab->viewWillDisappear(false);
        tab.reset();
    }
}

TEST_F(CarouselTest, ThirtyBeatsAdvanceAndOnlyMovesRestartTheCount) {
    auto ads = made(3);
    // Action 3 does nothing when tapped, so the tap later in this test can't open a dialog and
    // upset the count.
    for (auto& ad : ads) ad->setAction(3);
    showWith(ads);
    // One beat short of the limit, so the next single beat has to be the one that moves.
    beat(29);
    EXPECT_EQ(carousel().currentCount(), 0);
    beat(1);
    EXPECT_EQ(carousel().currentCount(), 1);
    beat(20);
    ASSERT_TRUE(driver.tap("dcHomeImagePagerightButton"));
    EXPECT_EQ(carousel().currentCount(), 2);
    // With the 20 beats before the arrow this makes 49. Had the arrow not restarted the count, the
    // carousel would have moved on after the tenth of these.
    beat(29);
    EXPECT_EQ(carousel().currentCount(), 2) << "the arrow restarted the count";
    swipe(120);
    EXPECT_EQ(carousel().currentCount(), 1) << "a swipe to the right goes back";
    // The count stood at 29 before the first swipe. If that swipe had not restarted it, these
    // beats would advance the carousel to 2 and the next swipe would carry it on to 0.
    beat(20);
    swipe(-120);
    EXPECT_EQ(carousel().currentCount(), 2) << "a swipe to the left goes on";
    beat(20);
    // A tap does not restart it.
    ASSERT_TRUE(driver.tap(tapArea()->self()));
    // 20 beats before the tap and 10 after it make 30, so the carousel advances from 2 and wraps
    // to 0.
    beat(10);
    EXPECT_EQ(carousel().currentCount(), 0);
    // A short or steep drag is no swipe.
    swipe(30);
    EXPECT_EQ(carousel().currentCount(), 0);
}

TEST_F(CarouselTest, WhatATapDoes) {
    // Action 0 opens a list chosen by gt: 1 and 13 ask for songs, 19 for music videos, anything
    // else for nothing. Action 1 plays the attached video, and needs both the item and type 19.
    // Action 4 opens a link if it is a web address; an empty one, a file and a foreign scheme are
    // dropped. An advert that is not ready, or a dialog already open, stops the song list as well.
    struct Case {
        const char* name;
        int act, gt, type;
        bool ready, withVideo, dialogOpen;
        std::string link;
        // What follows: a song page asked, a music-video page asked, a video played, a link opened.
        bool songs, videos, played, linked;
    };
    const Case cases[] = {
        {"song list", 0, 1, 0, true, false, false, "", true, false, false, false},
        {"short song list", 0, 13, 0, true, false, false, "", true, false, false, false},
        {"video list", 0, 19, 0, true, false, false, "", false, true, false, false},
        {"other list", 0, 5, 0, true, false, false, "", false, false, false, false},
        {"not ready", 0, 1, 0, false, false, false, "", false, false, false, false},
        {"a dialog is open", 0, 1, 0, true, false, true, "", false, false, false, false},
        {"video", 1, 19, 19, true, true, false, "", false, false, true, false},
        {"video of type 10", 1, 19, 10, true, true, false, "", false, false, false, false},
        {"video advert without a video", 1, 19, 19, true, false, false, "", false, false, false, false},
        {"link", 4, 0, 0, true, false, false, "http://127.0.0.1:9/i/活动 page.html", false, false, false, true},
        {"link without address", 4, 0, 0, true, false, false, "", false, false, false, false},
        {"file link", 4, 0, 0, true, false, false, "file:///etc/passwd", false, false, false, false},
        {"other scheme", 4, 0, 0, true, false, false, "lirvohd://from=webPlayer&action=play", false, false, false, false},
        {"unknown action", 3, 1, 0, true, false, false, "", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Advert a = adverts(1)[0];
        a.act = c.act, a.gt = c.gt, a.type = c.type, a.link = c.link;
        // A gt of 19 also begins with the 1 that the songList search text ends in. The different
        // cid keeps a video list request from being counted as a song request.
        if (c.gt == 19) a.cid = 129;
        auto ad = advert(a);
        ad->setBReady(c.ready);
        if (c.withVideo) ad->setMvItem(mvItem());
        showWith({ad});
        if (c.dialogOpen) {
            // A second advert opens the dialog, then the advert under test is put back. The tap
            // that follows would ask for its songs if the open dialog did not stop it.
            auto other = advert(adverts(1)[0]);
            carousel().setADTaskList({other});
            ASSERT_TRUE(driver.tap(tapArea()->self()));
            letPushEnd();
            carousel().setADTaskList({ad});
        }
        // Song lists of gt 1 and 13 alike.
        const std::string songList = "<cid>102</cid><gt>1";
        // Counted after the set-up, because opening the other dialog has sent a song request of
        // its own. The checks below compare differences, so requests from earlier rounds don't
        // matter either.
        const size_t songs = postsWith(songList).size(), videos = postsWith(kMVList).size();
        // These two collect across rounds and are checked by size, so they have to start empty.
        mvApp->presented.clear();
        opened.clear();
        // With a dialog open, the carousel lies under it: the tap is sent as the tap area would.
        if (c.dialogOpen) carousel().onSingleTap();
        else ASSERT_TRUE(driver.tap(tapArea()->self()));
        letPushEnd();
        EXPECT_EQ(postsWith(songList).size() - songs, c.songs ? 1u : 0u);
        EXPECT_EQ(postsWith(kMVList).size() - videos, c.videos ? 1u : 0u);
        EXPECT_EQ(mvApp->presented.size(), c.played ? 1u : 0u);
        EXPECT_EQ(opened.size(), c.linked ? 1u : 0u);
        if (c.linked) {
            // The Chinese characters become their UTF-8 bytes in percent form, 活 giving %E6%B4%BB,
            // and the space becomes %20. The rest of the address is unchanged.
            EXPECT_EQ(opened[0], "http://127.0.0.1:9/i/%E6%B4%BB%E5%8A%A8%20page.html");
        }
        if (c.songs || c.videos) {
            EXPECT_TRUE(carousel().isOpenNetList());
            // The two dialogs have different types; casting both to the base pointer lets the
            // conditional yield one type for the comparison.
            EXPECT_EQ(stack->topViewController(), c.songs ? std::static_pointer_cast<ViewController>(carousel().netListViewController())
                                                           : std::static_pointer_cast<ViewController>(carousel().mvListVC()));
        }
        tab->viewWillDisappear(false);
        tab.reset();
        // The navigation stack is released along with the page, as a dialog pushed in this round
        // would otherwise still lie on it.
        stack.reset();
    }
}

TEST_F(CarouselTest, ASongListFollowsTheTappedAdvertPageByPage) {
    auto ads = made(2);
    // Advert 1 gets a gt and gl of its own. A request that wrongly followed the carousel would
    // then carry 13 and 702 in place of 1 and 0.
    ads[1]->setIGT(13);
    ads[1]->setIGL("702");
    showWith(ads);
    ASSERT_TRUE(driver.tap(tapArea()->self()));
    letPushEnd();
    auto dialog = carousel().netListViewController();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getSongListName(), "广告0");
    auto first = lastOpen(kADSongs);
    ASSERT_TRUE(first);
    // Pages hold 30 rows and both bounds are inclusive, so page 0 asks for 0 to 29.
    EXPECT_NE(first->body.find("<cid>102</cid><gt>1</gt><gl>0</gl><sin>0</sin><ein>29</ein>"), std::string::npos) << first->body;

    // The carousel moves on; the dialog still belongs to advert 0.
    carousel().onRightBtn();
    ASSERT_TRUE(first->reply(online_test::listReply(online_test::rows(0, 30), 0, 29, 45)));
    driver.settle();
    EXPECT_EQ(dialog->getArraySize(), 30);
    EXPECT_EQ(dialog->getSongSum(), 45);
    EXPECT_EQ(dialog->dirID(), "ad0");
    // The page number moves on once a page has arrived. Page 1 therefore asks for 30 to 59,
    // although the list has just 45 songs.
    EXPECT_EQ(carousel().requestPage(), 1);
    carousel().requestNextPage();
    auto second = lastOpen("<cid>102</cid>");
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find("<gt>1</gt><gl>0</gl><sin>30</sin><ein>59</ein>"), std::string::npos) << second->body;

    // Its failures, each with its text; a reload asks for the same page again.
    struct Case {
        int32_t code;
        const char* text;
    };
    for (const Case& c : {Case{75, "没有列表数据，请稍候重试。"}, Case{72, "连接超时，请稍候重试。"}, Case{74, "网络连接异常，请检查网络后重试。"}}) {
        SCOPED_TRACE(c.code);
        // In the first round this is the request for the second page; in later rounds it is the
        // reload sent at the end of the round before.
        auto post = lastOpen("<cid>102</cid>");
        ASSERT_TRUE(post);
        // The three ways to fail: an answer without rows, no answer until just after 15 seconds
        // have gone by, and a broken connection.
        if (c.code == 75) ASSERT_TRUE(post->reply(online_test::listReply({}, 30, 29, 45)));
        else if (c.code == 72) driver.advance(15.1);
        else ASSERT_TRUE(post->fail());
        driver.settle();
        EXPECT_TRUE(toastShows(c.text)) << "over rows a failure is a toast";
        driver.advance(2.5);
        carousel().refreshPage();
        auto again = lastOpen("<cid>102</cid>");
        ASSERT_TRUE(again);
        // The failed page did not count, so the start row is still 30.
        EXPECT_EQ(field(again->body, "sin"), 30);
    }
}

TEST_F(CarouselTest, SongListFailuresOnTheFirstPageFillTheErrorPanel) {
    struct Case {
        int32_t code;
        const char* text;
    };
    for (const Case& c : {Case{75, "没有列表数据，请稍候重试。"}, Case{72, "连接超时，请稍候重试。"}, Case{74, "网络连接异常，请检查网络后重试。"}}) {
        SCOPED_TRACE(c.code);
        // One advert is enough, and a new page for each round guarantees a dialog without rows.
        // That is what sends the text to the panel and not to a toast.
        showWith(made(1));
        ASSERT_TRUE(driver.tap(tapArea()->self()));
        letPushEnd();
        auto dialog = carousel().netListViewController();
        ASSERT_TRUE(dialog);
        auto post = lastOpen(kADSongs);
        ASSERT_TRUE(post);
        if (c.code == 75) ASSERT_TRUE(post->reply(online_test::listReply({}, 0, -1, 0)));
        else if (c.code == 72) driver.advance(15.1);
        else ASSERT_TRUE(post->fail());
        driver.settle();
        // Asserted before the text is read, since a text on a hidden panel would tell the user
        // nothing.
        ASSERT_FALSE(dialog->connectErrorView()->isHidden());
        EXPECT_EQ(dialog->connectErrorView()->contentView()->text(), c.text);
        tab->viewWillDisappear(false);
        tab.reset();
        stack.reset();
    }
}

TEST_F(CarouselTest, AMusicVideoListFollowsTheTappedAdvert) {
    auto ads = made(2);
    // Advert 0 alone gets the video list values, so moving the carousel to advert 1 would show up
    // in the next request.
    ads[0]->setIGT(19);
    ads[0]->setICid(129);
    ads[0]->setIGL("hot45");
    showWith(ads);
    ASSERT_TRUE(driver.tap(tapArea()->self()));
    letPushEnd();
    auto dialog = carousel().mvListVC();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getSongListName(), "广告0");
    auto first = lastOpen(kMVList);
    ASSERT_TRUE(first);
    EXPECT_NE(first->body.find("<cid>129</cid><gt>19</gt><gl>hot45</gl><sin>0</sin><ein>29</ein>"), std::string::npos)
        << first->body;
    carousel().onRightBtn();
    ASSERT_TRUE(first->reply(mvReply({}, videos(0, 30), 0, 45)));
    driver.settle();
    EXPECT_EQ(dialog->getArraySize(), 30);
    EXPECT_EQ(dialog->getMVSum(), 45);
    EXPECT_EQ(dialog->dirID(), "ad0");
    EXPECT_EQ(carousel().requestPage(), 1);
    carousel().requestMVListNextPage();
    auto second = lastOpen(kMVList);
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find("<gl>hot45</gl><sin>30</sin><ein>59</ein>"), std::string::npos) << second->body;
    // Rows 30 to 44 are the remaining 15, fewer than the 30 asked for; the dialog adds them to its
    // 30 and holds 45.
    ASSERT_TRUE(second->reply(mvReply({}, videos(30, 15), 30, 45)));
    driver.settle();
    EXPECT_EQ(dialog->getArraySize(), 45);

    // Failures: a page without videos counts as no data.
    struct Case {
        int32_t code;
        const char* text;
    };
    for (const Case& c : {Case{92, "没有列表数据，请稍候重试。"}, Case{75, "没有列表数据，请稍候重试。"},
                          Case{72, "连接超时，请稍候重试。"}, Case{74, "网络连接异常，请检查网络后重试。"}}) {
        SCOPED_TRACE(c.code);
        // The list is complete at this point, yet the call still sends a request. The failures can
        // thus be tried one after the other, and none of them may change the 45 rows.
        carousel().requestMVListNextPage();
        auto post = lastOpen(kMVList);
        ASSERT_TRUE(post);
        if (c.code == 92) ASSERT_TRUE(post->reply(mvReply({}, {}, 45, 45)));
        else if (c.code == 75) ASSERT_TRUE(post->replyWithoutResponse());
        else if (c.code == 72) driver.advance(15.1);
        else ASSERT_TRUE(post->fail());
        driver.settle();
        EXPECT_TRUE(toastShows(c.text));
        EXPECT_EQ(dialog->getArraySize(), 45);
        // Two neighbouring cases expect the same text, so the toast needs time to leave, or the
        // second check could be met by the first one's toast.
        driver.advance(2.5);
    }

    // Closing lets the dialog go; a late page reaches nobody.
    carousel().requestMVListNextPage();
    // Called directly in place of the closing animation whose end it reports. It resets the page
    // number and drops the dialog, so the next advert starts from its first page.
    carousel().onExitRotate3dAnimationEnd(dialog);
    EXPECT_FALSE(carousel().isOpenNetList());
    EXPECT_EQ(carousel().requestPage(), 0);
    EXPECT_FALSE(carousel().mvListVC());
    EXPECT_TRUE(openPostsWith(kMVList).empty());
}

TEST_F(CarouselTest, ThePlayButtonPlaysTheAdvertsSongsAsListTwelve) {
    auto ads = made(2);
    showWith(ads);
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification&) { ++notFolder; });
    // Advert 0 has neither a link nor a video list, so its play button is visible and the tap can
    // land.
    ASSERT_FALSE(carousel().middleButton()->isHidden());
    ASSERT_TRUE(driver.tap("dcHomeImagePagemiddleButton"));
    EXPECT_EQ(notFolder, 1);
    // Stays true while the songs are under way and is cleared when they arrive.
    EXPECT_TRUE(carousel().doFastPlay());
    auto engine = LvPlayEngine::sharePlayEngine();
    // The engine gets the list type and title at the press, before any song is known; the folder
    // id is checked after the reply.
    EXPECT_EQ(engine->playListType(), 12);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("广告0"));
    auto post = lastOpen(kADSongs);
    ASSERT_TRUE(post);
    EXPECT_NE(post->body.find("<gl>0</gl><sin>0</sin><ein>29</ein>"), std::string::npos);
    // The carousel moves on before the songs come; they still play under the pressed advert.
    carousel().onRightBtn();
    ASSERT_TRUE(post->reply(online_test::listReply(online_test::rows(0, 30), 0, 29, 45)));
    driver.settle();
    EXPECT_FALSE(carousel().doFastPlay());
    EXPECT_EQ(engine->playListType(), 12);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("广告0"));
    // The carousel shows advert 1 by now, so ad0 proves that the pressed advert was remembered.
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("ad0"));
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(engine->getPlayItem()->musicId(), std::optional<std::string>("100"));
    EXPECT_FALSE(carousel().isOpenNetList()) << "no dialog opens";

    // A failed quick play shows nothing and leaves the player stopped with the empty list.
    carousel().onLeftBtn();
    // Forgets the calls of the first, successful play, so the empty list below speaks for the
    // failed one alone.
    facade->calls.clear();
    ASSERT_TRUE(driver.tap("dcHomeImagePagemiddleButton"));
    ASSERT_TRUE(lastOpen(kADSongs)->fail());
    driver.settle();
    // The 30 songs of the first play are gone as well: a new press replaces the old list even when
    // its own songs fail to come.
    EXPECT_TRUE(engine->getPlayMusicInfoList().empty());
    EXPECT_EQ(engine->playListType(), 12);
    EXPECT_EQ(facade->calls, std::vector<std::string>{}) << "nothing plays";
    EXPECT_TRUE(driver.findText("网络连接异常，请检查网络后重试。") == nullptr);
}
