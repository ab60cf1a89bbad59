// The online song-list dialog with an opener of the test's own: its loading state and count, the
// footer that asks for pages, failures and empty answers, the playing mark, the rows' play and
// their buttons, and the base dialog's unload.
#include <gtest/gtest.h>

#include "kit/ui/GestureRecognizer.h"
#include "online/OnlineFixture.h"
#include "player/MusicDownloadManager.h"
#include "shell/MusicInfoCell.h"

using namespace kit;
using namespace online_test;

namespace {

// An opener that counts what the dialog asks of it.
struct Opener : NetSongListViewDataSource, Rotate3dAnimationDelegate {
    int next = 0, refresh = 0, exits = 0;
    void requestNextPage() override { ++next; }
    void refreshPage() override { ++refresh; }
    void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override {}
    void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override {}
    void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override {}
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override { ++exits; }
};

// Ids are "10" followed by the running number, so songs(0, 30) gives "100" to "1029" and songs(30,
// 30) gives "1030" to "1059". A page that starts where the last one ended repeats no id, and a
// test can tell from an id which row was meant.
std::vector<LvMediaInfoPtr> songs(int first, int count) {
    std::vector<LvMediaInfoPtr> out;
    for (int i = first; i < first + count; ++i) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicType(0);
        s->setMusicId("10" + std::to_string(i));
        s->setSongName("歌曲" + std::to_string(i));
        s->setSingerName("歌手");
        s->setNetMediaAction(1);
        out.push_back(s);
    }
    return out;
}

}  // namespace

class SongListDialogTest : public OnlineTest {
protected:
    // Leaves the dialog on screen and waiting for its first page, with the loading tip, a title
    // and no rows. The delegates and the tile are set before showSongList() pushes the dialog, the
    // tip and the title after the push has run out. A test then calls feed(), requestFailure() or
    // requestNoMusicList() as the answer.
    void open(KvFolderPtr folder = nullptr, int o = orientation::LandscapeRight) {
        showTab(o);
        dialog = NetSongListViewController::create();
        dialog->setRotate3dAnimationDelegate(opener);
        dialog->setSongListDataDelegate(opener);
        if (folder) dialog->setKvFolder(folder);
        tab->showSongList(dialog);
        driver.advance(NavigationController::kPushDuration + 0.1);
        dialog->setActivity(true, NetSongListViewController::kLoadingTip);
        dialog->setSongListName("新歌榜");
    }
    // Stands for one page arriving. The id and the total go in before the rows, so the append
    // already finds both; a sum of 0 means that the total isn't known. For a further page, first
    // is the number of rows already there, as in feed(30, 30, 0) after feed(0, 30, 0).
    void feed(int first, int count, int sum) {
        dialog->setDirID("30209005");
        dialog->setSongSum(sum);
        dialog->appendSongListArray(songs(first, count));
        driver.settle();
    }
    std::string info() const { return driver.findText(std::to_string(dialog->getSongSum()) + "首歌曲") ? "shown" : "none"; }
    bool loadingShows() const {
        return !dialog->contentIndicatorView()->isHidden() &&
               dialog->contentIndicatorView()->activityTip()->text() == NetSongListViewController::kLoadingTip;
    }
    std::shared_ptr<MusicInfoCell> row(int i) const {
        return std::dynamic_pointer_cast<MusicInfoCell>(dialog->contentTable()->cellForRowAtIndexPath({0, i}));
    }

    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<NetSongListViewController> dialog;
};

TEST_F(SongListDialogTest, OpeningShowsTheLoadingTipAndTheTotalShowsTheCount) {
    open();
    EXPECT_TRUE(loadingShows());
    EXPECT_TRUE(dialog->contentTable()->isHidden());
    EXPECT_TRUE(dialog->isReloading());
    EXPECT_NE(driver.findText("0首歌曲"), nullptr);
    ASSERT_NE(dialog->refreshBottomView(), nullptr);
    EXPECT_EQ(dialog->refreshBottomView()->getState(), RefreshStatusView::kStateLoading);
    // 30 rows of 45, so the two numbers differ: the label shows the total, 45, while
    // getArraySize() counts the loaded rows, 30.
    feed(0, 30, 45);
    EXPECT_NE(driver.findText("45首歌曲"), nullptr);
    EXPECT_FALSE(loadingShows());
    EXPECT_FALSE(dialog->contentTable()->isHidden());
    EXPECT_EQ(dialog->getArraySize(), 30);
    EXPECT_FALSE(dialog->isReloading());
    EXPECT_EQ(dialog->contentTable()->rectForRowAtIndexPath({0, 1}).height(), 45);
}

TEST_F(SongListDialogTest, PullsAskOnePageAtATimeUntilTheTotalThenTheFooterLeavesForGood) {
    open();
    // Before the first page nothing is asked: the first page is the opener's own.
    dialog->refreshBottomDidTriggerRefresh(dialog->refreshBottomView());
    // The dialog still counts as reloading after open(), and a trigger in that state is dropped.
    EXPECT_EQ(opener->next, 0);
    feed(0, 30, 0);
    // Without a total every pull asks; two pulls before the page arrives ask once.
    pullPastEnd(dialog);
    EXPECT_EQ(opener->next, 1);
    pullPastEnd(dialog);
    EXPECT_EQ(opener->next, 1);
    // The arriving page ends the outstanding request, so the next pull asks again and the counter
    // goes from 1 to 2.
    feed(30, 30, 0);
    pullPastEnd(dialog);
    EXPECT_EQ(opener->next, 2);
    // The total is reached: the footer goes and never comes back.
    feed(60, 5, 65);
    EXPECT_EQ(dialog->refreshBottomView(), nullptr);
    // 30 + 30 + 5 rows made 65, the total. Three more make 68, and a total of 100 would again
    // leave rows to fetch, but the removed footer isn't rebuilt, so the pull below asks for
    // nothing.
    dialog->appendSongListArray(songs(65, 3));
    dialog->setSongSum(100);
    EXPECT_EQ(dialog->refreshBottomView(), nullptr);
    pullPastEnd(dialog);
    EXPECT_EQ(opener->next, 2);
    EXPECT_EQ(dialog->getArraySize(), 68);
}

TEST_F(SongListDialogTest, FailuresAndEmptyAnswersWithAndWithoutRows) {
    open();
    // Without rows a failure shows the error panel, whose reload asks again for the same page.
    dialog->requestFailure("网络连接异常，请检查网络后重试。");
    driver.settle();
    EXPECT_FALSE(dialog->connectErrorView()->isHidden());
    EXPECT_EQ(dialog->connectErrorView()->contentView()->text(), "网络连接异常，请检查网络后重试。");
    EXPECT_TRUE(dialog->contentTable()->isHidden());
    EXPECT_TRUE(dialog->contentTipView()->isHidden());
    EXPECT_FALSE(dialog->isReloading());
    ASSERT_TRUE(driver.tap(dialog->connectErrorView()->reloadButton()->self()));
    // The reload goes to refreshPage(), not requestNextPage(), and puts the dialog back into the
    // loading state that open() left.
    EXPECT_EQ(opener->refresh, 1);
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_TRUE(loadingShows());

    // Without rows an empty answer shows the tip panel.
    dialog->requestNoMusicList("没有列表数据，请稍候重试。");
    driver.settle();
    EXPECT_FALSE(dialog->contentTipView()->isHidden());
    EXPECT_EQ(dialog->contentTipView()->contentView()->text(), "没有列表数据，请稍候重试。");
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_TRUE(dialog->contentTable()->isHidden());
    EXPECT_FALSE(loadingShows());

    // With rows: a failure is a toast over the rows, an empty answer changes nothing.
    feed(0, 30, 0);
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    dialog->requestFailure("请求超时!");
    driver.settle();
    EXPECT_TRUE(toastShows("请求超时!"));
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_FALSE(dialog->contentTable()->isHidden());
    dialog->requestNoMusicList("空");
    driver.settle();
    EXPECT_FALSE(dialog->contentTable()->isHidden());
    EXPECT_EQ(driver.findText("空"), nullptr);
    EXPECT_EQ(dialog->getArraySize(), 30);
}

TEST_F(SongListDialogTest, ThePlayingMarkFollowsTheListTypeTheTitleAndThePlayersState) {
    open();
    feed(0, 5, 5);
    auto engine = LvPlayEngine::sharePlayEngine();
    struct Case {
        int32_t type;
        const char* title;
        int32_t state;
        bool marked;
    };
    // The marked cases come first, so their mark must also be taken away again. Each unmarked case
    // differs from the first one, type 6 with the dialog's title and state 2, in a single field:
    // the type (3 and 11), the title, or the state (3 and 0). One mismatch is enough to lose the
    // mark.
    for (const Case& c : {Case{6, "新歌榜", 2, true}, Case{7, "新歌榜", 4, true}, Case{8, "新歌榜", 5, true},
                          Case{10, "新歌榜", 6, true}, Case{12, "新歌榜", 2, true}, Case{13, "新歌榜", 2, true},
                          Case{3, "新歌榜", 2, false}, Case{11, "新歌榜", 2, false}, Case{6, "总榜", 2, false},
                          Case{6, "新歌榜", 3, false}, Case{6, "新歌榜", 0, false}}) {
        engine->setPlayList(dialog->songArray(), c.type, std::string(c.title), std::string("30209005"));
        engine->playIndex(2);
        facade->state = c.state;
        // Assigning the fake's state tells nobody. The dialog updates its marks when this
        // notification arrives, so it must come after the list, the index and the state.
        NotificationCenter::defaultCenter().post(kASStatusChangedNotification);
        driver.settle();
        for (int i = 0; i < 5; ++i) {
            // The song's flag and the cell's icon are checked on the other four rows too, so a
            // mark on too many rows also fails.
            const bool marked = c.marked && i == 2;
            EXPECT_EQ(dialog->songArray()[size_t(i)]->isPlaying(), marked) << c.type << c.title << c.state << " row " << i;
            EXPECT_EQ(row(i)->musicInfoView()->isShowIcon(), marked) << c.type << " row " << i;
        }
    }
}

TEST_F(SongListDialogTest, ARowPlaysTheWholeListUnderItsTypeAndListId) {
    struct Case {
        int32_t tileType;  // 0: no tile
        int32_t type;
        const char* listId;
    };
    // Without a tile, or from a chart tile, the list plays as type 6 under its own id; a singer
    // tile gives type 7 with that same id. The server list is the exception: type 8 under "201" in
    // place of "30209005".
    for (const Case& c : {Case{0, 6, "30209005"}, Case{kKvFolderChart, 6, "30209005"}, Case{kKvFolderServerList, 8, "201"},
                          Case{kKvFolderOnlineSinger, 7, "30209005"}}) {
        KvFolderPtr folder;
        if (c.tileType) {
            folder = std::make_shared<KvFolder>();
            folder->setItemType(c.tileType);
            folder->setLine1String("新歌榜");
        }
        int notFolder = 0;
        // The handler captures dialog by reference and is registered before open() creates it, so
        // it compares with this round's dialog and ignores notifications sent by other objects.
        auto obs = NotificationCenter::defaultCenter().addObserver("Play_Not_FolderNotification", [&](const Notification& n) {
            notFolder += n.objectAs<NetSongListViewController>() == dialog;
        });
        open(folder);
        feed(0, 4, 4);
        facade->calls.clear();
        ASSERT_TRUE(driver.tap(row(2)));
        auto engine = LvPlayEngine::sharePlayEngine();
        EXPECT_EQ(engine->getPlayMusicInfoList(), dialog->songArray()) << c.tileType;
        EXPECT_EQ(engine->playListType(), c.type) << c.tileType;
        EXPECT_EQ(engine->getListTitle(), std::optional<std::string>("新歌榜"));
        EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>(c.listId)) << c.tileType;
        EXPECT_EQ(engine->getPlayItem(), dialog->songArray()[2]);
        // songs(0, 4) has the ids "100" to "103", so a tap on row 2 must start 102. The log was
        // cleared before the tap, which rules out an earlier call.
        EXPECT_NE(std::find(facade->calls.begin(), facade->calls.end(), "init 102"), facade->calls.end()) << c.tileType;
        // The notification and the tile exclude each other: without a tile the dialog posts once,
        // with one it posts nothing and the tile ends up selected.
        EXPECT_EQ(notFolder, c.tileType ? 0 : 1) << c.tileType;
        if (folder) EXPECT_TRUE(folder->isSelected());
        stack->popToRootViewControllerAnimated(false);
        dialog.reset();
    }
}

TEST_F(SongListDialogTest, RowButtonsDownloadAndDedicateTheirSongAndIgnoreIndexesPastTheRows) {
    auto folder = std::make_shared<KvFolder>();
    folder->setItemType(kKvFolderServerList);
    open(folder);
    feed(0, 3, 3);
    // A server list's row plays under "201", but its download is stamped with the list's own id.
    dialog->downloadAction(1);
    ASSERT_EQ(app->downloads.size(), 1u);
    EXPECT_EQ(app->downloads[0], dialog->songArray()[1]);
    EXPECT_EQ(app->downloads[0]->dirID(), std::optional<std::string>("30209005"));
    dialog->demandAction(2);
    ASSERT_EQ(app->dedications.size(), 1u);
    EXPECT_EQ(app->dedications[0], dialog->songArray()[2]);
    // Three rows have the indexes 0 to 2, so 3 is the first past the end, and -1 covers the other
    // side. None of these calls may reach the app, so both lists keep their size of 1.
    for (int past : {3, 4, -1, 1000}) {
        dialog->downloadAction(past);
        dialog->demandAction(past);
    }
    EXPECT_EQ(app->downloads.size(), 1u);
    EXPECT_EQ(app->dedications.size(), 1u);
    // The row's own button reports its row.
    auto cell = row(0);
    ASSERT_TRUE(driver.tap(cell->musicInfoView()->demandBtn()->self()));
    ASSERT_EQ(app->dedications.size(), 2u);
    EXPECT_EQ(app->dedications[1], dialog->songArray()[0]);
}

TEST_F(SongListDialogTest, RowsShowTheSongsMarksAndAlternatingGrounds) {
    open();
    // Each song gets one peculiarity, so a mark can be checked against a neighbour without it: the
    // first is HQ, the second has an id with a leading minus, which makes isPELTO() true, and the
    // third has its demand button disabled.
    auto list = songs(0, 3);
    list[0]->setHqType1(1);
    list[1]->setMusicId(std::string("-1001"));
    list[2]->setNetMediaAction(0);  // no copyright
    dialog->setSongSum(3);
    dialog->appendSongListArray(list);
    driver.settle();
    auto first = row(0), second = row(1), third = row(2);
    EXPECT_TRUE(first->musicInfoView()->isHQ());
    EXPECT_FALSE(first->musicInfoView()->isPELTO());
    EXPECT_TRUE(second->musicInfoView()->isPELTO());
    EXPECT_FALSE(second->musicInfoView()->isHQ());
    EXPECT_TRUE(first->musicInfoView()->demandBtn()->isEnabled());
    EXPECT_FALSE(third->musicInfoView()->demandBtn()->isEnabled());
    EXPECT_EQ(first->musicInfoView()->musicName(), std::optional<std::string>("歌曲0"));
    // any_cast throws if the cell holds another type, and pointers are compared, so the cell must
    // carry the very song that was appended.
    EXPECT_EQ(std::any_cast<LvMediaInfoPtr>(first->extrData()), list[0]);
    EXPECT_EQ(first->reuseIdentifier(), NetSongListViewController::kCellIdentifier);
    EXPECT_NE(first->backgroundView()->backgroundColor(), second->backgroundView()->backgroundColor());
    // Each row carries a long-press recogniser, which only keeps a long press from playing it.
    bool longPress = false;
    for (const auto& g : first->gestureRecognizers()) longPress |= dynamic_cast<LongPressGestureRecognizer*>(g.get()) != nullptr;
    EXPECT_TRUE(longPress);
    const Point at = first->convertPointTo({100, 20}, nullptr);
    driver.touchDown(at);
    // Held for a second, the touch counts as a long press, and letting go must not start the song
    // as a short tap would.
    driver.advance(1);
    driver.touchUp(at);
    EXPECT_EQ(LvPlayEngine::sharePlayEngine()->getPlayItem(), nullptr);
}

TEST_F(SongListDialogTest, UnloadingReleasesTheViewsAndTheListIdAndTheyComeBackWithTheView) {
    open();
    feed(0, 3, 3);
    // Dropping the view and calling viewDidUnload() by hand imitates an unload by the system. The
    // views and the list id go; the songs belong to the controller and stay.
    dialog->setView(nullptr);
    dialog->viewDidUnload();
    EXPECT_EQ(dialog->contentTable(), nullptr);
    EXPECT_EQ(dialog->connectErrorView(), nullptr);
    EXPECT_EQ(dialog->refreshBottomView(), nullptr);
    EXPECT_EQ(dialog->dirID(), "");
    // The rotation arrives while there is no table to lay out. The view() call after it is made
    // for its effect: it builds the views again, and the table shows the kept rows at once,
    // without a new page.
    dialog->willRotateToInterfaceOrientation(orientation::Portrait, 0);
    dialog->view();
    ASSERT_NE(dialog->contentTable(), nullptr);
    EXPECT_EQ(dialog->getArraySize(), 3) << "the rows stay";
    EXPECT_FALSE(dialog->contentTable()->isHidden());
}
