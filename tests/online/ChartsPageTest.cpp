// The charts page: its fifteen tiles and their requests, the grid in each orientation, opening a
// chart's dialog page by page, quick plays, failures, and the two purposes kept apart.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "protocol/CActionBase.h"
#include "online/OnlineFixture.h"
#include "shell/KvFolderCell.h"

using namespace kit;
using namespace online_test;

// Adds two helpers to the online fixture: one reads the facade's outstanding chart messages, the
// other posts an answer that belongs to no page.
class ChartsPageTest : public OnlineTest {
protected:
    // Keeps the facade's order, so back() is the newest chart message; the tests compare it with
    // the tile just selected.
    std::vector<uint32_t> messagesInFlight() const {
        std::vector<uint32_t> out;
        // The home page, shown first, asks for its adverts (5) and songs (47) meanwhile.
        for (const auto& a : LvFacade::SharedInstance().messages())
            if (a->messageNumber() != 5 && a->messageNumber() != 47) out.push_back(a->messageNumber());
        return out;
    }
    // A chart reply posted for someone else.
    void postForAnother(int32_t code) {
        // A fresh object stands for the requester, so its identity matches no page. The holder
        // lives on the stack and goes into the envelope by pointer, which is why the driver
        // settles before it goes out of scope.
        auto stranger = std::make_shared<int>(0);
        CCmdNormalList holder;
        holder.setTotal(5);
        auto env = std::make_shared<MsgResponseData>(7, code, stranger, &holder);
        NotificationCenter::defaultCenter().post(Notification{"Bill_NormalNotification", env, nullptr, {}});
        driver.settle();
    }
};

TEST_F(ChartsPageTest, FifteenTilesInTableOrderEachSendingItsOwnMessage) {
    showCharts();
    const auto& items = charts().itemsArray();
    ASSERT_EQ(items.size(), 15u);
    const char* names[] = {"新歌榜", "总榜", "华语榜", "日韩榜", "欧美榜", "iTunes榜", "香港商业电台榜", "香港电台榜",
                           "美国公告牌", "英国UK榜", "Channel[V]", "香港新城榜", "幽浮劲碟榜", "日本公信榜", "韩国MNET榜"};
    // The page puts 302 in front of these, so the first tile's dirID is 30209005. The three arrays
    // run in step with the tile index, and adding or moving a chart means changing all of them.
    const char* ids[] = {"09005", "09000", "09001", "09002", "09003", "10123", "10112", "10113",
                         "10108", "10107", "10102", "10104", "10117", "10105", "10106"};
    const uint32_t messages[] = {26, 27, 28, 29, 30, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
    for (int i = 0; i < 15; ++i) {
        const auto& t = items[size_t(i)];
        EXPECT_EQ(t->itemIndex(), i);
        EXPECT_EQ(t->line1String(), names[i]);
        EXPECT_EQ(t->identification(), names[i]);
        EXPECT_EQ(t->itemType(), kKvFolderChart);
        EXPECT_TRUE(t->isShowSelected());
        EXPECT_TRUE(t->iconImage()) << names[i] << ": the chart's picture";
        charts().handleFolderSelected(t);
        EXPECT_EQ(charts().dirID(), std::string("302") + ids[i]);
        // No request is answered in this loop, so the selections pile up: after tile 4 there are
        // five messages in flight, the newest being 30.
        ASSERT_EQ(messagesInFlight().size(), size_t(i + 1));
        EXPECT_EQ(messagesInFlight().back(), messages[i]) << names[i];
        auto post = lastChartPost();
        EXPECT_EQ(field(post->body, "sin"), 0);
        EXPECT_EQ(field(post->body, "ein"), 29);
    }
    // A tile outside the table asks nothing.
    auto stray = std::make_shared<KvFolder>();
    // Valid indexes run from 0 to 14, so 15 is the first one outside.
    stray->setItemIndex(15);
    charts().handleFolderSelected(stray);
    EXPECT_EQ(messagesInFlight().size(), 15u);
}

TEST_F(ChartsPageTest, PagesAreThirtySongsAndNoneEndsPastTheHundredth) {
    struct Case {
        int page, start, end;
    };
    // The start is 30 times the page and the end is 29 further on, held at 99. Page 3 would end at
    // 119 and is cut to 90 to 99, ten songs. Page 4 starts at 120 and still ends at 99; a start
    // beyond its end marks a page that is not to be requested.
    for (const Case& c : {Case{0, 0, 29}, Case{1, 30, 59}, Case{2, 60, 89}, Case{3, 90, 99}, Case{4, 120, 99}}) {
        const FacadeListRequest r = HotAlbumCategoryVC::pageRequest(c.page, kKvFolderChart);
        EXPECT_EQ(r.startIndex, c.start) << c.page;
        EXPECT_EQ(r.endIndex, c.end) << c.page;
        EXPECT_EQ(r.callerTag, kKvFolderChart);
        EXPECT_EQ(r.gt, 0);
        EXPECT_FALSE(r.gl);
    }
}

TEST_F(ChartsPageTest, FiveTilesARowInLandscapeFourInPortrait) {
    showCharts();
    auto* table = charts().contentTable();
    EXPECT_EQ(charts().itemCountPerLine(), 5);
    // Fifteen tiles at five a row fill three rows exactly, so row 1 begins with tile 5.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->frame(), (Rect{18, 0, 988, 506}));
    EXPECT_EQ(charts().view()->frame(), (Rect{0, 40, 1024, 506}));
    auto row = std::dynamic_pointer_cast<KvFolderCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getFolderArray().size(), 5u);
    EXPECT_EQ(row->getFolderArray().front(), tile(5));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 236);

    // Within landscape nothing is laid out again.
    table->setFrame({1, 1, 1, 1});
    turn(orientation::LandscapeLeft);
    EXPECT_EQ(table->frame(), (Rect{1, 1, 1, 1}));

    turn(orientation::Portrait);
    EXPECT_EQ(charts().itemCountPerLine(), 4);
    // Four a row needs four rows, the last beginning at tile 12 and holding the three left over.
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->frame(), (Rect{12, 0, 744, 766}));
    EXPECT_EQ(charts().view()->frame(), (Rect{0, 40, 768, 766}));
    row = std::dynamic_pointer_cast<KvFolderCell>(table->cellForRowAtIndexPath({0, 3}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getFolderArray().size(), 3u);
    EXPECT_EQ(row->getFolderArray().front(), tile(12));
}

TEST_F(ChartsPageTest, AQuickPlayPlaysTheFirstPageUnderTheChartsNameAndMarksTheTile) {
    showCharts();
    int notFolder = 0;
    auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification& n) {
        // Counts only notifications whose object is this page, so another sender cannot satisfy
        // the check.
        notFolder += n.objectAs<HotAlbumCategoryVC>() == tab->hotAlbumVC();
    });
    charts().handleFolderSelected(tile(1));
    // Already sent when the chart is selected, before any songs have arrived.
    EXPECT_EQ(notFolder, 1);
    EXPECT_TRUE(tile(1)->isSelected());
    EXPECT_TRUE(charts().isFastPlay());
    // The total is 120, yet only the first page's 30 songs become the play list; a quick play asks
    // for no more.
    answerPage(lastChartPost(), 120);
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->playListType(), 6);
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("总榜"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("30209000"));
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 30u);
    EXPECT_NE(std::find(facade->calls.begin(), facade->calls.end(), "play"), facade->calls.end());
    EXPECT_FALSE(charts().isFastPlay());
    // The page index counts pages received by a dialog, so a quick play's answer must not move it.
    EXPECT_EQ(charts().requestPageIndex(), 0) << "no dialog was open";
    EXPECT_TRUE(tile(1)->isSelected());
    EXPECT_EQ(charts().playedItem(), tile(1));
    // Another chart's quick play moves the mark.
    charts().handleFolderSelected(tile(3));
    EXPECT_FALSE(tile(1)->isSelected());
    EXPECT_TRUE(tile(3)->isSelected());
    // A grid built while a chart plays marks it.
    auto again = std::make_shared<HotAlbumCategoryVC>();
    // Loading the view builds the grid. Tile 3's request has no answer yet, so the engine still
    // holds the list of tile 1, and that is the tile the new grid marks.
    again->view();
    EXPECT_TRUE(again->itemsArray()[1]->isSelected());
    EXPECT_EQ(again->playedItem(), again->itemsArray()[1]);
}

TEST_F(ChartsPageTest, FailuresShowTheirTextsAndUnmarkThePlayedTile) {
    struct Case {
        const char* what;
        // Run twice per case, first on a quick play and then on a dialog's page. The post is
        // looked up at the moment of the call, so each run fails the newest request.
        std::function<void()> fail;
        const char* text;
    };
    const Case cases[] = {
        {"time-out", [this] { driver.advance(CActionBase::kRequestTimeout + 0.1); }, "请求超时!"},
        {"network error", [this] { lastChartPost()->fail(); }, "网络连接异常，请检查网络后重试。"},
        {"no response", [this] { lastChartPost()->replyWithoutResponse(); }, "没有列表数据，请稍候重试。"},
        {"empty list", [this] { lastChartPost()->reply(listReply({}, 0, 0, 0)); }, "没有列表数据，请稍候重试。"},
    };
    showCharts();
    // All cases share one page, so every round has to end with the dialog closed and time passed
    // for its messages to go.
    for (const Case& c : cases) {
        // A quick play: the text as a toast.
        charts().handleFolderSelected(tile(2));
        ASSERT_TRUE(tile(2)->isSelected());
        c.fail();
        driver.settle();
        EXPECT_FALSE(tile(2)->isSelected()) << c.what;
        EXPECT_FALSE(charts().isFastPlay()) << c.what;
        EXPECT_TRUE(toastShows(c.text)) << c.what;
        // The last two cases expect the same text, so a toast left over from one could be taken
        // for the other's.
        driver.advance(3);
        // The open dialog's page: the text in its error panel; the played tile loses its mark too.
        charts().handleFolderSelected(tile(4));
        // This quick play succeeds, making tile 4 the played one. The failure that follows hits
        // the dialog of chart 0, which shows that the mark goes even when another chart's request
        // fails.
        lastChartPost()->reply(listReply(rows(0, 30), 0, 29, 30));
        driver.settle();
        ASSERT_TRUE(tile(4)->isSelected());
        auto dialog = openChart(0);
        ASSERT_TRUE(dialog);
        c.fail();
        driver.settle();
        EXPECT_FALSE(tile(4)->isSelected()) << c.what;
        EXPECT_FALSE(dialog->connectErrorView()->isHidden()) << c.what;
        EXPECT_EQ(dialog->connectErrorView()->contentView()->text(), c.text) << c.what;
        // Its reload asks for the same page again.
        const size_t before = server.count();
        ASSERT_TRUE(driver.tap(dialog->connectErrorView()->reloadButton()->self()));
        ASSERT_EQ(server.count(), before + 1);
        EXPECT_EQ(field(lastChartPost()->body, "sin"), 0);
        EXPECT_EQ(field(lastChartPost()->body, "gl"), 5);
        dialog->onClose();
        driver.advance(3);
        EXPECT_FALSE(charts().isOpenNetList());
    }
}

TEST_F(ChartsPageTest, NoSessionIsANetworkFailure) {
    showCharts();
    charts().handleFolderSelected(tile(2));
    // The service refuses the session the request waits for.
    CSessionMgr::resetForTesting();
    // With the session gone, this second selection first has to ask for a new one, so the server's
    // last post is the session request and not a chart request. Failing it must reach the tile as
    // an ordinary network error.
    charts().handleFolderSelected(tile(2));
    ASSERT_TRUE(server.last());
    server.last()->fail();
    driver.settle();
    EXPECT_FALSE(tile(2)->isSelected());
    EXPECT_TRUE(toastShows("网络连接异常，请检查网络后重试。"));
}

TEST_F(ChartsPageTest, AnAnswerForAnotherRequesterChangesNothing) {
    showCharts();
    charts().handleFolderSelected(tile(1));
    // A quick play on tile 1 and a dialog on chart 0 are now both waiting, so an answer wrongly
    // accepted by either would show.
    auto dialog = openChart(0);
    // 26 and 27 are the messages of charts 0 and 1, the two being waited for, so only the
    // requester tells these answers apart from real ones.
    for (int32_t code : {26, 27, 72, 74, 75}) postForAnother(code);
    EXPECT_TRUE(tile(1)->isSelected());
    EXPECT_TRUE(charts().isFastPlay());
    EXPECT_EQ(dialog->getArraySize(), 0);
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_EQ(LvPlayEngine::sharePlayEngine()->getPlayMusicInfoList().size(), 0u);
}

TEST_F(ChartsPageTest, AChartDialogPagesThroughItsSongsAndStopsAtTheHundredth) {
    showCharts();
    auto dialog = openChart(1);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(charts().isOpenNetList());
    EXPECT_EQ(charts().openedItem(), tile(1));
    EXPECT_EQ(dialog->kvFolder(), tile(1));
    EXPECT_EQ(dialog->getSongListName(), "总榜");
    EXPECT_EQ(stack->topViewController(), dialog);
    EXPECT_NE(driver.findText(NetSongListViewController::kLoadingTip), nullptr);
    // The server's total is 120: every page but the fourth is full, and the count stops at 100.
    for (int page = 0; page < 4; ++page) {
        auto post = lastChartPost();
        ASSERT_TRUE(post) << page;
        EXPECT_EQ(field(post->body, "sin"), 30 * page);
        // Pages end at 29, 59, 89 and then 99, where 119 is cut short. That gives 30 + 30 + 30 +
        // 10 = 100 songs, though the server reports 120.
        EXPECT_EQ(field(post->body, "ein"), std::min(30 * page + 29, 99));
        EXPECT_EQ(field(post->body, "gl"), 0);
        answerPage(post, 120);
        EXPECT_EQ(charts().requestPageIndex(), page + 1);
        EXPECT_EQ(dialog->dirID(), "30209000");
        // Each pull asks for the page checked in the next round. None follows the fourth, since
        // the pull after the loop tests that nothing more is sent.
        if (page < 3) pullPastEnd(dialog);
    }
    EXPECT_EQ(dialog->getArraySize(), 100);
    EXPECT_EQ(dialog->getSongSum(), 100);
    EXPECT_NE(driver.findText("100首歌曲"), nullptr);
    EXPECT_EQ(dialog->refreshBottomView(), nullptr) << "the footer left after the hundredth song";
    // The next page would run from 120 to 99, so the pull must end quietly, with neither a request
    // nor the empty-list text.
    pullPastEnd(dialog);
    EXPECT_TRUE(chartPosts().empty()) << "no page starting past its end goes out";
    EXPECT_FALSE(toastShows("没有列表数据，请稍候重试。"));

    // Closing lets the dialog go; the next chart starts again at its first page.
    ASSERT_TRUE(driver.tap("dcSongListDialogkillButton"));
    driver.advance(1);
    EXPECT_FALSE(charts().isOpenNetList());
    EXPECT_EQ(charts().mediaDetailVC(), nullptr);
    EXPECT_EQ(charts().openedItem(), nullptr);
    EXPECT_EQ(charts().requestPageIndex(), 0);
    EXPECT_EQ(stack->topViewController(), tab);
    auto next = openChart(6);
    EXPECT_EQ(field(lastChartPost()->body, "sin"), 0);
    // Of 45 songs the first page brings 30 and the second the other 15, so this list ends by its
    // own total and not by the limit of 100.
    answerPage(lastChartPost(), 45);
    pullPastEnd(next);
    answerPage(lastChartPost(), 45);
    EXPECT_EQ(next->getArraySize(), 45);
    EXPECT_EQ(next->refreshBottomView(), nullptr);
}

TEST_F(ChartsPageTest, AQuickPlayAndAnOpenDialogEachGetOnlyTheirOwnAnswers) {
    showCharts();
    // A quick play of one chart, then another chart's dialog before the quick play's answer.
    charts().handleFolderSelected(tile(1));
    // Taken before the dialog opens, because lastChartPost gives the newest request and would then
    // return the dialog's.
    auto quick = lastChartPost();
    auto dialog = openChart(0);
    auto page = lastChartPost();
    ASSERT_NE(quick, page);
    // The rows' ids are 10 followed by their number, so rows from 500 start at 10500 and rows from
    // 0 at 100. The ids checked below therefore tell which answer landed where.
    ASSERT_TRUE(quick->reply(listReply(rows(500, 30), 0, 29, 120)));
    driver.settle();
    auto engine = LvPlayEngine::sharePlayEngine();
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("总榜"));
    EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>("30209000"));
    ASSERT_EQ(engine->getPlayMusicInfoList().size(), 30u);
    EXPECT_EQ(engine->getPlayMusicInfoList()[0]->musicId(), std::optional<std::string>("10500"));
    EXPECT_EQ(dialog->getArraySize(), 0) << "the quick play's songs stay out of the dialog";
    EXPECT_EQ(charts().requestPageIndex(), 0);

    // Answered second, after the quick play has its songs, so the dialog's page could still
    // disturb the list being played if the two were mixed up.
    ASSERT_TRUE(page->reply(listReply(rows(0, 30), 0, 29, 120)));
    driver.settle();
    ASSERT_EQ(dialog->getArraySize(), 30);
    EXPECT_EQ(dialog->songArray()[0]->musicId(), std::optional<std::string>("100"));
    EXPECT_EQ(dialog->dirID(), "30209005");
    EXPECT_EQ(engine->getPlayMusicInfoList().size(), 30u) << "the dialog's page plays nothing";

    // A failure of the dialog's page leaves a waiting quick play waiting.
    charts().handleFolderSelected(tile(3));
    pullPastEnd(dialog);
    // Both earlier posts are answered, leaving two open: the quick play, sent first, at the front
    // and the dialog's second page at the back.
    auto quick2 = chartPosts().front();
    auto page2 = chartPosts().back();
    ASSERT_NE(quick2, page2);
    page2->fail();
    driver.settle();
    EXPECT_TRUE(charts().isFastPlay());
    EXPECT_TRUE(toastShows("网络连接异常，请检查网络后重试。"));
    // The quick play can still finish after the other request failed; its five songs go to the
    // engine, while the dialog keeps its 30.
    quick2->reply(listReply(rows(700, 5), 0, 4, 5));
    driver.settle();
    EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("日韩榜"));
    EXPECT_EQ(dialog->getArraySize(), 30);
}
