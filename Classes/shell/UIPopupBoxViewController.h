#pragma once
// The pop-up box: a content controller shown in a window of its own above the main window, with
// an arrow picture pointing at an anchor, closed by a touch outside the content. The box turns its
// window by hand for the interface orientation and places the content from the caller's anchors.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

class UIPopupBoxViewController;

class UIPopoverBoxControllerDelegate {
public:
    virtual ~UIPopoverBoxControllerDelegate() = default;
    // Answering false keeps the box open; an empty answer means the delegate does not answer it.
    virtual std::optional<bool> popoverBoxControllerShouldDismissPopover(UIPopupBoxViewController*) { return std::nullopt; }
    virtual void popoverBoxControllerDidDismissPopover(UIPopupBoxViewController*) {}
    virtual void OrientationEnd(UIPopupBoxViewController*) {}
};

// The box's window: tells the box where touches ended.
class PopupWindow : public kit::OverlayWindow {
public:
    using kit::OverlayWindow::OverlayWindow;
    UIPopupBoxViewController* delegate() const { return delegate_; }
    void setDelegate(UIPopupBoxViewController* d);

private:
    // The box owns the window and clears this before letting it go.
    UIPopupBoxViewController* delegate_ = nullptr;
};

class UIPopupBoxViewController : public std::enable_shared_from_this<UIPopupBoxViewController> {
public:
    // A box whose window is shown at once, takes no touches and has no content.
    UIPopupBoxViewController();
    // A box with a content size and no content.
    explicit UIPopupBoxViewController(kit::Size size);
    // A box for a content controller; its window is built hidden.
    explicit UIPopupBoxViewController(kit::ViewControllerPtr content);
    ~UIPopupBoxViewController();
    UIPopupBoxViewController(const UIPopupBoxViewController&) = delete;
    UIPopupBoxViewController& operator=(const UIPopupBoxViewController&) = delete;

    std::weak_ptr<UIPopoverBoxControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIPopoverBoxControllerDelegate> d) { delegate_ = std::move(d); }
    const std::string& arrow() const { return arrow_; }
    void setArrow(const std::string& name) { arrow_ = name; }
    kit::Point vPoint() const { return vPoint_; }
    void setVPoint(kit::Point p) { vPoint_ = p; }
    kit::Point hPoint() const { return hPoint_; }
    void setHPoint(kit::Point p) { hPoint_ = p; }
    bool closeOfTouchOut() const { return closeOfTouchOut_; }
    void setCloseOfTouchOut(bool c) { closeOfTouchOut_ = c; }
    kit::ViewPtr parentView() const { return parentView_.lock(); }
    void setParentView(const kit::ViewPtr& v) { parentView_ = v; }
    kit::ViewPtr parasitiferView() const { return parasitiferView_.lock(); }
    void setParasitiferView(const kit::ViewPtr& v) { parasitiferView_ = v; }

    kit::Size popoverContentSize() const { return popoverContentSize_; }
    void setPopoverContentSize(kit::Size s) { popoverContentSize_ = s; }
    void setPopoverContentSize(kit::Size s, bool animated);
    unsigned popoverArrowDirection() const { return popoverArrowDirection_; }
    kit::Point popoverContentPoint() const { return popoverContentPoint_; }

    const kit::ViewControllerPtr& contentViewController() const { return contentViewController_; }
    void setContentViewController(kit::ViewControllerPtr vc) { contentViewController_ = std::move(vc); }
    void setContentViewController(kit::ViewControllerPtr vc, bool animated);

    // The first argument is the host view the content is placed for.
    void presentPopoverFromRect(kit::View* host, unsigned arrowDirection, bool animated);
    void presentPopoverFromBg();
    void dismissPopoverAnimated(bool animated);
    // A touch ended at this point of the window.
    void touchesEnded(kit::Point p);

    double alphaValue() const { return alphaValue_; }
    void setAlphaValue(double a);
    double BgAlphaValue() const { return 1.0; }
    void setBgAlphaValue(double a);
    // Moves the content to a point in 0.3 s; answers the previous point.
    kit::Point MovePopupView(kit::Point p);

    void layout(int orientation);
    void StartOrientation(int orientation);
    void deviceOrientationDideChangeNotification(const kit::Notification& n);

    const std::shared_ptr<PopupWindow>& popOverWindow() const { return popOverWindow_; }
    kit::ImageView* arrowView() const { return arrowView_.get(); }

private:
    void buildWindow(bool hidden);
    void observeOrientation();
    kit::View* tintLayer() const;

    std::weak_ptr<UIPopoverBoxControllerDelegate> delegate_;
    std::shared_ptr<PopupWindow> popOverWindow_;
    kit::ViewControllerPtr contentViewController_;
    kit::Size popoverContentSize_;
    unsigned popoverArrowDirection_ = 0;
    kit::Point popoverContentPoint_;
    kit::Point vPoint_, hPoint_;
    std::weak_ptr<kit::View> parentView_;
    std::weak_ptr<kit::View> parasitiferView_;
    bool closeOfTouchOut_ = true;
    std::string arrow_;
    int oldOrientation_ = 0;
    unsigned arrowDirection_ = 0;
    double alphaValue_ = 0;
    std::shared_ptr<kit::ImageView> arrowView_;
    double bgAlphaValue_ = 0;
    kit::Observation orientationObservation_;
};
