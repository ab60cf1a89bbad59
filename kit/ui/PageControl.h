#pragma once
// A page indicator: one dot per page in a row centred in the control, the current one white,
// the others dimmed. A tap left of the current dot goes one page back, right of it one page on
// (within the pages), and sends value-changed; setting the page in code sends nothing. Like the
// platform's indicator, it answers taps on its dots even when its frame is narrower than they
// are (a zero-width frame places the dots' middle at its x). Main thread.
#include "kit/ui/Control.h"

namespace kit {

class PageControl : public Control {
public:
    static constexpr double kDotSize = 7, kDotSpacing = 9;
    explicit PageControl(const Rect& frame = {});

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    // Kept within 0 … pages − 1.
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool h) { setDrawn(hidesForSinglePage_, h); }

    // The room the dots of n pages take.
    static Size sizeForNumberOfPages(int n);
    // Where the dot of a page lies (this view's coordinates).
    Rect dotRect(int page) const;

    bool pointInside(Point p, const Event* event) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    // The dots' area, at least as wide as the bounds.
    Rect tapArea() const;
    int pages_ = 0, current_ = 0;
    bool hidesForSinglePage_ = false;
};

}  // namespace kit
