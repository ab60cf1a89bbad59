/*
 * Checks the shell's small widgets by their frames, texts and callbacks: the busy indicator, the
 * content tip, the connection error panel, the pop dialog and the image wall. Tests that touch,
 * search or capture first call makeScreen, add the widget to the root view or show the dialog, and
 * then act through the driver; those that only read frames and labels build the widget alone.
 * Small counting owners and observers record what the widgets report. Several tests also check
 * lifetimes: who keeps a dialog alive, and what happens once a receiver has gone.
 */
#include <gtest/gtest.h>

#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"
#include "shell/ImageWallView.h"
#include "shell/IndicatorView.h"
#include "shell/PopDialog.h"
#include "support/UiTestSupport.h"

using namespace kit;

class WidgetsTest : public testsupport::UiTest {};

TEST_F(WidgetsTest, IndicatorShowsItsTipAtOnceAndSpinsOnlyWhenStarted) {
    makeScreen();
    auto ind = std::make_shared<IndicatorView>(Rect{0, 0, 400, 30}, "正在加载");
    root->addSubview(ind);
    EXPECT_FALSE(ind->isHidden());
    EXPECT_FALSE(ind->activityTip()->isHidden());
    EXPECT_EQ(ind->activityTip()->text(), "正在加载");
    EXPECT_FALSE(ind->activityView()->isAnimating());
    EXPECT_TRUE(ind->activityView()->isHidden());
    EXPECT_EQ(ind->activityView()->style(), ActivityIndicatorStyle::Gray);
    EXPECT_EQ(ind->activityView()->frame(), (Rect{30, 0, 30, 30}));
    // The tip starts 15 after the spinner, whose right edge is at 30 + 30 = 60.
    EXPECT_EQ(ind->activityTip()->frame(), (Rect{75, 0, 280, 30}));
    EXPECT_EQ(ind->activityTip()->textColor(), Color::white());
    EXPECT_TRUE(ind->activityTip()->adjustsFontSizeToFitWidth());
    EXPECT_NE(driver.findText("正在加载"), nullptr);

    ind->startActivity();
    EXPECT_TRUE(ind->activityView()->isAnimating());
    EXPECT_FALSE(ind->activityView()->isHidden());
    // Stopping hides the whole indicator, not just the spinner, which is why the tip's text can no
    // longer be found.
    ind->stopActivity();
    EXPECT_TRUE(ind->isHidden());
    EXPECT_FALSE(ind->activityView()->isAnimating());
    EXPECT_EQ(driver.findText("正在加载"), nullptr);  // tip and spinner go together

    ind->startActivity();
    ind->setActivityTip("换一句");
    ind->setActivityTipColor(Color::black(), Font::system(16));
    // Hides the tip's label alone, unlike stopActivity, which hides the view around it.
    ind->hideTip(true);
    EXPECT_TRUE(ind->activityTip()->isHidden());
    // The style goes in as a number: 0 selects the large white spinner in place of the gray one
    // set at construction.
    ind->setIndicatorStyle(0);
    EXPECT_EQ(ind->activityView()->style(), ActivityIndicatorStyle::WhiteLarge);
    // Takes a picture despite its name and hands it to the background image view.
    ind->setBackgroundColor(Image::named("toast_bg"));
    EXPECT_EQ(ind->activityBG()->image(), Image::named("toast_bg"));
    // The plain indicator has no parts and ignores every call.
    IndicatorView plain;
    plain.startActivity();
    plain.setActivityTip("x");
    plain.hideTip(true);
    EXPECT_TRUE(plain.subviews().empty());
}

TEST_F(WidgetsTest, ContentTipFillsItsFrame) {
    ContentTipView tip(Rect{0, 0, 400, 200});
    EXPECT_EQ(tip.bgView()->frame(), (Rect{0, 0, 400, 200}));
    ASSERT_NE(tip.bgView()->image(), nullptr);
    // Inset by 15 on every side: 400 - 30 = 370 and 200 - 30 = 170.
    EXPECT_EQ(tip.contentView()->frame(), (Rect{15, 15, 370, 170}));
    EXPECT_EQ(tip.contentView()->numberOfLines(), 0);
    EXPECT_EQ(tip.contentView()->textColor(), Color::black());
    tip.setText("暂无歌曲");
    EXPECT_EQ(tip.contentView()->text(), "暂无歌曲");
}

namespace {
struct Owner {
    int reloads = 0;
    void reload() { ++reloads; }
};
}  // namespace

TEST_F(WidgetsTest, ReloadButtonCallsItsOwnerOnlyWhenBothAreSet) {
    makeScreen();
    auto panel = std::make_shared<ConnectErrorView>(Rect{100, 100, 354, 109});
    root->addSubview(panel);
    panel->setErrorInfo("网络连接失败");
    EXPECT_EQ(panel->reloadButton()->frame(), (Rect{114, 52, 127, 40}));
    // The text reaches down to 7 + 54 = 61 while the button starts at 52, so the two overlap by 9
    // and the button must still get its taps.
    EXPECT_EQ(panel->contentView()->frame(), (Rect{15, 7, 324, 54}));
    EXPECT_EQ(panel->reloadButton()->currentTitle(), "重新载入");
    auto button = driver.find("dcConnectErrorView_reloadButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(driver.findText("重新载入"), button);

    // Neither set, only an operation, only a receiver: nothing happens.
    EXPECT_TRUE(driver.tap(button));
    auto owner = std::make_shared<Owner>();
    // The operation is set but the receiver is empty, so the tap must not run it.
    panel->setDelegate({}, [o = owner.get()] { o->reload(); });
    driver.tap(button);
    // Each call replaces both parts. Had the earlier operation stayed, this receiver would
    // complete the pair and the tap would count.
    panel->setDelegate(owner, nullptr);
    driver.tap(button);
    EXPECT_EQ(owner->reloads, 0);
    // The panel stores the operation, so a shared pointer captured in it would keep the owner
    // alive.
    std::weak_ptr<Owner> weakOwner = owner;
    panel->setDelegate(owner, [weakOwner] {
        if (auto o = weakOwner.lock()) o->reload();
    });
    driver.tap(button);
    EXPECT_EQ(owner->reloads, 1);
    EXPECT_FALSE(panel->isHidden());  // the owner hides it when it asks again
    // A receiver that is gone is not called.
    int calls = 0;
    {
        auto gone = std::make_shared<int>(0);
        panel->setDelegate(gone, [&calls] { ++calls; });
    }
    // The receiver's last reference went at the closing brace. A count of 0 shows that the panel
    // holds it weakly; a strong hold would have made the call.
    driver.tap(button);
    EXPECT_EQ(calls, 0);
}

TEST_F(WidgetsTest, ErrorPanelOfAnotherSizeKeepsItsButtonPlace) {
    ConnectErrorView panel(Rect{0, 0, 500, 200});
    EXPECT_EQ(panel.reloadButton()->frame(), (Rect{114, 52, 127, 40}));
    EXPECT_EQ(panel.bgView()->frame(), (Rect{0, 0, 500, 200}));
    // The text area follows the panel's size, 500 - 30 = 470 by 200 - 55 = 145, while the button
    // keeps the same frame as on the 354 x 109 panel.
    EXPECT_EQ(panel.contentView()->frame(), (Rect{15, 7, 470, 145}));
    panel.setErrorInfoColor(Color::red());
    EXPECT_EQ(panel.contentView()->textColor(), Color::red());
    panel.setBackgroundImage(nullptr);
    EXPECT_EQ(panel.bgView()->image(), nullptr);
    ConnectErrorView plain;
    EXPECT_EQ(plain.frame(), (Rect{0, 0, 354, 109}));
    EXPECT_TRUE(plain.subviews().empty());
    // With no parts, receiver or operation, a press has to return quietly.
    plain.pressButton(nullptr);
}

namespace {
struct DialogOwner : PopDialogDelegate {
    int presses = 0;
    bool handlePopDialogCenterButton(PopDialog*) override {
        ++presses;
        // True tells the dialog that the press was dealt with, so it stays open until its owner
        // calls close().
        return true;
    }
};
}  // namespace

TEST_F(WidgetsTest, DialogWithoutDelegateClosesOnItsButtonAndShowsNoTitle) {
    makeScreen();
    auto d = std::make_shared<PopDialog>("标题", "已下载的歌曲被系统清理", "", std::weak_ptr<PopDialogDelegate>{});
    d->show();
    std::weak_ptr<PopDialog> weak = d;
    // Drops the test's own reference: from here only the shown state keeps the dialog alive.
    d.reset();
    driver.settle();
    ASSERT_FALSE(weak.expired());
    auto dialog = weak.lock();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->bounds().size, Image::named("dialog_bg.png")->size());
    EXPECT_EQ(driver.findText("标题"), nullptr);
    EXPECT_NE(driver.findText("已下载的歌曲被系统清理"), nullptr);
    EXPECT_EQ(dialog->contentLabel()->frame(), (Rect{51, 90, 271, 112}));
    Size bs = Image::named("paypad_queding.png")->size();
    // The place is fixed, but the size comes from the button's picture, so another picture changes
    // the frame.
    EXPECT_EQ(dialog->centerBtn()->frame(), (Rect{25, 215, bs.width, bs.height}));
    EXPECT_EQ(dialog->centerBtn()->currentTitle(), "");
    EXPECT_EQ(dialog->centerBtn()->currentBackgroundImage(), Image::named("paypad_queding.png"));
    // The stock panel picture is hidden the moment it is added.
    for (auto& v : dialog->subviews()) {
        if (dynamic_cast<ImageView*>(v.get())) {
            EXPECT_TRUE(v->isHidden());
        }
    }
    dialog->setMessage("新的消息");
    EXPECT_NE(driver.findText("新的消息"), nullptr);
    // The reference taken for looking must go before the tap, or the dialog would outlive its
    // closing and the expiry check would fail.
    dialog.reset();
    ASSERT_TRUE(driver.tap("dcPopDialogcenterBtn"));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(WidgetsTest, DialogWhoseDelegateTakesTheButtonStaysOpenUntilClosed) {
    makeScreen();
    auto owner = std::make_shared<DialogOwner>();
    auto d = std::make_shared<PopDialog>("", "确认操作", "确定", owner);
    d->show();
    driver.settle();
    EXPECT_TRUE(driver.tapText("确定"));
    EXPECT_EQ(owner->presses, 1);
    EXPECT_TRUE(d->isVisible());
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(driver.findText("确认操作"), nullptr);
    // A delegate that is gone leaves the dialog to close itself.
    auto d2 = std::make_shared<PopDialog>("", "第二个", "确定", owner);
    // Released after construction but before the press. The dialog keeps its delegate weakly;
    // otherwise the press would be taken as above and the dialog would stay open.
    owner.reset();
    d2->show();
    driver.settle();
    EXPECT_TRUE(driver.tapText("确定"));
    EXPECT_FALSE(d2->isVisible());
}

TEST_F(WidgetsTest, ASecondDialogWaitsItsTurnAndIsDrawnOnItsPicture) {
    makeScreen();
    auto a = std::make_shared<PopDialog>("", "第一个对话框", "确定", std::weak_ptr<PopDialogDelegate>{});
    auto b = std::make_shared<PopDialog>("", "第二个对话框", "知道了", std::weak_ptr<PopDialogDelegate>{});
    a->show();
    b->show();
    driver.settle();
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    // Drawn centred on the screen, on its own picture (the dialog picture's light ground).
    ImageData shot = driver.capture();
    Size ds = Image::named("dialog_bg.png")->size();
    // The dialog's top left corner on the 1024 x 768 screen, moved by the content label's offset
    // of 51 and 90 and then a further 20 down. Dark pixels there come from the text, light ones
    // from the picture behind it.
    Rect label{512 - ds.width / 2 + 51, 384 - ds.height / 2 + 90 + 20, 271, 112};
    EXPECT_TRUE(testsupport::hasDarkPixel(shot, label, 60));
    EXPECT_TRUE(testsupport::hasLightPixel(shot, label, 220));
    driver.tapText("确定");
    // Closing the first dialog brings up the second at once, with no time advanced between.
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->bounds().size, ds);
    driver.turn(orientation::Portrait);
    // Half of the 768 width across, but 10 above the middle of the 1024 height.
    EXPECT_EQ(b->center(), (Point{384, 502}));
    b->close();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

namespace {
struct WallObserver : ImageWallViewObserver {
    // Counts every report, which comes from an ended touch as well as from the end of the grow
    // animation.
    int taps = 0;
    void imageWallObserver() override { ++taps; }
};
}  // namespace

TEST_F(WidgetsTest, ImageWallReportsEndedTouchesToItsObserver) {
    makeScreen();
    auto wall = std::make_shared<ImageWallView>(Rect{27, 20, 60, 61});
    wall->setUserInteractionEnabled(true);
    root->addSubview(wall);
    EXPECT_TRUE(driver.tap(wall));  // no observer: nothing
    auto obs = std::make_shared<WallObserver>();
    wall->setIOberver(obs);
    driver.touchDown(wall->convertPointTo({30, 30}, nullptr));
    driver.touchMove(wall->convertPointTo({31, 31}, nullptr));
    // Neither the touch going down nor its move is reported; only lifting the finger is.
    EXPECT_EQ(obs->taps, 0);
    driver.touchUp(wall->convertPointTo({31, 31}, nullptr));
    EXPECT_EQ(obs->taps, 1);
    // Not interactive, as built: the touch never reaches it.
    wall->setUserInteractionEnabled(false);
    // The observer is still set, so an unchanged count shows that the touch itself was kept out.
    driver.tap(wall);
    EXPECT_EQ(obs->taps, 1);
}

TEST_F(WidgetsTest, ImageWallGrowAnimationTellsTheObserverAndRemovesItsSuperview) {
    makeScreen();
    auto holder = View::make(Rect{0, 0, 300, 300});
    root->addSubview(holder);
    auto wall = std::make_shared<ImageWallView>(Rect{27, 20, 60, 61});
    holder->addSubview(wall);
    auto obs = std::make_shared<WallObserver>();
    wall->setIOberver(obs);
    wall->albumAnimation();
    // The frame reads as the first animation's target straight away, before any time has passed.
    EXPECT_EQ(wall->frame(), (Rect{0, 0, 768, 768}));
    driver.settle();  // the start callback commits the second animation
    EXPECT_EQ(wall->frame(), (Rect{40, 48, 150, 150}));
    driver.advance(0.49);
    EXPECT_EQ(obs->taps, 0);
    // Together 0.49 and 0.01 make half a second, which pins the end of the second animation from
    // both sides: no report just before it, one report at it.
    driver.advance(0.01);
    EXPECT_EQ(obs->taps, 1);
    // The wall's superview leaves the screen, taking the wall with it, so anything else placed in
    // that view would go too.
    EXPECT_EQ(holder->superview(), nullptr);
}
