#pragma once
// The docked player panel at the bottom of the main screen: its place and background picture
// for each orientation. The main screen forwards its appear and rotation calls here.
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

class PanelViewController : public kit::ViewController {
public:
    static constexpr int kBackgroundTag = 100020;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Lays out when no layout was made yet or the orientation class changes.
    void reLayout(int orientation, double duration);

    // The main screen; not retained.
    std::weak_ptr<kit::ViewController> iParent() const { return iParent_; }
    void setIParent(std::weak_ptr<kit::ViewController> p) { iParent_ = std::move(p); }

    // Re-selects the stored play mode on the panel's control (the control is not built yet).
    void synPlayMode() {}
    // Closes the current-list pop-up (the panel opens none yet).
    void closeCurrPlayListWindow() {}

private:
    std::weak_ptr<kit::ViewController> iParent_;
    int orientation_ = 0;
};
