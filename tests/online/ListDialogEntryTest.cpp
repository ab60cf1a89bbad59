// The application delegate's list-dialog entries, which nothing in the app calls: a dialog shown
// over the selected section, or turned open from a tile view or a tile's rectangle.
#include <gtest/gtest.h>

#include "shell/KvTabBarController.h"
#include "shell/ShellFixture.h"
#include "online/NetSongListViewController.h"

using namespace kit;

namespace {
// Keeps only the two opening callbacks, in the order they arrive, so a test can compare the whole
// sequence at once; the exit ones are overridden with nothing.
struct Opener : Rotate3dAnimationDelegate {
    std::vector<std::string> heard;
    void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override { heard.push_back("open start"); }
    void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override { heard.push_back("open end"); }
    void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override {}
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override {}
};
}  // namespace

class ListDialogEntryTest : public ShellTest {
protected:
    // The section view is taken last, after launch, selecting index 2 and settling, because the
    // tests compare the dialog's superview with that selected view by pointer. The delegate is set
    // before any test shows the dialog, so an opening start cannot be missed.
    void SetUp() override {
        ShellTest::SetUp();
        launch();
        mainScreen()->tabBarController()->setSelectedIndex(2);
        driver.settle();
        section = mainScreen()->tabBarController()->selectedViewController()->view();
        dialog->setRotate3dAnimationDelegate(opener);
    }
    ViewPtr section;
    std::shared_ptr<NetSongListViewController> dialog = NetSongListViewController::create();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
};

TEST_F(ListDialogEntryTest, ShownAtOnceOverTheSelectedSection) {
    app->showSongList(dialog);
    EXPECT_EQ(dialog->getRootView()->superview(), section.get());
    EXPECT_TRUE(opener->heard.empty()) << "no animation, no callbacks";
    app->showSongList(nullptr);
}

TEST_F(ListDialogEntryTest, TurnedOpenFromATileView) {
    auto parent = View::make(Rect{0, 0, 1024, 600});
    section->addSubview(parent);
    auto tile = View::make(Rect{100, 50, 180, 236});
    parent->addSubview(tile);
    app->showSongList(dialog, tile, parent);
    EXPECT_EQ(dialog->getRootView()->superview(), parent.get());
    // The turn starts from the tile's centre in its parent: 100 + 180 / 2 = 190 across and 50 +
    // 236 / 2 = 168 down.
    EXPECT_EQ(dialog->fromCenterX(), 190);
    EXPECT_EQ(dialog->fromCenterY(), 168);
    // The start is reported inside the call itself, before time moves; the end needs the clock to
    // advance.
    EXPECT_EQ(opener->heard, (std::vector<std::string>{"open start"}));
    driver.advance(1);
    EXPECT_EQ(opener->heard, (std::vector<std::string>{"open start", "open end"}));
}

TEST_F(ListDialogEntryTest, TurnedOpenFromATilesRectangleInTheSection) {
    // With neither a tile nor a parent given, the dialog goes into the selected section and the
    // rectangle alone sets the centre: 202 + 90 = 292 and 0 + 118 = 118.
    app->showSongList(dialog, nullptr, Rect{202, 0, 180, 236}, nullptr);
    EXPECT_EQ(dialog->getRootView()->superview(), section.get());
    EXPECT_EQ(dialog->fromCenterX(), 292);
    EXPECT_EQ(dialog->fromCenterY(), 118);
    driver.advance(1);
    EXPECT_EQ(opener->heard, (std::vector<std::string>{"open start", "open end"}));
}
