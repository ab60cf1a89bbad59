#pragma once
// The root of the interface: a stack without a visible bar, the splash screen at its bottom and
// the main screen (and the full-screen player) above. It presents every modal screen, turns
// remote-control events into play-engine commands and hands every rotation to all of its
// controllers, bottom first.
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ViewController.h"

class RootViewController : public kit::NavigationController {
public:
    static constexpr int kViewTag = 2000;

    // Makes the stack with its root (the splash screen).
    static std::shared_ptr<RootViewController> create(const kit::ViewControllerPtr& root);
    ~RootViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceivedWithEvent(const kit::RemoteControlEvent& event) override;

    // For 2002: when the splash screen is on top, pushes a new main screen.
    void SwitchToViewController(int tag);
    int preTag() const { return preTag_; }

    void registerNotification();
    void unregisterNotification();

private:
    kit::Observation keyboardHidden_;
    int preTag_ = 0;
};

// Replaces how every navigation bar of the application is drawn (the title-bar pictures); the
// launch calls it once.
void installNavigationBarDrawing();
