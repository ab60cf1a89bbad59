#pragma once
// The busy indicator: a spinner with a tip text beside it, shown while a page loads.
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class IndicatorView : public kit::View {
public:
    // Builds none of the subviews.
    IndicatorView();
    // Visible, with the tip shown and the spinner stopped.
    IndicatorView(const kit::Rect& frame, const std::string& activityTip);

    void startActivity();
    void stopActivity();
    void setActivityTip(const std::string& tip);
    void setActivityTipColor(const kit::Color& color, const kit::Font& font);
    void setIndicatorStyle(int style);
    void hideTip(bool hide);
    // Takes a picture for the background view; the indicator's own colour cannot be set.
    void setBackgroundColor(kit::ImagePtr picture);

    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }
    kit::Label* activityTip() const { return activityTip_.get(); }
    kit::ImageView* activityBG() const { return activityBG_.get(); }

private:
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    std::shared_ptr<kit::Label> activityTip_;
    std::shared_ptr<kit::ImageView> activityBG_;
};
