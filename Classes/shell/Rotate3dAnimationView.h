#pragma once
// The base of every list dialog: a root view with a dimmed backdrop and a cover layer, sized for
// each orientation class, pushed on a section's stack (which it asks to go back when it closes),
// and able to open from and close onto a tile of a tile grid with a scale-and-flip animation
// while the list's picture covers it. The opener hears the animation's ends through its
// Rotate3dAnimationDelegate; it lets go of the dialog on the closing end.
// Main thread only; the delayed opening step and the animation ends arrive on the main run loop.
#include <memory>

#include "kit/ui/Image.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"
#include "shell/PushAnimationDelegate.h"

class Rotate3dAnimationView;

// The opener of a list dialog; every call receives the dialog. Unless an opener does more, the
// dialog's cover shows while it turns and goes once it stands open.
class Rotate3dAnimationDelegate {
public:
    virtual ~Rotate3dAnimationDelegate() = default;
    virtual void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog);
    virtual void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog);
    virtual void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog);
    virtual void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) = 0;
};

class Rotate3dAnimationView : public kit::ViewController {
public:
    static constexpr int kBackdropTag = 100110;
    static constexpr int kCoverTag = 20;
    static constexpr double kAnimationDuration = 0.5;
    static constexpr double kOpenDelay = 0.1;

    // Builds the root view (768 x 806, clear), the backdrop (black at half alpha) and the cover
    // layer; subclasses call it first and add their content above them.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Sizes the dialog when the orientation class changes (or on the first layout): 1024 x 546 in
    // landscape, 768 x 806 in portrait, backdrop and cover alike. Subclasses call it first in
    // their own layout.
    void reLayoutRA(int orientation, double duration);
    kit::ViewPtr getRootView() { return view(); }

    // Tells the animation delegate the dialog is gone (the closing end).
    void exitView();
    void setOrigPositionOfCenter(double x, double y);
    // Inserts the dialog into the host view (appendView), turning it open from the tile when
    // animated; without a host it does nothing.
    void showFromView(const kit::ViewPtr& tile, bool animated);
    // Closes the dialog onto its tile (positionIndex in the grid of scrollView), animated when the
    // opening was.
    void hideView();
    void showCover();
    void hideCover();
    void removeFromParent();

    const kit::ViewPtr& appendView() const { return appendView_; }
    void setAppendView(kit::ViewPtr v) { appendView_ = std::move(v); }
    const kit::ImagePtr& cover() const { return cover_; }
    void setCover(kit::ImagePtr image) { cover_ = std::move(image); }
    int positionIndex() const { return positionIndex_; }
    void setPositionIndex(int i) { positionIndex_ = i; }
    const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
    void setScrollView(std::shared_ptr<kit::ScrollView> s) { scrollView_ = std::move(s); }
    // Neither delegate is retained.
    std::weak_ptr<Rotate3dAnimationDelegate> rotate3dAnimationDelegate() const { return rotate3dAnimationDelegate_; }
    void setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate> d) { rotate3dAnimationDelegate_ = std::move(d); }
    std::weak_ptr<PushAnimationDelegate> pushAnimationDelegate() const { return pushAnimationDelegate_; }
    void setPushAnimationDelegate(std::weak_ptr<PushAnimationDelegate> d) { pushAnimationDelegate_ = std::move(d); }

    double fromCenterX() const { return fromCenterX_; }
    double fromCenterY() const { return fromCenterY_; }
    int orientationRA() const { return orientationRA_; }

protected:
    // What every subclass's close control does after stopping its own work: the opener lets go,
    // then the stack goes back to the section's first screen.
    void exitAndPopToRoot();
    // The end of the closing animation; a replacement must still remove the root view and send
    // the closing end.
    virtual void animationStop();

private:
    std::shared_ptr<Rotate3dAnimationView> selfDialog() {
        return std::static_pointer_cast<Rotate3dAnimationView>(selfPtr());
    }
    void showAnimation();
    void onShowAnimationEnd();
    // The scale that makes a root view of this size cover the tile it opened from.
    kit::AffineTransform tileScale(kit::Size rootSize) const;

    float fromCenterX_ = 0, fromCenterY_ = 0;
    float fViewWidth_ = 0, fViewHeigh_ = 0;
    bool showWithAnimation_ = false;
    kit::ViewPtr appendView_;
    kit::ImagePtr cover_;
    int positionIndex_ = 0;
    std::shared_ptr<kit::ScrollView> scrollView_;
    std::weak_ptr<Rotate3dAnimationDelegate> rotate3dAnimationDelegate_;
    std::weak_ptr<PushAnimationDelegate> pushAnimationDelegate_;
    int orientationRA_ = 0;
    kit::Point restingCenter_;
};
