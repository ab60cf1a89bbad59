/*
 * Builds small view trees on the fixture's screen and checks them from outside: the first two
 * tests read pixels from captured images, the others search, tap and type through the same driver.
 * Each test calls makeScreen before it adds views to the shared root. Positions in captured images
 * are screen coordinates, so a view at y in the root shows 20 points lower, beneath the status
 * bar. The alert tests let the driver settle after show before they look for the alert's text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Text.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::hasDarkPixel;
using testsupport::hasLightPixel;
using testsupport::pixelAt;

class RendererTest : public testsupport::UiTest {};

TEST_F(RendererTest, FrameWithChineseTextInBothOrientations) {
    makeScreen(orientation::LandscapeRight);
    auto marker = View::make(Rect{0, 0, 10, 10});
    marker->setBackgroundColor(Color::red());
    root->addSubview(marker);
    auto label = std::make_shared<Label>(Rect{100, 100, 300, 40});
    label->setFont(Font::system(24));
    label->setTextColor(Color::black());
    label->setText("网络乐库");
    root->addSubview(label);

    // The first turn asks for the orientation the screen already has; the next two change it. The
    // views are built once, so later rounds check that the same tree is laid out and drawn again.
    for (int o : {orientation::LandscapeRight, orientation::Portrait, orientation::LandscapeLeft}) {
        driver.turn(o);
        ImageData shot = driver.capture();
        // Read after the turn, because the expected width and height depend on the orientation.
        Size screen = Display::shared().screenSize();
        ASSERT_EQ(shot.width, int(screen.width)) << o;
        ASSERT_EQ(shot.height, int(screen.height)) << o;
        // The status bar is dark, the root starts under it with the red marker at its corner.
        EXPECT_LT(pixelAt(shot, 5, 5).r, 60) << o;
        // Five points into the marker: it covers y 0 to 10 of the root, which is 20 to 30 on the
        // screen.
        auto m = pixelAt(shot, 5, 25);
        EXPECT_GT(m.r, 200) << o;
        EXPECT_LT(m.g, 50) << o;
        // The text is drawn where the label is, in dark strokes on the white ground; four glyphs of
        // 24 points take about 96 points, so the right part of the label stays white.
        EXPECT_TRUE(hasDarkPixel(shot, {100, 120, 100, 40})) << o;
        // The label spans x 100 to 400 and the glyphs end near 196, so a dark pixel from 210 on
        // would mean text that is too wide or misplaced.
        EXPECT_FALSE(hasDarkPixel(shot, {210, 120, 190, 40})) << o;
        // The label ends at 160 on the screen, so this strip below it catches text drawn too low.
        EXPECT_FALSE(hasDarkPixel(shot, {100, 170, 300, 100})) << o;
        // Grey edge pixels show antialiased glyphs rather than blocks.
        bool grey = false;
        // Both loops also test the flag, so the search ends at the first grey pixel.
        for (int y = 120; y < 160 && !grey; ++y)
            for (int x = 100; x < 200 && !grey; ++x) {
                auto p = pixelAt(shot, x, y);
                grey = p.r > 60 && p.r < 200;
            }
        EXPECT_TRUE(grey) << o;
    }
    // Twice the scale, the same layout.
    ImageData big = driver.capture(2.0);
    EXPECT_EQ(big.width, 2 * int(Display::shared().screenSize().width));
    // The label's text area from above with each number doubled: {100, 120, 100, 40} becomes {200,
    // 240, 200, 80}.
    EXPECT_TRUE(hasDarkPixel(big, {200, 240, 200, 80}));
    std::string path = ::testing::TempDir() + "/lirvo_render_test.png";
    ASSERT_TRUE(driver.screenshot(path));
    auto bytes = std::filesystem::file_size(path);
    EXPECT_GT(bytes, 1000u);
    std::filesystem::remove(path);
}

// The four views stand side by side at y 0 to 50 of the root, so the row at 45 on the screen runs
// through their middles. Each is black on white, which makes the red channel enough to tell drawn
// from not drawn.
TEST_F(RendererTest, HiddenTransparentAndClippedViewsAreNotDrawn) {
    makeScreen(orientation::Portrait);
    auto hidden = View::make(Rect{0, 0, 50, 50});
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    auto faded = View::make(Rect{60, 0, 50, 50});
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0);
    auto half = View::make(Rect{120, 0, 50, 50});
    half->setBackgroundColor(Color::black());
    half->setAlpha(0.5);
    auto clip = View::make(Rect{200, 0, 50, 50});
    clip->setClipsToBounds(true);
    // Twice the size of its clipping parent: unclipped it would reach from x 200 to 300, clipped
    // it ends at 250. The probes at 225 and 275 lie on either side of that edge.
    auto inner = View::make(Rect{0, 0, 100, 100});
    inner->setBackgroundColor(Color::black());
    clip->addSubview(inner);
    for (auto& v : {hidden, faded, half, clip}) root->addSubview(v);
    ImageData shot = driver.capture();
    EXPECT_EQ(pixelAt(shot, 25, 45).r, 255);
    EXPECT_EQ(pixelAt(shot, 85, 45).r, 255);
    // Half black over white gives about 127.5; the tolerance leaves room for rounding.
    EXPECT_NEAR(pixelAt(shot, 145, 45).r, 128, 2);
    EXPECT_EQ(pixelAt(shot, 225, 45).r, 0);
    EXPECT_EQ(pixelAt(shot, 275, 45).r, 255);  // outside the clipping view
}

class DriverTest : public testsupport::UiTest {};

// The two buttons share a label and a title but do not overlap, so "front" means later in the
// subview order, not covering. Index 0 is the frontmost match, and an index past the last match
// gives null.
TEST_F(DriverTest, FindsByLabelAndTextFrontFirstWithAnIndex) {
    makeScreen();
    auto back = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 100, 40});
    back->setAccessibilityLabel("dcTestbutton");
    back->setTitle("确定", control_state::Normal);
    auto front = std::make_shared<Button>(ButtonType::Custom, Rect{0, 100, 100, 40});
    front->setAccessibilityLabel("dcTestbutton");
    front->setTitle("确定", control_state::Normal);
    auto label = std::make_shared<Label>(Rect{0, 200, 100, 40});
    label->setText("说明");
    root->addSubview(back);
    root->addSubview(front);
    root->addSubview(label);
    EXPECT_EQ(driver.find("dcTestbutton"), front);
    EXPECT_EQ(driver.find("dcTestbutton", 1), back);
    EXPECT_EQ(driver.find("dcTestbutton", 2), nullptr);
    // A button's title counts once, as the button.
    EXPECT_EQ(driver.findAllText("确定").size(), 2u);
    EXPECT_EQ(driver.findText("确定"), front);
    EXPECT_EQ(driver.findText("说明"), label);
    // A hidden view drops out of the search, so the button behind moves up to index 0, and tapping
    // the hidden one reports failure.
    front->setHidden(true);
    EXPECT_EQ(driver.find("dcTestbutton"), back);
    EXPECT_FALSE(driver.tap(front));
    auto texts = driver.visibleTexts();
    // Front to back: the label was added last, then comes the title of the button still visible.
    EXPECT_EQ(texts, (std::vector<std::string>{"说明", "确定"}));
}

TEST_F(DriverTest, TapsGoToWhatLiesOnTop) {
    makeScreen();
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 100, 40});
    int pressed = 0;
    button->addAction([&](Control*) { ++pressed; }, control_event::TouchUpInside);
    root->addSubview(button);
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(pressed, 1);
    auto cover = View::make(Rect{0, 0, 200, 200});
    root->addSubview(cover);
    // The result is true although the cover takes the touch: it tells that a tap was sent, not
    // that the view received it. The unchanged count shows where it went.
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(pressed, 1);
    // Points on the screen as the user sees it map through the turned root view.
    cover->removeFromSuperview();
    // The button's middle is (50, 20) in the root; the second 20 is the status bar's height.
    driver.tapScreen({50, 20 + 20});
    EXPECT_EQ(pressed, 2);
}

namespace {
// A minimal text target: a view, so it can become first responder, and a TextInput, so the
// driver's keys have somewhere to go. It records what arrives.
struct Field : View, TextInput {
    std::string text;
    int returns = 0;
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& t) override { text += t; }
    void deleteBackward() override {
        // Calling pop_back on an empty string is undefined, hence the test. One byte is removed,
        // which is one character for the ASCII text typed here.
        if (!text.empty()) text.pop_back();
    }
    // Counts the key and returns true, since the count is at least 1 after the increment.
    bool returnKey() override { return ++returns > 0; }
};
}  // namespace

TEST_F(DriverTest, TypingGoesToTheFirstResponder) {
    makeScreen();
    // With no first responder there is nobody to take the text, and type says so.
    EXPECT_FALSE(driver.type("abc"));
    // Made without a frame: typing finds it through its responder status, not through its
    // position.
    auto field = std::make_shared<Field>();
    root->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(driver.type("abc"));
    EXPECT_TRUE(driver.backspace());
    EXPECT_TRUE(driver.pressReturn());
    EXPECT_EQ(field->text, "ab");
    EXPECT_EQ(field->returns, 1);
    field->resignFirstResponder();
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(DriverTest, AlertsAreModalAndTakeTurns) {
    makeScreen();
    // Fills the landscape root, 1024 by 748 under the status bar, so a touch that got past the
    // alert would be counted.
    auto below = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 1024, 748});
    int pressed = 0;
    below->addAction([&](Control*) { ++pressed; }, control_event::TouchUpInside);
    root->addSubview(below);
    auto first = std::make_shared<AlertView>("第一", "消息一", std::weak_ptr<AlertViewDelegate>{}, std::vector<std::string>{"好"});
    auto second = std::make_shared<AlertView>("第二", "消息二", std::weak_ptr<AlertViewDelegate>{}, std::vector<std::string>{"好"});
    first->show();
    second->show();
    std::weak_ptr<AlertView> weakFirst = first, weakSecond = second;
    // The test gives up its own references so that the weak pointers show whether showing or
    // waiting keeps an alert alive.
    first.reset();
    second.reset();
    driver.settle();
    ASSERT_FALSE(weakFirst.expired());  // alive while shown or waiting
    ASSERT_FALSE(weakSecond.expired());
    EXPECT_TRUE(weakFirst.lock()->isVisible());
    EXPECT_EQ(AlertView::waitingCount(), 1u);
    EXPECT_NE(driver.findText("消息一"), nullptr);
    EXPECT_EQ(driver.findText("消息二"), nullptr);
    // Touches outside the alert reach nothing beneath it.
    driver.tapAt({5, 5});
    EXPECT_EQ(pressed, 0);
    // Answering the first alert releases it and brings up the second, which has the same button
    // title, so the same call then answers that one.
    EXPECT_TRUE(driver.tapText("好"));
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_NE(driver.findText("消息二"), nullptr);
    EXPECT_TRUE(driver.tapText("好"));
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    // With both alerts gone the button gets touches again, which shows that the earlier zero was
    // the alert's doing.
    driver.tapAt(root->convertPointTo({500, 300}, nullptr));
    EXPECT_EQ(pressed, 1);
}

TEST_F(DriverTest, AnAlertGrowsToShowAllOfALongMessage) {
    makeScreen();
    const std::string text = "保护知识版权，尊重音乐创作。邀请您升级为Sarnic，畅享音乐下载服务。";
    for (const auto& [message, taller] : {std::pair<std::string, bool>{"短消息", false}, {text, true}}) {
        SCOPED_TRACE(message);
        auto alert = std::make_shared<AlertView>("标题", message, std::weak_ptr<AlertViewDelegate>{},
                                                 std::vector<std::string>{"好"});
        alert->show();
        driver.settle();
        EXPECT_EQ(alert->bounds().height() > 160, taller);
        auto label = std::dynamic_pointer_cast<Label>(driver.findText(message));
        ASSERT_TRUE(label);
        // Lays the message out again with the label's own font and size and asks whether it was
        // cut. The local string named text does not get in the way: a name before :: is looked up
        // among namespaces and types, not variables.
        EXPECT_FALSE(text::describe(message, {label->font(), label->textColor(), TextAlignment::Center,
                                              LineBreakMode::TruncateTail, 0},
                                    label->bounds().width(), label->bounds().height())
                         .truncated);
        // Alerts take turns, so one left open would keep the next round's alert waiting.
        alert->dismissWithClickedButtonIndex(0, false);
    }
}
