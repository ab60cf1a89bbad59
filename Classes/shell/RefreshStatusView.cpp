/*
 * Builds the label, arrow layer and spinner from the frames a subclass passes in, then keeps all
 * three in step with one state number. State changes go through setState, which updates the parts
 * first and stores the number last. Ending a request combines setState with animateInset, in that
 * order.
 */
#include "shell/RefreshStatusView.h"

#include <cmath>

#include "kit/ui/Window.h"
#include "shell/OrientationLayout.h"

using namespace kit;

RefreshStatusView::RefreshStatusView(const Rect& frame, const Rect& labelFrame, const std::string& arrowPicture,
                                     const Rect& arrowFrame, ActivityIndicatorStyle spinnerStyle, const Rect& spinnerFrame)
    : View(frame) {
    setAutoresizingMask(autoresizing::FlexibleWidth);
    setBackgroundColor(Color::clear());

    statusLabel_ = std::make_shared<Label>(labelFrame);
    statusLabel_->setAutoresizingMask(autoresizing::FlexibleWidth);
    statusLabel_->setFont(Font::boldSystem(16));
    statusLabel_->setBackgroundColor(Color::clear());
    statusLabel_->setTextAlignment(TextAlignment::Left);
    addSubview(statusLabel_);

    // The arrow is a bare layer, whose property changes animate implicitly; that is why setState
    // wraps each of them in a Transaction that sets the duration or turns the animation off.
    arrowImage_ = Layer::make();
    arrowImage_->setFrame(arrowFrame);
    arrowImage_->setContentsGravity(LayerGravity::ResizeAspect);
    arrowImage_->setContents(Image::named(arrowPicture));
    arrowImage_->setContentsScale(Display::shared().scale());
    addSublayer(arrowImage_);

    activityView_ = std::make_shared<ActivityIndicatorView>(spinnerStyle);
    activityView_->setFrame(spinnerFrame);
    addSubview(activityView_);
}

void RefreshStatusView::setState(int state) {
    int previous = state_;
    switch (state) {
        case kStateRelease:
            statusLabel_->setText(willUpdateTip_);
            Transaction::begin();
            Transaction::setAnimationDuration(kArrowTurnDuration);
            arrowImage_->setTransform(AffineTransform::rotation(M_PI));
            Transaction::commit();
            break;
        case kStateNormal:
            // The slow turn back is wanted only when the arrow was pointing the other way on
            // screen. From loading it was hidden, so it is simply put upright below.
            if (previous == kStateRelease) {
                Transaction::begin();
                Transaction::setAnimationDuration(kArrowTurnDuration);
                arrowImage_->setTransform(AffineTransform::identity());
                Transaction::commit();
            }
            statusLabel_->setText(updateTip_);
            activityView_->stopAnimating();
            // Loading hides the arrow without resetting its rotation, so both are restored here,
            // with actions disabled to make it reappear upright at once.
            Transaction::begin();
            Transaction::setDisableActions(true);
            arrowImage_->setHidden(false);
            arrowImage_->setTransform(AffineTransform::identity());
            Transaction::commit();
            break;
        case kStateLoading:
            statusLabel_->setText(loadingTip_);
            activityView_->startAnimating();
            Transaction::begin();
            Transaction::setDisableActions(true);
            arrowImage_->setHidden(true);
            Transaction::commit();
            break;
        // The answer of showOwnState is not used: the number is stored below whether or not a
        // subclass took it.
        default: showOwnState(state); break;
    }
    state_ = state;
}

void RefreshStatusView::refreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView) {
    // Normal first: taking the inset away brings content pulled past an end back at once, and the
    // scroll it reports must not find the view still loading (which would put the inset back).
    setState(kStateNormal);
    animateInset(scrollView, {}, 0.3);
}

void RefreshStatusView::animateInset(ScrollView& scrollView, const EdgeInsets& inset, double duration) {
    // The block captures the scroll view and the inset by reference, so it has to run before this
    // call returns.
    animateIf(true, duration, [&] { scrollView.setContentInset(inset); });
}
