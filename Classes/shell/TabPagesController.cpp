/*
 * Keeps a set of pages with a bar and decides whether that bar lies in front, behind or outside
 * the view. Pages that are navigation stacks report the screen they are about to show, and that
 * screen's own flag picks between sliding the bar away and raising it. Subclasses supply the bar
 * and the layout.
 */
#include "shell/TabPagesController.h"

#include "shell/OrientationLayout.h"

kit::ViewControllerPtr TabPagesController::selectedViewController() const {
    // The index is checked because storePages replaces the pages without touching it: index 4 over
    // 3 pages gives nil.
    if (currentSelect_ < 0 || currentSelect_ >= int(viewControllers_.size())) return nullptr;
    return viewControllers_[size_t(currentSelect_)];
}

void TabPagesController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o)) layoutSubviewsToInterfaceOrientation(o, false);
    orientation_ = o;
}

void TabPagesController::storePages(const std::vector<kit::ViewControllerPtr>& pages) {
    viewControllers_ = pages;
    auto me = std::static_pointer_cast<TabPagesController>(selfPtr());
    for (auto& c : viewControllers_)
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(c)) nav->setDelegate(me);
}

void TabPagesController::navigationControllerWillShowViewController(kit::NavigationController*, kit::ViewController* vc,
                                                                    bool) {
    kit::ViewPtr bar = barView();
    if (!bar || !isViewLoaded()) return;
    if (vc && vc->hidesBottomBarWhenPushed()) {
        std::weak_ptr<TabPagesController> weak = std::static_pointer_cast<TabPagesController>(selfPtr());
        kit::View::beginAnimations("tabbar");
        kit::View::setAnimationDuration(0.5);
        kit::View::setAnimationCurve(kit::AnimationCurve::EaseInOut);
        kit::View::setAnimationDelegate(weak);
        kit::View::setAnimationDidStopSelector([weak](const std::string&, bool, const std::any&) {
            if (auto me = weak.lock()) me->barSlideDidStop();
        });
        kit::Rect f = bar->frame();
        bar->setFrame({-1024, f.y(), f.width(), f.height()});
        kit::View::commitAnimations();
    } else {
        view()->bringSubviewToFront(bar.get());
    }
}

void TabPagesController::barSlideDidStop() {
    kit::ViewPtr bar = barView();
    if (!bar) return;
    kit::Rect f = bar->frame();
    // Without this reset the bar would stay at x = -1024, out of sight even when a later screen
    // brings it to the front.
    bar->setFrame({0, f.y(), f.width(), f.height()});
    view()->sendSubviewToBack(bar.get());
}

void TabPagesController::viewControllerAppear(kit::ViewController*, bool appear) {
    kit::ViewPtr bar = barView();
    if (!bar) return;
    // The lookup by tag makes a repeated call with the same value change nothing.
    const bool present = view()->viewWithTag(kTabBarTag) != nullptr;
    if (appear && !present) view()->addSubview(bar);
    if (!appear && present) bar->removeFromSuperview();
}
