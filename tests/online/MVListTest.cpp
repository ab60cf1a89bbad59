// The music-video list dialog opened from a home-page advert: its pages, failures, touches and
// covers.
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "kit/ui/TableView.h"
#include "online/HomeFixture.h"
#include "support/ServiceFixture.h"
#include "online/MVCell.h"
#include "online/MVListVC.h"

using namespace kit;
using namespace home_test;

class MVListTest : public HomeTest {
protected:
    // The home page with one video-collection advert, tapped: the dialog is in and asks page 0.
    std::shared_ptr<MVListVC> open() {
        // The advert's list identifiers are set before the carousel receives it, and the tap comes
        // after settling so that the tap area is laid out. The returned pointer can be null, so
        // each test checks it first.
        showHome();
        std::vector<ADTaskPtr> ads;
        for (const auto& a : adverts(1)) ads.push_back(advert(a));
        ads[0]->setIGT(19);
        ads[0]->setICid(129);
        ads[0]->setIGL("hot45");
        carousel().setADTaskList(ads);
        driver.settle();
        // This is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(driver.tap(carousel().view()->viewWithTag(HomeImagePage::kTapAreaTag)->self()));
        driver.advance(NavigationController::kPushDuration + 0.1);
        return carousel().mvListVC();
    }
    // Answers the newest open list request. `first` is both the number of the first video made and
    // the offset reported, so answerPage(30, 15, 45) delivers videos 30 to 44 of 45. A failed
    // assertion here leaves only this helper; the calling test runs on.
    void answerPage(int first, int count, int sum) {
        auto post = lastOpen(kMVList);
        ASSERT_TRUE(post);
        ASSERT_TRUE(post->reply(mvReply({}, videos(first, count), first, sum)));
        driver.settle();
    }
    // Drags the table's content up past its end by `beyond` points and lets go.
    void pull(MVListVC& dialog, double beyond) {
        // The table is first put at its end, or at 0 when the content is shorter than the table,
        // so the whole drag counts as a pull. The offset must be set before the two points are
        // computed, since both add it to turn a place on the visible table into content
        // coordinates.
        TableView* table = dialog.contentTable();
        const double overshoot = table->contentSize().height - table->bounds().height();
        table->setContentOffset({0, std::max(0.0, overshoot)});
        const Point from = table->convertPointTo({300, table->bounds().height() - 20 + table->contentOffset().y}, nullptr);
        // The finger travels twice the wanted distance, because content dragged past its end
        // follows at half speed: a pull of 120 is a drag of 240 points.
        const Point to = table->convertPointTo({300, table->bounds().height() - 20 - beyond * 2 + table->contentOffset().y}, nullptr);
        driver.drag(from, to, 10);
        driver.settle();
    }
    // Asks the dialog for the cell directly, so a row that is scrolled out of sight can be
    // examined too. The result is null if the cell is of another type.
    std::shared_ptr<MVCell> row(MVListVC& dialog, int r) {
        return std::dynamic_pointer_cast<MVCell>(dialog.cellForRowAtIndexPath(dialog.contentTable(), {0, r}));
    }
    // The first page, the covers at the local service.
    void answerServicePage() {
        // The addresses are rewritten before the reply is built from them. They cycle through
        // thirteen pictures, 601 to 613, so video 13 shares its picture with video 0.
        auto vids = videos(0, 30);
        for (size_t i = 0; i < vids.size(); ++i)
            vids[i].icon = lirvo::test::testService().baseUrl() + "/pic/mv_" + std::to_string(601 + i % 13) + ".png";
        auto post = lastOpen(kMVList);
        ASSERT_TRUE(post);
        ASSERT_TRUE(post->reply(mvReply({}, vids, 0, 45)));
        driver.settle();
    }
};

TEST_F(MVListTest, PagesComeWithAPullUntilEveryVideoIsIn) {
    auto dialog = open();
    ASSERT_TRUE(dialog);
    answerPage(0, 30, 45);
    // Two videos share a row, so 30 videos make 15 rows. The dialog's count and the table's are
    // both checked, because the table's changes only once it has reloaded.
    EXPECT_EQ(dialog->numberOfRowsInSection(dialog->contentTable(), 0), 15);
    EXPECT_EQ(dialog->contentTable()->numberOfRowsInSection(0), 15);
    EXPECT_EQ(dialog->listInfo()->text(), "45首MV");
    ASSERT_TRUE(dialog->refreshBottomView());
    EXPECT_FALSE(dialog->isReloading());

    // Opening the dialog has already posted a request, so the later counts are compared with this
    // one.
    const size_t asked = postsWith(kMVList).size();
    pull(*dialog, 40);
    EXPECT_EQ(postsWith(kMVList).size(), asked) << "a short pull loads nothing";
    pull(*dialog, 120);
    EXPECT_EQ(postsWith(kMVList).size(), asked + 1);
    EXPECT_TRUE(dialog->isReloading());
    // The request from the previous pull is still unanswered here, so another long pull must not
    // start a second one.
    pull(*dialog, 120);
    EXPECT_EQ(postsWith(kMVList).size(), asked + 1) << "one page at a time";
    // Videos 30 to 44 complete the total. 45 videos need 23 rows, and row 22 holds only video 44,
    // in its left tile.
    answerPage(30, 15, 45);
    EXPECT_EQ(dialog->contentTable()->numberOfRowsInSection(0), 23);
    auto last = row(*dialog, 22);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->tileViews()[0]->isHidden());
    EXPECT_EQ(last->tileViews()[0]->line1Lbl()->text(), "MV44");
    EXPECT_TRUE(last->tileViews()[1]->isHidden());
    EXPECT_FALSE(dialog->refreshBottomView()) << "the footer goes once every video is in";
    pull(*dialog, 120);
    EXPECT_EQ(postsWith(kMVList).size(), asked + 1);
}

TEST_F(MVListTest, ATotalOfZeroKeepsTheFooter) {
    auto dialog = open();
    ASSERT_TRUE(dialog);
    // 30 videos against a total of 0 would look complete if the two were simply compared. The
    // footer must stay and a pull must still ask for the next page.
    answerPage(0, 30, 0);
    EXPECT_EQ(dialog->listInfo()->text(), "0首MV");
    ASSERT_TRUE(dialog->refreshBottomView());
    const size_t asked = postsWith(kMVList).size();
    pull(*dialog, 120);
    EXPECT_EQ(postsWith(kMVList).size(), asked + 1);
}

TEST_F(MVListTest, AFirstPageFailureFillsTheErrorPanelAndALaterOneIsAToast) {
    auto dialog = open();
    ASSERT_TRUE(dialog);
    auto post = lastOpen(kMVList);
    ASSERT_TRUE(post);
    // No page has arrived yet, so the failure takes over the dialog: the panel shows and the table
    // hides.
    ASSERT_TRUE(post->fail());
    driver.settle();
    ASSERT_FALSE(dialog->connectErrorView()->isHidden());
    EXPECT_EQ(dialog->connectErrorView()->contentView()->text(), "网络连接异常，请检查网络后重试。");
    EXPECT_TRUE(dialog->contentTable()->isHidden());
    // Counted after the failure, so that the one extra post is the reload button's.
    const size_t asked = postsWith(kMVList).size();
    ASSERT_TRUE(driver.tap(dialog->connectErrorView()->reloadButton()->self()));
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_EQ(dialog->contentIndicatorView()->activityTip()->text(), "正在获取歌曲列表");
    EXPECT_EQ(postsWith(kMVList).size(), asked + 1);
    answerPage(0, 30, 45);
    EXPECT_FALSE(dialog->contentTable()->isHidden());

    pull(*dialog, 120);
    auto second = lastOpen(kMVList);
    ASSERT_TRUE(second);
    // With 30 videos already listed, the failure must leave them in place and show only a toast.
    ASSERT_TRUE(second->fail());
    driver.settle();
    EXPECT_TRUE(toastShows("网络连接异常，请检查网络后重试。"));
    EXPECT_TRUE(dialog->connectErrorView()->isHidden());
    EXPECT_EQ(dialog->getArraySize(), 30);
}

TEST_F(MVListTest, OnlyATouchOnTheCoverPlaysTheVideo) {
    auto dialog = open();
    ASSERT_TRUE(dialog);
    answerPage(0, 30, 45);
    auto first = std::dynamic_pointer_cast<MVCell>(dialog->contentTable()->visibleCells().at(0));
    ASSERT_TRUE(first);
    // The second tile of row 0 is used, so the video that opens must be number 1; always opening
    // the row's first video would fail here.
    auto tile = first->tileViews()[1];
    ASSERT_FALSE(tile->isHidden());
    // The name beside the picture.
    driver.tapAt(tile->convertPointTo({260, 37}, nullptr));
    EXPECT_TRUE(mvApp->presented.empty());
    driver.tapAt(tile->convertPointTo({90, 50}, nullptr));
    ASSERT_EQ(mvApp->presented.size(), 1u);
    EXPECT_EQ(mvApp->presented[0], dialog->songArray()[1]->mvItem());
}

// The main screen hands a turn on while the status bar still shows the old orientation, as the
// kit does: the rows must be laid out for the orientation being turned to.
TEST_F(MVListTest, TheRowsFollowTheScreenAcrossATurnAndBack) {
    auto dialog = open();
    ASSERT_TRUE(dialog);
    answerServicePage();
    // One orientation with the width expected of a tile and of the screen. Two tiles take 576 of
    // 768 points upright and 832 of 1024 across.
    struct Case {
        int o;
        double tileWidth, screenWidth;
    };
    for (const Case c : {Case{orientation::Portrait, 288, 768}, Case{orientation::LandscapeRight, 416, 1024}}) {
        SCOPED_TRACE(c.o);
        // Read before the turn, because the did-rotate call is given the orientation being left.
        // The will-rotate call comes before the driver turns the screen, which makes the rows work
        // from the announced orientation and not the current one.
        const int old = Display::shared().statusBarOrientation();
        stack->willRotateToInterfaceOrientation(c.o, 0);
        driver.turn(c.o);
        stack->didRotateFromInterfaceOrientation(old);
        driver.settle();
        auto first = std::dynamic_pointer_cast<MVCell>(dialog->contentTable()->visibleCells().at(0));
        ASSERT_TRUE(first);
        for (int i = 0; i < 2; ++i) {
            MVCellView& tile = *first->tileViews()[size_t(i)];
            EXPECT_FALSE(tile.isHidden());
            EXPECT_EQ(tile.mvItem(), dialog->songArray()[size_t(i)]);
            EXPECT_EQ(tile.frame(), (Rect{i * c.tileWidth, 0, c.tileWidth, 115}));
        }
        MVCellView& right = *first->tileViews()[1];
        // The picture is measured in the same outermost coordinates the driver taps in, so a right
        // tile pushed off the screen fails even if its own frame is correct.
        const Rect picture = right.iconView()->convertRectTo(right.iconView()->bounds(), nullptr);
        EXPECT_GE(picture.x(), 0);
        EXPECT_LE(picture.x() + picture.width(), c.screenWidth);
        // A tap on the right tile's picture opens its video.
        mvApp->presented.clear();
        driver.tapAt(right.iconView()->convertPointTo({40, 40}, nullptr));
        ASSERT_EQ(mvApp->presented.size(), 1u);
        EXPECT_EQ(mvApp->presented[0], dialog->songArray()[1]->mvItem());
    }
}

TEST_F(MVListTest, AnArrivedCoverGoesToItsTileInSight) {
    // Held, so only the covers handed over here arrive, however fast the service answers.
    lirvo::test::testService().addFault({.pathPrefix = "/pic/mv_", .stall = true});
    auto dialog = open();
    ASSERT_TRUE(dialog);
    answerPage(0, 30, 45);
    auto picture = std::make_shared<ImageData>(*ImageData::decode(pngOf(30, 90, 200)));
    // An operation that carries its tile, and one that names only the address.
    auto byTile = ImageLoaderOperation::initWithAbsolutelyUrl(dialog->songArray()[0]->mvImageURL());
    byTile->obj = dialog->songArray()[0];
    // The loader's callback is called by hand, so no download has to finish. Videos 0 and 3 are
    // given the same picture object, and the checks below compare pointers.
    dialog->imageLoaderOperation(byTile.get(), picture, 0);
    auto byAddress = ImageLoaderOperation::initWithAbsolutelyUrl(dialog->songArray()[3]->mvImageURL());
    dialog->imageLoaderOperation(byAddress.get(), picture, 0);
    // A later failure for the same address, with no picture, must not wipe the one already stored
    // for video 3.
    dialog->imageLoaderOperation(byAddress.get(), nullptr, 1);
    EXPECT_EQ(dialog->songArray()[0]->mvImage(), picture);
    EXPECT_EQ(dialog->songArray()[3]->mvImage(), picture);
    EXPECT_FALSE(dialog->songArray()[1]->mvImage());
    auto first = std::dynamic_pointer_cast<MVCell>(dialog->contentTable()->visibleCells().at(0));
    ASSERT_TRUE(first);
    // Storing the picture with the song is not enough: the visible tile must show it, while its
    // neighbour, video 1, stays empty.
    EXPECT_TRUE(first->tileViews()[0]->iconView()->image());
    EXPECT_FALSE(first->tileViews()[1]->iconView()->image());
}

TEST_F(MVListTest, AScrollCancelsTheQueuedCoversAndNothingRunsOnAfterTheDialog) {
    // Held: every cover stays on its way.
    lirvo::test::testService().addFault({.pathPrefix = "/pic/mv_", .stall = true});
    auto dialog = open();
    ASSERT_TRUE(dialog);
    answerServicePage();
    driver.settle();
    // Asked again once the rows are laid out, however the page's answer and the layout fell.
    dialog->requestVisibleFolderImages();
    auto ops = dialog->queue()->operations();
    // With more operations than may run at once, the list holds both running and waiting ones, and
    // the scroll has to cancel both kinds.
    ASSERT_GT(ops.size(), size_t(MVListVC::kMaxPictureLoads)) << "more covers are asked than may load at once";
    // Rows are 115 points high, so 230 scrolls exactly two of them, videos 0 to 3, out of sight.
    dialog->contentTable()->setContentOffset({0, 230});
    driver.settle();
    for (const auto& op : ops) EXPECT_TRUE(op->isCancelled());
    EXPECT_FALSE(dialog->queue()->operations().empty()) << "the tiles now in sight ask again";

    // This copy keeps the operations alive after the dialog and its queue are gone, so their state
    // can still be read.
    auto queued = dialog->queue()->operations();
    // The exit's end is reported by hand, without running the animation, and the test then gives
    // up its own pointers. The weak pointer expires only if the carousel, the queue and the
    // operations hold no strong reference to the dialog either.
    carousel().onExitRotate3dAnimationEnd(dialog);
    std::weak_ptr<MVListVC> gone = dialog;
    dialog.reset();
    tab->viewWillDisappear(false);
    tab.reset();
    stack.reset();
    driver.advance(1.0);
    EXPECT_TRUE(gone.expired());
    for (const auto& op : queued) EXPECT_TRUE(op->isCancelled());
    // The stall is lifted only after the checks, since a released cover could finish its operation
    // before its cancelled state was read.
    lirvo::test::testService().releaseStalls();
    lirvo::test::testService().clearFaults();
}
