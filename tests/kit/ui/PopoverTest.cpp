// Pop-overs: where the box stands for the room around its anchor, a touch outside closes it and
// tells the delegate, touches inside reach the content, and the box keeps its place through a
// turn of the device.
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "kit/ui/PopoverController.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
// Counts the calls, so a test can tell a close reported once from one reported twice or not at
// all.
struct Delegate : PopoverControllerDelegate {
    int dismissed = 0;
    void popoverControllerDidDismissPopover(PopoverController*) override { ++dismissed; }
};
}  // namespace

class PopoverTest : public testsupport::UiTest {
protected:
    // Each call replaces the fixture's content, so content belongs to the popover made last. The
    // delegate is shared by all of them, and its count adds up over a whole test.
    std::shared_ptr<PopoverController> make(Size size = {200, 100}) {
        content = std::make_shared<ViewController>();
        auto pop = std::make_shared<PopoverController>(content);
        pop->setPopoverContentSize(size);
        pop->setDelegate(delegate);
        return pop;
    }
    // The box's frame in the screen's (landscape) coordinates of the root view.
    static Rect boxFrame(const PopoverController& pop) { return pop.boxView()->frame(); }
    ViewControllerPtr content;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

// The direction names where the arrow points, not where the box stands. Up means that the box is
// below its anchor, Down that it is above, and Left that it is to the right.
TEST_F(PopoverTest, TheBoxStandsOnTheFirstSideWithRoomAndPointsAtTheAnchor) {
    makeScreen(orientation::LandscapeRight);
    struct Case {
        Rect anchor;
        unsigned allowed;
        unsigned side;
    } cases[] = {
        {{14, 3, 92, 35}, popoverArrow::Any, popoverArrow::Up},      // room below
        {{400, 700, 92, 35}, popoverArrow::Any, popoverArrow::Down},  // at the bottom: above it
        {{400, 300, 92, 35}, popoverArrow::Left, popoverArrow::Left},  // only to its right
    };
    for (const auto& c : cases) {
        auto anchorView = View::make(c.anchor);
        root->addSubview(anchorView);
        auto pop = make();
        // The rectangle is in the anchor view's own coordinates, hence its bounds. Passing its
        // frame would add the view's offset a second time.
        pop->presentPopoverFromRect(anchorView->bounds(), anchorView.get(), c.allowed, false);
        driver.settle();
        ASSERT_TRUE(pop->isPopoverVisible());
        EXPECT_EQ(pop->popoverArrowDirection(), c.side);
        const Rect box = boxFrame(*pop);
        const double b = PopoverController::kBorder, a = PopoverController::kArrowLength;
        if (c.side == popoverArrow::Up) EXPECT_DOUBLE_EQ(box.y(), c.anchor.maxY());
        if (c.side == popoverArrow::Down) EXPECT_DOUBLE_EQ(box.maxY(), c.anchor.y());
        if (c.side == popoverArrow::Left) EXPECT_DOUBLE_EQ(box.x(), c.anchor.maxX());
        EXPECT_EQ(content->view()->frame().size, (Size{200, 100}));
        // The border goes round all four sides, but the arrow lengthens the box just on the axis
        // it points along: the width for Left, the height for Up and Down. The content keeps the
        // size asked for.
        EXPECT_EQ(box.size, c.side == popoverArrow::Left ? (Size{200 + 2 * b + a, 100 + 2 * b}) : (Size{200 + 2 * b, 100 + 2 * b + a}));
        pop->dismissPopoverAnimated(false);
        EXPECT_FALSE(pop->isPopoverVisible());
        // The anchor goes before the next case, so that anchors do not pile up in the root view.
        anchorView->removeFromSuperview();
    }
    EXPECT_EQ(delegate->dismissed, 0) << "closing in code tells nobody";
    EXPECT_EQ(Display::shared().keyWindow(), window) << "the main window is key again";
}

TEST_F(PopoverTest, ATouchOutsideClosesAndTellsWhileTouchesInsideReachTheContent) {
    makeScreen(orientation::LandscapeRight);
    auto anchorView = View::make(Rect{300, 200, 80, 30});
    root->addSubview(anchorView);
    int rootTaps = 0;
    auto under = Button::create();
    under->setFrame({600, 500, 100, 100});
    under->addAction([&](Control*) { ++rootTaps; }, control_event::TouchUpInside);
    root->addSubview(under);
    auto pop = make();
    int pressed = 0;
    auto button = Button::create();
    button->setFrame({0, 0, 200, 100});
    button->addAction([&](Control*) { ++pressed; }, control_event::TouchUpInside);
    content->view()->addSubview(button);
    pop->presentPopoverFromRect(anchorView->bounds(), anchorView.get(), popoverArrow::Any, true);
    // The popover was presented with animation, so the clock is moved on to let it finish before
    // anything is tapped.
    driver.advance(1);
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(pop->isPopoverVisible());
    // The driver may report the tap as not delivered or hand it to the popover's window, and
    // either is accepted. What matters is that the button underneath does not fire. This same tap
    // is the touch outside that closes the popover.
    EXPECT_TRUE(driver.tap(under) == false || rootTaps == 0) << "the popover's window takes the touch";
    driver.advance(1);
    EXPECT_FALSE(pop->isPopoverVisible());
    // Unlike a close in code, a touch outside is reported, and once for one touch.
    EXPECT_EQ(delegate->dismissed, 1);
    EXPECT_EQ(rootTaps, 0);
    ASSERT_TRUE(driver.tap(under)) << "once closed, its window no longer covers the screen";
    EXPECT_EQ(rootTaps, 1);
}

TEST_F(PopoverTest, TheBoxTurnsWithTheInterface) {
    makeScreen(orientation::LandscapeRight);
    auto anchorView = View::make(Rect{14, 3, 92, 35});
    root->addSubview(anchorView);
    auto pop = make();
    pop->presentPopoverFromRect(anchorView->bounds(), anchorView.get(), popoverArrow::Any, false);
    driver.settle();
    // Where the box stands over the main screen, as the user sees it.
    const auto overScreen = [&] { return root->convertPointFrom(pop->boxView()->convertPointTo({0, 0}, nullptr), nullptr); };
    const Point before = overScreen();
    // The anchor ends at 3 + 35 = 38, so the top of the box must lie there.
    EXPECT_NEAR(before.y, anchorView->frame().maxY(), 1e-6);
    // From one landscape to the other the root keeps its shape, so both coordinates must come back
    // unchanged. After the turn to portrait below, just the height is compared.
    turnDevice(orientation::LandscapeLeft, 0);
    driver.settle();
    const Point after = overScreen();
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    turnDevice(orientation::Portrait, 0);
    driver.settle();
    EXPECT_NEAR(overScreen().y, before.y, 1e-6) << "the box keeps its place under the anchor";
}
