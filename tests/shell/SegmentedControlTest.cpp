#include <gtest/gtest.h>

#include "shell/SegmentedControls.h"
#include "support/UiTestSupport.h"

namespace {

kit::ImagePtr blank(int w, int h) {
    return kit::Image::withData(kit::ImageData{w, h, std::vector<uint8_t>(size_t(w) * h * 4)});
}

class SegmentedControlTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(kit::orientation::Portrait);
    }
    // A touch that begins in the control at (x, 10) and stays down.
    void touchDown(const kit::ViewPtr& v, double x) { driver.touchDown(v->convertPointTo({x, 10}, nullptr)); }
    void lift(const kit::ViewPtr& v, double x) { driver.touchUp(v->convertPointTo({x, 10}, nullptr)); }
    void tap(const kit::ViewPtr& v, double x) {
        touchDown(v, x);
        lift(v, x);
    }
    std::vector<int> chosen;  // the index each action saw
};

}  // namespace

TEST_F(SegmentedControlTest, TextSegmentsShareTheWidthInWholePoints) {
    auto c = std::make_shared<SlideSegmentedControl>(kit::Rect{0, 100, 445, 40});
    for (const char* t : {"歌曲", "歌手", "专辑"}) c->addWithText(t);
    ASSERT_EQ(c->strArray().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c->strArray()[i]->frame(), (kit::Rect{148.0 * i, 0, 148, 40}));
    // Focus below the background, labels on top.
    EXPECT_EQ(c->subviews()[0], c->focusImageView());
    EXPECT_EQ(c->subviews()[1], c->bgImageView());
    EXPECT_EQ(c->subviews().back(), c->strArray().back());
}

TEST_F(SegmentedControlTest, TextControlActsOnTouchDownAndLocksWhileTheFocusSlides) {
    auto c = std::make_shared<SlideSegmentedControl>(kit::Rect{0, 100, 300, 40});
    root->addSubview(c);
    c->focusImageView()->setImage(blank(100, 40));
    for (const char* t : {"a", "b", "c"}) c->addWithText(t);
    c->addTarget(std::weak_ptr<void>(c), [this](SlideSegmentedControl* s) { chosen.push_back(s->selectedSegmentIndex()); });
    driver.settle();

    tap(c, 150);  // before calFocus: nothing counts
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(c->totalCount(), 0);

    c->calFocus();
    touchDown(c, 250);
    EXPECT_EQ(chosen, std::vector<int>{2});  // sent before the finger lifts
    EXPECT_EQ(c->focusImageView()->frame(), (kit::Rect{200, 0, 100, 40}));
    lift(c, 250);
    tap(c, 50);  // within 0.3 s: ignored, as is setting the index
    c->setSelectedSegmentIndex(1);
    EXPECT_EQ(c->selectedSegmentIndex(), 2);
    EXPECT_EQ(chosen.size(), 1u);

    driver.advance(SlideSegmentedControl::kSlideDuration);
    tap(c, 250);  // the chosen segment again: the action is sent again
    driver.advance(SlideSegmentedControl::kSlideDuration);
    EXPECT_EQ(chosen, (std::vector<int>{2, 2}));
    c->setSelectedSegmentIndex(0);  // no action
    EXPECT_EQ(c->focusImageView()->frame().x(), 0);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(SegmentedControlTest, PictureControlTakesTouchesOnlyWhileEnabled) {
    auto c = std::make_shared<CustomSegmentedControl>(kit::Rect{0, 100, 400, 40});
    root->addSubview(c);
    for (unsigned i = 0; i < 4; ++i) c->setImage(blank(10, 10), i);
    c->setImage(nullptr, 1);  // ignored
    c->addTarget(std::weak_ptr<void>(c), [this](CustomSegmentedControl* s) { chosen.push_back(s->selectedSegmentIndex()); });
    driver.settle();

    tap(c, 350);  // never enabled
    EXPECT_TRUE(chosen.empty());

    c->setEnabled(true);
    touchDown(c, 350);
    EXPECT_EQ(chosen, std::vector<int>{3});
    lift(c, 350);
    tap(c, 350);  // no lock, and the chosen segment sends again
    EXPECT_EQ(chosen, (std::vector<int>{3, 3}));

    c->setImage(blank(10, 10), 7);  // past the end: a fifth segment, all narrow to 80
    ASSERT_EQ(c->images().size(), 5u);
    tap(c, 330);
    EXPECT_EQ(chosen.back(), 4);
    tap(c, 79);
    EXPECT_EQ(chosen.back(), 0);
    c->setSelectedSegmentIndex(2);  // no action
    EXPECT_EQ(chosen.size(), 4u);
}
