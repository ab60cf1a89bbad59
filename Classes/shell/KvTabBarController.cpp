/*
 * Builds a content view with the tab bar above it and swaps the page shown in the content view. A
 * tap reaches the controller as the bar's delegate and, like a direct selection, ends in the
 * two-argument setSelectedIndex, which takes the old page out, puts the new one in and updates the
 * bar. currentSelect_ ties these steps together; -1 means that no page is selected.
 */
#include "shell/KvTabBarController.h"

#include "LvUtils/AppIndexer.h"
#include "shell/OrientationLayout.h"

void KvTabBarController::loadView() {
    auto v = kit::View::make(kit::Rect{0, 0, 1024, 663});
    v->setBackgroundColor(kit::Color::clear());
    setView(v);
    mainView_ = kit::View::make(kit::Rect{0, 38, 1024, 624});
    v->addSubview(mainView_);
    tabBar_ = std::make_shared<KvTabBar>(kit::Rect{0, 0, 1024, KvTabBar::kHeight});
    tabBar_->setDelegate(std::static_pointer_cast<KvTabBarController>(selfPtr()));
    tabBar_->setTag(kTabBarTag);
    v->addSubview(tabBar_);
    orientation_ = 0;
}

void KvTabBarController::viewDidUnload() {
    // tabBar_ is null from here until the next loadView, so selecting and the tip methods have to
    // test it; currentSelect_ is kept.
    mainView_.reset();
    tabBar_.reset();
}

void KvTabBarController::viewWillAppear(bool animated) {
    reLayout(interfaceOrientation(), 0);
    if (auto shown = selectedViewController()) shown->viewWillAppear(animated);
}

void KvTabBarController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    if (auto shown = selectedViewController()) shown->willRotateToInterfaceOrientation(o, duration);
}

void KvTabBarController::layoutSubviewsToInterfaceOrientation(int o, bool animated) {
    const bool portrait = kit::orientation::isPortrait(o);
    auto apply = [&] {
        view()->setFrame(portrait ? kit::Rect{0, 0, 768, 853} : kit::Rect{0, 0, 1024, 668});
        mainView_->setFrame(portrait ? kit::Rect{0, 38, 768, 809} : kit::Rect{0, 38, 1024, 624});
    };
    animateIf(animated, 0.3, apply);
    tabBar_->layoutSubviewsToInterfaceOrientation(o, false);
    // The bar keeps its width (1024) and height; only its y is set.
    kit::Rect f = tabBar_->frame();
    tabBar_->setFrame({f.x(), 0, f.width(), f.height()});
}

void KvTabBarController::setViewControllers(const std::vector<kit::ViewControllerPtr>& controllers) {
    if (controllers == viewControllers_) return;
    storePages(controllers);
    if (viewControllers_.empty()) return;
    // Before the view exists this reaches no bar.
    if (tabBar_) tabBar_->setSelectItem(-1);
    // With -1 stored, the next setSelectedIndex(0) differs from the current index and makes the
    // full switch instead of taking the repeat branch.
    currentSelect_ = -1;
    view()->bringSubviewToFront(tabBar_.get());
}

void KvTabBarController::setSelectedIndex(int index, bool forceSkip) {
    AppIndexer::sharedAppIndexer()->setTabIndex(index);
    const int count = int(viewControllers_.size());
    if (index == currentSelect_ && !forceSkip) {
        if (auto shown = selectedViewController()) {
            mainView_->addSubview(shown->view());
            shown->viewWillAppear(false);
            shown->viewDidAppear(false);
        }
        if (tabBar_) tabBar_->setSelectItem(index);
        return;
    }
    if (auto old = selectedViewController()) {
        old->viewWillDisappear(false);
        // A page without a loaded view has nothing in mainView_, so view() is not called just to
        // remove it.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->viewDidDisappear(false);
    }
    if (index >= 0 && index < count) {
        auto next = viewControllers_[index];
        mainView_->addSubview(next->view());
        next->viewWillAppear(false);
        currentSelect_ = index;
    }
    if (tabBar_) {
        view()->bringSubviewToFront(tabBar_.get());
        tabBar_->setSelectItem(index);
    }
    if (index == 1) hideNewSongTip();
}

void KvTabBarController::tabBarDidSelectItem(KvTabBar*, int index) {
    // With four pages, index 4 stops here, before setSelectedIndex can record it as the tab index.
    if (index < int(viewControllers_.size())) setSelectedIndex(index);
}

void KvTabBarController::showNewSongTip() {
    if (tabBar_) tabBar_->showNewSongTip();
}

void KvTabBarController::hideNewSongTip() {
    if (tabBar_) tabBar_->hideNewSongTip();
}

void KvTabBarController::resizeFrame(double height) {
    kit::Rect f = view()->frame();
    view()->setFrame({f.x(), f.y(), f.width(), height});
    // The bar and the content share the given height: the content starts where the bar ends and
    // takes the rest, so height must be at least KvTabBar::kHeight or the content height turns
    // negative.
    mainView_->setFrame({0, KvTabBar::kHeight, f.width(), height - KvTabBar::kHeight});
    kit::Rect b = tabBar_->frame();
    tabBar_->setFrame({b.x(), 0, f.width(), KvTabBar::kHeight});
}
