#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/ui/FrontEnd.h"
#include "kit/ui/TextField.h"
#include "shell/SettingsNC.h"
#include "ShellFixture.h"

using namespace kit;

// The window front end on SDL's offscreen driver: real SDL events in, the app's answers out.
class FrontEndTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        launch();
        // SDL's dummy video driver: a window without a display and without a GL stack.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!frontEnd.open("Lirvo Pad")) GTEST_SKIP() << "no SDL video: " << frontEnd.error();
    }
    void pump() {
        frontEnd.pumpEvents();
        driver.settle();
    }
    FrontEnd frontEnd;
};

TEST_F(FrontEndTest, ClickOnSettingsTapsTheButton) {
    int tapped = 0;
    mainScreen()->aboutButton()->addAction([&](Control*) { ++tapped; }, control_event::TouchUpInside);
    EXPECT_EQ(frontEnd.windowSize(), (Size{1024, 768}));
    frontEnd.pushClick({978 + 18, 20 + 18});  // the button's middle, below the status bar
    pump();
    EXPECT_EQ(tapped, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsNC>(rootStack()->presentedViewController())) << "the settings sheet";
    rootStack()->dismissViewControllerAnimated(false);
    pump();
    frontEnd.pushClick({301 + 107 + 52, 20 + 19});  // "我的音乐" on the tab bar in the top strip
    pump();
    EXPECT_EQ(mainScreen()->currentTabIndex(), 1);
    frontEnd.present();
}

TEST_F(FrontEndTest, F5TurnsTheDeviceAndTheWindow) {
    frontEnd.pushKey(keys::f5());
    pump();
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::Portrait);
    EXPECT_EQ(mainScreen()->view()->frame(), (Rect{0, 0, 768, 1004}));
    EXPECT_EQ(frontEnd.windowSize(), (Size{768, 1024}));
}

TEST_F(FrontEndTest, MinimiseSendsTheAppToTheBackgroundAndRestoreBringsANewMainScreen) {
    std::weak_ptr<MainViewController> before = mainScreen();
    frontEnd.pushWindowEvent(windowEvents::minimized());
    pump();
    EXPECT_EQ(Application::shared().state(), Application::State::Background);
    EXPECT_EQ(rootStack()->viewControllers().size(), 1u);
    frontEnd.pushWindowEvent(windowEvents::restored());
    pump();
    EXPECT_EQ(Application::shared().state(), Application::State::Active);
    ASSERT_EQ(rootStack()->viewControllers().size(), 2u);
    EXPECT_TRUE(before.expired());
}

TEST_F(FrontEndTest, MediaKeysAreRemoteControlEvents) {
    struct Catcher : Responder {
        std::vector<int> got;
        bool canBecomeFirstResponder() const override { return true; }
        void remoteControlReceivedWithEvent(const RemoteControlEvent& e) override { got.push_back(e.subtype); }
    };
    auto catcher = std::make_shared<Catcher>();
    ASSERT_TRUE(catcher->becomeFirstResponder());
    for (int key : {keys::mediaPlay(), keys::mediaNext(), keys::mediaPrevious()}) frontEnd.pushKey(key);
    pump();
    EXPECT_EQ(catcher->got, (std::vector<int>{103, 104, 105}));

    // A field that takes the keyboard and gives it up (a dialog closing, whichever way) does not
    // keep the keys: they go back to the one that asked for them.
    auto field = View::make<TextField>(Rect{10, 100, 200, 30});
    mainScreen()->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    frontEnd.pushKey(keys::mediaNext());
    pump();
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(Responder::firstResponder(), nullptr);
    frontEnd.pushKey(keys::mediaNext());
    pump();
    field->removeFromSuperview();
    EXPECT_EQ(catcher->got, (std::vector<int>{103, 104, 105, 104, 104}));
}

TEST_F(FrontEndTest, WhatWaitsForTheFirstFrameRunsOnceAfterIt) {
    int ran = 0;
    frontEnd.afterFirstFrame([&] { ++ran; });
    pump();
    EXPECT_EQ(ran, 0);
    frontEnd.present();
    EXPECT_EQ(ran, 1);
    frontEnd.present();
    EXPECT_EQ(ran, 1);
}
