/*
 * Drags the thumb of a slider and checks its value together with the order of the control events
 * it sends. The fixture logs each event as text in one list, so a test can tell both what was sent
 * and in which order. With the default range of 0 to 1 and 200 points of travel, one point of the
 * finger is worth 0.005.
 */
#include <gtest/gtest.h>

#include "kit/ui/Slider.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// A square picture of zero bytes, four per pixel. The tests compare pointers, so its looks do not
// matter. The cast makes the product a size_t instead of an int.
ImagePtr blank(int side) { return Image::withData(ImageData{side, side, std::vector<uint8_t>(size_t(side) * side * 4)}); }

class SliderTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::Portrait);
        // 223 wide with a 23-point thumb: 200 points of travel.
        slider = std::make_shared<Slider>(Rect{100, 100, 223, 23});
        root->addSubview(slider);
        slider->addAction([this](Control*) { events.push_back("down"); }, control_event::TouchDown);
        // The sender is the slider itself, so the cast holds. The value is read when the event
        // arrives, which shows it is already updated by then.
        slider->addAction([this](Control* c) { events.push_back("value " + std::to_string(static_cast<Slider*>(c)->value())); },
                          control_event::ValueChanged);
        slider->addAction([this](Control*) { events.push_back("up inside"); }, control_event::TouchUpInside);
        slider->addAction([this](Control*) { events.push_back("up outside"); }, control_event::TouchUpOutside);
        driver.settle();
    }
    // A point of the slider in window coordinates; 11 is about half its height.
    Point at(double x, double y = 11) const { return slider->convertPointTo({x, y}, nullptr); }

    std::shared_ptr<Slider> slider;
    std::vector<std::string> events;
};

}  // namespace

// The value is clamped on setting and again when the range changes: 1.5 becomes 1, -3 becomes -1
// under the new minimum, and a maximum of -2 pulls both minimum and value down to -2.
TEST_F(SliderTest, ValueStaysInItsRangeAndSendsNothingWhenSet) {
    slider->setValue(1.5f, true);
    EXPECT_EQ(slider->value(), 1.0f);
    slider->setMinimumValue(-1);
    slider->setValue(-3);
    EXPECT_EQ(slider->value(), -1.0f);
    slider->setMaximumValue(-2);  // the range closes up on the new maximum
    EXPECT_EQ(slider->minimumValue(), -2.0f);
    EXPECT_EQ(slider->value(), -2.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(SliderTest, DraggingTheThumbReportsDownValuesAndUp) {
    slider->setValue(0.25f);
    EXPECT_DOUBLE_EQ(slider->thumbRect().x(), 50.0);
    // The thumb keeps its distance to the finger: 50 points of movement add 0.25. Were its middle
    // to jump under the finger, the result would be slightly below 0.5.
    driver.touchDown(at(60));  // 10 points into the thumb
    driver.touchMove(at(110));
    driver.touchUp(at(110));
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "down");
    // std::to_string writes six decimals, so the start of the text is compared.
    EXPECT_EQ(events[1].substr(0, 9), "value 0.5");
    EXPECT_EQ(events[2], "up inside");
}

TEST_F(SliderTest, ReleaseOutsideAndTheEndsOfTheTrack) {
    // Inside the thumb, which begins at 0, so the slider follows the finger even after it leaves
    // the frame.
    driver.touchDown(at(5));
    driver.touchMove(at(400, 80));  // far past the end and below the slider
    driver.touchUp(at(400, 80));
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(events.back(), "up outside");
}

TEST_F(SliderTest, TouchesAwayFromTheThumbOrWhileNotInteractiveDoNothing) {
    driver.touchDown(at(150));  // the thumb sits at 0 … 23
    driver.touchMove(at(200));
    driver.touchUp(at(200));
    EXPECT_TRUE(events.empty());
    slider->setUserInteractionEnabled(false);
    // Starts on the thumb, where a drag would otherwise work, so the silence comes from the
    // interaction flag.
    driver.drag(at(5), at(100));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(SliderTest, PicturesPerStateFallBackToNormal) {
    auto normal = blank(10);
    auto pressed = blank(12);
    slider->setThumbImage(normal, control_state::Normal);
    slider->setThumbImage(pressed, control_state::Highlighted);
    slider->setMinimumTrackImage(normal->stretchable(4, 0), control_state::Normal);
    EXPECT_EQ(slider->thumbImageForState(control_state::Disabled), normal);
    EXPECT_EQ(slider->thumbImageForState(control_state::Highlighted), pressed);
    EXPECT_NE(slider->minimumTrackImageForState(control_state::Normal), nullptr);
    // With no picture for normal either, the fallback ends in null.
    EXPECT_EQ(slider->maximumTrackImageForState(control_state::Normal), nullptr);
    // Setting null takes the state's own picture away, and the lookup falls back to normal again.
    slider->setThumbImage(nullptr, control_state::Highlighted);
    EXPECT_EQ(slider->thumbImageForState(control_state::Highlighted), normal);
}
