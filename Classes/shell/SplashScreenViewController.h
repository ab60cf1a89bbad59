#pragma once
// The launch picture at the bottom of the root stack: seen at launch and at each return to the
// foreground, before the main screen is pushed over it.
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

class SplashScreenViewController : public kit::ViewController {
public:
    static constexpr int kViewTag = 2005;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void viewDidUnload() override;
    // Lays out again only when the orientation crosses between portrait and landscape.
    void reLayout(int orientation, double duration);

    kit::ImageView* wholeBG() const { return wholeBG_.get(); }

private:
    std::shared_ptr<kit::ImageView> wholeBG_;
    int orientation_ = 0;
};
