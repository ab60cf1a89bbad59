/*
 * Pulls a scroll view past its ends with simulated drags and checks the header and footer that
 * start a load on release. Scroll events go from the scroll view to Owner, which forwards them to
 * the status view in its `view` pointer; that view asks Owner whether a load is running and
 * reports back when one should start. `view` therefore has to be set before the first drag. The
 * states met here are 0 for release to load, 1 for pull further, 2 for loading, 3 for all loaded
 * and 4 for a failed load. The last test compares a whole list dialog with a stored picture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "shell/CustomUINavigationController.h"
#include "shell/RefreshBottomView.h"
#include "shell/RefreshHeaderView.h"
#include "shell/Rotate3dAnimationView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// A page as the header's and the footer's owners make one: it forwards its scroll view's events
// to the view and answers whether its request is running.
struct Owner : ScrollViewDelegate, RefreshHeaderDelegate, RefreshBottomDelegate {
    // Not owned, and used without a null check: each test points it at its header or footer before
    // it drags.
    RefreshStatusView* view = nullptr;
    int triggered = 0;
    // Stays false in most tests even after a load was triggered, so what follows a release there
    // rests on the view's own state.
    bool loading = false;
    void scrollViewDidScroll(ScrollView& s) override { view->refreshScrollViewDidScroll(s); }
    void scrollViewDidEndDragging(ScrollView& s, bool) override { view->refreshScrollViewDidEndDragging(s); }
    void refreshHeaderDidTriggerRefresh(RefreshHeaderView*) override { ++triggered; }
    bool refreshHeaderDataSourceIsLoading(RefreshHeaderView*) override { return loading; }
    void refreshBottomDidTriggerRefresh(RefreshBottomView*) override { ++triggered; }
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return loading; }
};

// A turn by 180 degrees puts the cosine, -1, into the matrix's `a`; the small tolerance absorbs
// rounding of the angle.
bool arrowTurned(const RefreshStatusView& v) { return std::fabs(v.arrowImage()->transform().a + 1) < 1e-9; }

}  // namespace

class RefreshViewsTest : public testsupport::UiTest {
protected:
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ScrollView> scroll;

    // A 768 x 500 scroll view with `content` points of content, on screen.
    void makeScroll(double content) {
        makeScreen(orientation::Portrait);
        scroll = View::make<ScrollView>(Rect{0, 0, 768, 500});
        scroll->setContentSize({768, content});
        // Without this a list shorter than its view, such as the 200-point one below, could not be
        // pulled at all.
        scroll->setAlwaysBounceVertical(true);
        scroll->setDelegate(owner);
        root->addSubview(scroll);
        driver.settle();
    }
    // A finger drags the list (its moves past the slop), and the list stands at y.
    void dragTo(double y) {
        // Calls in a row continue the same drag until a test lifts the finger; only the first one
        // puts it down.
        if (!scroll->isDragging()) {
            double at = scroll->contentOffset().y;
            // The point is in content coordinates, so the current offset is added: the finger
            // lands 250 points below the top of the view however far the list is scrolled.
            driver.touchDown(scroll->convertPointTo({300, at + 250}, nullptr));
            driver.touchMove(scroll->convertPointTo({300, at + 230}, nullptr));
            ASSERT_TRUE(scroll->isDragging());
        }
        // The offset is set outright and not by moving the finger, so a threshold can be met to
        // the exact point.
        scroll->setContentOffset({0, y});
    }
};

TEST_F(RefreshViewsTest, HeaderPullsOffersReleasesLoadsAndFinishes) {
    makeScroll(1000);
    // The header ends where the content begins, at y 0, and so comes into sight only when the list
    // is pulled down.
    auto header = View::make<RefreshHeaderView>(Rect{0, -60, 768, 60});
    header->setDelegate(owner);
    scroll->addSubview(header);
    owner->view = header.get();
    EXPECT_EQ(header->refreshViewHight(), 60);
    EXPECT_EQ(header->statusLabel()->frame(), (Rect{374, 20, 384, 20}));
    EXPECT_EQ(header->arrowImage()->frame(), (Rect{304, 6, 38, 50}));
    EXPECT_EQ(header->activityView()->frame(), (Rect{334, 20, 20, 20}));
    EXPECT_EQ(header->activityView()->style(), ActivityIndicatorStyle::Gray);
    EXPECT_EQ(header->statusLabel()->text(), "下拉即可更新当前页");

    // While the owner is loading a pull changes nothing.
    owner->loading = true;
    // 80 would be far enough to offer a release, so the state staying at 1 is due to the owner's
    // answer alone.
    dragTo(-80);
    EXPECT_EQ(header->getState(), 1);
    owner->loading = false;

    // Offering and withdrawing have different limits: at 71 points the header offers a release,
    // but it goes back only when less than 50 are left. The gap keeps the state from flickering
    // while a finger wavers.
    dragTo(-71);
    EXPECT_EQ(header->getState(), 0);
    EXPECT_EQ(header->statusLabel()->text(), "松开即可更新...");
    EXPECT_TRUE(arrowTurned(*header));
    // Asserted first because the next line dereferences the animation.
    ASSERT_TRUE(header->arrowImage()->animationForKey("transform"));
    EXPECT_DOUBLE_EQ(header->arrowImage()->animationForKey("transform")->duration, 0.18);

    dragTo(-50);  // 60 - 50 is not more than 10
    EXPECT_EQ(header->getState(), 0);
    // 60 - 49 = 11 is more than 10, so the offer is withdrawn and the arrow turns back.
    dragTo(-49);
    EXPECT_EQ(header->getState(), 1);
    EXPECT_EQ(header->statusLabel()->text(), "下拉即可更新当前页");
    EXPECT_FALSE(arrowTurned(*header));
    EXPECT_FALSE(header->arrowImage()->isHidden());

    dragTo(-71);
    // With the list at -71, content y 230 - 71 is still 230 on the view, where the finger was
    // left; the release adds no movement.
    driver.touchUp(scroll->convertPointTo({300, 230 - 71}, nullptr));
    EXPECT_EQ(owner->triggered, 1);
    EXPECT_EQ(header->getState(), 2);
    EXPECT_EQ(header->statusLabel()->text(), "加载中...");
    EXPECT_TRUE(header->activityView()->isAnimating());
    EXPECT_TRUE(header->arrowImage()->isHidden());
    // The inset of 70, the header's 60 and 10 more, holds the header in sight while the load runs.
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{70, 0, 0, 0}));

    // Loading: the inset follows the content down to the top, but never more than 70.
    for (auto [y, top] : {std::pair{-20.0, 20.0}, std::pair{-100.0, 70.0}, std::pair{15.0, 0.0}}) {
        // The top inset is -y kept between 0 and 70: at -20 it is 20, at -100 it stops at 70, and
        // at 15, where the header is scrolled away, it is 0.
        scroll->setContentOffset({0, y});
        EXPECT_EQ(scroll->contentInset().top, top) << y;
    }

    // The owner has to call this when its request ends; it takes the inset away, stops the spinner
    // and brings the arrow back in state 1.
    header->refreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{}));
    EXPECT_EQ(header->getState(), 1);
    EXPECT_FALSE(header->activityView()->isAnimating());
    EXPECT_FALSE(header->arrowImage()->isHidden());
}

TEST_F(RefreshViewsTest, FooterStatesAndWhenAReleaseLoads) {
    struct Case {
        const char* what;
        double content;
        int stateBefore;
        double pullTo;  // content offset y at release
        int stateWhilePulled;
        bool loads;
    };
    // F = 500; a 1000-point list is pulled past its end by y - 500.
    for (const Case& c : {
             // 581 is 81 points past the end and offers a load, 579 is 79 and does not. When the
             // content is shorter than the view, an offset of 1 is enough; at exactly 0 the offer
             // shows, yet the release starts nothing. State 3 ignores even a pull of 200, while
             // state 4 keeps its own text during the pull and still loads on release.
             Case{"past 80", 1000, 1, 581, 0, true},
             Case{"not past 80", 1000, 1, 579, 1, false},
             Case{"short list, any upward drag", 200, 1, 1, 0, true},
             Case{"released at exactly 0", 200, 1, 0, 0, false},
             Case{"all loaded", 1000, 3, 700, 3, false},
             Case{"load error loads again", 1000, 4, 581, 4, true},
         }) {
        makeScroll(c.content);
        // The owner serves all rounds, so its count has to be cleared; the scroll view and the
        // footer are made anew.
        owner->triggered = 0;
        auto footer = View::make<RefreshBottomView>(Rect{0, c.content, 768, 80});
        footer->setDelegate(owner);
        scroll->addSubview(footer);
        owner->view = footer.get();
        footer->setState(c.stateBefore);
        dragTo(c.pullTo);
        EXPECT_EQ(footer->getState(), c.stateWhilePulled) << c.what;
        driver.touchUp(scroll->convertPointTo({300, 230 + c.pullTo}, nullptr));
        EXPECT_EQ(owner->triggered, c.loads ? 1 : 0) << c.what;
        if (c.loads) {
            EXPECT_EQ(footer->getState(), 2) << c.what;
            // The inset is 50, less than the footer's height of 80, and lies at the bottom where
            // the header's lies at the top.
            EXPECT_EQ(scroll->contentInset(), (EdgeInsets{0, 0, 50, 0})) << c.what;
        }
        driver.advance(2);
    }
}

TEST_F(RefreshViewsTest, FooterGoesBackOnlyBelow50AndShowsAllLoadedAfterTheFinishedHook) {
    makeScroll(1000);
    auto footer = View::make<RefreshBottomView>(Rect{0, 1000, 768, 80});
    footer->setDelegate(owner);
    scroll->addSubview(footer);
    owner->view = footer.get();
    EXPECT_EQ(footer->statusLabel()->frame(), (Rect{364, 30, 384, 20}));
    EXPECT_EQ(footer->arrowImage()->frame(), (Rect{314, 20, 50, 50}));
    EXPECT_EQ(footer->activityView()->frame(), (Rect{324, 32, 20, 20}));
    EXPECT_EQ(footer->statusLabel()->text(), "上拉获取更多歌曲");

    dragTo(581);
    EXPECT_EQ(footer->statusLabel()->text(), "松开即可更新...");
    EXPECT_TRUE(arrowTurned(*footer));
    // 551 is 51 points past the end, short of the 80 that make an offer but not yet below the 50
    // that withdraw it; 549 leaves 49 and does.
    dragTo(551);
    EXPECT_EQ(footer->getState(), 0) << "between 50 and 80 it stays";
    dragTo(549);
    EXPECT_EQ(footer->getState(), 1);
    // Not loading, an inset left from before is taken away by the next drag.
    scroll->setContentInset({0, 0, 50, 0});
    dragTo(520);
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{}));
    dragTo(581);
    driver.touchUp(scroll->convertPointTo({300, 230 + 581}, nullptr));
    ASSERT_EQ(footer->getState(), 2);
    // Unlike the header's, this inset does not follow the content: at 60 points past the end it is
    // still the full 50.
    scroll->setContentOffset({0, 560});
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{0, 0, 50, 0})) << "kept while loading";

    footer->refreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(footer->getState(), 1);
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{}));
    // State 3 has to be set after the finished hook, which puts the footer back to 1 and would
    // wipe out the message.
    footer->setState(3);
    EXPECT_EQ(footer->statusLabel()->text(), "加载完毕");
    EXPECT_TRUE(footer->arrowImage()->isHidden());
    EXPECT_FALSE(footer->activityView()->isAnimating());
    EXPECT_TRUE(footer->activityView()->isHidden());
    footer->setState(4);
    EXPECT_EQ(footer->statusLabel()->text(), "网络加载失败，上拉再次即可重新加载");
    // An unknown state is stored as given but changes nothing on screen, so the text of state 4
    // stays.
    footer->setState(9);
    EXPECT_EQ(footer->getState(), 9);
    EXPECT_EQ(footer->statusLabel()->text(), "网络加载失败，上拉再次即可重新加载");

    // The background picture stays out, whatever the owner asks.
    size_t views = footer->subviews().size();
    footer->setBackgroundImage(Image::named("panel_bg.png"));
    footer->clearBackgroundImage();
    // Neither call adds or removes a subview, so the count taken before them still holds.
    EXPECT_EQ(footer->subviews().size(), views);
}

namespace {

// A list dialog as the song lists are made: a white table of song rows over the base's dimmed
// backdrop, with the load-more footer below its last row.
struct SongRows : TableViewDataSource {
    // Twelve rows of 44 make 528 points, just 22 more than the list's height, so its end is close
    // at hand.
    int numberOfRowsInSection(TableView*, int) override { return 12; }
    TableViewCellPtr cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override {
        // A reused cell still carries another row's text and colours, which is why each of them is
        // set again below, whether the cell is new or not.
        auto cell = t->dequeueReusableCellWithIdentifier("song");
        if (!cell) cell = View::make<TableViewCell>(TableViewCellStyle::Default, "song");
        Label* text = cell->textLabel();
        text->setText("第 " + std::to_string(ip.row + 1) + " 首歌    歌手 " + std::to_string(ip.row + 1));
        text->setFont(Font::system(16));
        text->setTextColor(Color::rgb255(34, 34, 34));
        const Color ground = ip.row % 2 ? Color::rgb255(244, 246, 248) : Color::white();
        cell->setBackgroundColor(ground);
        text->setBackgroundColor(ground);
        return cell;
    }
};

class FooterDialog : public Rotate3dAnimationView {
public:
    std::shared_ptr<SongRows> rows = std::make_shared<SongRows>();
    std::shared_ptr<TableView> list;
    std::shared_ptr<RefreshBottomView> footer;
    void loadView() override {
        // The base has to load first: it makes the root view that the list is added to.
        Rotate3dAnimationView::loadView();
        list = View::make<TableView>(Rect{60, 20, 904, 506});
        list->setDataSource(rows);
        // The rows must be loaded before contentSize is read two lines on, or the footer would not
        // land below the last one.
        list->reloadData();
        footer = View::make<RefreshBottomView>(Rect{0, list->contentSize().height, 904, 80});
        list->addSubview(footer);
        getRootView()->addSubview(list);
    }
};

}  // namespace

TEST_F(RefreshViewsTest, GoldenListDialogInATabStackWithItsFooterPulled81Points) {
    makeScreen(orientation::LandscapeRight);
    auto section = std::make_shared<ViewController>();
    section->view()->setBackgroundColor(Color::rgb255(214, 226, 238));
    auto stack = CustomUINavigationController::create(section);
    // The stack lies in the screen as a tab's stack lies in the main screen.
    root->setBackgroundColor(Color::rgb255(214, 226, 238));
    root->addSubview(stack->view());
    // The stack's view was put into the root view directly, with no controller around it to report
    // its appearance, so the test makes both calls itself.
    stack->viewWillAppear(false);
    stack->viewDidAppear(false);
    driver.settle();
    auto dialog = std::make_shared<FooterDialog>();
    stack->showSongList(dialog, {});
    // Lets the push run to its end, so that the drag and the picture meet the dialog at rest.
    driver.advance(NavigationController::kPushDuration);
    // Points the fixture's field at the dialog's list, because `dragTo` works on that field.
    scroll = dialog->list;
    scroll->setDelegate(owner);
    owner->view = dialog->footer.get();
    // The list's end is at 528 - 506 = 22, so the offset becomes 103, which is 81 past it and one
    // more than the 80 needed for an offer.
    dragTo(12 * 44 - 506 + 81);
    EXPECT_EQ(dialog->footer->getState(), 0);
    // The finger is still down here; lifting it would start a load, and the picture is of the
    // offer.
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_list_dialog_footer_pulled"));
}
