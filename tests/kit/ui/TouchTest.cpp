/*
 * Follows touches from the driver through hit-testing to a view, and on to the responder chain, a
 * control's actions or a gesture recogniser. Small recording views write down what reaches them; a
 * test puts them under the root, plays touches and compares the record. The driver and the
 * window's hit test take window points, so positions are usually given in a view's own coordinates
 * and converted with a null target, which keeps them right when the interface is turned. Records
 * are cleared between steps where a view is used again, so that an expectation covers just the
 * last step.
 */
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Records the touches that reach it; optionally passes them on.
struct Recorder : View {
    explicit Recorder(const Rect& f, bool passOn = false) : View(f), passOn(passOn) {}
    std::vector<std::string> seen;
    // When false the touch stops here and nothing further up the chain hears of it.
    bool passOn;
    void touchesBegan(const TouchSet& t, const Event& e) override {
        seen.push_back("began");
        // The base method is what hands the touch to the next responder, so leaving this call out
        // keeps the touch. The entry above is written first, so it stands even if a later
        // responder acts on the touch.
        if (passOn) View::touchesBegan(t, e);
    }
    void touchesMoved(const TouchSet& t, const Event& e) override {
        seen.push_back("moved");
        if (passOn) View::touchesMoved(t, e);
    }
    void touchesEnded(const TouchSet& t, const Event& e) override {
        seen.push_back("ended");
        if (passOn) View::touchesEnded(t, e);
    }
    void touchesCancelled(const TouchSet& t, const Event& e) override {
        seen.push_back("cancelled");
        if (passOn) View::touchesCancelled(t, e);
    }
};

}  // namespace

class TouchTest : public testsupport::UiTest {};

namespace {
// Records the tap count of each touch that begins on it.
struct TapCounter : View {
    using View::View;
    // One entry for each touch that begins, whatever becomes of the touch later.
    std::vector<int> counts;
    // The count is read as the touch begins, so a second touch that turns into a drag is still
    // entered as 2. front() relies on the set holding at least one touch.
    void touchesBegan(const TouchSet& t, const Event&) override { counts.push_back(t.front()->tapCount()); }
};
}  // namespace

TEST_F(TouchTest, ATouchSoonAfterATapNearItCountsOneTapMore) {
    makeScreen(orientation::Portrait);
    auto v = View::make<TapCounter>(Rect{0, 0, 400, 400});
    root->addSubview(v);
    // `near` is 10 across and 5 down from `at`, close enough to go on with the run; `far` is 200
    // away on both axes.
    const Point at = v->convertPointTo({100, 100}, nullptr), near = v->convertPointTo({110, 105}, nullptr),
                far = v->convertPointTo({300, 300}, nullptr);
    driver.tapAt(at);
    driver.advance(0.2);
    driver.tapAt(near);
    driver.advance(0.2);
    driver.tapAt(near);
    EXPECT_EQ(v->counts, (std::vector<int>{1, 2, 3}));
    // Too late, or too far: a first tap again. A touch that begins as a second tap and then moves
    // is no tap, so the touch after it is a first one.
    driver.advance(Window::kMultiTapInterval + 0.01);
    driver.tapAt(at);
    driver.tapAt(far);
    driver.drag(far, v->convertPointTo({300, 360}, nullptr));
    // Tapped where the drag was lifted, so distance cannot be what starts the count afresh; the
    // drag itself is.
    driver.tapAt(v->convertPointTo({300, 360}, nullptr));
    // The last four entries in turn: 1 for the tap that came too late, 1 for the tap too far away,
    // 2 for the drag that began where that tap had been, 1 for the tap after the drag.
    EXPECT_EQ(v->counts, (std::vector<int>{1, 2, 3, 1, 1, 2, 1}));
}

TEST_F(TouchTest, HitTestingHonoursHiddenAlphaInteractionAndBounds) {
    makeScreen(orientation::Portrait);
    auto back = std::make_shared<Recorder>(Rect{0, 0, 200, 200});
    auto front = std::make_shared<Recorder>(Rect{50, 50, 100, 100});
    root->addSubview(back);
    root->addSubview(front);
    // Takes a point in the root's coordinates and asks the window directly, without playing a
    // touch, so no view's state changes between the checks.
    auto hitAt = [&](Point rootPoint) { return window->hitTest(root->convertPointTo(rootPoint, nullptr), nullptr); };
    // Both views hold this point; the one added later lies on top and wins.
    EXPECT_EQ(hitAt({60, 60}), front.get());
    EXPECT_EQ(hitAt({10, 10}), back.get());
    front->setHidden(true);
    EXPECT_EQ(hitAt({60, 60}), back.get());
    front->setHidden(false);
    front->setAlpha(0.0);
    EXPECT_EQ(hitAt({60, 60}), back.get());
    // Made visible again before interaction is switched off, so the next miss has one possible
    // cause.
    front->setAlpha(0.5);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(hitAt({60, 60}), back.get());
    front->setUserInteractionEnabled(true);
    // A subview sticking out of its superview is not hit outside the superview's bounds.
    auto outside = std::make_shared<Recorder>(Rect{90, 90, 50, 50});
    front->addSubview(outside);
    // `outside` covers 140 to 190 in the root's coordinates, but `front` ends at 150. The point
    // 170 is inside the subview yet beyond its superview, so the touch goes to `back`; 145 lies in
    // both and reaches the subview.
    EXPECT_EQ(hitAt({170, 170}), back.get());
    EXPECT_EQ(hitAt({145, 145}), outside.get());
    // Labels and image views take no touches by default.
    auto label = std::make_shared<Label>(Rect{0, 300, 100, 30});
    auto image = std::make_shared<ImageView>(Rect{0, 400, 100, 30});
    root->addSubview(label);
    root->addSubview(image);
    // `back` ends at y 200, so the root is the next view under the label and the image.
    EXPECT_EQ(hitAt({10, 310}), root.get());
    EXPECT_EQ(hitAt({10, 410}), root.get());
}

TEST_F(TouchTest, HitTestingFollowsATurnedView) {
    makeScreen(orientation::LandscapeRight);
    auto v = std::make_shared<Recorder>(Rect{100, 100, 200, 40});
    // The turn is about the centre, so the view now covers x 180 to 220 and y 20 to 220.
    v->setTransform(AffineTransform::rotation(M_PI / 2));  // now 40 wide, 200 high around (200, 120)
    root->addSubview(v);
    // y 30 lies above the untransformed frame, which starts at 100, so a hit here proves that the
    // transform is followed.
    driver.tapAt(root->convertPointTo({200, 30}, nullptr));
    EXPECT_EQ(v->seen, (std::vector<std::string>{"began", "ended"}));
    v->seen.clear();
    driver.tapAt(root->convertPointTo({250, 120}, nullptr));  // inside the untransformed frame only
    EXPECT_TRUE(v->seen.empty());
}

TEST_F(TouchTest, UnhandledTouchesClimbTheResponderChain) {
    makeScreen();
    auto parent = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
    auto child = std::make_shared<Recorder>(Rect{10, 10, 100, 100}, /*passOn=*/true);
    // Has no size and is never added to the view tree, so touches can reach it through the chain
    // alone.
    auto owner = std::make_shared<Recorder>(Rect{});
    root->addSubview(parent);
    parent->addSubview(child);
    // The last argument is the number of moves, hence two "moved" entries.
    driver.drag(root->convertPointTo({20, 20}, nullptr), root->convertPointTo({40, 40}, nullptr), 2);
    EXPECT_EQ(child->seen, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    EXPECT_EQ(parent->seen, child->seen);
    // An owner takes part before the superview.
    parent->seen.clear();
    child->setOwnerResponder(owner);
    driver.tapAt(root->convertPointTo({20, 20}, nullptr));
    // The child passes its touches on and the owner does not, so the climb ends at the owner and
    // the parent stays silent.
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"began", "ended"}));
    EXPECT_TRUE(parent->seen.empty());
}

TEST_F(TouchTest, ButtonSendsTouchDownAndTouchUpInsideOnlyWhenEnabled) {
    makeScreen();
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{100, 100, 80, 40});
    root->addSubview(button);
    std::vector<std::string> events;
    // The value means nothing; the object is there for its lifetime, which the actions are tied
    // to.
    auto target = std::make_shared<int>(0);
    button->addTarget(target, [&](Control*) { events.push_back("down"); }, control_event::TouchDown);
    button->addTarget(target, [&](Control*) { events.push_back("up-inside"); }, control_event::TouchUpInside);
    button->addTarget(target, [&](Control*) { events.push_back("up-outside"); }, control_event::TouchUpOutside);
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up-inside"}));
    events.clear();
    // Dragged off before lifting: touch-up outside, and the highlight follows the finger.
    driver.touchDown(button->convertPointTo({40, 20}, nullptr));
    EXPECT_TRUE(button->isHighlighted());
    // x 300 is far beyond the button's width of 80. The finger is still down, so the highlight has
    // to change on the move and not on the lift.
    driver.touchMove(button->convertPointTo({300, 20}, nullptr));
    EXPECT_FALSE(button->isHighlighted());
    driver.touchUp(button->convertPointTo({300, 20}, nullptr));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up-outside"}));
    events.clear();
    button->setEnabled(false);
    // The result is not checked, because what counts is that no action runs.
    driver.tap(button);
    EXPECT_TRUE(events.empty());
    // A target that is gone makes the action a no-op.
    button->setEnabled(true);
    // Drops the test's only reference while the actions are still registered. The button must not
    // keep the target alive itself, or the tap below would still be heard.
    target.reset();
    driver.tap(button);
    EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, TapRecogniserFiresOnTapsAndCancelsTheViewsTouch) {
    makeScreen();
    auto v = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
    root->addSubview(v);
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) {
        ++taps;
        // Written into the view's own record, so the order of the cancel and the handler can be
        // compared.
        v->seen.push_back("tap");
    });
    v->addGestureRecognizer(tap);
    driver.tapAt(root->convertPointTo({50, 50}, nullptr));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(v->seen, (std::vector<std::string>{"began", "cancelled", "tap"})) << "the view hears the cancel first";
    // A drag is no tap.
    v->seen.clear();
    driver.drag(root->convertPointTo({50, 50}, nullptr), root->convertPointTo({150, 50}, nullptr));
    EXPECT_EQ(taps, 1);
    // The recogniser gave up on the drag, so the view's touch ran to its normal end without a
    // cancel.
    EXPECT_EQ(v->seen.back(), "ended");
    // A button inside keeps its taps from the recogniser above it.
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{10, 10, 50, 50});
    int pressed = 0;
    button->addAction([&](Control*) { ++pressed; }, control_event::TouchUpInside);
    v->addSubview(button);
    // The button lies inside the recogniser's view, yet its tap raises `pressed` alone and `taps`
    // stays at 1.
    driver.tap(button);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchTest, LongPressBeginsAfterTheHoldCancelsTheViewsTouchAndEndsOnTheLift) {
    makeScreen();
    auto v = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
    root->addSubview(v);
    std::vector<GestureRecognizer::State> heard;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        heard.push_back(g.state());
        v->seen.push_back("press");
    });
    v->addGestureRecognizer(press);
    const Point at = root->convertPointTo({50, 50}, nullptr);

    // Held long enough: the gesture begins while the finger is still down, after the view's cancel.
    driver.touchDown(at);
    // Stops 0.1 short of the needed hold, so the next step shows that the press begins at the end
    // of the hold and not earlier.
    driver.advance(LongPressGestureRecognizer::kDefaultPressDuration - 0.1);
    EXPECT_TRUE(heard.empty());
    driver.advance(0.1);
    EXPECT_EQ(heard, (std::vector<GestureRecognizer::State>{GestureRecognizer::State::Began}));
    EXPECT_EQ(v->seen, (std::vector<std::string>{"began", "cancelled", "press"}));
    // Once the press has begun, a move no longer ends it: these 30 points are reported as Changed.
    driver.touchMove({at.x + 30, at.y});
    driver.touchUp({at.x + 30, at.y});
    EXPECT_EQ(heard, (std::vector<GestureRecognizer::State>{GestureRecognizer::State::Began, GestureRecognizer::State::Changed,
                                                             GestureRecognizer::State::Recognized}));
    // The five are "began", "cancelled" and three "press" entries, one for each state heard.
    EXPECT_EQ(v->seen.size(), 5u) << "the view hears nothing after its cancel";

    // Lifted early, or moved too far before the hold ends: no gesture, the view keeps its touch.
    struct Case {
        // `hold` is the time in seconds between the move, if there is one, and the lift; `move` is
        // the distance along the window's x axis.
        double hold;
        double move;
        const char* last;
    };
    for (const Case& c : {Case{0.3, 0, "ended"}, Case{0, 11, "ended"}}) {
        heard.clear();
        v->seen.clear();
        driver.touchDown(at);
        if (c.move > 0) driver.touchMove({at.x + c.move, at.y});
        driver.advance(c.hold);
        driver.touchUp({at.x + c.move, at.y});
        // The clock runs on after the lift, so a hold timer that was still going would show up in
        // `heard`.
        driver.advance(1.0);
        EXPECT_TRUE(heard.empty()) << c.hold << " " << c.move;
        EXPECT_EQ(v->seen.back(), c.last);
    }
    // A press whose view has left the screen does nothing when its time comes.
    heard.clear();
    driver.touchDown(at);
    // The view goes while the finger is still down and before the hold is over, so the timer comes
    // due for a view without a window.
    v->removeFromSuperview();
    driver.advance(1.0);
    driver.touchUp(at);
    EXPECT_TRUE(heard.empty());
}

TEST_F(TouchTest, SwipesAreRecognisedByDirectionOnceFarEnoughAndMostlySideways) {
    makeScreen();
    auto v = std::make_shared<Recorder>(Rect{0, 0, 400, 300});
    root->addSubview(v);
    std::vector<std::string> heard;
    v->addGestureRecognizer(std::make_shared<SwipeGestureRecognizer>(SwipeGestureRecognizer::Right, [&](GestureRecognizer&) {
        heard.push_back("right");
    }));
    // Both directions sit on the same view, so a case also shows that the other recogniser stays
    // quiet.
    v->addGestureRecognizer(std::make_shared<SwipeGestureRecognizer>(SwipeGestureRecognizer::Left, [&](GestureRecognizer&) {
        heard.push_back("left");
    }));
    struct Case {
        double dx, dy;
        std::vector<std::string> heard;
    };
    // The cases are built from the recogniser's own limit and keep their meaning if it changes.
    const double d = SwipeGestureRecognizer::kMinimumDistance;
    // In turn: right; left with a slight slope; 5 too short; long enough but too steep, as it goes
    // nearly as far down as across; straight down.
    for (const Case& c : {Case{d + 10, 0, {"right"}}, Case{-(d + 10), 10, {"left"}}, Case{d - 5, 0, {}},
                          Case{d + 10, d, {}}, Case{0, d + 10, {}}}) {
        heard.clear();
        v->seen.clear();
        driver.drag(root->convertPointTo({200, 150}, nullptr), root->convertPointTo({200 + c.dx, 150 + c.dy}, nullptr), 10);
        EXPECT_EQ(heard, c.heard) << c.dx << " " << c.dy;
        // Without a swipe the view keeps its touch to the end, so the last entry tells the two
        // outcomes apart.
        EXPECT_EQ(v->seen.back(), c.heard.empty() ? "ended" : "cancelled") << "a swipe cancels the view's touch";
    }
    // The screen is turned (landscape): a drag along the window's own x axis is up or down for the
    // user, and no swipe.
    heard.clear();
    const Point from = root->convertPointTo({200, 150}, nullptr);
    // The 80 is added after the conversion to window coordinates, so the drag follows the window's
    // axis and not the root's.
    driver.drag(from, {from.x + 80, from.y}, 10);
    EXPECT_TRUE(heard.empty());
}
