/*
 * Drives a pop-up box and a pop-up table through a simulated screen, touches and rotations, and
 * checks their geometry, window contents and closing. `present` builds the screen, a host view and
 * a box, gives the box its delegate, arrow, anchors and size, and only then presents it and
 * settles the driver, so a test can read the finished layout at once. The delegate is a fixture
 * field, which lets a test swap it before presenting and count closings afterwards. Loops over
 * cases call TearDown and SetUp by hand so that each round begins on a new screen.
 */
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "shell/PopTableController.h"
#include "shell/UIPopupBoxViewController.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// An empty `allow` means the delegate gives no answer, and the box then closes just as it does for
// true; only false keeps it open. `dismissed` is a count and not a flag, so a closing reported
// twice would fail a test that expects 1.
struct BoxDelegate : UIPopoverBoxControllerDelegate {
    std::optional<bool> allow;
    int dismissed = 0;
    std::optional<bool> popoverBoxControllerShouldDismissPopover(UIPopupBoxViewController*) override { return allow; }
    void popoverBoxControllerDidDismissPopover(UIPopupBoxViewController*) override { ++dismissed; }
};

// A plain content whose view takes touches without handling them.
ViewControllerPtr plainContent() {
    auto vc = std::make_shared<ViewController>();
    vc->view()->setBackgroundColor(Color::white());
    return vc;
}

}  // namespace

// `host` is kept as a field because a box that was closed can be presented again from the same
// view.
class PopupBoxTest : public testsupport::UiTest {
protected:
    // The panel's box: 370 x 560 above a host, arrow below, anchors (395, 895) and (631, 640).
    std::shared_ptr<UIPopupBoxViewController> present(int orientation, Point vPoint = {395, 895},
                                                      const std::string& arrow = "popup_top_arrow.png") {
        makeScreen(orientation);
        // The host's own position does not show in the expected frames below: with direction 2 the
        // content is placed from the anchors alone.
        host = View::make(Rect{300, 600, 60, 40});
        root->addSubview(host);
        auto box = std::make_shared<UIPopupBoxViewController>(plainContent());
        box->setDelegate(delegate);
        box->setArrow(arrow);
        box->setVPoint(vPoint);
        box->setHPoint({631, 640});
        box->setPopoverContentSize({370, 560});
        // Direction 2 puts the box above its anchor with the arrow under it; direction 1, used
        // further down, puts the arrow on top. Anchors and size have to be set by now, since the
        // expected frames follow from them.
        box->presentPopoverFromRect(host.get(), 2, true);
        driver.settle();
        return box;
    }
    ViewPtr host;
    std::shared_ptr<BoxDelegate> delegate = std::make_shared<BoxDelegate>();
};

// The x of the content is the anchor's x, and its y is the anchor's y less the content and the
// visible part of the arrow. Upright that gives 895 - 560 - 30 = 305, on its side 640 - 560 - 30 =
// 50. An x that would run off the right edge is cut back to 768 - 370 = 398, which the last case
// reaches from 400.
TEST_F(PopupBoxTest, ContentAndArrowStandWhereTheAnchorsPutThem) {
    struct Case {
        int orientation;
        Point vPoint;
        Point content;
        double arrowX;
    } cases[] = {
        {orientation::LandscapeRight, {395, 895}, {631, 50}, 631},
        {orientation::LandscapeLeft, {395, 895}, {631, 50}, 631},
        {orientation::Portrait, {395, 895}, {395, 305}, 395},
        {orientation::PortraitUpsideDown, {395, 895}, {395, 305}, 395},
        // 400 + 370 passes the 768-wide screen: the content is pulled in, the arrow stays.
        {orientation::Portrait, {400, 895}, {398, 305}, 400},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        auto box = present(c.orientation, c.vPoint);
        EXPECT_EQ(box->popoverContentPoint(), c.content);
        EXPECT_EQ(box->contentViewController()->view()->frame(), (Rect{c.content, {370, 560}}));
        ASSERT_NE(box->arrowView(), nullptr);
        // The 32-high arrow overlaps the content by 2 and ends at the anchor.
        double anchorY = orientation::isLandscape(c.orientation) ? 640 : 895;
        EXPECT_EQ(box->arrowView()->frame(), (Rect{c.arrowX, c.content.y + 560 - 2, 30, 32}));
        EXPECT_EQ(box->arrowView()->frame().maxY(), anchorY);
        auto& subs = box->popOverWindow()->subviews();
        // The exact count is asserted before indexing. The order matters too: the arrow lies
        // lowest, so the content covers the 2 points they share, and the tint layer comes last.
        ASSERT_EQ(subs.size(), 3u);
        EXPECT_EQ(subs[0].get(), box->arrowView());
        EXPECT_EQ(subs[1], box->contentViewController()->view());
        Size tint = orientation::isLandscape(c.orientation) ? Size{1024, 768} : Size{768, 1024};
        EXPECT_EQ(subs[2]->frame(), (Rect{{0, 0}, tint}));
        EXPECT_EQ(box->popOverWindow()->bounds().size, tint);
        EXPECT_TRUE(box->popOverWindow()->isKeyWindow());
        // The framework runs TearDown once more after the last round, so a SetUp has to follow
        // this one even then.
        TearDown();
        SetUp();
    }
}

TEST_F(PopupBoxTest, EmptyArrowNameShowsNoArrowAndPutsTheContentAtTheBottom) {
    auto box = present(orientation::LandscapeRight, {395, 895}, "");
    EXPECT_EQ(box->arrowView(), nullptr);
    auto& subs = box->popOverWindow()->subviews();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0], box->contentViewController()->view());
    // The missing arrow still takes its 30 points: without that gap the content would stand at 640
    // - 560 = 80 and not at 50.
    EXPECT_EQ(box->popoverContentPoint(), (Point{631, 50}));
}

TEST_F(PopupBoxTest, OtherDirectionsPlaceTheContentBelowTheHostsHeight) {
    makeScreen(orientation::Portrait);
    auto hostView = View::make(Rect{0, 0, 60, 40});
    root->addSubview(hostView);
    auto box = std::make_shared<UIPopupBoxViewController>(plainContent());
    box->setArrow("popup_top_arrow.png");
    box->setVPoint({100, 200});
    box->setPopoverContentSize({200, 100});
    box->presentPopoverFromRect(hostView.get(), 1, false);
    // Here the content hangs below the anchor: 200, plus the host's height of 40, plus the 30
    // visible points of the arrow, makes 270.
    EXPECT_EQ(box->popoverContentPoint(), (Point{100, 270}));
    // The arrow starts at 240, right below the host's height, and ends at 272, again 2 points into
    // the content.
    EXPECT_EQ(box->arrowView()->frame(), (Rect{100, 270 - 32 + 2, 30, 32}));
}

TEST_F(PopupBoxTest, TouchOutsideTheContentOrOnTheArrowClosesUnlessTheDelegateRefuses) {
    // On its side the content covers x 631 to 1001 and y 50 to 610, and the arrow x 631 to 661 and
    // y 608 to 640. The point (640, 630) is therefore on the arrow alone, and (700, 300) is well
    // inside the content.
    struct Case {
        Point at;
        std::optional<bool> allow;
        bool closes;
    } cases[] = {
        {{100, 100}, std::nullopt, true},  // outside
        {{640, 630}, std::nullopt, true},  // on the arrow
        {{700, 300}, std::nullopt, false},  // inside the content
        {{100, 100}, false, false},         // refused
        {{100, 100}, true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        // A new delegate starts the count at 0 for this round. It has to be in place before
        // `present`, which hands the field's current value to the box.
        delegate = std::make_shared<BoxDelegate>();
        delegate->allow = c.allow;
        auto box = present(orientation::LandscapeRight);
        driver.tapScreen(c.at);
        EXPECT_EQ(delegate->dismissed, c.closes ? 1 : 0);
        // Closing drops both the content and the arrow. The window itself stays and merely stops
        // taking touches, while a refused or inner touch leaves all three as they were.
        EXPECT_EQ(box->contentViewController() == nullptr, c.closes);
        EXPECT_EQ(box->arrowView() == nullptr, c.closes);
        EXPECT_EQ(box->popOverWindow()->isUserInteractionEnabled(), !c.closes);
        TearDown();
        SetUp();
    }
}

TEST_F(PopupBoxTest, AfterClosingTouchesReachTheMainWindow) {
    auto box = present(orientation::LandscapeRight);
    int taps = 0;
    auto button = View::make<Button>(ButtonType::Custom, Rect{40, 40, 100, 40});
    // Held in a local until the test ends, so the target outlives both taps.
    auto owner = std::make_shared<int>(0);
    button->addTarget(owner, [&](Control*) { ++taps; }, control_event::TouchUpInside);
    root->addSubview(button);
    // The button's centre is at (90, 60), far outside the content at (631, 50), so this tap counts
    // as one outside the box.
    driver.tap(button);
    EXPECT_EQ(taps, 0);  // the box's window took it and closed
    EXPECT_EQ(delegate->dismissed, 1);
    driver.tap(button);
    EXPECT_EQ(taps, 1);
    // The window is still shown after closing; touches pass it because its interaction is switched
    // off, not because it is hidden.
    EXPECT_FALSE(box->popOverWindow()->isHidden());
}

TEST_F(PopupBoxTest, TurningWhileShownLaysOutAgainAndAfterClosingDoesNothing) {
    auto box = present(orientation::LandscapeRight);
    driver.turn(orientation::Portrait);
    EXPECT_EQ(box->popoverContentPoint(), (Point{395, 305}));
    EXPECT_EQ(box->popOverWindow()->bounds().size, (Size{768, 1024}));
    box->dismissPopoverAnimated(true);
    // The screen lies on its side again, yet the point and the window size keep their upright
    // values: a closed box does not follow the turn.
    driver.turn(orientation::LandscapeRight);
    EXPECT_EQ(box->popoverContentPoint(), (Point{395, 305}));
    EXPECT_EQ(box->popOverWindow()->bounds().size, (Size{768, 1024}));
}

// A box made with a size alone (nothing makes one yet): that content size, no content, its
// window hidden, its tint layer the screen of the orientation it is made in.
TEST_F(PopupBoxTest, ABoxOfASizeHasNoContentAndItsTintCoversTheScreenAsItStands) {
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        SCOPED_TRACE(o);
        makeScreen(o);
        UIPopupBoxViewController box(Size{200, 300});
        EXPECT_EQ(box.popoverContentSize(), (Size{200, 300}));
        EXPECT_EQ(box.contentViewController(), nullptr);
        EXPECT_TRUE(box.popOverWindow()->isHidden());
        // Guards the call to back() below. The tint layer is the last subview here as well, though
        // neither arrow nor content stands before it.
        ASSERT_FALSE(box.popOverWindow()->subviews().empty());
        const Size tint = box.popOverWindow()->subviews().back()->frame().size;
        EXPECT_EQ(tint, orientation::isPortrait(o) ? (Size{768, 1024}) : (Size{1024, 768}));
    }
}

TEST_F(PopupBoxTest, ShowsAgainWithANewContent) {
    auto box = present(orientation::LandscapeRight);
    box->dismissPopoverAnimated(true);
    // Closing let go of the old content, so a new one has to be set before the box is presented
    // again. Anchors, arrow and size are not set anew: they survive the closing.
    box->setContentViewController(plainContent());
    box->presentPopoverFromRect(host.get(), 2, true);
    // Three subviews mean that the arrow was built again and that nothing from the first showing
    // was left behind.
    EXPECT_EQ(box->popOverWindow()->subviews().size(), 3u);
    EXPECT_EQ(box->popoverContentPoint(), (Point{631, 50}));
    EXPECT_TRUE(box->popOverWindow()->isUserInteractionEnabled());
}

// ---- The pop-up table ----

namespace {
// Keeps the rows in the order they were reported, so a tap told twice would show as a second
// entry.
struct TableDelegate : PopTableViewDelegate {
    std::vector<int> rows;
    void selectedNumber(int row) override { rows.push_back(row); }
};
}  // namespace

class PopTableTest : public testsupport::UiTest {
protected:
    // With `withArray` false the name array is never set at all, which is a different case from
    // setting an empty one. The names have to be in place before reloadData, which asks for the
    // rows.
    std::shared_ptr<PopTableController> show(std::vector<std::string> names, bool withArray = true) {
        makeScreen(orientation::Portrait);
        auto list = std::make_shared<PopTableController>();
        root->addSubview(list->view());
        list->view()->setFrame({100, 100, 200, 100});
        if (withArray) list->setNameArray(std::move(names));
        list->listView()->reloadData();
        driver.settle();
        return list;
    }
};

TEST_F(PopTableTest, RowsAreFiftyHighAndATapTellsTheDelegateTheRow) {
    auto list = show({"本地歌曲", "下载歌曲"});
    auto d = std::make_shared<TableDelegate>();
    list->setDelegate(d);
    TableView* table = list->listView();
    EXPECT_FALSE(table->isScrollEnabled());
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // Two rows of 50 fill the list's height of 100 exactly; with scrolling off, a third row would
    // lie out of reach.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 50, 200, 50}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "下载歌曲");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->textColor(), Color::rgb255(53, 53, 53));
    ASSERT_TRUE(driver.tapText("下载歌曲"));
    EXPECT_EQ(d->rows, (std::vector<int>{1}));
    // The list neither deselects nor closes itself.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
}

TEST_F(PopTableTest, WithoutDelegateATapDoesNothingAndWithoutArrayThereAreNoRows) {
    auto list = show({"本地歌曲"});
    EXPECT_TRUE(driver.tapText("本地歌曲"));
    TearDown();
    SetUp();
    // The first list was shown on a screen that has been torn down, so no row of it can be
    // mistaken for one of this list.
    auto empty = show({}, false);
    EXPECT_EQ(empty->listView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(empty->listView()->visibleCells().empty());
}
