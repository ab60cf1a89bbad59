/*
 * Draws a few of the shell's small views on an otherwise empty screen and compares the result with
 * stored pictures, one in each orientation. makeScreen has to come first, because it supplies the
 * root and the size everything is drawn at. The driver then settles before the capture, so the
 * picture shows a finished screen.
 */
#include <gtest/gtest.h>

#include "shell/ConnectErrorView.h"
#include "shell/IndicatorView.h"
#include "shell/PopDialog.h"
#include "shell/ToastView.h"
#include "support/UiTestSupport.h"

using namespace kit;

class GoldenTest : public testsupport::UiTest {};

TEST_F(GoldenTest, TextToastAndErrorPanelInLandscape) {
    makeScreen(orientation::LandscapeRight);
    auto panel = std::make_shared<ConnectErrorView>(Rect{40, 40, 354, 109});
    panel->setErrorInfo("网络连接失败，请稍后重试");
    root->addSubview(panel);
    auto ind = std::make_shared<IndicatorView>(Rect{40, 170, 400, 30}, "正在加载…");
    ind->setActivityTipColor(Color::black(), Font::system(16));
    ind->startActivity();
    root->addSubview(ind);
    ToastView::popToastWithText("歌曲已添加到播放列表");
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_toast_panel_landscape"));
}

TEST_F(GoldenTest, OneButtonDialogInPortrait) {
    makeScreen(orientation::Portrait);
    // The empty weak pointer means that no delegate hears the button; only the drawing matters
    // here.
    auto d = std::make_shared<PopDialog>("", "系统清理了部分已下载的歌曲，请重新下载。", "确定", std::weak_ptr<PopDialogDelegate>{});
    d->show();
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "shell_dialog_portrait"));
}
