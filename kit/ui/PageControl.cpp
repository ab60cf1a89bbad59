/*
 * Draws a centred row of dots and turns a tap into a step of one page. The dot geometry comes from
 * sizeForNumberOfPages() and dotRect(), which drawing and hit testing share, so the two stay in
 * line. The current page is kept within the page count by the setters and by the range check on
 * taps.
 */
#include "kit/ui/PageControl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace kit {

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int n) {
    setDrawn(pages_, std::max(0, n));
    // Clamps the current page again: going from 5 pages to 3 while on page 4 moves it to page 2.
    setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) { setDrawn(current_, std::clamp(page, 0, std::max(0, pages_ - 1))); }

Size PageControl::sizeForNumberOfPages(int n) {
    n = std::max(0, n);
    // Three pages take 3 * 7 + 2 * 9 = 39 points.
    return {n * kDotSize + std::max(0, n - 1) * kDotSpacing, 36};
}

Rect PageControl::dotRect(int page) const {
    const Rect b = bounds();
    const double width = sizeForNumberOfPages(pages_).width;
    const double x = b.midX() - width / 2 + page * (kDotSize + kDotSpacing);
    return {x, b.midY() - kDotSize / 2, kDotSize, kDotSize};
}

Rect PageControl::tapArea() const {
    const Rect b = bounds();
    const double width = std::max(b.width(), sizeForNumberOfPages(pages_).width + kDotSpacing);
    return {b.midX() - width / 2, b.y(), width, b.height()};
}

bool PageControl::pointInside(Point p, const Event*) const {
    const Rect a = tapArea();
    return p.x >= a.x() && p.x < a.maxX() && p.y >= a.y() && p.y < a.maxY();
}

void PageControl::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!isTracking() || touches.empty()) return;
    const Point p = touches.front()->locationInView(this);
    if (pointInside(p, nullptr) && pages_ > 1) {
        const int next = p.x < dotRect(current_).midX() ? current_ - 1 : current_ + 1;
        // At the first or last page a tap outwards changes nothing and sends no action.
        if (next >= 0 && next < pages_) {
            current_ = next;
            sendActionsForControlEvents(control_event::ValueChanged);
        }
    }
    Control::touchesEnded(touches, event);
}

void PageControl::draw(cairo_t* cr, const Rect&) {
    if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
    for (int i = 0; i < pages_; ++i) {
        const Rect d = dotRect(i);
        cairo_arc(cr, d.midX(), d.midY(), kDotSize / 2, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, i == current_ ? 1 : 0.35);
        cairo_fill(cr);
    }
}

}  // namespace kit
