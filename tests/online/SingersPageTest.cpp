// The hot singers page: its three pages of singers, pulls, answers for other screens and
// failures, a singer's songs in the dialog and by quick play, the two purposes kept apart, and the
// singers' pictures (loaded by the page's own operations from the local service).
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "online/CategoryFixture.h"
#include "protocol/CActionBase.h"
#include "support/ServiceFixture.h"

using namespace kit;
using namespace online_test;
using testsupport::FakeProtocolServer;

class SingersPageTest : public CategoryTest {
protected:
    // at() throws for an index past the loaded tiles, and a negative index becomes a huge size_t
    // and throws too, so a wrong index fails the test instead of reading stray memory.
    KvFolderPtr tile(int index) const { return singers().itemsArray().at(size_t(index)); }
    // The singers page with its first page of singers (of 180) shown.
    void showFirstPage(int orientation = orientation::LandscapeRight) {
        // The request must be on its way before it can be answered, so the page is shown first.
        // The assertion at the end leaves only this helper when it fails; the calling test runs
        // on.
        showSingers(orientation);
        answerSingers(lastPostWith("<gl>SINGER-0</gl>"));
        ASSERT_EQ(singers().itemsArray().size(), 60u);
    }
    // Opens the tile's dialog by a tap on its picture and lets the push end.
    std::shared_ptr<NetSongListViewController> openSinger(int index) {
        // Calls the page's handler directly, so the tile need not be in sight. The clock then
        // passes the end of the push, and the result is null if no dialog was opened, which is why
        // callers check it.
        singers().handleFolderOpened(tile(index));
        driver.advance(NavigationController::kPushDuration + 0.1);
        return singers().mediaDetailVC();
    }
    // Answers a song request with the page it asks for of a singer of `sum` songs.
    void answerSongs(const std::shared_ptr<FakeProtocolServer::Post>& post, int sum, int firstId = 0) {
        // The reply follows the range in the request, cut at the singer's last song. With sum 35 a
        // request for 0 to 29 gets 30 rows, and one for 30 to 34 gets rows(30, 5). With sum 5 a
        // request for 0 to 29 gets 5 rows and ends at 4. A start past the end gives no rows
        // instead of a negative count. firstId shifts the song ids, so that two singers' songs can
        // be told apart.
        ASSERT_TRUE(post);
        const int sin = field(post->body, "sin"), ein = field(post->body, "ein");
        const int last = std::min(ein, sum - 1);
        ASSERT_TRUE(post->reply(listReply(rows(firstId + sin, std::max(0, last - sin + 1)), sin, last, sum)));
        driver.settle();
    }
    // Untyped, so that a test can hand postAnswer either this page or some unrelated object as the
    // one the answer is for.
    std::shared_ptr<void> page() const { return tab->hotSingerVC(); }
};

TEST_F(SingersPageTest, ThreePagesOfSixtyThenNoneAndTheFooterShowsAllLoaded) {
    showSingers();
    EXPECT_TRUE(singers().activityView()->isAnimating());
    EXPECT_NE(driver.findText("歌手列表获取中..."), nullptr);
    for (int page = 0; page < 3; ++page) {
        // Exactly one request is expected on each turn, so an answered one must no longer be
        // counted here. The pull at the end of a turn produces the request that the next turn
        // finds.
        auto posts = singerListPosts();
        ASSERT_EQ(posts.size(), 1u) << page;
        EXPECT_NE(posts[0]->body.find("<cid>102</cid><gt>0</gt><gl>SINGER-0</gl>"), std::string::npos) << posts[0]->body;
        // Both ends of the range are inclusive: the third turn, page 2, asks for 120 to 179, which
        // completes the 180 singers.
        EXPECT_EQ(field(posts[0]->body, "sin"), 60 * page);
        EXPECT_EQ(field(posts[0]->body, "ein"), 60 * page + 59);
        answerSingers(posts[0]);
        EXPECT_EQ(singers().itemsArray().size(), size_t(60 * (page + 1)));
        EXPECT_EQ(singers().singerPage(), page + 1);
        EXPECT_FALSE(singers().activityView()->isAnimating());
        EXPECT_FALSE(singers().refreshNextPageView()->isHidden());
        // The last turn does not pull, because the footer should by then be in its all-loaded
        // state, checked after the loop.
        if (page < 2) {
            EXPECT_EQ(singers().refreshNextPageView()->getState(), RefreshStatusView::kStateNormal);
            pullUp(singers().contentTable());
            EXPECT_TRUE(singers().isLoadingNextPage());
        }
    }
    // 180 tiles at five to a row.
    EXPECT_EQ(singers().contentTable()->numberOfRowsInSection(0), 36);
    EXPECT_EQ(tile(179)->line1String(), "歌手179");
    EXPECT_EQ(singers().refreshNextPageView()->getState(), RefreshBottomView::kStateAllLoaded);
    // The home page below shares the server, so only the singer lists are counted.
    pullUp(singers().contentTable());
    driver.advance(1);
    EXPECT_TRUE(singerListPosts().empty()) << "no fourth page";
    EXPECT_EQ(singers().refreshNextPageView()->getState(), RefreshBottomView::kStateAllLoaded);
    // Asked on its own, the page only says again that all is loaded, half a second later.
    singers().refreshBottomDidTriggerRefresh(singers().refreshNextPageView());
    // The loading flag is raised although no request goes out, and time alone clears it again.
    EXPECT_TRUE(singers().isLoadingNextPage());
    driver.advance(HotSingerCategoryVC::kNoMoreDelay + 0.1);
    EXPECT_FALSE(singers().isLoadingNextPage());
    EXPECT_TRUE(singerListPosts().empty());
}

TEST_F(SingersPageTest, AnAnswerFromZeroReplacesTheGridAndAPullDownStartsAgain) {
    showFirstPage();
    pullUp(singers().contentTable());
    answerSingers(lastPostWith("<gl>SINGER-0</gl>"));
    ASSERT_EQ(singers().itemsArray().size(), 120u);
    // Holding the old tile keeps it alive, so a new tile cannot be given the same address and the
    // comparison below really tells whether the grid was rebuilt.
    const KvFolderPtr old = tile(0);

    pullDown(singers().contentTable());
    EXPECT_TRUE(singers().isLoadingPrePage());
    EXPECT_TRUE(singers().refreshNextPageView()->isHidden()) << "no next page while the first reloads";
    auto post = lastPostWith("<gl>SINGER-0</gl>");
    ASSERT_TRUE(post);
    EXPECT_EQ(field(post->body, "sin"), 0);
    EXPECT_EQ(field(post->body, "ein"), 59);
    // Numbered from 500, so that the new singers cannot be mistaken for the old ones, which began
    // at 0.
    ASSERT_TRUE(post->reply(singerReply(singerRows(500, 60), 0, 180)));
    driver.settle();
    ASSERT_EQ(singers().itemsArray().size(), 60u) << "the first page replaces the grid";
    EXPECT_NE(tile(0), old);
    EXPECT_EQ(tile(0)->line1String(), "歌手500");
    EXPECT_FALSE(singers().isLoadingPrePage());
    EXPECT_FALSE(singers().refreshNextPageView()->isHidden());
    // The page count starts over with the reload: it had covered two pages before the pull.
    EXPECT_EQ(singers().singerPage(), 1);

    // Any other start extends it, whatever asked for it.
    CCmdNormalList holder;
    // A start other than zero is what makes the page append: 60 tiles plus this one give 61, and
    // tile 0 keeps its caption.
    holder.setStart(60);
    auto row = std::make_unique<CNormalListItem>();
    row->setSongName(std::string("歌手新"));
    holder.items().push_back(std::move(row));
    // The answer is handled inside this call, as the checks follow without a settle; the holder on
    // the stack needs to last no longer than that.
    postAnswer("Hot_NormalNotification", 49, page(), &holder);
    ASSERT_EQ(singers().itemsArray().size(), 61u);
    EXPECT_EQ(tile(60)->line1String(), "歌手新");
    EXPECT_EQ(tile(0)->line1String(), "歌手500");
}

TEST_F(SingersPageTest, AnAnswerForAnotherScreenStillEndsThePagesWaits) {
    showSingers();
    // A first page of one singer, for someone else.
    CCmdNormalList holder;
    // A start of zero would replace the grid if the answer were taken as the page's own. That
    // matters most in the last step, where 60 tiles would shrink to one.
    holder.setStart(0);
    holder.items().push_back(std::make_unique<CNormalListItem>());
    // Any object that is not the page will do, since it stands only for a different asker.
    auto stranger = std::make_shared<int>(0);
    ASSERT_TRUE(singers().activityView()->isAnimating());
    postAnswer("Hot_NormalNotification", 49, stranger, &holder);
    EXPECT_FALSE(singers().activityView()->isAnimating()) << "the spinner stops";
    EXPECT_TRUE(singers().activityTip()->isHidden());
    EXPECT_TRUE(singers().itemsArray().empty()) << "its singers are not this page's";

    answerSingers(lastPostWith("<gl>SINGER-0</gl>"));
    pullUp(singers().contentTable());
    ASSERT_TRUE(singers().isLoadingNextPage());
    ASSERT_EQ(singers().refreshNextPageView()->getState(), RefreshStatusView::kStateLoading);
    // Even a failure code addressed to another screen ends the loading here, yet its toast must
    // not appear on this page.
    postAnswer("Hot_NormalNotification", 72, stranger, &holder);
    EXPECT_FALSE(singers().isLoadingNextPage()) << "the footer's loading ends";
    EXPECT_EQ(singers().refreshNextPageView()->getState(), RefreshStatusView::kStateNormal);
    EXPECT_FALSE(toastShows("请求超时。"));

    pullDown(singers().contentTable());
    ASSERT_TRUE(singers().isLoadingPrePage());
    ASSERT_EQ(singers().refreshPrePageView()->getState(), RefreshStatusView::kStateLoading);
    postAnswer("Hot_NormalNotification", 49, stranger, &holder);
    EXPECT_FALSE(singers().isLoadingPrePage()) << "the header's loading ends";
    EXPECT_EQ(singers().refreshPrePageView()->getState(), RefreshStatusView::kStateNormal);
    EXPECT_EQ(singers().itemsArray().size(), 60u);
}

TEST_F(SingersPageTest, FailedSingerListsShowTheirToasts) {
    showFirstPage();
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {{72, "请求超时。"}, {73, "连接错误，请检查网络。"}, {74, "连接错误，请检查网络。"},
                 {75, "没有列表数据，请稍候重试。"}};
    // Each failure must leave the 60 tiles in place. The three seconds let a toast go before the
    // next code is tried; 73 and 74 share one text, so a toast left over from the first would let
    // the second pass unseen.
    for (const auto& c : cases) {
        CCmdNormalList holder;
        postAnswer("Hot_NormalNotification", c.code, page(), &holder);
        EXPECT_TRUE(toastShows(c.text)) << c.code;
        EXPECT_EQ(singers().itemsArray().size(), 60u);
        driver.advance(3);
    }
    // The service's own failures reach the same texts: a time-out and an empty list.
    pullUp(singers().contentTable());
    // Just past the limit, so the request ends by its own timer without any reply from the server.
    driver.advance(CActionBase::kRequestTimeout + 0.1);
    EXPECT_TRUE(toastShows("请求超时。"));
    driver.advance(3);
    pullUp(singers().contentTable());
    lastPostWith("<gl>SINGER-0</gl>")->reply(singerReply({}, 0, 0));
    driver.settle();
    EXPECT_TRUE(toastShows("没有列表数据，请稍候重试。"));
}

TEST_F(SingersPageTest, ADialogShowsThirtySongsAPageAndNeverAsksPastTheSingersLastSong) {
    showFirstPage();
    auto dialog = openSinger(3);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(singers().isOpenNetList());
    EXPECT_EQ(singers().openedItem(), tile(3));
    EXPECT_EQ(stack->topViewController(), dialog);
    EXPECT_EQ(dialog->getSongListName(), "歌手3");
    EXPECT_EQ(dialog->kvFolder(), tile(3));
    EXPECT_NE(driver.findText(NetSongListViewController::kLoadingTip), nullptr);
    // For these tiles the id in gl is 300 plus the tile's index, so tile 3 asks for 303 and tile 0
    // for 300.
    auto post = lastPostWith("<cid>102</cid><gt>3</gt><gl>303</gl>");
    ASSERT_TRUE(post);
    EXPECT_EQ(field(post->body, "sin"), 0);
    EXPECT_EQ(field(post->body, "ein"), 29);
    answerSongs(post, 35);
    EXPECT_EQ(dialog->getArraySize(), 30);
    // Tile 1 yields the same folder id in the quick play test, so the value does not depend on
    // which singer was opened.
    EXPECT_EQ(dialog->dirID(), "304000");
    EXPECT_EQ(dialog->getSongSum(), 35);
    EXPECT_EQ(singers().songOfSingerPage(), 1);

    pullPastEnd(dialog);
    post = lastPostWith("<gl>303</gl>");
    ASSERT_TRUE(post);
    // A full second page would run from 30 to 59; the total of 35 learned from the first answer
    // cuts it to 34.
    EXPECT_EQ(field(post->body, "sin"), 30);
    EXPECT_EQ(field(post->body, "ein"), 34) << "the singer's total less one";
    answerSongs(post, 35);
    EXPECT_EQ(dialog->getArraySize(), 35);
    // With all 35 songs loaded the footer is gone altogether, unlike the singers grid, whose
    // footer stays and says that all is loaded.
    EXPECT_EQ(dialog->refreshBottomView(), nullptr);

    // A row plays the singer's songs as an online singer's list.
    dialog->didSelectRowAtIndexPath(dialog->contentTable(), {0, 2});
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->playListType(), 7);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("歌手3"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("304000"));

    // Closed, the dialog goes; the next singer starts at its first page.
    ASSERT_TRUE(driver.tap("dcSongListDialogkillButton"));
    // Gives the closing dialog time to leave before its state is checked. The song page count must
    // return to zero, or the next singer's first request would not begin at song 0.
    driver.advance(1);
    EXPECT_FALSE(singers().isOpenNetList());
    EXPECT_EQ(singers().mediaDetailVC(), nullptr);
    EXPECT_EQ(singers().songOfSingerPage(), 0);
    openSinger(4);
    EXPECT_EQ(field(lastPostWith("<gl>304</gl>")->body, "sin"), 0);
}

TEST_F(SingersPageTest, AQuickPlayPlaysTheSingersFirstSongsAsTypeSevenAndMarksTheTile) {
    showFirstPage();
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification& n) {
        // Adds one only when the notification carries this page as its object, so a notification
        // from elsewhere does not count.
        notFolder += n.objectAs<HotSingerCategoryVC>() == tab->hotSingerVC();
    });
    auto row = singerRowsShown().front();
    // The second tile of the first row is tile 1. Its selectView starts the quick play, while a
    // tap on iconView opens the dialog.
    ASSERT_TRUE(driver.tap(row->folderViews()[1]->selectView()->self()));
    EXPECT_EQ(notFolder, 1);
    // The mark and the quick play flag are set at the tap, before any song has arrived. The answer
    // clears the flag and leaves the mark.
    EXPECT_TRUE(tile(1)->isSelected());
    EXPECT_TRUE(singers().isFastPlay());
    auto post = lastPostWith("<gl>301</gl>");
    ASSERT_TRUE(post);
    EXPECT_EQ(field(post->body, "sin"), 0);
    EXPECT_EQ(field(post->body, "ein"), 29);
    answerSongs(post, 35);
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->playListType(), 7);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("歌手1"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("304000"));
    // One page of the singer's 35 songs is queued; quick play does not go on to fetch the other
    // five.
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 30u);
    EXPECT_NE(std::find(facade->calls.begin(), facade->calls.end(), "play"), facade->calls.end());
    EXPECT_FALSE(singers().isFastPlay());
    EXPECT_TRUE(tile(1)->isSelected());
    EXPECT_EQ(singers().playedItem(), tile(1));

    // Another tile's quick play moves the mark; one without a caption plays as "未知列表".
    tile(2)->setLine1String("");
    singers().handleFolderSelected(tile(2));
    // The old mark goes as soon as the new tile is chosen, while the new singer's songs are still
    // on their way.
    EXPECT_FALSE(tile(1)->isSelected());
    answerSongs(lastPostWith("<gl>302</gl>"), 5);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("未知列表"));

    // A grid built while a singer plays marks that singer.
    singers().handleFolderSelected(tile(5));
    answerSongs(lastPostWith("<gl>305</gl>"), 5);
    pullDown(singers().contentTable());
    answerSingers(lastPostWith("<gl>SINGER-0</gl>"));
    // The reload has replaced the tile objects, so tile(5) is a new one here. The mark and
    // playedItem have to move to it; a comparison by pointer with the old tile would lose both.
    EXPECT_TRUE(tile(5)->isSelected());
    EXPECT_EQ(singers().playedItem(), tile(5));
}

TEST_F(SingersPageTest, SongFailuresShowTheirTextsAndUnmarkThePlayedTile) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* text;
    };
    // Every action runs twice, once for a quick play and once for a dialog. The request is looked
    // up when the action runs, not when the table is built, so it hits the newest song request.
    const Case cases[] = {
        {"time-out", [this] { driver.advance(CActionBase::kRequestTimeout + 0.1); }, "连接超时，请稍候重试。"},
        {"network error", [this] { songPosts().back()->fail(); }, "网络连接异常，请检查网络后重试。"},
        {"no response", [this] { songPosts().back()->replyWithoutResponse(); }, "载入歌曲列表失败，请重新载入。"},
        {"empty list", [this] { songPosts().back()->reply(listReply({}, 0, 0, 0)); }, "载入歌曲列表失败，请重新载入。"},
    };
    showFirstPage();
    for (const Case& c : cases) {
        // A quick play: the text as a toast.
        singers().handleFolderSelected(tile(2));
        // Makes sure the mark was there, as its absence after the failure would prove nothing
        // otherwise.
        ASSERT_TRUE(tile(2)->isSelected());
        c.fail();
        driver.settle();
        EXPECT_FALSE(tile(2)->isSelected()) << c.what;
        EXPECT_FALSE(singers().isFastPlay()) << c.what;
        EXPECT_TRUE(toastShows(c.text)) << c.what;
        // The last two cases share a text, so the toast must be gone before the next round starts.
        driver.advance(3);
        // The open dialog's page: the text in its error panel, and the played tile loses its mark.
        singers().handleFolderSelected(tile(4));
        // Tile 4 is given five songs and so becomes the played tile. The dialog then opened
        // belongs to tile 0, which shows that a failure there takes the mark from the played tile
        // and not from the dialog's own.
        answerSongs(songPosts().back(), 5);
        ASSERT_TRUE(tile(4)->isSelected());
        auto dialog = openSinger(0);
        ASSERT_TRUE(dialog);
        c.fail();
        driver.settle();
        EXPECT_FALSE(tile(4)->isSelected()) << c.what;
        EXPECT_FALSE(dialog->connectErrorView()->isHidden()) << c.what;
        EXPECT_EQ(dialog->connectErrorView()->contentView()->text(), c.text) << c.what;
        // Its reload asks for the same page again.
        ASSERT_TRUE(driver.tap(dialog->connectErrorView()->reloadButton()->self()));
        // The failed page was never counted as loaded, so the reload starts at song 0 again.
        EXPECT_EQ(field(lastPostWith("<gl>300</gl>")->body, "sin"), 0);
        // The dialog must be closed before the next case, which begins with a quick play and
        // expects its failure as a toast.
        dialog->onClose();
        driver.advance(3);
    }
}

TEST_F(SingersPageTest, NoSessionIsANetworkFailure) {
    // The grid is loaded while the session still stands, so that the refusal below can touch only
    // the song request.
    showFirstPage();
    // The session the request waits for is refused.
    CSessionMgr::resetForTesting();
    singers().handleFolderSelected(tile(2));
    // The newest request at this point is the one for a session; the songs are not asked for until
    // it is granted.
    ASSERT_TRUE(server.last());
    server.last()->fail();
    driver.settle();
    EXPECT_FALSE(tile(2)->isSelected());
    EXPECT_TRUE(toastShows("网络连接异常，请检查网络后重试。"));
}

TEST_F(SingersPageTest, AQuickPlayWaitingWhenAnotherSingersDialogOpensKeepsItsOwnSongs) {
    showFirstPage();
    // Two song requests are now open at once, for tile 1 by quick play and for tile 6 by its
    // dialog. The quick play is answered first, while the dialog is on top, which is when a mix-up
    // would show.
    singers().handleFolderSelected(tile(1));
    auto quick = lastPostWith("<gl>301</gl>");
    auto dialog = openSinger(6);
    auto pageOne = lastPostWith("<gl>306</gl>");
    ASSERT_TRUE(quick && pageOne && dialog);
    // Ids from 500 mark these songs: the first becomes "10500", whereas the dialog's first,
    // numbered from 0, becomes "100".
    answerSongs(quick, 35, 500);
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("歌手1"));
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 30u);
    EXPECT_EQ(engine->getPlayMusicInfoList()[0]->musicId(), std::optional<std::string>("10500"));
    EXPECT_EQ(dialog->getArraySize(), 0) << "the quick play's songs stay out of the dialog";
    // The page count belongs to the dialog, so a quick play's answer must not advance it;
    // otherwise the dialog would skip its own first songs.
    EXPECT_EQ(singers().songOfSingerPage(), 0);

    answerSongs(pageOne, 12);
    ASSERT_EQ(dialog->getArraySize(), 12);
    EXPECT_EQ(dialog->songArray()[0]->musicId(), std::optional<std::string>("100"));
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("歌手1")) << "the dialog's page plays nothing";
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 30u);
}

TEST_F(SingersPageTest, FiveTilesARowInLandscapeFourInPortrait) {
    showFirstPage();
    auto* table = singers().contentTable();
    EXPECT_EQ(singers().itemCountPerLine(), 5);
    // 60 tiles at five to a row; upright, four to a row make 15. The margins are even both ways:
    // 18 + 988 + 18 = 1024 and 12 + 744 + 12 = 768.
    EXPECT_EQ(table->numberOfRowsInSection(0), 12);
    EXPECT_EQ(table->frame(), (Rect{18, 0, 988, 506}));
    EXPECT_EQ(singers().view()->frame(), (Rect{0, 40, 1024, 506}));
    EXPECT_EQ(singers().refreshPrePageView()->frame(), (Rect{0, -42, 1024, 60}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 236);
    // The footer is centred on the end of the content, so it has to move when the turn changes the
    // number of rows.
    EXPECT_EQ(singers().refreshNextPageView()->center().y, table->contentSize().height);
    // A frame no layout would choose: if turning from one landscape side to the other laid the
    // page out again, it would be overwritten.
    table->setFrame({1, 1, 1, 1});
    turn(orientation::LandscapeLeft);
    EXPECT_EQ(table->frame(), (Rect{1, 1, 1, 1})) << "nothing moves within landscape";
    turn(orientation::Portrait);
    EXPECT_EQ(singers().itemCountPerLine(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 15);
    EXPECT_EQ(table->frame(), (Rect{12, 0, 744, 766}));
    EXPECT_EQ(singers().view()->frame(), (Rect{0, 40, 768, 766}));
    EXPECT_EQ(singers().activityView()->frame(), (Rect{329, 330, 30, 30}));
    EXPECT_EQ(singers().refreshPrePageView()->frame().x(), -160);
    EXPECT_EQ(singers().refreshNextPageView()->center().y, table->contentSize().height);
    auto row = std::dynamic_pointer_cast<KvFolderCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    // With four tiles to a row the second row begins at tile 4; left as it was in landscape it
    // would begin at tile 5.
    EXPECT_EQ(row->getFolderArray().front(), tile(4));
}

TEST_F(SingersPageTest, ADragOnTheTilesScrollsTheGridAndOpensNothing) {
    showFirstPage();
    auto* table = singers().contentTable();
    auto view = singerRowsShown().front()->folderViews()[1];
    // A null target converts to the window's coordinates, which the drag takes. The end point is
    // worked out inside the table, 200 higher, and converted back, so the drag runs along the
    // table's own vertical axis.
    const Point picture = view->iconView()->convertPointTo(view->iconView()->bounds().center(), nullptr);
    const Point inTable = table->convertPointFrom(picture, nullptr);
    const Point higher = table->convertPointTo({inTable.x, inTable.y - 200}, nullptr);
    driver.drag(picture, higher);
    driver.settle();
    // The finger moves 200; the lower bound leaves room for the part of the drag spent before
    // scrolling begins.
    EXPECT_GT(table->contentOffset().y, 150) << "the grid follows the finger";
    EXPECT_FALSE(singers().isOpenNetList());
    EXPECT_FALSE(singers().isFastPlay());
    EXPECT_TRUE(songPosts().empty());
    // A tap still opens the tile.
    table->setContentOffset({0, 0});
    driver.settle();
    // The row is fetched again after the scroll back, because the cells may have been given other
    // tiles meanwhile.
    auto shown = singerRowsShown().front()->folderViews()[0];
    ASSERT_TRUE(driver.tap(shown->iconView()->self()));
    EXPECT_TRUE(singers().isOpenNetList());
    EXPECT_EQ(singers().openedItem(), shown->folder());
}

// ---- Pictures ----

class SingerPicturesTest : public SingersPageTest {
protected:
    // The tiles in sight that have no picture, by their picture keys.
    std::set<std::string> shownWithoutPicture() const {
        // A set, so tiles sharing a picture key count once. Its size is a number of keys, not of
        // tiles.
        std::set<std::string> keys;
        for (const auto& row : singerRowsShown())
            for (const auto& t : row->getFolderArray())
                if (!t->iconImage()) keys.insert(t->identification());
        return keys;
    }
    std::vector<std::shared_ptr<ImageLoaderOperation>> loads() const {
        std::vector<std::shared_ptr<ImageLoaderOperation>> out;
        // Cancelled loads that have not ended yet are still in the queue and are returned too;
        // callers that care must filter them out.
        for (const auto& op : singers().queue()->operations())
            if (auto load = std::dynamic_pointer_cast<ImageLoaderOperation>(op)) out.push_back(load);
        return out;
    }
    // The singers as the service gives them: picture keys of its catalogue, the eighth finding none.
    void answerServiceSingers() {
        const auto& catalogue = lirvo::test::testCatalogue()["singers"];
        auto shown = singerRows(0, 60);
        for (size_t i = 0; i < shown.size(); ++i) {
            // Drops "pic/" in front and ".png" behind, eight characters in all:
            // "pic/singer_3001.png" has 19, so 11 remain and the key becomes "pic/c/singer_3001_".
            // The key ends in an underscore because the size and extension are added on loading,
            // as in "singer_missing_150.jpg". The catalogue is reused from its start when it is
            // shorter than the 60 tiles.
            std::string picture = catalogue[i % catalogue.size()]["picture"].get<std::string>();  // "pic/singer_3001.png"
            shown[i].icon = i == 7 ? "pic/c/singer_missing_" : "pic/c/" + picture.substr(4, picture.size() - 8) + "_";
        }
        ASSERT_TRUE(lastPostWith("<gl>SINGER-0</gl>")->reply(singerReply(shown, 0, 180)));
        driver.settle();
    }
    std::vector<lirvo::service::LoggedRequest> pictureGets() const {
        return lirvo::test::testService().requestsTo("/pic/c/");
    }
};

TEST_F(SingerPicturesTest, TheTilesInSightLoadTheirPicturesAndTheOneWithoutStaysBare) {
    usePictureService();
    showSingers();
    answerServiceSingers();
    ASSERT_TRUE(waitFor([&] { return shownWithoutPicture().size() == 1; }));
    EXPECT_EQ(*shownWithoutPicture().begin(), "pic/c/singer_missing_");
    // The log is read only once the queue is empty, so no request can still be added while it is
    // being counted.
    ASSERT_TRUE(singers().queue()->waitUntilAllOperationsAreFinished(20));
    // Only the tiles in sight were asked for, each once, in the picture's size.
    std::set<std::string> asked;
    int missing = 0;
    for (const auto& r : pictureGets()) {
        asked.insert(r.path);
        if (r.path != "/pic/c/singer_missing_150.jpg") continue;
        // Counted apart from the set, with a lower bound only, since a tile left without a picture
        // may be asked for again.
        ++missing;
        EXPECT_EQ(r.status, 404);
    }
    const size_t inSight = singerRowsShown().size() * 5;
    EXPECT_LE(asked.size(), inSight);
    EXPECT_EQ(asked.size(), 12u) << "eleven catalogue pictures and the missing one in sight";
    EXPECT_GE(missing, 1);
    for (const auto& row : singerRowsShown())
        for (const auto& view : row->folderViews())
            if (view->folder() && view->folder()->iconImage()) {
                EXPECT_EQ(view->iconView()->image(), view->folder()->iconImage()) << view->folder()->line1String();
            }
    // One entry for each tile that got a picture, even where two tiles share the same one; the
    // bare tile has none.
    EXPECT_EQ(singers().imageLimitArray().size(), inSight - 1);

    // Turned upright, the grid shows more rows: their tiles load their pictures without a scroll.
    turn(orientation::Portrait);
    // Confirms that more tiles really came into sight, as the wait below could otherwise succeed
    // at once on the pictures already loaded.
    ASSERT_GT(singerRowsShown().size() * 4, inSight);
    ASSERT_TRUE(waitFor([&] { return shownWithoutPicture() == std::set<std::string>{"pic/c/singer_missing_"}; }));

    // The dialog of a singer with a picture shows it.
    auto dialog = openSinger(0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->listImageView()->image(), tile(0)->iconImage());
}

TEST_F(SingerPicturesTest, OnlyTilesInSightWithoutAPictureAreAskedForAndEachScrollCancelsTheQueueFirst) {
    usePictureService();
    // Held: every picture stays on its way.
    lirvo::test::testService().addFault({.pathPrefix = "/pic/c/", .stall = true});
    showSingers();
    answerServiceSingers();
    // The picture is set by hand while the load for tile 0 is still held. The next call cancels
    // the earlier loads and queues the tiles in sight afresh, now without this one.
    tile(0)->setIconImage(Image::named("favorite_cover.png"));
    singers().requestVisibleFolderImages();
    // (Loads cancelled before may still be ending.)
    auto first = loads();
    std::erase_if(first, [](const auto& op) { return op->isCancelled(); });
    std::set<std::string> queued;
    for (const auto& op : first) queued.insert(op->imageUrl.value_or(""));
    EXPECT_EQ(queued, shownWithoutPicture());
    for (const auto& op : first) EXPECT_NE(op->obj, tile(0)) << "a tile with a picture is not asked for";
    // Counted by tile this time, because the sets compared above merge tiles that share a picture
    // key.
    size_t bare = 0;
    for (const auto& row : singerRowsShown())
        for (const auto& t : row->getFolderArray()) bare += !t->iconImage();
    EXPECT_EQ(first.size(), bare) << "one load a tile";

    // A scroll: what was queued is cancelled before the tiles now in sight are queued.
    auto* table = singers().contentTable();
    // The finger travels 300 upwards, more than the height of one row, 236, so at least one new
    // row should come into sight.
    driver.drag(table->convertPointTo({300, 400}, nullptr), table->convertPointTo({300, 100}, nullptr));
    driver.settle();
    // The operations are held here by shared pointers, so they can still be asked after the queue
    // has let them go.
    for (const auto& op : first) EXPECT_TRUE(op->isCancelled());
    auto now = loads();
    std::set<std::string> requeued;
    for (const auto& op : now)
        if (!op->isCancelled()) requeued.insert(op->imageUrl.value_or(""));
    EXPECT_EQ(requeued, shownWithoutPicture());
    EXPECT_NE(requeued, queued) << "other tiles came into sight";
    // Frees the held requests, so that no load is left waiting on the service when the test ends.
    lirvo::test::testService().releaseStalls();
}

TEST_F(SingerPicturesTest, TheHundredAndFirstPictureDropsTheFirstAndLeavingDropsThoseNotInSight) {
    showFirstPage();
    pullUp(singers().contentTable());
    answerSingers(lastPostWith("<gl>SINGER-0</gl>"));
    ASSERT_EQ(singers().itemsArray().size(), 120u);
    singers().contentTable()->setContentOffset({0, 0});
    driver.settle();
    auto picture = std::make_shared<ImageData>();
    picture->width = picture->height = 2;
    // Two by two pixels at four bytes each.
    picture->rgba.assign(16, 200);
    auto report = [&](int index) {
        // An operation built by hand and never queued: the page is told of its result directly, so
        // the order of the pictures is fixed by the test and not by threads. obj ties the result
        // to its tile.
        auto op = ImageLoaderOperation::initWithUrl(tile(index)->identification(), std::nullopt);
        op->obj = tile(index);
        singers().imageLoaderOperation(op.get(), picture, 0);
    };
    // Loaded from the last tile back, so that the first ones loaded lie out of sight.
    for (int i = 119; i >= 19; --i) report(i);
    // Tiles 119 down to 19 make 101 reports, one over the limit, so the earliest, tile 119, loses
    // its picture and 118 to 19 keep theirs.
    EXPECT_EQ(singers().imageLimitArray().size(), 100u);
    EXPECT_FALSE(tile(119)->iconImage()) << "the 101st picture drops the first one's";
    EXPECT_TRUE(tile(118)->iconImage());
    EXPECT_TRUE(tile(19)->iconImage());
    // A report without a picture changes nothing.
    auto failed = ImageLoaderOperation::initWithUrl(tile(0)->identification(), std::nullopt);
    failed->obj = tile(0);
    singers().imageLoaderOperation(failed.get(), nullptr, 74);
    EXPECT_FALSE(tile(0)->iconImage());
    // The tiles in sight load theirs and show them; an open dialog of one of them shows it too.
    auto dialog = openSinger(3);
    ASSERT_TRUE(dialog);
    // Ten more pictures push out the ten oldest, tiles 118 to 109. That is why 110 is bare below
    // and 108 is not, and the count stays at 100.
    for (int i = 0; i < 10; ++i) report(i);
    auto row = singerRowsShown().front();
    EXPECT_EQ(row->folderViews()[0]->iconView()->image(), tile(0)->iconImage());
    EXPECT_EQ(dialog->listImageView()->image(), tile(3)->iconImage());
    EXPECT_EQ(singers().imageLimitArray().size(), 100u);
    EXPECT_FALSE(tile(110)->iconImage());
    EXPECT_TRUE(tile(108)->iconImage());

    // Leaving keeps pictures for tiles in sight only. 15 tiles are in sight, but just the first
    // ten were given a picture, so ten entries remain and tiles 19 to 108 lose theirs.
    singers().viewDidDisappear(false);
    std::set<KvFolderPtr> inSight;
    for (const auto& r : singerRowsShown())
        for (const auto& t : r->getFolderArray()) inSight.insert(t);
    ASSERT_EQ(inSight.size(), 15u);
    for (const auto& t : singers().itemsArray())
        if (!inSight.count(t)) {
            EXPECT_FALSE(t->iconImage()) << t->line1String();
        }
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(tile(i)->iconImage()) << i;
    EXPECT_EQ(singers().imageLimitArray().size(), 10u);
}

TEST_F(SingerPicturesTest, ALoadFinishingAfterThePageLeftReachesNobody) {
    usePictureService();
    showSingers();
    answerServiceSingers();
    // A weak pointer, so the test itself does not keep the page alive.
    std::weak_ptr<HotSingerCategoryVC> page = tab->hotSingerVC();
    // The loads end on their threads; their reports wait for the main loop, which does not turn.
    ASSERT_TRUE(page.lock()->queue()->waitUntilAllOperationsAreFinished(20));
    // Everything here that could own the page is released in turn. If a report waiting for the
    // main loop held the page strongly, it would not have expired below.
    stack.reset();
    tab.reset();
    host->removeFromSuperview();
    host.reset();
    EXPECT_TRUE(page.expired());
    // Only now do the waiting reports run, with the page already destroyed. Nothing is compared
    // afterwards: the test passes if they find no receiver and end quietly.
    RunLoop::main().runPending();
    driver.advance(1);
}
