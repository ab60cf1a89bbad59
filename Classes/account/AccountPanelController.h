#pragma once
// The account panel: a small sheet, made anew for each opening, showing who is logged in and
// offering to log out. Main thread only.
#include <memory>

#include "account/AccountPanelView.h"
#include "kit/ui/ViewController.h"

class AccountPanelController : public kit::ViewController,
                               public AccountPanelViewDelegate {
public:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

    // Logs out, then closes the panel.
    void logoutButtonPressed() override;
    void cancelButtonPressed() override;

    AccountPanelView* panelView() const { return panelView_.get(); }

private:
    std::shared_ptr<AccountPanelView> panelView_;
    int orientation_ = 0;
};
