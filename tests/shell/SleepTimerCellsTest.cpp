/*
 * Checks the two sleep-timer rows, the minutes slider and the on/off switch, by laying them on a
 * white sheet and sending touches through the test driver. The slider takes its minutes from the
 * countdown manager, so a test that needs a known value stores TotalTime before it builds the
 * cell. Touches come back through recording delegates, whose lists show both the calls and their
 * order. The manager and the system version outlive a single test, which is why the fixture resets
 * both on the way out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/core/ImageData.h"
#include "kit/store/Device.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Renderer.h"
#include "shell/CountDownCell.h"
#include "shell/CountDownSwitchCell.h"
#include "shell/CountDownTimerManager.h"
#include "support/TempHome.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
// Keeps the slider's calls as words in order of arrival, so one comparison catches a missing,
// repeated or misplaced call.
struct SliderCalls : timeSliderDelegate {
    std::vector<std::string> calls;
    void onSlideBegin(TimeSlider*) override { calls.push_back("begin"); }
    void onSliding(TimeSlider*) override { calls.push_back("sliding"); }
    void onSlideEnd(TimeSlider*) override { calls.push_back("end"); }
};

struct SwitchCalls : CountDownSwitchCellDelegate {
    std::vector<bool> heard;
    void setCountDownSwitch(bool on) override { heard.push_back(on); }
};

// The leftmost column holding white (text) pixels.
int firstWhiteColumn(const ImageData& img) {
    // Columns are the outer loop, so the first hit is the leftmost one whatever its row. With no
    // match the result is -1, which fails the lower bound of 16 in the thumb test.
    for (int x = 0; x < img.width; ++x)
        for (int y = 0; y < img.height; ++y) {
            auto p = testsupport::pixelAt(img, x, y);
            if (p.a > 200 && p.r > 220 && p.g > 220 && p.b > 220) return x;
        }
    return -1;
}
}  // namespace

class SleepTimerCellsTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CountDownTimerManager::resetForTesting();
        makeScreen(orientation::LandscapeRight);
        // The rows as the settings sheet's table lays them out, on its white ground.
        sheet = View::make(Rect{100, 100, 540, 200});
        sheet->setBackgroundColor(Color::white());
        root->addSubview(sheet);
    }
    void TearDown() override {
        UiTest::TearDown();
        CountDownTimerManager::resetForTesting();
        // The switch test changes this shared value, so it is left at 6.0 for the tests that
        // follow.
        Device::setSystemVersion("6.0");
    }
    std::shared_ptr<CountDownCell> sliderCell() {
        auto cell = CountDownCell::create(TableViewCellStyle::Default, "CountDownCell");
        // Starts right under a 50-point switch row and fills the remaining 150 points of the
        // sheet.
        cell->setFrame({0, 50, 540, 150});
        cell->setDelegate(sliderCalls);
        sheet->addSubview(cell);
        driver.settle();
        return cell;
    }
    static std::shared_ptr<CountDownTimerManager> manager() { return CountDownTimerManager::shareCountDownTimerManager(); }
    // A point of the slider, in window coordinates.
    Point onSlider(const CountDownCell& cell, double x) const {
        // A y of 10 is halfway down the 20-point slider, so a touch lands on it and x alone picks
        // the value.
        return cell.timeSlider()->convertPointTo({x, 10}, nullptr);
    }

    testsupport::TempHome home;
    ViewPtr sheet;
    std::shared_ptr<SliderCalls> sliderCalls = std::make_shared<SliderCalls>();
};

TEST_F(SleepTimerCellsTest, TheSliderShowsTheManagersMinutesWithItsScale) {
    // Stored before the cell exists, because the slider must show it without any further call.
    UserDefaults::standard().setInteger("TotalTime", 45);
    auto cell = sliderCell();
    auto* slider = cell->timeSlider();
    EXPECT_EQ(slider->frame(), (Rect{0, 33, 510, 20}));
    EXPECT_FLOAT_EQ(slider->minimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->maximumValue(), 90);
    EXPECT_FLOAT_EQ(slider->value(), 45);
    ASSERT_NE(slider->currentThumbImage(), nullptr);
    EXPECT_EQ(slider->currentThumbImage()->size(), Image::named("tc_time_selected")->size());
    for (const char* mark : {"1'", "10'", "20'", "30'", "60'", "90'"}) EXPECT_NE(driver.findText(mark), nullptr) << mark;
    EXPECT_EQ(driver.findText("60'")->frame(), (Rect{316, 66, 30, 30}));
}

TEST_F(SleepTimerCellsTest, ATouchJumpsTheSliderToThePlaceThenDragsAndReports) {
    auto cell = sliderCell();
    const double width = cell->timeSlider()->bounds().width();
    // Places map linearly onto 1 to 90 between insets of 4 points at either end. With a width of
    // 510 the middle is x = 255, giving 1 + 251 * 89 / 502 = 45.5, so the slider's value is not
    // rounded to whole minutes.
    struct Case {
        double x;
        float value;
    } cases[] = {{4, 1}, {width / 2, float(1 + (width / 2 - 4) * 89 / (width - 8))}, {width - 4, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        sliderCalls->calls.clear();
        driver.touchDown(onSlider(*cell, c.x));
        EXPECT_NEAR(cell->timeSlider()->value(), c.value, 1e-3);
        // The flag spans the touch: it is set once the finger is down and cleared when it lifts.
        EXPECT_TRUE(cell->inSameEvent());
        driver.touchUp(onSlider(*cell, c.x));
        // A press without movement gives no "sliding", even where it made the value jump.
        EXPECT_EQ(sliderCalls->calls, (std::vector<std::string>{"begin", "end"}));
        EXPECT_FALSE(cell->inSameEvent());
    }
    // A drag redraws the thumb with the whole minutes and tells the delegate on every move.
    sliderCalls->calls.clear();
    // The last touch left the slider at 90. The drag ends at x = 300, which is about 53 minutes,
    // so the thumb needs a different picture.
    const auto before = cell->timeSlider()->currentThumbImage();
    driver.drag(onSlider(*cell, 100), onSlider(*cell, 300), 2);
    EXPECT_EQ(sliderCalls->calls, (std::vector<std::string>{"begin", "sliding", "sliding", "end"}));
    EXPECT_NE(cell->timeSlider()->currentThumbImage(), before);
}

TEST_F(SleepTimerCellsTest, TheThumbTextStandsAt16OrFourPointsFurtherForOneDigit) {
    auto picture = Image::named("tc_time_selected");
    ASSERT_NE(picture, nullptr);
    // Both texts begin with the same digit, so the blank space before its strokes cancels out in
    // the difference and just the shift of the text remains.
    const int two = firstWhiteColumn(CountDownCell::imageByDrawingString("30'", picture)->data());
    const int one = firstWhiteColumn(CountDownCell::imageByDrawingString("3'", picture)->data());
    EXPECT_GE(two, 16);
    EXPECT_LE(two, 18);
    EXPECT_EQ(one - two, 4);
    EXPECT_EQ(CountDownCell::imageByDrawingString("3'", nullptr), nullptr);
}

TEST_F(SleepTimerCellsTest, TheGuideAnimationPlaysOnlyTheFirstTime) {
    auto cell = sliderCell();
    // Asking has a side effect: the first call answers false and stores the flag, so the second
    // answers true.
    EXPECT_FALSE(cell->timeSliderAnimationIsShowed());
    EXPECT_TRUE(cell->timeSliderAnimationIsShowed());
    EXPECT_TRUE(UserDefaults::standard().boolForKey("show"));

    // Twelve minutes leave 11 after the current one. The guide moves the slider alone, so the
    // count must still be 11 at the end.
    manager()->startCountDownFrom(12);
    cell->showSliderGuideAnimation();
    EXPECT_FLOAT_EQ(cell->timeSlider()->value(), 1);
    // Looking at 0.29 and then 0.31 seconds brackets the moment the slider goes from 1 to 30.
    driver.advance(0.29);
    EXPECT_FLOAT_EQ(cell->timeSlider()->value(), 1);
    driver.advance(0.02);
    EXPECT_FLOAT_EQ(cell->timeSlider()->value(), 30);
    EXPECT_EQ(manager()->countDownMinRemain(), 11) << "the countdown is untouched";
}

TEST_F(SleepTimerCellsTest, TheSwitchSitsByTheSystemVersionAndTellsItsDelegate) {
    // The platform's switch is narrower from 5.0 on; either way it ends inside a 510-point row.
    struct Case {
        const char* version;
        double x, width;
    } cases[] = {{"4.3", 408, 94}, {"4.3.5", 408, 94}, {"5.0", 426, 79}, {"5.0.1", 426, 79}, {"10.0", 426, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Set before the cell is created, since the switch's frame is read straight after creation
        // with no layout pass between.
        Device::setSystemVersion(c.version);
        auto cell = CountDownSwitchCell::create(TableViewCellStyle::Default, "CountDownSwitchCell");
        EXPECT_EQ(cell->switchCtl()->frame(), (Rect{c.x, 8, c.width, 27}));
    }
    Device::setSystemVersion("6.0");
    auto calls = std::make_shared<SwitchCalls>();
    auto cell = CountDownSwitchCell::create(TableViewCellStyle::Default, "CountDownSwitchCell");
    cell->setFrame({0, 0, 540, 50});
    cell->setDelegate(calls);
    sheet->addSubview(cell);
    driver.settle();
    EXPECT_EQ(cell->titleLabel()->text(), "定时关闭");
    EXPECT_EQ(cell->titleLabel()->superview(), cell.get());
    cell->setSwitch(true);
    EXPECT_TRUE(calls->heard.empty()) << "set in code: no call";
    // The switch is already on, so the first tap reports false and the second true.
    driver.tap(cell->switchCtl()->self());
    driver.tap(cell->switchCtl()->self());
    EXPECT_EQ(calls->heard, (std::vector<bool>{false, true}));
}

TEST_F(SleepTimerCellsTest, GoldenTimerCells) {
    // A fixed total keeps the golden picture independent of the default minutes.
    UserDefaults::standard().setInteger("TotalTime", 5);
    auto switchCell = CountDownSwitchCell::create(TableViewCellStyle::Default, "CountDownSwitchCell");
    switchCell->setFrame({0, 0, 540, 50});
    switchCell->setSwitch(true);
    sheet->addSubview(switchCell);
    sliderCell();
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(render::view(*sheet), "shell_sleep_timer_cells", 0));
}
