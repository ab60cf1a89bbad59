/*
 * Shows a spinner with a line of text beside it over an optional background picture. Starting and
 * stopping change the visibility of the whole view together with the spinner, while hideTip
 * affects the text alone.
 */
#include "shell/IndicatorView.h"

using namespace kit;

// Creates none of the parts, which is why the other methods check each part before using it.
IndicatorView::IndicatorView() = default;

IndicatorView::IndicatorView(const Rect& frame, const std::string& tip) : View(frame) {
    // Spinner and text are centred vertically: a 300 x 60 frame puts both at y 15 and gives the
    // text 300 - 120 = 180 points, ending 45 short of the right edge. The frame must be wider than
    // 120 to leave room for text.
    const double W = frame.width(), H = frame.height();
    activityBG_ = std::make_shared<ImageView>();
    addSubview(activityBG_);
    activityView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    activityView_->setFrame({30, H / 2 - 15, 30, 30});
    addSubview(activityView_);
    activityTip_ = std::make_shared<Label>(Rect{75, H / 2 - 15, W - 120, 30});
    activityTip_->setBackgroundColor(Color::clear());
    activityTip_->setTextColor(Color::white());
    activityTip_->setFont(Font::system(16));
    activityTip_->setTextAlignment(TextAlignment::Left);
    activityTip_->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    activityTip_->setAdjustsFontSizeToFitWidth(true);
    activityTip_->setNumberOfLines(0);
    activityTip_->setHidden(false);
    activityTip_->setText(tip);
    addSubview(activityTip_);
}

void IndicatorView::startActivity() {
    setHidden(false);
    if (activityView_) activityView_->startAnimating();
}

void IndicatorView::stopActivity() {
    setHidden(true);
    if (activityView_) activityView_->stopAnimating();
}

void IndicatorView::setActivityTip(const std::string& tip) {
    if (activityTip_) activityTip_->setText(tip);
}

void IndicatorView::setActivityTipColor(const Color& color, const Font& font) {
    if (!activityTip_) return;
    activityTip_->setTextColor(color);
    activityTip_->setFont(font);
}

void IndicatorView::setIndicatorStyle(int style) {
    // The range is checked before the cast; a number outside 0 to 2 leaves the style as it was.
    if (activityView_ && style >= 0 && style <= 2) activityView_->setStyle(ActivityIndicatorStyle(style));
}

void IndicatorView::hideTip(bool hide) {
    if (activityTip_) activityTip_->setHidden(hide);
}

// Takes a picture, not a colour, and hands it to the image view behind the spinner and text.
void IndicatorView::setBackgroundColor(ImagePtr picture) {
    if (activityBG_) activityBG_->setImage(std::move(picture));
}
