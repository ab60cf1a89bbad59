// Renders every shared widget in both orientations into PNG files, for looking at.
//   render-widgets OUTDIR [SCALE]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"
#include "shell/ImageWallView.h"
#include "shell/IndicatorView.h"
#include "shell/PopDialog.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

// A plain page to show the widgets on: a light ground with a heading.
ViewPtr makeRoot(const std::string& heading) {
    // The frame is not set here. The caller hands the view to the window first and only then reads
    // its bounds to size the ground picture.
    auto root = View::make();
    root->setBackgroundColor(Color::rgb255(226, 232, 238));
    auto title = std::make_shared<Label>(Rect{20, 10, 600, 30});
    // A clear label lets the ground picture, which main later slips in beneath the heading, show
    // behind the text.
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::boldSystem(18));
    title->setTextColor(Color::rgb255(58, 75, 91));
    title->setText(heading);
    root->addSubview(title);
    return root;
}

// One picture to take in each orientation. The name becomes part of the file name, so it must be
// unique or a later scene overwrites an earlier one's picture. The builder runs once the page is
// on screen; scenes that add no views to the page, such as the pop-up toasts and the dialog,
// ignore the root they are given.
struct Scene {
    const char* name;
    const char* heading;
    std::function<void(View& root)> build;
};

}  // namespace

// Returns 2 when the output directory is missing from the command line, 1 when a picture cannot be
// written and 0 when all are done.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: render-widgets OUTDIR [SCALE]\n");
        return 2;
    }
    std::string out = argv[1];
    double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    // atof gives 0 for text that is not a number, so "abc" falls back to 1.0 here, as do "-2" and
    // "5"; "0.5" and "4" are kept.
    if (scale <= 0 || scale > 4) scale = 1.0;
    // Missing parent directories are made too, and a directory that already exists is fine. A
    // failure throws, since no error code is passed.
    std::filesystem::create_directories(out);
    RunLoop::bindMainThread();
    // Declared before the driver, which keeps a pointer to it, so that it is destroyed after the
    // driver.
    ManualClock clock;
    ui::Driver driver(&clock);

    // Seven scenes in two orientations give 14 pictures.
    const Scene scenes[] = {
        {"toast_text", "文字提示 ToastView", [](View&) { ToastView::popToastWithText("网络连接已断开，请检查网络设置后重试"); }},
        {"toast_icon", "图标提示", [](View&) { ToastView::popToastWithIcon(Image::named("tips_circle_play.png"), "循环列表"); }},
        {"toast_success", "下载提示",
         [](View&) {
             ToastView::popToastWithImage(Image::named("tips_suc_bg.png"), "已加入下载列表：月亮代表我的心 - 邓丽君",
                                          Rect{126, 0, 160, 90});
         }},
        {"toast_placed", "放在指定位置的提示",
         [](View& root) {
             auto t = std::make_shared<ToastView>();
             t->initToastWithText("登录失败，请重新输入账号和密码");
             t->showAppendView(root.self(), 40, 60, 2000);
         }},
        {"panels", "加载中、内容提示与加载失败",
         [](View& root) {
             auto ind = std::make_shared<IndicatorView>(Rect{20, 60, 400, 30}, "正在加载，请稍候…");
             ind->setActivityTipColor(Color::black(), Font::system(16));
             ind->startActivity();
             root.addSubview(ind);
             auto dark = View::make(Rect{20, 100, 550, 127});
             dark->setBackgroundColor(Color::rgb255(40, 60, 90));
             root.addSubview(dark);
             auto big = std::make_shared<IndicatorView>(Rect{0, 0, 550, 127}, "正在获取好友列表");
             big->setActivityTipColor(Color::white(), Font::system(16));
             big->setIndicatorStyle(0);
             big->startActivity();
             // The indicator's frame is relative to the dark panel: at 0,0 with the same 550 by
             // 127 size, it covers the panel exactly.
             dark->addSubview(big);
             auto tip = std::make_shared<ContentTipView>(Rect{20, 240, 354, 109});
             tip->setText("暂无歌曲。您可以在网络乐库中搜索喜欢的歌曲，添加到这里。");
             root.addSubview(tip);
             auto err = std::make_shared<ConnectErrorView>(Rect{20, 370, 354, 109});
             err->setErrorInfo("网络连接失败，请稍后重试");
             root.addSubview(err);
             // The same view at a second size, to show how its layout adapts. It starts at x 390,
             // 16 to the right of the first one, which ends at 20 + 354 = 374.
             auto wide = std::make_shared<ConnectErrorView>(Rect{390, 370, 300, 150});
             wide->setErrorInfo("加载失败（另一种大小）");
             root.addSubview(wide);
         }},
        {"dialog", "单按钮对话框 PopDialog",
         [](View&) {
             // The empty weak pointer means the dialog has no delegate to report to.
             auto d = std::make_shared<PopDialog>("不会显示的标题", "系统清理了部分已下载的歌曲，请重新下载需要的歌曲。", "确定",
                                                  std::weak_ptr<PopDialogDelegate>{});
             d->show();
         }},
        {"imagewall", "专辑图片 ImageWallView",
         [](View& root) {
             auto frame = std::make_shared<ImageView>(Rect{21, 60, 72, 78});
             frame->setBackgroundColor(Color::rgb255(90, 100, 110));
             root.addSubview(frame);
             // A sibling of the frame, not its child, so both use page coordinates and the wall
             // must be added second to lie on top. It leaves 6 of the frame showing left and
             // right, 4 above and 13 below.
             auto wall = std::make_shared<ImageWallView>(Rect{27, 64, 60, 61});
             wall->setImage(Image::named("tips_order_play.png"));
             wall->setBackgroundColor(Color::rgb255(30, 40, 50));
             wall->setUserInteractionEnabled(true);
             root.addSubview(wall);
         }},
    };

    int written = 0;
    for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
        for (const Scene& s : scenes) {
            // Alerts and display state are shared between scenes, so both are cleared before each
            // one. The orientation is set after the reset, which could otherwise undo it, and
            // before the window is created.
            AlertView::resetForTesting();
            Display::shared().resetForTesting();
            Display::shared().setStatusBarOrientation(o);
            auto window = Window::create();
            auto root = makeRoot(s.heading);
            window->setRootView(root);
            // The page's ground: the landscape picture or its portrait twin.
            auto ground = std::make_shared<ImageView>(root->bounds());
            ground->setImage(Image::named("widget_page_bg", o));
            // Index 0 puts the picture behind the heading that makeRoot has already added.
            root->insertSubview(ground, 0);
            window->makeKeyAndVisible();
            // The bare page settles before the widgets are built on it; the second settle lets
            // their own changes take effect before the screenshot.
            driver.settle();
            s.build(*root);
            driver.settle();
            // With OUTDIR "shots", the first scene gives shots/toast_text_landscape.png and later
            // shots/toast_text_portrait.png.
            std::string path = out + "/" + s.name + (o == orientation::Portrait ? "_portrait" : "_landscape") + ".png";
            if (!driver.screenshot(path, scale)) {
                std::fprintf(stderr, "render-widgets: cannot write %s\n", path.c_str());
                // The first failure ends the run; pictures written before it stay on disk.
                return 1;
            }
            ++written;
            // Let every toast finish and free itself before the next scene.
            driver.advance(5);
        }
    }
    // The loop clears state only at the start of a scene, so the last scene's is cleared here.
    AlertView::resetForTesting();
    Display::shared().resetForTesting();
    std::printf("render-widgets: %d pictures in %s\n", written, out.c_str());
    return 0;
}
