// The settings sheet: its table by the sleep timer's state, the switch and the slider, the
// minutes the timer reports, the link rows with the screens they push or the sheet they close,
// and golden pictures of the settings, about and feedback screens in both orientations.
#include <gtest/gtest.h>

#include "kit/store/UserDefaults.h"
#include "shell/CountDownTimerManager.h"
#include "shell/FeedbackVC.h"
#include "shell/OperationGuideViewController.h"
#include "shell/SettingsNC.h"
#include "shell/SettingsVC.h"
#include "shell/VersionInfoVC.h"
#include "ShellFixture.h"

using namespace kit;

// `open` fills `sheetNC` and `settings`, and the table helpers read through `settings`, so a test
// has to open the sheet before it uses them. Opening again replaces both pointers.
class SettingsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The timer is shared by the whole process. It is reset here before the launch and again
        // at the end, so that no countdown leaks from one test into the next.
        CountDownTimerManager::resetForTesting();
        // The slider guide was seen before: a slider row shows the minutes at once.
        UserDefaults::standard().setBool("show", true);
        // Takes the place of the real opener: addresses are only written down, together with
        // whether a sheet was still on screen at that very moment.
        Application::shared().setURLOpenerForTesting([this](const std::string& a) {
            opened.push_back(a);
            sheetShownWhenOpened = rootStack()->presentedViewController() != nullptr;
        });
        launch();
    }
    void TearDown() override {
        // The countdown is stopped while the shell still exists, and the sheet is let go before
        // the shell is torn down.
        if (auto t = CountDownTimerManager::shareCountDownTimerManager()) t->stopCountDown();
        sheetNC.reset();
        ShellTest::TearDown();
        CountDownTimerManager::resetForTesting();
        SettingsVC::setRatingAddress("");
    }
    static CountDownTimerManager& timer() { return *CountDownTimerManager::shareCountDownTimerManager(); }
    // Opens the sheet with the main screen's settings button.
    void open() {
        ASSERT_TRUE(driver.tap("dcMainViewControlleraboutButton"));
        // Gives the sheet time to finish coming up before its controllers are read.
        driver.advance(1);
        sheetNC = std::dynamic_pointer_cast<SettingsNC>(rootStack()->presentedViewController());
        ASSERT_TRUE(sheetNC);
        settings = std::dynamic_pointer_cast<SettingsVC>(sheetNC->viewControllers().front());
        ASSERT_TRUE(settings);
    }
    TableView& table() { return *settings->settingsTableView(); }
    std::vector<int> rows() { return {table().numberOfRowsInSection(0), table().numberOfRowsInSection(1)}; }
    // Null when the row is absent, out of sight or of another cell type, and tests rely on that.
    // The returned pointer does not own the cell and holds only as long as the table keeps it, so
    // it is fetched again after the rows change.
    CountDownSwitchCell* switchCell() {
        return dynamic_cast<CountDownSwitchCell*>(table().cellForRowAtIndexPath({0, 0}).get());
    }
    CountDownCell* sliderCell() { return dynamic_cast<CountDownCell*>(table().cellForRowAtIndexPath({0, 1}).get()); }
    // False when the row has no cell in sight. The second that passes afterwards lets a push or a
    // closing sheet finish.
    bool tapRow(int section, int row) {
        auto cell = table().cellForRowAtIndexPath({section, row});
        const bool tapped = cell && driver.tap(cell);
        driver.advance(1);
        return tapped;
    }
    bool sheetShown() { return rootStack()->presentedViewController() != nullptr; }

    std::shared_ptr<SettingsNC> sheetNC;
    std::shared_ptr<SettingsVC> settings;
    std::vector<std::string> opened;
    // Starts as true, so the check for false passes only if the opener really ran after the sheet
    // had gone.
    bool sheetShownWhenOpened = true;
};

TEST_F(SettingsTest, TheTableListsItsRowsWithTheirHeightsAndTheTimerAsItStands) {
    open();
    EXPECT_EQ(sheetNC->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_FALSE(sheetNC->isNavigationBarHidden());
    EXPECT_EQ(settings->title(), "设置");
    EXPECT_EQ(sheetNC->view()->frame().size, (Size{ViewController::kFormSheetWidth, ViewController::kFormSheetHeight}));
    EXPECT_EQ(table().style(), TableViewStyle::Grouped);
    EXPECT_EQ(table().frame(), (Rect{-20, -10, 580, 586}));
    EXPECT_GE(table().frame().y() + table().rectForRowAtIndexPath({0, 0}).y(), 10)
        << "the first card shows whole below the navigation bar, its rounded top included";
    // The first number is the timer's section, with one row or two; the second is the links, which
    // do not depend on the timer.
    EXPECT_EQ(rows(), (std::vector<int>{1, 4})) << "the timer is off: only the switch";
    EXPECT_FALSE(switchCell()->switchCtl()->isOn());
    const char* links[] = {"我要反馈", "给LirvoHD打分", "关于LirvoHD2.7", "使用帮助"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        auto cell = table().cellForRowAtIndexPath({1, r});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), links[r]);
        EXPECT_EQ(cell->reuseIdentifier(), "LinkCell");
        EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::Blue);
        EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_EQ(cell->textLabel()->textColor(), Color::rgb255(47, 45, 45));
        EXPECT_EQ(cell->textLabel()->highlightedTextColor(), Color::rgb255(47, 45, 45));
        EXPECT_EQ(table().rectForRowAtIndexPath({1, r}).height(), 45);
    }
    EXPECT_EQ(table().rectForRowAtIndexPath({0, 0}).height(), 45);
    EXPECT_EQ(switchCell()->selectionStyle(), TableViewCellSelectionStyle::None);
    // Without animation the sheet is gone at once, and the settings button can be tapped again by
    // the next `open`.
    sheetNC->dismissViewControllerAnimated(false);

    // Opened while the timer runs: both rows, the slider on the minutes left.
    timer().setSwitchOn(true);
    // The timer is started directly and not through the switch, so the sheet has to pick up its
    // state on opening.
    timer().startCountDownFrom(12);
    driver.advance(60);
    open();
    EXPECT_EQ(rows(), (std::vector<int>{2, 4}));
    EXPECT_TRUE(switchCell()->switchCtl()->isOn());
    ASSERT_TRUE(sliderCell());
    EXPECT_EQ(table().rectForRowAtIndexPath({0, 1}).height(), 114);
    EXPECT_EQ(sliderCell()->tag(), SettingsVC::kSliderTag);
    EXPECT_EQ(sliderCell()->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_FLOAT_EQ(sliderCell()->timeSlider()->value(), 11) << "a minute of twelve has gone";
    // The second that passes in `open` does not take another minute off: 61 seconds into twelve
    // minutes still read as 11.
    EXPECT_EQ(timer().currentRemainMin(), 11);
}

TEST_F(SettingsTest, TheSwitchAddsTheSliderAtTheStoredTotalAndTakesItAwayStoppingTheTimer) {
    // The case with nothing stored has to come first, since the other writes TotalTime and the
    // loop never removes it. With nothing stored the slider starts at 30.
    struct Case {
        std::optional<int> stored;
        float shown;
    } cases[] = {{std::nullopt, 30}, {45, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.stored) UserDefaults::standard().setInteger("TotalTime", *c.stored);
        open();
        ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
        driver.advance(1);
        // The sheet's own flag, the timer's flag and the running countdown are checked one by one,
        // because a single tap has to change all three together.
        EXPECT_TRUE(settings->isClockOpen());
        EXPECT_TRUE(timer().switchOn());
        EXPECT_TRUE(timer().countDownTimer()) << "counting";
        EXPECT_EQ(rows(), (std::vector<int>{2, 4}));
        ASSERT_TRUE(sliderCell());
        EXPECT_FLOAT_EQ(sliderCell()->timeSlider()->value(), c.shown);

        ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
        driver.advance(1);
        EXPECT_FALSE(settings->isClockOpen());
        EXPECT_FALSE(timer().switchOn());
        EXPECT_FALSE(timer().countDownTimer()) << "stopped";
        EXPECT_EQ(rows(), (std::vector<int>{1, 4}));
        // The next round opens the sheet anew, so its switch begins in the off position that the
        // second tap left.
        sheetNC->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(SettingsTest, TheFirstSliderRowEverPlaysTheGuide) {
    // Overrides the true that SetUp stored, so this row counts as the first one ever.
    UserDefaults::standard().setBool("show", false);
    UserDefaults::standard().setInteger("TotalTime", 45);
    open();
    ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
    ASSERT_TRUE(sliderCell());
    // Read before any time passes: the guide moves the slider during the second that follows.
    EXPECT_FLOAT_EQ(sliderCell()->timeSlider()->value(), 1) << "the guide starts at 1";
    driver.advance(1);
    EXPECT_FLOAT_EQ(sliderCell()->timeSlider()->value(), 30) << "and moves to 30";
    // The guide moves only the slider. The stored 45 is what counts down, and one second into it
    // the timer still reports 45.
    EXPECT_EQ(timer().currentRemainMin(), 45) << "the countdown is untouched";
}

TEST_F(SettingsTest, TheBubbleFollowsTheSliderAndReleasingRestartsTheCountdownFromThere) {
    open();
    ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
    driver.advance(1);
    TimeSlider* slider = sliderCell()->timeSlider();
    ImageView* bubble = settings->timeIndicator();
    EXPECT_TRUE(bubble->isHidden());
    EXPECT_EQ(bubble->frame(), (Rect{465, 56, 67, 45}));

    // The slider's handlers are called directly here, so the bubble can be checked in the middle
    // of a slide; a real drag follows further down.
    settings->onSlideBegin(slider);
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_DOUBLE_EQ(bubble->alpha(), 1);
    for (double v : {1.0, 12.7, 45.5, 90.0}) {
        SCOPED_TRACE(v);
        slider->setValue(float(v));
        settings->onSliding(slider);
        // The label and the timer take whole minutes, cut and not rounded: 12.7 gives 12 and 45.5
        // gives 45. The bubble's place uses the uncut value, and the cast to float matches what
        // the slider stores.
        const int m = int(float(v));
        EXPECT_EQ(settings->timeLabel()->text(), std::to_string(m) + "'");
        EXPECT_NEAR(bubble->frame().x(), float(v) * SettingsVC::kBubbleSlope + SettingsVC::kBubbleOffset, 1e-4);
        EXPECT_EQ(bubble->frame().y(), 56);
        // The remaining minutes change during the slide already, before the finger lifts.
        EXPECT_EQ(timer().countDownMinRemain(), m);
    }

    // A real drag ends on the value it leaves: the countdown runs from it, and it is stored.
    const Point from = slider->convertPointTo({slider->bounds().width() / 2, 10}, nullptr);
    const Point to = slider->convertPointTo({slider->bounds().width() / 4, 10}, nullptr);
    // Runs from the middle of the slider to a quarter of its width. The value is then read back
    // and only bounded by 1 and 45, so the checks below do not depend on one exact figure.
    driver.drag(from, to, 3);
    const int released = int(slider->value());
    EXPECT_GT(released, 1);
    EXPECT_LT(released, 45);
    EXPECT_FALSE(bubble->isHidden()) << "faded out, still there";
    // Fading out changes the alpha and leaves the hidden flag alone, so the alpha is what tells
    // whether the bubble can be seen.
    EXPECT_DOUBLE_EQ(bubble->alpha(), 0);
    EXPECT_EQ(UserDefaults::standard().integerForKey("TotalTime"), released);
    EXPECT_EQ(timer().currentRemainMin(), released);
    EXPECT_TRUE(timer().countDownTimer());
    // A full minute after the release takes exactly one off, so the countdown was restarted then
    // and did not run on from before.
    driver.advance(60);
    EXPECT_EQ(timer().currentRemainMin(), released - 1) << "counted from the released value";

    // Released in the countdown's last minute, while the sound fades: the fade stops there.
    timer().stopCountDown();
    timer().startCountDownFrom(1);  // one minute left: the fade runs from now
    // 35 of the 60 seconds have gone, so the fade is under way and not yet over.
    driver.advance(35);
    ASSERT_TRUE(timer().turnDownSoundTimer()) << "the last minute fades";
    // The handler reads the slider, so the new value has to be set before it is called.
    slider->setValue(20);
    settings->onSlideEnd(slider);
    EXPECT_EQ(timer().turnDownSoundTimer(), nullptr) << "the fade stops";
    EXPECT_EQ(timer().currentRemainMin(), 20);

    // Scrolling the table fades the bubble out too.
    settings->onSlideBegin(slider);
    // The slide that was just begun brought the bubble back to full alpha, so the 0 below comes
    // from the scrolling.
    settings->scrollViewDidScroll(table());
    EXPECT_DOUBLE_EQ(bubble->alpha(), 0);
}

TEST_F(SettingsTest, TheTimersMinutesReachOnlyASliderRowInSightAndItsEndTurnsTheSwitchOff) {
    open();
    ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
    driver.advance(1);
    // Called directly with a value the countdown is not at, so the slider can have it only from
    // this call.
    settings->updateCountDownMin(7);
    EXPECT_FLOAT_EQ(sliderCell()->timeSlider()->value(), 7);

    // Out of sight: the table shows only the switch row.
    table().setFrame({-20, -10, 580, 50});
    // The switch row begins at least 20 points into the table and is 45 high, so the slider row
    // starts at 65 or later, outside the height of 50 left here.
    driver.settle();
    ASSERT_FALSE(sliderCell());
    // Even 0 minutes leave the switch on and both rows in place while the slider row cannot be
    // seen.
    settings->updateCountDownMin(0);
    EXPECT_TRUE(settings->isClockOpen()) << "no row in sight: nothing happens";
    EXPECT_EQ(rows(), (std::vector<int>{2, 4}));
    table().setFrame({-20, -10, 580, 586});
    // The slider row has to be in sight again before the countdown ends, or its end would not
    // reach the switch.
    driver.settle();

    // The countdown runs out while the sheet shows.
    timer().stopCountDown();
    timer().startCountDownFrom(1);
    // Stops one second short of the minute, so that the switch is seen to turn off at 60 seconds
    // and not earlier.
    driver.advance(59);
    EXPECT_TRUE(settings->isClockOpen());
    driver.advance(1);
    EXPECT_FALSE(settings->isClockOpen());
    EXPECT_EQ(rows(), (std::vector<int>{1, 4}));
    EXPECT_FALSE(switchCell()->switchCtl()->isOn());
}

TEST_F(SettingsTest, LinkRowsPushTheirScreensOrCloseTheSheetFirst) {
    open();
    // Feedback, and back.
    ASSERT_TRUE(tapRow(1, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<FeedbackVC>(sheetNC->topViewController()));
    // The row must not stay marked, or it would still be highlighted when the pushed screen is
    // left.
    EXPECT_FALSE(table().indexPathForSelectedRow()) << "deselected";
    ASSERT_TRUE(driver.tap("dcFeedbackVCbackButton"));
    driver.advance(1);
    // Compared with the same settings object: going back shows the old screen and does not make a
    // new one.
    EXPECT_EQ(sheetNC->topViewController(), settings);

    // The about page: "  返回" goes back, "关闭" closes the whole sheet.
    ASSERT_TRUE(tapRow(1, 2));
    auto about = std::dynamic_pointer_cast<VersionInfoVC>(sheetNC->topViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->title(), "关于LirvoHD");
    ASSERT_TRUE(driver.tapText("  返回"));
    driver.advance(1);
    EXPECT_EQ(sheetNC->topViewController(), settings);
    ASSERT_TRUE(tapRow(1, 2));
    ASSERT_TRUE(driver.tap("dcVersionInfoVCcloseButton"));
    driver.advance(1);
    EXPECT_FALSE(sheetShown());

    // Rating: the sheet goes without animation before the rating page is opened outside.
    open();
    // The opener runs during this tap and notes whether the sheet is still up; looking only
    // afterwards could not show which came first.
    ASSERT_TRUE(tapRow(1, 1));
    EXPECT_FALSE(sheetShown());
    EXPECT_FALSE(sheetShownWhenOpened);
    // A list with exactly one entry: the page is opened once for one tap.
    EXPECT_EQ(opened, (std::vector<std::string>{SettingsVC::ratingAddress()}));
    EXPECT_EQ(SettingsVC::ratingAddress(), "http://127.0.0.1:9/i/rating.html") << "on the web host by default";

    // The usage guide: the sheet goes, then the guide shows.
    open();
    ASSERT_TRUE(tapRow(1, 3));
    // The root stack now presents the guide in the sheet's place, so the type is what tells them
    // apart; a mere check for something presented would pass with either.
    EXPECT_TRUE(std::dynamic_pointer_cast<OperationGuideViewController>(rootStack()->presentedViewController()));

    // The close button of the settings screen itself.
    rootStack()->dismissViewControllerAnimated(false);
    // The guide was still presented from the step before and had to go first, as the settings
    // button lies on the main screen.
    driver.settle();
    open();
    ASSERT_TRUE(driver.tap("dcSettingsVCcloseButton"));
    driver.advance(1);
    EXPECT_FALSE(sheetShown());
}

TEST_F(SettingsTest, OnlyWebAddressesGoOutside) {
    // Replaces the fixture's opener with one that only records, since no sheet is involved here.
    Application::shared().setURLOpenerForTesting([this](const std::string& a) { opened.push_back(a); });
    // The cases let through begin with http or https. Those refused have another scheme, a space
    // or a line break in the address, a character before the scheme, or no text at all.
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {{"http://example.test/a", true},    {"https://example.test/a?b=1", true},
                 {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
                 {"http://a.test/ --help", false},   {"http://a.test/\nrm", false},
                 {"-http://a.test/", false},         {"", false}};
    for (const Case& c : cases) EXPECT_EQ(Application::shared().openURL(c.address), c.opens) << c.address;
    // Checks what reached the opener, not just the returned value: a refused address must not get
    // that far.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.test/a", "https://example.test/a?b=1"}));
}

TEST_F(SettingsTest, GoldenSettingsAboutAndFeedbackInBothOrientations) {
    // Called before the sheet opens, so that its navigation bar is already drawn with the title
    // pictures when the first shot is taken.
    installNavigationBarDrawing();
    open();
    ASSERT_TRUE(driver.tap(switchCell()->switchCtl()->self()));
    driver.advance(1);
    // The value is visible in the pictures, so a wrong one stops the test here and does not show
    // up as a difference in pixels.
    ASSERT_FLOAT_EQ(sliderCell()->timeSlider()->value(), 30);
    struct Shot {
        int orientation;
        const char* suffix;
    } shots[] = {{orientation::LandscapeRight, "landscape"}, {orientation::Portrait, "portrait"}};
    for (const Shot& s : shots) {
        // The same open sheet is turned for the second round, so the upright pictures also show
        // that it lays itself out again.
        driver.turn(s.orientation);
        // The calls to advance add up to eleven seconds over the whole test, well inside the
        // countdown's first minute, so both settings pictures show 30.
        driver.advance(1);
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("settings_") + s.suffix));
        ASSERT_TRUE(tapRow(1, 2));
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("settings_about_") + s.suffix));
        // Leads back from the about page to the settings table, which the next tap needs in sight.
        sheetNC->settingsPopup();
        driver.advance(1);
        ASSERT_TRUE(tapRow(1, 0));
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), std::string("settings_feedback_") + s.suffix));
        // Has to run at the end of the round too, since the next one begins with a picture of the
        // settings table.
        sheetNC->settingsPopup();
        driver.advance(1);
    }
}
