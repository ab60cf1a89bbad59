/*
 * Turns the simulated device and checks how the window, its root view and the display follow. The
 * window keeps its portrait frame throughout; the root view is turned and placed inside it,
 * leaving 20 points for the status bar. Each test calls makeScreen first, since root and window
 * come from it, and then turns through the driver.
 */
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Window.h"
#include "support/UiTestSupport.h"

using namespace kit;

class WindowTest : public testsupport::UiTest {};

struct PlacementCase {
    int orientation;
    Size rootBounds;
    Rect rootFrame;     // in window (portrait) coordinates
    Point screenOrigin;  // where the root's (0, 0) appears on the window
};

TEST_F(WindowTest, RootViewIsTurnedForEachOrientation) {
    makeScreen(orientation::Portrait);
    // In landscape the root is 1024 wide and 768 - 20 = 748 high, and its frame in the window's
    // portrait coordinates has those sides exchanged. For LandscapeRight the status bar takes the
    // strip from x = 748 to 768, so the root's origin appears at (748, 0).
    const PlacementCase cases[] = {
        {orientation::Portrait, {768, 1004}, {0, 20, 768, 1004}, {0, 20}},
        {orientation::PortraitUpsideDown, {768, 1004}, {0, 0, 768, 1004}, {768, 1004}},
        {orientation::LandscapeRight, {1024, 748}, {0, 0, 748, 1024}, {748, 0}},
        {orientation::LandscapeLeft, {1024, 748}, {20, 0, 748, 1024}, {20, 1024}},
    };
    for (auto& c : cases) {
        driver.turn(c.orientation);
        EXPECT_EQ(root->bounds().size, c.rootBounds) << c.orientation;
        EXPECT_EQ(root->frame(), c.rootFrame) << c.orientation;
        Point o = root->convertPointTo({0, 0}, nullptr);
        EXPECT_NEAR(o.x, c.screenOrigin.x, 1e-9) << c.orientation;
        EXPECT_NEAR(o.y, c.screenOrigin.y, 1e-9) << c.orientation;
        // The user's screen: the root's origin lies just under the status bar.
        Point s = Display::shared().windowToScreen(o);
        EXPECT_NEAR(s.x, 0, 1e-9);
        EXPECT_NEAR(s.y, 20, 1e-9);
    }
    EXPECT_EQ(window->frame(), (Rect{0, 0, 768, 1024}));
}

TEST_F(WindowTest, TurningPostsTheNoticeOnceAndLaysOut) {
    makeScreen(orientation::LandscapeRight);
    std::vector<int> olds;
    auto obs = NotificationCenter::defaultCenter().addObserver(kStatusBarOrientationDidChange, [&](const Notification& n) {
        // Only notices that carry an int under "old" are counted, so the list holds the
        // orientation left behind by each real turn.
        if (auto* o = n.info<int>("old")) olds.push_back(*o);
    });
    auto child = View::make(Rect{0, 0, 1024, 748});
    child->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    root->addSubview(child);
    driver.turn(orientation::Portrait);
    driver.turn(orientation::Portrait);  // no change, no notice
    driver.turn(7);                      // not an orientation
    EXPECT_EQ(olds, (std::vector<int>{orientation::LandscapeRight}));
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::Portrait);
    // Both sides are flexible and the child filled the root, so it takes the root's new size
    // exactly.
    EXPECT_EQ(child->frame(), (Rect{0, 0, 768, 1004}));
    EXPECT_EQ(Display::shared().screenSize(), (Size{768, 1024}));
}
