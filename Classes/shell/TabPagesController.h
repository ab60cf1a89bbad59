#pragma once
// What the main screen's tab controller and the online tab's page container share: the pages (a
// copy of the array, in bar order; pages that are navigation stacks get the container as their
// navigation delegate), the shown page's index, the page area, the bar (tag 287375) with its
// slide out of sight for a pushed screen that hides the bottom bar, adding and removing the bar
// on request, and laying out again only when a turn crosses between portrait and landscape.
// Main thread only.
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"

class TabPagesController : public kit::ViewController, public kit::NavigationControllerDelegate {
public:
    static constexpr int kTabBarTag = 287375;

    const std::vector<kit::ViewControllerPtr>& viewControllers() const { return viewControllers_; }
    int selectedIndex() const { return currentSelect_; }
    // The page at the selected index, or nil when that index is not below the page count.
    kit::ViewControllerPtr selectedViewController() const;
    kit::View* mainView() const { return mainView_.get(); }

    // Lays out when nothing was laid out yet or the turn crosses classes; always stores the
    // orientation.
    void reLayout(int orientation, double duration);
    virtual void layoutSubviewsToInterfaceOrientation(int orientation, bool animated) = 0;

    // Reached only for pages that are navigation stacks: a screen that hides the bottom bar makes
    // the bar slide out to x = -1024 (0.5 s, "tabbar"), after which it goes back to x = 0 behind
    // the page area; any other screen brings the bar to the front.
    void navigationControllerWillShowViewController(kit::NavigationController*, kit::ViewController* vc,
                                                    bool animated) override;
    // Offered for screens that hide or show the bar themselves: YES adds it back when it is not
    // in the container's view, NO takes it out.
    void viewControllerAppear(kit::ViewController* vc, bool appear);

protected:
    // Keeps a copy of the pages and becomes the navigation delegate of those that are stacks.
    void storePages(const std::vector<kit::ViewControllerPtr>& pages);
    // The bar as a view; nil once the view is unloaded.
    virtual kit::ViewPtr barView() const = 0;

    std::vector<kit::ViewControllerPtr> viewControllers_;
    int currentSelect_ = 0;
    kit::ViewPtr mainView_;
    int orientation_ = 0;

private:
    void barSlideDidStop();
};
