/*
 * Shows a content controller's view in an arrowed box inside an overlay window of its own.
 * Presenting converts the anchor into that window, picks a side with enough room, places the box
 * and moves the content view into it. A touch that ends outside the box comes back through the
 * window's callback, closes the popover and tells the delegate; closing from code does not tell
 * it. The window object is kept after closing and used again by the next presentation, so
 * visible_, not window_, says whether the popover is up.
 */
#include "kit/ui/PopoverController.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "kit/ui/Renderer.h"

namespace kit {

void OverlayWindow::touchesEnded(const TouchSet& touches, const Event& event) {
    Window::touchesEnded(touches, event);
    if (!onTouchesEnded || touches.empty()) return;
    // The owner may let go of the window when told.
    auto keep = shared_from_this();
    // The call runs on a copy because the controller's destructor clears the member, which would
    // otherwise destroy the function while it runs.
    auto call = onTouchesEnded;
    call(touches.front()->locationInView(this));
}

namespace {

constexpr double kMargin = 6, kCorner = 8;

// The box's ground: a dark rounded frame with the arrow on one side, drawn around the content.
class PopoverBoxView : public View {
public:
    using View::View;
    unsigned arrow = popoverArrow::Up;
    double arrowAt = 0;  // along the arrow's side, from the box's origin

    bool drawsOwnBackground() const override { return true; }
    void draw(cairo_t* cr, const Rect&) override {
        const double a = PopoverController::kArrowLength, h = PopoverController::kArrowHalfWidth;
        // The bounds include the strip for the arrow, so the body is shortened on that side and
        // the arrow's tip reaches the outer edge.
        Rect body = bounds();
        switch (arrow) {
            case popoverArrow::Up: body = {body.x(), body.y() + a, body.width(), body.height() - a}; break;
            case popoverArrow::Down: body = {body.x(), body.y(), body.width(), body.height() - a}; break;
            case popoverArrow::Left: body = {body.x() + a, body.y(), body.width() - a, body.height()}; break;
            default: body = {body.x(), body.y(), body.width() - a, body.height()}; break;
        }
        render::roundedRectPath(cr, body, kCorner);
        // Body and arrow go into one path, so the translucent colour is laid down by a single
        // fill.
        cairo_new_sub_path(cr);
        switch (arrow) {
            case popoverArrow::Up:
                cairo_move_to(cr, arrowAt - h, body.y() + 1);
                cairo_line_to(cr, arrowAt, 0);
                cairo_line_to(cr, arrowAt + h, body.y() + 1);
                break;
            case popoverArrow::Down:
                cairo_move_to(cr, arrowAt - h, body.maxY() - 1);
                cairo_line_to(cr, arrowAt, bounds().height());
                cairo_line_to(cr, arrowAt + h, body.maxY() - 1);
                break;
            case popoverArrow::Left:
                cairo_move_to(cr, body.x() + 1, arrowAt - h);
                cairo_line_to(cr, 0, arrowAt);
                cairo_line_to(cr, body.x() + 1, arrowAt + h);
                break;
            default:
                cairo_move_to(cr, body.maxX() - 1, arrowAt - h);
                cairo_line_to(cr, bounds().width(), arrowAt);
                cairo_line_to(cr, body.maxX() - 1, arrowAt + h);
                break;
        }
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr, 0.11, 0.16, 0.22, 0.96);
        cairo_fill(cr);
    }
};

}  // namespace

PopoverController::PopoverController(ViewControllerPtr content) : content_(std::move(content)) {}

PopoverController::~PopoverController() {
    if (window_) {
        // The window may outlive the controller, for instance while a fade's callback holds it, so
        // the handler is cleared first.
        window_->onTouchesEnded = nullptr;
        Display::shared().removeWindow(window_.get());
    }
}

void PopoverController::presentPopoverFromRect(const Rect& rect, View* view, unsigned arrowDirections, bool animated) {
    if (!content_ || !view) return;
    if (!window_) {
        window_ = std::make_shared<OverlayWindow>();
        window_->setWindowLevel(1);
        root_ = View::make();
        root_->setBackgroundColor(Color::clear());
        window_->setRootView(root_);
        // The controller owns the window and the window owns this callback; a strong pointer here
        // would keep both alive for good. The controller must itself be held by a shared pointer
        // for the lock to succeed.
        std::weak_ptr<PopoverController> weak = weak_from_this();
        window_->onTouchesEnded = [weak](Point p) {
            if (auto me = weak.lock()) me->touchEnded(p);
        };
    }
    // Read before the overlay becomes key, and left alone when already visible, since the key
    // window could then be the popover's own.
    if (!visible_) previousKey_ = Display::shared().keyWindow();
    window_->makeKeyAndVisible();
    window_->setHidden(false);
    window_->setUserInteractionEnabled(true);
    // Both windows keep the device's portrait space, so the anchor goes through it.
    const Rect inWindow = view->convertRectTo(rect, nullptr);
    Point a = inWindow.origin, b{inWindow.maxX(), inWindow.maxY()};
    if (Window* w = view->window()) {
        a = window_->fromDeviceSpace(w->toDeviceSpace(a));
        b = window_->fromDeviceSpace(w->toDeviceSpace(b));
    }
    const Point ra = root_->convertPointFrom(a, nullptr), rb = root_->convertPointFrom(b, nullptr);
    // The two windows may be turned differently, so converted corners can change places: (100,50)
    // and (60,90) become {60, 50, 40, 40}.
    const Rect target{std::min(ra.x, rb.x), std::min(ra.y, rb.y), std::abs(rb.x - ra.x), std::abs(rb.y - ra.y)};
    const Size area = root_->bounds().size;
    const double w = contentSize_.width + 2 * kBorder, h = contentSize_.height + 2 * kBorder;
    const double midX = target.x() + target.width() / 2, midY = target.y() + target.height() / 2;
    // The room below, above, right and left of the target, in the order of the arrow sides: an
    // arrow pointing up means the box lies below.
    const double room[4] = {area.height - target.maxY(), target.y(), area.width - target.maxX(), target.x()};
    const unsigned sides[4] = {popoverArrow::Up, popoverArrow::Down, popoverArrow::Left, popoverArrow::Right};
    const double need[4] = {h + kArrowLength, h + kArrowLength, w + kArrowLength, w + kArrowLength};
    int chosen = -1, roomiest = -1;
    for (int i = 0; i < 4; ++i) {
        if (!(arrowDirections & sides[i])) continue;
        if (roomiest < 0 || room[i] - need[i] > room[roomiest] - need[roomiest]) roomiest = i;
        // The first allowed side that fits wins, even if a later one has more room. A need of 150
        // wants 156 with the margin, so 155 is not enough.
        if (chosen < 0 && room[i] >= need[i] + kMargin) chosen = i;
    }
    // With no side that fits, the one least short of room is taken; if the mask allows none, the
    // box goes below.
    if (chosen < 0) chosen = roomiest < 0 ? 0 : roomiest;
    arrowDirection_ = sides[chosen];
    const bool vertical = chosen < 2;
    Rect frame;
    double arrowAt;
    if (vertical) {
        // With an area 320 wide, a box of 200 and a target middle of 40, x would be -60 and is
        // moved to 6. The inner max keeps the upper limit from falling under the margin when the
        // box is wider than the area.
        const double x = std::clamp(midX - w / 2, kMargin, std::max(kMargin, area.width - w - kMargin));
        const double y = chosen == 0 ? target.maxY() : target.y() - h - kArrowLength;
        frame = {x, y, w, h + kArrowLength};
        // Measured from the box, so the arrow still points at the target after the box was
        // shifted: 40 - 6 = 34 in that case. The limits keep its base off the rounded corners,
        // even if it then misses the target's middle.
        arrowAt = std::clamp(midX - x, kCorner + kArrowHalfWidth, w - kCorner - kArrowHalfWidth);
    } else {
        const double y = std::clamp(midY - h / 2, kMargin, std::max(kMargin, area.height - h - kMargin));
        const double x = chosen == 2 ? target.maxX() : target.x() - w - kArrowLength;
        frame = {x, y, w + kArrowLength, h};
        arrowAt = std::clamp(midY - y, kCorner + kArrowHalfWidth, h - kCorner - kArrowHalfWidth);
    }
    auto box = View::make<PopoverBoxView>(frame);
    box->arrow = arrowDirection_;
    box->arrowAt = std::round(arrowAt);
    // Only arrows on the left or top take space before the content; the other two lie past its far
    // edge.
    const double cx = kBorder + (arrowDirection_ == popoverArrow::Left ? kArrowLength : 0);
    const double cy = kBorder + (arrowDirection_ == popoverArrow::Up ? kArrowLength : 0);
    ViewPtr content = content_->view();
    // The view may still sit in the box of an earlier presentation, perhaps one that is fading
    // out.
    content->removeFromSuperview();
    content->setFrame({cx, cy, contentSize_.width, contentSize_.height});
    box->addSubview(content);
    if (box_) box_->removeFromSuperview();
    box_ = box;
    root_->addSubview(box_);
    // Presenting again while visible only replaces the box; the content gets no second pair of
    // appearance calls.
    const bool appearing = !visible_;
    visible_ = true;
    if (appearing) content_->viewWillAppear(animated);
    if (animated) {
        box_->setAlpha(0);
        View::animate(kFadeDuration, [&] { box_->setAlpha(1); });
    }
    if (appearing) content_->viewDidAppear(animated);
}

void PopoverController::touchEnded(Point windowPoint) {
    if (!visible_ || !box_) return;
    const Point p = root_->convertPointFrom(windowPoint, nullptr);
    // The frame includes the arrow's strip, so a touch beside the arrow counts as inside.
    if (box_->frame().contains(p)) return;
    // The delegate may drop its last reference to the controller when told.
    auto keep = shared_from_this();
    close(true);
    if (auto d = delegate_.lock()) d->popoverControllerDidDismissPopover(this);
}

void PopoverController::dismissPopoverAnimated(bool animated) { close(animated); }

void PopoverController::close(bool animated) {
    if (!visible_) return;
    // Cleared before the content is told, so a second close from within its callbacks returns at
    // once.
    visible_ = false;
    content_->viewWillDisappear(animated);
    auto window = window_;
    auto box = box_;
    box_.reset();
    // The window takes no touches at once; it leaves the screen when the box has faded.
    window->setUserInteractionEnabled(false);
    // Holds the window and box itself, so the cleanup still works if the controller is gone by the
    // end of the fade. The earlier key window is held weakly and gets the key back only if it
    // still exists.
    auto finish = [window, box, previous = previousKey_] {
        if (box) box->removeFromSuperview();
        Display::shared().removeWindow(window.get());
        if (auto key = previous.lock()) Display::shared().setKeyWindow(key.get());
    };
    if (animated && box) {
        std::weak_ptr<PopoverController> weak = weak_from_this();
        View::animate(kFadeDuration, [&] { box->setAlpha(0); }, [finish, weak, box](bool) {
            // A presentation since then keeps its window.
            auto me = weak.lock();
            // Showing again during the fade reuses the same window, so only the old box is
            // removed; finishing would take the new popover off the screen.
            if (me && me->visible_) {
                box->removeFromSuperview();
                return;
            }
            finish();
        });
    } else {
        finish();
    }
    content_->viewDidDisappear(animated);
}

}  // namespace kit
