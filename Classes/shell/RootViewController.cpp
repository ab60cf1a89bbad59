/*
 * Runs the navigation stack at the root of the interface and passes system events on from it.
 * Remote-control events reach the play engine once the stack has appeared and become first
 * responder, rotations go to the controllers it holds, and a tag request replaces the splash
 * screen on top with the main screen pushed over it. A separate function installs the drawing hook
 * for navigation bars.
 */
#include "shell/RootViewController.h"

#include "kit/core/Application.h"
#include "kit/store/Device.h"
#include "player/LvPlayEngine.h"
#include "shell/MainViewController.h"
#include "shell/OrientationLayout.h"
#include "shell/SplashScreenViewController.h"

std::shared_ptr<RootViewController> RootViewController::create(const kit::ViewControllerPtr& root) {
    auto nav = std::make_shared<RootViewController>();
    nav->setRootViewController(root);
    nav->registerNotification();
    return nav;
}

RootViewController::~RootViewController() {
    unregisterNotification();
    kit::Application::shared().endReceivingRemoteControlEvents();
}

void RootViewController::registerNotification() {
    // Kept as the platform's stack kept it; the keyboard's going needs nothing here.
    keyboardHidden_ = kit::NotificationCenter::defaultCenter().addObserver("UIKeyboardDidHideNotification",
                                                                          [](const kit::Notification&) {});
}

void RootViewController::unregisterNotification() { keyboardHidden_ = {}; }

void RootViewController::viewDidLoad() { setNavigationBarHidden(true); }

void RootViewController::viewDidAppear(bool animated) {
    kit::NavigationController::viewDidAppear(animated);
    kit::Application::shared().beginReceivingRemoteControlEvents();
    // Remote-control events are delivered through the responder chain, so the stack takes first
    // responder status, which canBecomeFirstResponder permits.
    becomeFirstResponder();
}

void RootViewController::willRotateToInterfaceOrientation(int o, double duration) {
    // The loop walks a copy, so a controller that pushes or pops while handling the rotation
    // cannot invalidate it.
    for (auto& c : std::vector<kit::ViewControllerPtr>(viewControllers())) c->willRotateToInterfaceOrientation(o, duration);
}

void RootViewController::remoteControlReceivedWithEvent(const kit::RemoteControlEvent& event) {
    if (event.type != kit::RemoteControlEvent::kTypeRemoteControl) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    switch (event.subtype) {
        case 100:
        case 101:
        case 102:
        case 103: {
            // All four act as one toggle.
            const int32_t state = engine->getPlaybackState();
            // Playing leads to pause, state 9 to resume, and anything else to play.
            if (engine->isPlaying()) engine->pause();
            else if (state == 9) engine->resume();
            else engine->play();
            break;
        }
        case 104: engine->playNext(); break;
        case 105:
            if (engine->playListType() != 9) engine->playPre();
            break;
        default: break;
    }
}

void RootViewController::SwitchToViewController(int tag) {
    if (tag != 2002) return;
    auto top = topViewController();
    // The splash screen is recognised by its type or by its view's tag. isViewLoaded is asked
    // first because view() would otherwise load a view just to read the tag.
    if (top && (std::dynamic_pointer_cast<SplashScreenViewController>(top) ||
                (top->isViewLoaded() && top->view()->tag() == SplashScreenViewController::kViewTag))) {
        auto main = MainViewController::create();
        main->view()->setTag(MainViewController::kViewTag);
        pushViewController(main, false);
    }
    // The tag is recorded even when no screen was pushed.
    preTag_ = 2002;
}

void installNavigationBarDrawing() {
    kit::NavigationBar::setDrawHook([](kit::NavigationBar& bar, cairo_t* cr, const kit::Rect& rect) {
        const int style = bar.barStyle();
        const bool dark = style == kit::NavigationBar::Black || style == kit::NavigationBar::BlackTranslucent;
        // A dark bar takes the dialog picture only while its tint is not clear. The other branch
        // clears the tint, so a bar drawn there keeps the ordinary picture, even if it turns dark
        // later, until a tint is set again.
        if (dark && bar.tintColor() != kit::Color::clear()) {
            if (auto pic = kit::Image::named("dialog_add_music_title_bg.png")) pic->drawInRect(cr, rect);
            return;
        }
        if (auto pic = pictureByPath("diange_title_bg"))
            pic->drawInRect(cr, {0, 0, bar.bounds().width(), bar.bounds().height()});
        bar.setTintColor(kit::Color::clear());
    });
}
