/*
 * Taps a switch and a page control and compares what the user's touches send with what changes
 * made in code send. In both tests an action on ValueChanged collects the new state, so the list
 * shows the number, order and result of the user's changes. Setting a state in code must leave
 * that list as it is.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/ui/PageControl.h"
#include "kit/ui/Switch.h"
#include "support/UiTestSupport.h"

using namespace kit;

class SwitchPageControlTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::LandscapeRight);
    }
    Point at(const View& v, Point p) const { return v.convertPointTo(p, nullptr); }
};

TEST_F(SwitchPageControlTest, ASwitchFlipsOnATapAndSendsValueChangedButNotWhenSetInCode) {
    // The size passed in is replaced by the fixed one; the origin is kept.
    auto sw = View::make<Switch>(Rect{10, 10, 40, 40});
    EXPECT_EQ(sw->frame(), (Rect{10, 10, Switch::kWidthSince5, Switch::kHeight})) << "the switch keeps its own size";
    root->addSubview(sw);
    std::vector<bool> heard;
    sw->addAction([&](Control* c) { heard.push_back(static_cast<Switch*>(c)->isOn()); }, control_event::ValueChanged);
    sw->setOn(true, true);
    // Leaves the switch off, so the two taps below report true and then false.
    sw->setOn(false);
    EXPECT_TRUE(heard.empty());
    driver.tap(sw);
    driver.tap(sw);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // A finger that slides off before lifting changes nothing.
    driver.touchDown(at(*sw, {20, 10}));
    driver.touchMove(at(*sw, {300, 300}));
    driver.touchUp(at(*sw, {300, 300}));
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SwitchPageControlTest, ATapBesideTheCurrentDotMovesOnePageEvenOnAZeroWidthIndicator) {
    // With no width the dots stand around x 0 of the frame, some of them outside it, and must
    // still take touches.
    auto pc = View::make<PageControl>(Rect{362, 300, 0, 36});
    root->addSubview(pc);
    pc->setNumberOfPages(3);
    EXPECT_EQ(pc->currentPage(), 0);
    std::vector<int> heard;
    pc->addAction([&](Control* c) { heard.push_back(static_cast<PageControl*>(c)->currentPage()); }, control_event::ValueChanged);
    // The current dot is looked up for each tap, so the distance is measured from where the mark
    // is at that moment. A height of 18 is the middle of 36.
    auto tapBeside = [&](double dx) { driver.tapAt(at(*pc, {pc->dotRect(pc->currentPage()).midX() + dx, 18})); };
    tapBeside(-5);  // nothing before the first page
    tapBeside(5);
    tapBeside(5);
    tapBeside(5);  // nothing after the last
    tapBeside(-5);
    // The page goes 0, 0, 1, 2, 2, 1. The taps at either end change nothing and send nothing.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1}));
    pc->setCurrentPage(7);
    EXPECT_EQ(pc->currentPage(), 2) << "kept within the pages";
    EXPECT_EQ(heard.size(), 3u) << "set in code: no action";
    EXPECT_DOUBLE_EQ(pc->dotRect(1).midX(), 0) << "the dots stand about the frame's middle";
}
