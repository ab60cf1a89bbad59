#pragma once
// A landscape-only waiting screen for a login: a caption, a picture and a large spinner that
// stays visible when stopped. Nothing in the system creates it. Main thread only.
#include <memory>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

class LoginingViewController : public kit::ViewController {
public:
    void loadView() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    void doVerifyLogin(kit::Control*) {}

    kit::Label* label() const { return label_.get(); }
    kit::ImageView* imageView() const { return imageView_.get(); }
    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }

private:
    std::shared_ptr<kit::Label> label_;
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
};
