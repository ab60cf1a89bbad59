/*
 * Drives view animations with a clock the tests move by hand and listens to what the delegate and
 * the completion block are told. Settings made between `beginAnimations` and `commitAnimations`
 * belong to the innermost open animation. Views take their end values at once, while the start and
 * stop calls come later, as the run loop and the clock move on.
 */
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "kit/ui/View.h"
#include "support/UiTestSupport.h"

using namespace kit;

class AnimationTest : public testsupport::UiTest {};

TEST_F(AnimationTest, EndStateAtOnceDelegateHearsStartThenStopAfterDelayAndDuration) {
    auto v = View::make(Rect{0, 0, 10, 10});
    // Any shared object will do as a delegate: what counts is that it is still alive when a call
    // is due.
    auto delegate = std::make_shared<int>(0);
    std::vector<std::string> heard;
    View::beginAnimations("grow", std::string("ctx"));
    View::setAnimationDuration(0.5);
    View::setAnimationDelay(0.25);
    View::setAnimationCurve(AnimationCurve::EaseIn);
    View::setAnimationDelegate(delegate);
    View::setAnimationWillStartSelector([&](const std::string& id, const std::any& c) {
        heard.push_back("start " + id + " " + std::any_cast<std::string>(c));
    });
    View::setAnimationDidStopSelector([&](const std::string& id, bool finished, const std::any& c) {
        heard.push_back("stop " + id + (finished ? " finished " : " ") + std::any_cast<std::string>(c));
    });
    v->setFrame({0, 0, 100, 50});
    v->setAlpha(0.2);
    EXPECT_EQ(View::openAnimationCount(), 1);
    View::commitAnimations();
    EXPECT_EQ(View::openAnimationCount(), 0);
    EXPECT_EQ(v->frame(), (Rect{0, 0, 100, 50}));
    EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
    // Committing calls nobody by itself; the start is heard on the next run loop pass, even though
    // the delay has not yet passed.
    EXPECT_TRUE(heard.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"start grow ctx"}));
    // Delay and duration add up to 0.25 + 0.5 = 0.75, so at 0.74 only the start has been heard and
    // 0.01 more brings the stop.
    clock.advance(0.74);
    EXPECT_EQ(heard.size(), 1u);
    clock.advance(0.01);
    EXPECT_EQ(heard, (std::vector<std::string>{"start grow ctx", "stop grow finished ctx"}));
}

TEST_F(AnimationTest, AGoneDelegateHearsNothingAndBlockCompletionRunsAfterTheDuration) {
    std::vector<std::string> heard;
    {
        // Dies with this block, before the stop is due. The animation may not keep its delegate
        // alive, or the stop would be heard.
        auto delegate = std::make_shared<int>(0);
        View::beginAnimations("x");
        View::setAnimationDelegate(delegate);
        View::setAnimationDidStopSelector([&](const std::string&, bool, const std::any&) { heard.push_back("stop"); });
        View::commitAnimations();
    }
    clock.advance(1);
    EXPECT_TRUE(heard.empty());

    auto v = View::make();
    bool done = false;
    View::animate(0.3, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
    EXPECT_DOUBLE_EQ(v->alpha(), 0);
    clock.advance(0.29);
    EXPECT_FALSE(done);
    clock.advance(0.01);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, NestedAnimationsKeepTheirOwnSettings) {
    auto delegate = std::make_shared<int>(0);
    std::vector<std::string> stops;
    auto record = [&](const std::string& id, bool, const std::any&) { stops.push_back(id); };
    View::beginAnimations("outer");
    View::setAnimationDuration(1.0);
    View::setAnimationDelegate(delegate);
    View::setAnimationDidStopSelector(record);
    // Opened while the outer one is still open; the settings that follow must not touch the outer
    // duration of 1.0.
    View::beginAnimations("inner");
    View::setAnimationDuration(0.2);
    View::setAnimationDelegate(delegate);
    View::setAnimationDidStopSelector(record);
    // The first commit closes the inner animation and the second the outer one. Both run from the
    // same moment, so they stop at 0.2 and at 0.2 + 0.8 = 1.0.
    View::commitAnimations();
    View::commitAnimations();
    clock.advance(0.2);
    EXPECT_EQ(stops, (std::vector<std::string>{"inner"}));
    clock.advance(0.8);
    EXPECT_EQ(stops, (std::vector<std::string>{"inner", "outer"}));
}
