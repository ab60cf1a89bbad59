/*
 * Checks toasts with text, with icon and caption, and with a picture: how each is built, where it
 * lies, how long it stays and that it frees itself. The driver's clock is moved by hand, so the
 * tests look just before and exactly at each deadline: the toast is hidden first, stays in its
 * host at zero opacity for a second, and is then removed. Most tests hold a toast by a weak
 * pointer, because a strong one would keep it alive and hide a failure to free it.
 */
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "shell/ToastView.h"
#include "support/UiTestSupport.h"

using namespace kit;

class ToastTest : public testsupport::UiTest {
protected:
    // The last toast added to a host.
    std::shared_ptr<ToastView> lastToast(View& host) {
        // Goes from the back because later subviews lie on top, so the newest toast is met first.
        for (auto it = host.subviews().rbegin(); it != host.subviews().rend(); ++it)
            if (auto t = std::dynamic_pointer_cast<ToastView>(*it)) return t;
        return nullptr;
    }
    // Expected frames are worked out from the picture's own size, so they follow the picture if it
    // is replaced.
    Size toastSize() { return Image::named("toast_bg.png")->size(); }
};

TEST_F(ToastTest, TextToastStaysItsTimeFadesForOneSecondAndRemovesItself) {
    makeScreen();
    ToastView::popToastWithText("网络已断开");
    driver.settle();
    std::weak_ptr<ToastView> weak = lastToast(*root);
    ASSERT_FALSE(weak.expired());
    EXPECT_NE(driver.findText("网络已断开"), nullptr);
    // Just short of the 2 s the toast stays; the next step of 0.01 reaches the deadline.
    driver.advance(1.99);
    EXPECT_DOUBLE_EQ(weak.lock()->alpha(), 1.0);
    EXPECT_NE(driver.findText("网络已断开"), nullptr);
    driver.advance(0.01);  // hide: the fade's end state at once
    ASSERT_FALSE(weak.expired());
    EXPECT_DOUBLE_EQ(weak.lock()->alpha(), 0.0);
    // Invisible already but still in the host: removal waits for the second the fade lasts.
    EXPECT_EQ(weak.lock()->superview(), root.get());
    EXPECT_EQ(driver.findText("网络已断开"), nullptr);
    driver.advance(0.99);
    EXPECT_FALSE(weak.expired());
    driver.advance(0.01);
    EXPECT_TRUE(weak.expired());  // removed and freed
    EXPECT_TRUE(root->subviews().empty());
}

TEST_F(ToastTest, TextToastLayoutKeepsTheLabelFrameAndTheToastNeverGrows) {
    makeScreen();
    auto t = std::make_shared<ToastView>();
    // The long run without a space and the Chinese text after it are far more than the label can
    // hold, which forces the cut checked below.
    t->initToastWithText(std::string(300, 'x') + " 很长的一段文字，很长的一段文字，很长的一段文字，很长的一段文字，很长的一段文字");
    Size s = toastSize();
    EXPECT_EQ(t->orgCGRect(), (Rect{{0, 0}, s}));
    ASSERT_NE(t->contentView(), nullptr);
    // The label is inset by 40 on the left and right, 15 at the top and 25 at the bottom, as the
    // height loses 40 in all.
    EXPECT_EQ(t->contentView()->frame(), (Rect{40, 15, s.width - 80, s.height - 40}));
    EXPECT_EQ(t->contentView()->font().pointSize(), 18);
    EXPECT_EQ(t->contentView()->textColor(), Color::white());
    EXPECT_EQ(t->contentView()->numberOfLines(), 0);
    EXPECT_EQ(t->contentView()->textAlignment(), TextAlignment::Left);
    EXPECT_TRUE(t->contentView()->currentLayout().truncated);
    EXPECT_EQ(t->bgView()->frame(), (Rect{{0, 0}, s}));
    EXPECT_EQ(t->autoresizingMask(), unsigned(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight));
    // The time is in milliseconds, while the driver's clock counts seconds.
    t->show(2000);
    driver.settle();
    EXPECT_EQ(t->frame().size, s);
}

// Without a text no subviews are built and the size stays zero, yet the toast runs its full course
// of 2 + 1 = 3 s and is removed like any other.
TEST_F(ToastTest, ANilTextShowsAnInvisibleZeroSizedToastThatStillGoes) {
    makeScreen();
    ToastView::popToastWithText(std::nullopt);
    driver.settle();
    std::weak_ptr<ToastView> weak = lastToast(*root);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->subviews().empty());
    EXPECT_EQ(weak.lock()->frame().size, (Size{0, 0}));
    driver.advance(2.99);
    EXPECT_FALSE(weak.expired());
    driver.advance(0.01);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ToastTest, CentredInEachOrientationAndReCentredAfterATurn) {
    makeScreen(orientation::LandscapeRight);
    ToastView::popToastWithText("居中");
    driver.settle();
    auto t = lastToast(*root);
    ASSERT_NE(t, nullptr);
    Size s = toastSize();
    // Landscape: the window's centre (384, 512) with its coordinates exchanged.
    EXPECT_EQ(t->frame(), (Rect{512 - s.width / 2, 384 - s.height / 2, s.width, s.height}));
    // Turning moves the toast that is already showing; it is not shown anew.
    driver.turn(orientation::Portrait);
    EXPECT_EQ(t->frame(), (Rect{384 - s.width / 2, 512 - s.height / 2, s.width, s.height}));
    driver.turn(orientation::LandscapeLeft);
    EXPECT_EQ(t->frame(), (Rect{512 - s.width / 2, 384 - s.height / 2, s.width, s.height}));
}

TEST_F(ToastTest, APlacedToastKeepsItsRectangleWhenTheDeviceTurns) {
    makeScreen(orientation::LandscapeRight);
    auto host = View::make(Rect{0, 0, 1024, 748});
    // The host resizes with the turn, so a toast placed by an autoresizing rule would move or
    // stretch here.
    host->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    root->addSubview(host);
    // A sibling already in the host; with it, the check for the last subview says something about
    // the order.
    auto other = View::make(Rect{0, 0, 10, 10});
    host->addSubview(other);
    auto t = std::make_shared<ToastView>();
    t->initToastWithText("放在这里");
    t->showAppendView(host, 40, 60, 2000);
    std::weak_ptr<ToastView> weak = t;
    // Drops the test's own reference, so that from here on the host keeps the toast alive.
    t.reset();
    driver.settle();
    Size s = toastSize();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(host->subviews().back().get(), weak.lock().get());  // brought to the front
    EXPECT_EQ(weak.lock()->frame(), (Rect{40, 60, s.width, s.height}));
    driver.turn(orientation::Portrait);
    EXPECT_EQ(weak.lock()->frame(), (Rect{40, 60, s.width, s.height}));
    driver.advance(3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ToastTest, TwoToastsLieOneAboveTheOtherAndEachKeepsItsOwnTime) {
    makeScreen();
    ToastView::popToastWithText("第一");
    driver.settle();
    std::weak_ptr<ToastView> first = lastToast(*root);
    // Puts the second toast one second behind the first, so that their ends can be told apart.
    driver.advance(1);
    ToastView::popToastWithText("第二");
    driver.settle();
    std::weak_ptr<ToastView> second = lastToast(*root);
    ASSERT_NE(first.lock(), second.lock());
    EXPECT_EQ(first.lock()->frame(), second.lock()->frame());
    EXPECT_EQ(root->subviews().back(), second.lock());
    // The first toast has had its 3 s and the second only 2. A timer shared by both would end them
    // together.
    driver.advance(2);  // 3 s after the first
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    driver.advance(1);
    EXPECT_TRUE(second.expired());
}

TEST_F(ToastTest, WithoutARootViewNothingIsShownAndTheToastIsFreed) {
    // Replaces the window with one that has no root view, so there is nothing to add a toast to.
    window = Window::create();
    window->makeKeyAndVisible();
    auto t = std::make_shared<ToastView>();
    t->initToastWithText("无处显示");
    t->show(2000);
    EXPECT_EQ(t->superview(), nullptr);
    std::weak_ptr<ToastView> weak = t;
    // The toast goes at once, without the clock moving: a toast that was not shown leaves no timer
    // or other reference behind.
    t.reset();
    EXPECT_TRUE(weak.expired());
    // No window at all: the same.
    Display::shared().resetForTesting();
    ToastView::popToastWithText("无窗口");
    driver.settle();
}

// One combination of parts given to an icon toast; a false field passes null or nullopt for that
// part.
struct IconCase {
    bool icon;
    bool text;
};

TEST_F(ToastTest, IconToastPlacesIconAndCaptionAndStaysOneSecond) {
    makeScreen();
    ImagePtr icon = Image::named("tips_order_play.png");
    ASSERT_NE(icon, nullptr);
    const IconCase cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (auto& c : cases) {
        ToastView::popToastWithIcon(c.icon ? icon : nullptr, c.text ? std::optional<std::string>("顺序播放") : std::nullopt);
        driver.settle();
        auto t = lastToast(*root);
        ASSERT_NE(t, nullptr);
        Size bg = Image::named("tips_bg.png")->size();
        // The size comes from the background picture and stays the same whether or not the icon
        // and the caption are there.
        EXPECT_EQ(t->frame().size, bg);
        ASSERT_NE(t->bgView(), nullptr);
        if (c.icon) {
            ASSERT_NE(t->imageView(), nullptr);
            Size is = icon->size();
            // The icon is centred across, and its bottom is fixed at 100 whatever its height,
            // since the top is 100 minus the height. The caption starts at 115, leaving 15 between
            // them.
            EXPECT_EQ(t->imageView()->frame(), (Rect{(bg.width - is.width) * 0.5, 100 - is.height, is.width, is.height}));
        } else {
            EXPECT_EQ(t->imageView(), nullptr);
        }
        if (c.text) {
            ASSERT_NE(t->contentView(), nullptr);
            auto* l = t->contentView();
            EXPECT_EQ(l->frame(), (Rect{0, 115, bg.width, 20}));
            EXPECT_EQ(l->font().pointSize(), 16);
            EXPECT_EQ(l->textAlignment(), TextAlignment::Center);
            EXPECT_EQ(l->lineBreakMode(), LineBreakMode::TruncateTail);
            EXPECT_EQ(l->shadowColor(), (Color{0, 0, 0, 0.5}));
            EXPECT_EQ(l->shadowOffset(), (Size{0, 1}));
        } else {
            EXPECT_EQ(t->contentView(), nullptr);
        }
        std::weak_ptr<ToastView> weak = t;
        // The strong pointer has to go before the clock moves, or the toast could not expire. The
        // total here is 1 s shown plus 1 s of fade.
        t.reset();
        driver.advance(1.99);
        EXPECT_FALSE(weak.expired());
        driver.advance(0.01);
        EXPECT_TRUE(weak.expired());
    }
}

// The form with a text uses the picture as background, and the form without one shows it as the
// image view. The argument list thus decides which of the two views exists.
TEST_F(ToastTest, PictureAndTextToastAndPictureToast) {
    makeScreen();
    ImagePtr suc = Image::named("tips_suc_bg.png");
    auto t = std::make_shared<ToastView>();
    t->initToastWithImage(suc, "已加入下载列表", Rect{126, 0, 160, 90});
    EXPECT_EQ(t->orgCGRect().size, suc->size());
    EXPECT_EQ(t->contentView()->frame(), (Rect{126, 0, 160, 90}));
    EXPECT_EQ(t->contentView()->numberOfLines(), 3);
    EXPECT_EQ(t->contentView()->font().pointSize(), 18);
    // With no picture given, the text form falls back to the text toast's background and takes its
    // size.
    auto fallback = std::make_shared<ToastView>();
    fallback->initToastWithImage(nullptr, "默认背景", Rect{10, 10, 100, 40});
    EXPECT_EQ(fallback->orgCGRect().size, toastSize());
    auto bare = std::make_shared<ToastView>();
    // Without a text nothing is built, even though a picture was given.
    bare->initToastWithImage(suc, std::nullopt, Rect{0, 0, 10, 10});
    EXPECT_TRUE(bare->subviews().empty());
    auto picture = std::make_shared<ToastView>();
    picture->initToastWithImage(suc);
    EXPECT_EQ(picture->bgView(), nullptr);
    EXPECT_EQ(picture->contentView(), nullptr);
    EXPECT_EQ(picture->imageView()->frame(), (Rect{{0, 0}, suc->size()}));
    auto none = std::make_shared<ToastView>();
    none->initToastWithImage(ImagePtr{});
    EXPECT_TRUE(none->subviews().empty());
    // The class operation shows a picture-and-text toast for 2 s and fades it for 1 s.
    ToastView::popToastWithImage(suc, "已加入", Rect{126, 0, 160, 90});
    driver.settle();
    std::weak_ptr<ToastView> weak = lastToast(*root);
    driver.advance(2.99);
    EXPECT_FALSE(weak.expired());
    driver.advance(0.01);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ToastTest, AShownToastKeepsTouchesFromTheControlsBeneath) {
    makeScreen();
    // Covers the whole root, so a tap that got past the toast would be counted.
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 1024, 748});
    int pressed = 0;
    button->addAction([&](Control*) { ++pressed; }, control_event::TouchUpInside);
    root->addSubview(button);
    ToastView::popToastWithText("挡住");
    driver.settle();
    driver.tapAt(root->convertPointTo({512, 374}, nullptr));
    EXPECT_EQ(pressed, 0);
    // After 3 s the toast is gone and the same point reaches the button, which proves that the
    // earlier silence came from the toast.
    driver.advance(3);
    driver.tapAt(root->convertPointTo({512, 374}, nullptr));
    EXPECT_EQ(pressed, 1);
}

TEST_F(ToastTest, RenderedToastShowsWhiteChineseTextOnItsDarkPicture) {
    makeScreen();
    ToastView::popToastWithText("播放失败");
    driver.settle();
    ImageData shot = driver.capture();
    Size s = toastSize();
    // Screen coordinates: the root's (x, y) is at (x, y + 20).
    Rect text{512 - s.width / 2 + 40, 384 - s.height / 2 + 15 + 20, 100, s.height - 40};
    EXPECT_TRUE(testsupport::hasLightPixel(shot, text, 230));
    EXPECT_TRUE(testsupport::hasDarkPixel(shot, text, 80));
    // Inside the box (its picture keeps a clear margin of 20 across and 6 down), clear of the text.
    Rect empty{512 + s.width / 2 - 50, 384 - s.height / 2 + 20 + 10, 20, 20};
    EXPECT_FALSE(testsupport::hasLightPixel(shot, empty, 230));
}

TEST_F(ToastTest, DefaultShowAnimationEndsAtFullOpacity) {
    makeScreen();
    auto t = std::make_shared<ToastView>();
    t->initToastWithText("淡入");
    // Called before the toast is in a view. The opacity must already be at its end value, or the
    // toast could stay transparent once shown.
    t->setShowDefaultAnimation();
    EXPECT_DOUBLE_EQ(t->alpha(), 1.0);
    // Without an argument the toast is gone after 2 s in all, one second sooner than with 2000.
    t->show();
    driver.advance(1.99);
    EXPECT_EQ(t->superview(), root.get());
    driver.advance(0.01);
    EXPECT_EQ(t->superview(), nullptr);
}
