#pragma once
// Holds the four section controllers, shows one in its content view under the tab bar and
// sends the section's appear calls itself (a repeated selection re-adds the view; a forced one
// makes the full switch). Every selection is remembered as the tab index. Main thread only.
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"
#include "shell/KvTabBar.h"
#include "shell/TabPagesController.h"

class KvTabBarController : public TabPagesController, public KvTabBarDelegate {
public:
    KvTabBarController() { currentSelect_ = -1; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    void setViewControllers(const std::vector<kit::ViewControllerPtr>& controllers);
    void setSelectedIndex(int index) { setSelectedIndex(index, false); }
    void setSelectedIndex(int index, bool forceSkip);

    KvTabBar* tabBar() const { return tabBar_.get(); }

    void showNewSongTip();
    void hideNewSongTip();

    void layoutSubviewsToInterfaceOrientation(int orientation, bool animated) override;

    void tabBarDidSelectItem(KvTabBar* tabBar, int index) override;
    void resizeFrame(double height);

protected:
    kit::ViewPtr barView() const override { return tabBar_; }

private:
    std::shared_ptr<KvTabBar> tabBar_;
};
