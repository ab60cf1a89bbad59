#pragma once
// One section's stack under the main screen's tab bar: no visible bar; the section's list
// dialogs are pushed on it. It hands rotations to all of its controllers, bottom first.
#include "kit/ui/ViewController.h"
#include "shell/PushAnimationDelegate.h"

class CustomUINavigationController : public kit::NavigationController, public PushAnimationDelegate {
public:
    static std::shared_ptr<CustomUINavigationController> create(const kit::ViewControllerPtr& root);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // (0, 0, 1024, 627) in landscape, (0, 0, 768, 882) in portrait, when the class changes.
    void reLayout(int orientation, double duration);

    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const std::any& data) override;
    void popToRoot(bool animated) override;

private:
    int orientation_ = 0;
};
