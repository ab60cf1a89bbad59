#pragma once
// What the pull-to-refresh header and the load-more footer share: a status text, an arrow layer
// that turns over when a release would load, a spinner, and the states release (0), normal (1)
// and loading (2) with their texts. Neither view watches its scroll view: the owner forwards the
// scroll view's did-scroll and did-end-dragging events and tells the view when its request ended.
// Main thread only.
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Layer.h"
#include "kit/ui/ScrollView.h"

class RefreshStatusView : public kit::View {
public:
    enum : int { kStateRelease = 0, kStateNormal = 1, kStateLoading = 2 };
    static constexpr double kArrowTurnDuration = 0.18;

    // Switches the state, its text, arrow and spinner; an unknown value is only stored.
    void setState(int state);
    int getState() const { return state_; }

    void setTextColor(const kit::Color& colour) { statusLabel_->setTextColor(colour); }
    // The spinner's platform style (0 large white, 1 white, 2 grey).
    void setActivityIndicatorViewStyleWhite(int style) {
        activityView_->setStyle(kit::ActivityIndicatorStyle(style));
    }

    // The texts of the normal, loading and release states, shown from the next change of state.
    const std::string& updateTip() const { return updateTip_; }
    void setUpdateTip(const std::string& t) { updateTip_ = t; }
    const std::string& loadingTip() const { return loadingTip_; }
    void setLoadingTip(const std::string& t) { loadingTip_ = t; }
    const std::string& willUpdateTip() const { return willUpdateTip_; }
    void setWillUpdateTip(const std::string& t) { willUpdateTip_ = t; }

    kit::Label* statusLabel() const { return statusLabel_.get(); }
    const kit::LayerPtr& arrowImage() const { return arrowImage_; }
    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }

    // Owner hooks.
    virtual void refreshScrollViewDidScroll(kit::ScrollView& scrollView) = 0;
    virtual void refreshScrollViewDidEndDragging(kit::ScrollView& scrollView) = 0;
    // The request ended: the inset goes back to zero in 0.3 s and the state to normal.
    void refreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView);

protected:
    // The label, arrow (picture, frame) and spinner as each view places them.
    RefreshStatusView(const kit::Rect& frame, const kit::Rect& labelFrame, const std::string& arrowPicture,
                      const kit::Rect& arrowFrame, kit::ActivityIndicatorStyle spinnerStyle, const kit::Rect& spinnerFrame);
    // States beyond the three shared ones; answers whether it took the state.
    virtual bool showOwnState(int /*state*/) { return false; }
    // Moves the scroll view's content inset inside a view animation.
    static void animateInset(kit::ScrollView& scrollView, const kit::EdgeInsets& inset, double duration);

    std::shared_ptr<kit::Label> statusLabel_;
    kit::LayerPtr arrowImage_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    int state_ = kStateNormal;
    std::string updateTip_, loadingTip_, willUpdateTip_;
};
