#pragma once
// Pop-overs: a content controller in a framed box with an arrow that points at a rectangle of a
// view, shown in a window of its own above the application's windows. A touch that ends outside
// the box closes it (animated) and tells the delegate; closing it in code tells nobody, as the
// platform's did. The window's root view is turned with the interface like every window's, so
// the box stays where it was put when the device turns.
// Main thread only, as every view.
#include <functional>
#include <memory>

#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

// A window of its own above the application's windows that hands its owner the point (in the
// window's coordinates) where each touch that reached the window itself ended.
class OverlayWindow : public Window {
public:
    using Window::Window;
    std::function<void(Point)> onTouchesEnded;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
};

namespace popoverArrow {
inline constexpr unsigned Up = 1, Down = 2, Left = 4, Right = 8, Any = 15;
}

class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // Only for a close the user caused (a touch outside the box).
    virtual void popoverControllerDidDismissPopover(PopoverController*) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    // The frame around the content, and the arrow's length.
    static constexpr double kBorder = 8, kArrowLength = 14, kArrowHalfWidth = 14;
    static constexpr double kFadeDuration = 0.2;

    explicit PopoverController(ViewControllerPtr content);
    ~PopoverController();
    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    const ViewControllerPtr& contentViewController() const { return content_; }
    // The content's size; the box is that plus its border.
    Size popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(Size s) { contentSize_ = s; }
    std::weak_ptr<PopoverControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }

    // Shows the box next to `rect` (in `view`'s coordinates) with the arrow at the rectangle's
    // middle, on the first side allowed by `arrowDirections` where the box fits (below, above,
    // right, left); where none fits, the side with the most room.
    void presentPopoverFromRect(const Rect& rect, View* view, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    // The side the arrow stands on (a popoverArrow value), 0 before the first presentation.
    unsigned popoverArrowDirection() const { return arrowDirection_; }

    // For tests: the box (frame and content) in the window's root view, and the window.
    View* boxView() const { return box_.get(); }
    const std::shared_ptr<OverlayWindow>& popoverWindow() const { return window_; }

private:
    void touchEnded(Point windowPoint);
    void close(bool animated);

    ViewControllerPtr content_;
    Size contentSize_{320, 480};
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    std::shared_ptr<OverlayWindow> window_;
    ViewPtr root_;
    std::shared_ptr<View> box_;
    std::weak_ptr<Window> previousKey_;
    unsigned arrowDirection_ = 0;
    bool visible_ = false;
};

}  // namespace kit
