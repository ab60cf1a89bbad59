/*
 * Plays drags, flings, wheel turns and mouse events on a scroll view and checks where its content
 * offset ends up and what its delegate hears. The fixture shows 400 points of a 2000-point
 * content, so unless a test changes sizes or insets the offset runs from 0 to 1600. A finger moves
 * the content at once, while glides and settles proceed as the test advances the clock. Tests
 * therefore read the offset right after the gesture for the pull, and again after advancing for
 * the resting place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/ui/FrontEnd.h"
#include "kit/ui/ScrollView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
// Writes down what the delegate hears, and the offsets it sees scrolled to.
struct Heard : ScrollViewDelegate {
    // Grows in step with offsets, but stays when a test clears that list.
    int scrolls = 0;
    std::vector<std::string> calls;
    std::vector<Point> offsets;
    // What isDragging says from inside the two callbacks, which can differ from what it says once
    // the gesture is over.
    bool draggingWhenBegun = false, draggingWhenEnded = false;
    // Lets a test act in the middle of didEndDragging, as an owner would. It runs after the call
    // has been recorded and may be left empty.
    std::function<void(ScrollView&)> onEndDragging;
    void scrollViewDidScroll(ScrollView& s) override {
        ++scrolls;
        offsets.push_back(s.contentOffset());
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        calls.push_back("willBeginDragging");
        draggingWhenBegun = s.isDragging();
    }
    void scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) override {
        // The flag becomes part of the text, so comparing the list with an expected sequence
        // checks it too.
        calls.push_back(willDecelerate ? "didEndDragging decelerate" : "didEndDragging");
        draggingWhenEnded = s.isDragging();
        if (onEndDragging) onEndDragging(s);
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    double minY() const {
        double m = 1e9;
        for (auto& p : offsets) m = std::min(m, p.y);
        return m;
    }
    double maxY() const {
        // Starts below any offset used here. If nothing was recorded it stays at -1e9, so a check
        // against an upper limit still holds.
        double m = -1e9;
        for (auto& p : offsets) m = std::max(m, p.y);
        return m;
    }
};

// The complete sequence for a drag that ends at rest. Tests compare the whole list, so an extra,
// missing or misplaced call fails.
const std::vector<std::string> kDragOnly{"willBeginDragging", "didEndDragging"};
// The complete sequence for a drag followed by movement of its own, be it a glide, a spring back
// or a page settling.
const std::vector<std::string> kDecelerated{"willBeginDragging", "didEndDragging decelerate", "willBeginDecelerating",
                                            "didEndDecelerating"};
}  // namespace

class ScrollViewTest : public testsupport::UiTest {
protected:
    // A 300 × 400 scroll view at (100, 100) of the screen, its content 300 × `height`.
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::Portrait);
        scroll = View::make<ScrollView>(Rect{100, 100, 300, 400});
        scroll->setContentSize({300, 2000});
        root->addSubview(scroll);
        // Attached after the content size is set, so that nothing from building the view reaches
        // the record.
        scroll->setDelegate(heard);
        driver.settle();
    }
    // A point of the scroll view's frame, in window coordinates.
    Point at(double x, double y) const { return root->convertPointTo({100 + x, 100 + y}, nullptr); }
    // A vertical drag or fling by dy points of the finger (negative: upwards, showing more below).
    void drag(double dy, double fromY = 200) { driver.drag(at(150, fromY), at(150, fromY + dy)); }
    // Like drag, but the finger is still moving when it lifts, so the view goes on by itself. Both
    // start in the middle of the 300 by 400 view by default.
    void fling(double dy, double fromY = 200) { driver.fling(at(150, fromY), at(150, fromY + dy)); }

    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(ScrollViewTest, TheOffsetIsTheBoundsOriginAndMovesTheContent) {
    auto parent = View::make(Rect{0, 0, 300, 300});
    auto view = View::make<ScrollView>(Rect{10, 20, 100, 50});
    parent->addSubview(view);
    auto row = View::make(Rect{0, 100, 100, 20});
    view->addSubview(row);
    view->setContentSize({100, 300});
    auto h = std::make_shared<Heard>();
    view->setDelegate(h);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->contentOffset(), (Point{0, 0}));

    view->setContentOffset({0, 90});
    // The offset is stored as the origin of the bounds; the size stays that of the frame.
    EXPECT_EQ(view->bounds(), (Rect{0, 90, 100, 50}));
    EXPECT_EQ(view->frame(), (Rect{10, 20, 100, 50})) << "the frame stays";
    // In the scroll view's own coordinates the row has not moved; scrolling shows in coordinates
    // outside it.
    EXPECT_EQ(row->convertPointTo({0, 0}, view.get()), (Point{0, 100}));
    // The row's y of 100 less the offset of 90 is 10, plus the view's own y of 20 makes 30; x is 0
    // + 10.
    EXPECT_EQ(row->convertPointTo({0, 0}, parent.get()), (Point{10, 30})) << "the content moved up by 90";
    EXPECT_EQ(h->scrolls, 1);
    view->setContentOffset({0, 90});
    EXPECT_EQ(h->scrolls, 1) << "no move, no call";
    // The end would be 300 - 50 = 250. Offsets set in code are not clamped, unlike those a finger
    // or a glide reaches.
    view->setContentOffset({0, 900});
    EXPECT_EQ(view->contentOffset(), (Point{0, 900})) << "a given offset is taken even past the end";
    EXPECT_EQ(view->contentSize(), (Size{100, 300}));
}

TEST_F(ScrollViewTest, AnAnimatedOffsetIsTakenAtOnceAndHeardWhenTheMoveEnds) {
    scroll->setContentOffset({0, 50}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50}));
    // The new value can be read before the delegate is told. An owner that waits for the call
    // hears once, after the animation's time has passed.
    EXPECT_EQ(heard->scrolls, 0);
    clock.advance(0.3);
    EXPECT_EQ(heard->scrolls, 1);
}

TEST_F(ScrollViewTest, TheFlagsKeepWhatTheyAreGiven) {
    EXPECT_TRUE(scroll->bounces());
    EXPECT_FALSE(scroll->alwaysBounceVertical());
    EXPECT_FALSE(scroll->isPagingEnabled());
    EXPECT_TRUE(scroll->showsVerticalScrollIndicator());
    EXPECT_TRUE(scroll->showsHorizontalScrollIndicator());
    EXPECT_TRUE(scroll->scrollsToTop());
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setScrollsToTop(false);
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_FALSE(scroll->scrollsToTop());
}

TEST_F(ScrollViewTest, ADragMovesTheContentWithTheFingerAndEndsWithoutDeceleration) {
    // Starts away from both ends, so the finger moves the content at full speed.
    scroll->setContentOffset({0, 300});
    heard->offsets.clear();
    drag(-100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
    EXPECT_EQ(heard->calls, kDragOnly);
    EXPECT_TRUE(heard->draggingWhenBegun);
    // The view still counts as dragging while didEndDragging runs, and stops counting once the
    // gesture is done.
    EXPECT_TRUE(heard->draggingWhenEnded);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isTracking());
    clock.advance(5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 400})) << "it stays where it was let go";
    EXPECT_EQ(heard->calls, kDragOnly);

    // A finger that stays within the slop is a touch, not a drag.
    driver.drag(at(150, 200), at(150, 200 + ScrollView::kDragSlop));
    // A move of exactly the slop is still a touch; a drag needs more. The call list is the one
    // left by the first drag.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
    EXPECT_EQ(heard->calls, kDragOnly);
}

TEST_F(ScrollViewTest, IsDraggingHoldsWhileTheFingerMovesTheContent) {
    driver.touchDown(at(150, 200));
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    driver.touchMove(at(150, 150));
    EXPECT_TRUE(scroll->isDragging());
    // The full 50 points count: the slop delays the start of a drag but is not taken off the
    // distance.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50}));
    // The owner moves the content meanwhile: the finger goes on from there.
    scroll->setContentOffset({0, 500});
    // Each move adds to the offset as it is now: 500 + 10. Measured from the start of the touch it
    // would be 60, and the owner's change would be lost.
    driver.touchMove(at(150, 140));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 510}));
    scroll->setContentOffset({0, 700}, true);
    driver.touchMove(at(150, 130));
    // An animated change is taken at once too, so the move starts from 700 and not from a point on
    // the way there.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 710}));
    driver.touchUp(at(150, 130));
    EXPECT_FALSE(scroll->isDragging());
}

// Past an end each point of the finger moves the content half a point. From 0, 142 points down
// give -71; from 1600, 100 points up give 1650. From 50, the first 50 of 150 points run at full
// speed to 0 and the other 100 count half, giving -50.
TEST_F(ScrollViewTest, PullingPastEitherEndMovesTheContentAtHalfSpeedAndSettlesBack) {
    struct Case {
        const char* name;
        double start, fingerDy, pulledTo, settlesAt;
    } cases[] = {
        {"past the top", 0, 142, -71, 0},
        {"past the bottom", 1600, -100, 1650, 1600},
        {"from inside past the top", 50, 150, -50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({0, c.start});
        heard->calls.clear();
        driver.touchDown(at(150, 200));
        // Four equal moves. In the last case they are 37.5 points each, so the end at 50 is
        // crossed within the second move, which has to be split into a full-speed and a half-speed
        // part.
        for (int i = 1; i <= 4; ++i) driver.touchMove(at(150, 200 + c.fingerDy * i / 4));
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.pulledTo);
        driver.touchUp(at(150, 200 + c.fingerDy));
        EXPECT_TRUE(scroll->isDecelerating());
        clock.advance(0.2);
        const double between = scroll->contentOffset().y;
        // Partway through, the content must be nearer the end than where it was let go, but not
        // there yet; a jump would fail here.
        EXPECT_TRUE(std::abs(between - c.settlesAt) < std::abs(c.pulledTo - c.settlesAt) && between != c.settlesAt)
            << "moving back: " << between;
        clock.advance(1);
        // Compared exactly: the settle must finish on the end itself, not close to it.
        EXPECT_EQ(scroll->contentOffset().y, c.settlesAt);
        EXPECT_EQ(heard->calls, kDecelerated);
    }
}

TEST_F(ScrollViewTest, WithoutBounceTheContentStopsAtItsEnds) {
    scroll->setBounces(false);
    drag(100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->setContentOffset({0, 1500});
    // Unclamped this would reach 1800; without bounce it stops at 2000 - 400 = 1600.
    drag(-300);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1600}));
    heard->offsets.clear();
    fling(-200);
    clock.advance(5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1600}));
    // Looks at the offsets heard on the way as well as the last one, so a brief overshoot would
    // show.
    EXPECT_LE(heard->maxY(), 1600);
}

TEST_F(ScrollViewTest, AFlingGlidesAtTheFixedRateUntilItIsSlow) {
    scroll->setContentOffset({0, 300});
    // Five moves 1/60 s apart over 100 points: the finger leaves at 1200 points per second.
    fling(-100);
    // Lifting the finger does not move the content; the glide starts from here when the clock
    // runs.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
    EXPECT_TRUE(scroll->isDecelerating());
    const double v = 1200, k = ScrollView::kDecelerationRate, stop = ScrollView::kStopSpeed;
    clock.advance(0.5);
    // The speed falls as v·e^(-kt), so the distance after t seconds is its integral, v/k·(1 -
    // e^(-kt)).
    EXPECT_NEAR(scroll->contentOffset().y, 400 + v / k * (1 - std::exp(-k * 0.5)), 0.01);
    // Solves v·e^(-kt) = stop for t, the moment the glide becomes slow enough to end.
    const double glideTime = std::log(v / stop) / k;
    // Brings the clock to two steps before that moment. The three steps that follow end one step
    // after it, so the stop is pinned down without depending on which step lands on it.
    clock.advance(glideTime - 0.5 - 2 * ScrollView::kStepInterval);
    EXPECT_TRUE(scroll->isDecelerating());
    clock.advance(3 * ScrollView::kStepInterval);
    EXPECT_FALSE(scroll->isDecelerating());
    // At the stop e^(-kt) equals stop / v, which gives the total distance without the time.
    EXPECT_NEAR(scroll->contentOffset().y, 400 + v / k * (1 - stop / v), 0.01);
    EXPECT_EQ(heard->calls, kDecelerated);
}

TEST_F(ScrollViewTest, AGlideThatMeetsAnEndOvershootsAndSpringsBack) {
    scroll->setContentOffset({0, 1400});
    heard->offsets.clear();
    // Leaves the content at 1500 with 1200 points per second and 100 points to go, enough speed to
    // run past the end.
    fling(-100);
    clock.advance(3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1600}));
    EXPECT_GT(heard->maxY(), 1610) << "past the end for a moment";
    // Glide and spring back count as one deceleration, with a single begin and a single end.
    EXPECT_EQ(heard->calls, kDecelerated);
}

TEST_F(ScrollViewTest, ATouchStopsAGlide) {
    fling(-100);
    clock.advance(0.2);
    driver.touchDown(at(150, 300));
    EXPECT_FALSE(scroll->isDecelerating());
    const Point held = scroll->contentOffset();
    clock.advance(1);
    EXPECT_EQ(scroll->contentOffset(), held);
    driver.touchUp(at(150, 300));
    // Catching the glide ends the deceleration, and the delegate hears that once. The touch itself
    // does not move, so it adds no drag calls.
    EXPECT_EQ(heard->calls, kDecelerated);
}

TEST_F(ScrollViewTest, TheInsetWidensTheEnds) {
    scroll->setContentInset({70, 0, 50, 0});
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, -70}));
    // 2000 - 400 is 1600, and the bottom inset adds 50. The top inset puts the other end at -70.
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 1650}));
    drag(70);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -70})) << "within the inset the finger moves it at full speed";
    // Taking the inset away brings the content back to the new end.
    scroll->setContentInset({});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    // A content that shrinks does the same.
    scroll->setContentOffset({0, 1500});
    scroll->setContentSize({300, 1000});
    // The new end is 1000 - 400 = 600, and the offset of 1500 is brought back to it without a
    // gesture.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 600}));
}

TEST_F(ScrollViewTest, AnInsetSetWhenTheDragEndsHoldsThePulledContent) {
    // As a refresh header does: let go past 70 points and it keeps itself in view.
    heard->onEndDragging = [](ScrollView& s) {
        // At -71 the sum is -1, so the inset is set while the drag is still ending. The settle
        // that follows then aims for -70 instead of 0.
        if (s.contentOffset().y + 70 < 0) s.setContentInset({70, 0, 0, 0});
    };
    drag(142);
    // The new inset does not snap the content: it is still where the finger left it, and the last
    // point is covered by the settle.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -71}));
    EXPECT_TRUE(scroll->isDecelerating());
    clock.advance(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -70}));
    EXPECT_EQ(heard->calls, kDecelerated);
}

TEST_F(ScrollViewTest, AFittingContentScrollsOnlyWhenItAlwaysBounces) {
    // A parent that hears the touches the scroll view passes on.
    struct Hears : View {
        using View::View;
        int touches = 0;
        void touchesBegan(const TouchSet&, const Event&) override { ++touches; }
    };
    // Covers the portrait root from its origin, so at() still gives the right points once the
    // scroll view has moved into it.
    auto parent = View::make<Hears>(Rect{0, 0, 768, 1004});
    root->addSubview(parent);
    scroll->removeFromSuperview();
    parent->addSubview(scroll);
    scroll->setContentSize({300, 300});
    EXPECT_FALSE(scroll->canScrollVertically());
    drag(-100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(heard->calls.empty());
    EXPECT_EQ(parent->touches, 1) << "a view that cannot scroll passes its touches on";

    scroll->setAlwaysBounceVertical(true);
    EXPECT_TRUE(scroll->canScrollVertically());
    EXPECT_FALSE(scroll->canScrollHorizontally());
    driver.touchDown(at(150, 200));
    // A slanted move, 50 points left and 100 up. The content fits, so both vertical ends are 0 and
    // the 100 points count half; the sideways part is dropped.
    driver.touchMove(at(100, 100));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50})) << "vertically only, at half speed past the end";
    driver.touchUp(at(100, 100));
    clock.advance(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    // Now that it can scroll, the view keeps the touch, and the parent's count stays where it was.
    EXPECT_EQ(parent->touches, 1);
    scroll->setBounces(false);
    EXPECT_FALSE(scroll->canScrollVertically()) << "with no bounce there is nothing to pull";
}

TEST_F(ScrollViewTest, PagingSettlesOnAPage) {
    // Three pages side by side, as the first-run guide has them.
    scroll->setContentSize({900, 400});
    scroll->setPagingEnabled(true);
    // A slow drag goes to the nearest page: 100 is short of the halfway mark at 150 and returns to
    // 0, 200 is past it and goes to 300. A flick goes by direction: from 300, 40 points either way
    // lead to 600 or 0 although neither is half a page.
    struct Case {
        const char* name;
        double startX, fingerDx;
        bool flick;
        double page;
    } cases[] = {
        {"a slow drag short of half a page comes back", 0, -100, false, 0},
        {"a slow drag past half a page turns it", 0, -200, false, 300},
        {"a flick turns it however short", 300, -40, true, 600},
        {"a flick backwards turns it back", 300, 40, true, 0},
        {"past the last page it settles on the last", 600, -100, false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({c.startX, 0});
        heard->calls.clear();
        heard->offsets.clear();
        const Point from = at(150, 200), to = at(150 + c.fingerDx, 200);
        if (c.flick) driver.fling(from, to);
        else driver.drag(from, to);
        clock.advance(2);
        EXPECT_EQ(scroll->contentOffset(), (Point{c.page, 0}));
        // With paging on, even a slow drag ends in a deceleration, since the view has to move to
        // its page.
        EXPECT_EQ(heard->calls, kDecelerated);
        EXPECT_GT(heard->offsets.size(), 5u) << "the settle is heard step by step";
    }
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointerWithinItsEnds) {
    auto inner = View::make<ScrollView>(Rect{0, 0, 300, 100});
    inner->setContentSize({600, 100});  // sideways only: the wheel passes it by
    scroll->addSubview(inner);
    // The pointer is over the inner view, which cannot scroll vertically, so the turn goes to the
    // scroll view around it.
    EXPECT_TRUE(driver.wheel(at(150, 50), 40));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
    EXPECT_EQ(inner->contentOffset(), (Point{0, 0}));
    // One turn of the wheel is reported to the delegate as a complete drag without deceleration.
    EXPECT_EQ(heard->calls, kDragOnly);
    EXPECT_TRUE(driver.wheel(at(150, 200), -400));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "a wheel does not pull past the end";
    EXPECT_FALSE(driver.wheel(at(600, 900), 40)) << "no scroll view there";
}

TEST_F(ScrollViewTest, TheWindowFrontEndMapsAMouseDragAndTheWheel) {
    // Set before open, because SDL reads the variable when it starts its video; the dummy driver
    // needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    FrontEnd frontEnd;
    if (!frontEnd.open("scroll")) GTEST_SKIP() << "no SDL video: " << frontEnd.error();
    // The screen as the user sees it: the portrait window under the 20-point status bar.
    const Point screen = Display::shared().windowToScreen(at(150, 200));
    // Pushed events wait in a queue until pumpEvents handles them, so each check needs a pump
    // first. A notch is worth 40 points with the sign turned round: -2 gives +80.
    frontEnd.pushWheel(screen, -2);
    frontEnd.pumpEvents();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 80})) << "two notches toward the user show 80 points more";
    frontEnd.pushWheel(screen, 1);
    frontEnd.pumpEvents();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
    // Moves 100 points up the screen from an offset of 40, which ends at 140.
    frontEnd.pushDrag(screen, {screen.x, screen.y - 100});
    frontEnd.pumpEvents();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 140})) << "the mouse drags the content as a finger";
}
