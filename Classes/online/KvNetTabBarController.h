#pragma once
// The online tab's page container: the five pages in bar order, the selected page's view in the
// page area and the page bar over the area's first 42 points. Every switch remembers the page in
// AppIndexer::netTabIndex. Showing the page already shown again, other than page 0, only tells it
// viewDidAppear: NO; page 0, and a forced switch (the tab forces one each time it appears), put
// the page's view back and announce it again. The old page is told nothing, the new one only
// viewWillAppear: YES.
// Main thread only.
#include <memory>
#include <vector>

#include "online/KvNetTabBar.h"
#include "shell/TabPagesController.h"

class KvNetTabBarController : public TabPagesController, public KvNetTabBarDelegate {
public:
    static constexpr double kSlideAnimation = 0.3;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int) override {}

    // Keeps the pages; when there are any, page 0 is selected (its view is put in place once the
    // container's view exists).
    void setViewControllers(const std::vector<kit::ViewControllerPtr>& controllers);
    void setSelectedIndex(int index) { setSelectedIndex(index, false); }
    // The index must be below the page count.
    void setSelectedIndex(int index, bool forceSkip);
    void tabBarDidSelectItem(KvNetTabBar* tabBar, int index) override;
    // Hides (YES) or shows the bar; the pages are not touched.
    void OnForbiddenIP(bool forbidden);

    // Root view and page area (0, 0, 1024, 627) in landscape, (0, 0, 768, 882) in portrait; the
    // bar keeps its x and size, at y = 0. Animated: in a 0.3 s view animation.
    void layoutSubviewsToInterfaceOrientation(int orientation, bool animated) override;

    KvNetTabBar* tabBar() const { return tabBar_.get(); }

protected:
    kit::ViewPtr barView() const override { return tabBar_; }

private:
    std::shared_ptr<KvNetTabBar> tabBar_;
};
