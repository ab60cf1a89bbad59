/*
 * Keeps the page on show and the bar's selection in step. A touch arrives through
 * tabBarDidSelectItem() and ends in setSelectedIndex(), as a switch from code does; there the old
 * page's view is taken out, the new one put in and announced, and the bar updated. Appearance and
 * rotation reach the selected page after the container's own reLayout(). Pages must be set before
 * a switch can show one.
 */
#include "online/KvNetTabBarController.h"

#include "LvUtils/AppIndexer.h"
#include "shell/OrientationLayout.h"

using namespace kit;

void KvNetTabBarController::loadView() {
    auto v = View::make(Rect{0, 0, 1024, 663});
    v->setBackgroundColor(Color::clear());
    setView(v);
    tabBar_ = std::make_shared<KvNetTabBar>(Rect{0, 0, 1024, 42});
    // The bar keeps its delegate weakly, so the container can own the bar without an ownership
    // cycle.
    tabBar_->setDelegate(std::static_pointer_cast<KvNetTabBarController>(selfPtr()));
    tabBar_->setTag(kTabBarTag);
    v->addSubview(tabBar_);
    mainView_ = View::make(Rect{0, 0, 1024, 526});
    mainView_->setBackgroundColor(Color::clear());
    v->addSubview(mainView_);
    orientation_ = 0;
}

// Both pointers stay null until loadView() runs again, so code that can run in between has to test
// them or load the view first.
void KvNetTabBarController::viewDidUnload() {
    tabBar_.reset();
    mainView_.reset();
}

void KvNetTabBarController::viewWillAppear(bool) {
    reLayout(interfaceOrientation(), 0);
    if (auto shown = selectedViewController()) shown->viewWillAppear(false);
}

void KvNetTabBarController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    if (auto shown = selectedViewController()) shown->willRotateToInterfaceOrientation(o, duration);
}

void KvNetTabBarController::layoutSubviewsToInterfaceOrientation(int o, bool animated) {
    if (!isViewLoaded()) return;
    const Rect area = orientation::isPortrait(o) ? Rect{0, 0, 768, 882} : Rect{0, 0, 1024, 627};
    animateIf(animated, kSlideAnimation, [&] {
        view()->setFrame(area);
        if (mainView_) mainView_->setFrame(area);
        if (tabBar_) {
            const Rect f = tabBar_->frame();
            tabBar_->setFrame({f.x(), 0, f.width(), f.height()});
        }
    });
}

void KvNetTabBarController::setViewControllers(const std::vector<ViewControllerPtr>& controllers) {
    storePages(controllers);
    if (viewControllers_.empty()) return;
    currentSelect_ = 0;
    if (!isViewLoaded()) return;
    mainView_->addSubview(viewControllers_.front()->view());
    tabBar_->setSelectItem(0);
    // loadView() adds the page area after the bar and both start at y = 0, so without this the
    // page area would lie over the bar.
    view()->bringSubviewToFront(tabBar_.get());
}

void KvNetTabBarController::setSelectedIndex(int index, bool forceSkip) {
    AppIndexer::sharedAppIndexer()->setNetTabIndex(index);
    const int count = int(viewControllers_.size());
    // Page 0 gets past this test even when it is current. setViewControllers() selects it without
    // placing its view if the container is not loaded yet, and a later setSelectedIndex(0) can
    // then still put it in.
    if (index == currentSelect_ && index != 0 && !forceSkip) {
        if (index >= 0 && index < count) viewControllers_[size_t(index)]->viewDidAppear(false);
        return;
    }
    if (currentSelect_ < 0 || currentSelect_ >= count || index < 0 || index >= count) return;
    auto shown = viewControllers_[size_t(currentSelect_)];
    // Asking isViewLoaded() first avoids building the old page's view merely to remove it.
    if (shown->isViewLoaded()) shown->view()->removeFromSuperview();
    auto next = viewControllers_[size_t(index)];
    // The container's own view first: the page area exists only with it.
    view();
    mainView_->addSubview(next->view());
    next->viewWillAppear(true);
    currentSelect_ = index;
    if (tabBar_) {
        view()->bringSubviewToFront(tabBar_.get());
        // After a touch the bar already stands at this index and the call returns at once; after a
        // switch from code it starts the slide.
        tabBar_->setSelectItem(index);
    }
}

void KvNetTabBarController::tabBarDidSelectItem(KvNetTabBar*, int index) {
    // With fewer pages than titles, a touch beyond the last page stops here, before
    // setSelectedIndex() records it in AppIndexer.
    if (index < int(viewControllers_.size())) setSelectedIndex(index);
}

void KvNetTabBarController::OnForbiddenIP(bool forbidden) {
    if (tabBar_) tabBar_->setHidden(forbidden);
}
