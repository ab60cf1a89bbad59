/*
 * Builds a fixed 1024 x 748 view with a caption, an empty picture and a spinner side by side in
 * it, and answers both rotation questions with landscape only.
 */
#include "account/LoginingViewController.h"

#include "kit/ui/Window.h"

using namespace kit;

void LoginingViewController::loadView() {
    auto v = View::make(Rect{0, 0, 1024, 748});
    setView(v);
    label_ = std::make_shared<Label>(Rect{10, 10, 100, 20});
    label_->setFont(Font::boldSystem(18));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setTextColor(Color::rgb255(112, 112, 112));
    label_->setShadowColor(Color::white());
    label_->setShadowOffset({0, 1});
    label_->setBackgroundColor(Color::clear());
    v->addSubview(label_);
    imageView_ = std::make_shared<ImageView>(Rect{});
    v->addSubview(imageView_);
    activityView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    activityView_->sizeToFit();
    // Needs sizeToFit first: the frame takes the size found there and only places the origin at
    // (10, 100).
    activityView_->setFrame({{10, 100}, activityView_->bounds().size});
    // The spinner is not started here, so it would stay unseen if it hid while stopped.
    activityView_->setHidesWhenStopped(false);
    activityView_->setHidden(false);
    v->addSubview(activityView_);
}

unsigned LoginingViewController::supportedInterfaceOrientations() const {
    return (1u << orientation::LandscapeLeft) | (1u << orientation::LandscapeRight);
}

bool LoginingViewController::shouldAutorotateToInterfaceOrientation(int o) const { return orientation::isLandscape(o); }
