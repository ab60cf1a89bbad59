/*
 * Keeps a navigation stack's frame in line with the orientation and pushes dialogs on it. Both
 * appearing and rotating go through reLayout, which compares the new orientation with the one kept
 * in orientation_.
 */
#include "shell/CustomUINavigationController.h"

#include "shell/OrientationLayout.h"
#include "shell/Rotate3dAnimationView.h"

std::shared_ptr<CustomUINavigationController> CustomUINavigationController::create(const kit::ViewControllerPtr& root) {
    auto nav = std::make_shared<CustomUINavigationController>();
    nav->setRootViewController(root);
    return nav;
}

void CustomUINavigationController::loadView() {
    kit::NavigationController::loadView();
    view()->setFrame({0, 0, 1024, 882});
    orientation_ = 0;
}

void CustomUINavigationController::viewDidLoad() { setNavigationBarHidden(true, false); }

void CustomUINavigationController::viewWillAppear(bool animated) {
    // The frame is settled before the base class handles the appearance, which also catches a
    // rotation missed while off screen.
    reLayout(interfaceOrientation(), 0);
    kit::NavigationController::viewWillAppear(animated);
}

void CustomUINavigationController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o))
        view()->setFrame(kit::orientation::isPortrait(o) ? kit::Rect{0, 0, 768, 882} : kit::Rect{0, 0, 1024, 627});
    // Kept even when the frame stays, so the next comparison starts from the latest orientation.
    orientation_ = o;
}

void CustomUINavigationController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    // Walks a copy, because a controller may push or pop while it handles the rotation.
    for (auto& c : std::vector<kit::ViewControllerPtr>(viewControllers())) c->willRotateToInterfaceOrientation(o, duration);
}

void CustomUINavigationController::showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const std::any&) {
    if (!dialog) return;
    // Set before the push, so the dialog can already reach this stack when it appears.
    dialog->setPushAnimationDelegate(std::static_pointer_cast<CustomUINavigationController>(selfPtr()));
    pushViewController(dialog, true);
}

void CustomUINavigationController::popToRoot(bool animated) { popToRootViewControllerAnimated(animated); }
