#pragma once
// Holds the four section controllers, shows one in its content view under the tab bar and
// sends the section's appear calls itself (a repeated selection re-adds the view; a forced one
// makes the full switch). Every selection is remembered as the tab index.
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"
#include "shell/KvTabBar.h"

class KvTabBarController : public kit::ViewController,
                           public KvTabBarDelegate,
                           public kit::NavigationControllerDelegate {
public:
    static constexpr int kTabBarTag = 287375;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    void setViewControllers(const std::vector<kit::ViewControllerPtr>& controllers);
    const std::vector<kit::ViewControllerPtr>& viewControllers() const { return viewControllers_; }
    int selectedIndex() const { return currentSelect_; }
    void setSelectedIndex(int index) { setSelectedIndex(index, false); }
    void setSelectedIndex(int index, bool forceSkip);
    kit::ViewControllerPtr selectedViewController() const;

    KvTabBar* tabBar() const { return tabBar_.get(); }
    kit::View* mainView() const { return mainView_.get(); }

    void showNewSongTip();
    void hideNewSongTip();

    void layoutSubviewsToInterfaceOrientation(int orientation, bool animated);
    void reLayout(int orientation, double duration);

    void tabBarDidSelectItem(KvTabBar* tabBar, int index) override;
    void navigationControllerWillShowViewController(kit::NavigationController*, kit::ViewController* vc,
                                                    bool animated) override;
    // Offered for screens that hide or show the bar themselves.
    void viewControllerAppear(kit::ViewController* vc, bool appear);
    void resizeFrame(double height);

private:
    void animationDidStop();

    std::shared_ptr<KvTabBar> tabBar_;
    std::vector<kit::ViewControllerPtr> viewControllers_;
    int currentSelect_ = -1;
    kit::ViewPtr mainView_;
    int orientation_ = 0;
};
