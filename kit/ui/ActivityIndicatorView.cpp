/*
 * Draws a spinner of twelve spokes whose bright one is picked from the clock, so no step counter
 * is stored. startAnimating and stopAnimating switch between running and still, registering the
 * view with the shared Display for timed redraws and taking it off again. draw works from the
 * current bounds, so the spinner scales with its frame.
 */
#include "kit/ui/ActivityIndicatorView.h"

#include <cmath>

#include "kit/core/Clock.h"
#include "kit/ui/Window.h"

namespace kit {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
    Size s = sizeThatFits({});
    setFrame({0, 0, s.width, s.height});
    setHidden(true);
}

// Twelve steps a second while it spins: the frames follow the clock only then.
void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    // The lock is empty while no shared_ptr owns the view, for instance in a constructor, and then
    // no timed redraw is registered.
    if (auto me = std::static_pointer_cast<View>(weak_from_this().lock())) Display::shared().addTimedView(me, 1.0 / 12);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    Display::shared().removeTimedView(this);
    setNeedsDisplay();
    if (hidesWhenStopped_) setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    // Removal goes by raw pointer, as weak_from_this() can no longer be locked during destruction.
    if (animating_) Display::shared().removeTimedView(this);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (h && !animating_) setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle s) { setDrawn(style_, s); }

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    double c = style_ == ActivityIndicatorStyle::Gray ? 0.35 : 1.0;
    // Twelve spokes fading around the circle; the bright one moves with the clock, 12 steps a second.
    int lead = animating_ ? int(std::fmod(Clock::now() * 12, 12)) : 0;
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.5, r * 0.16));
    for (int i = 0; i < 12; ++i) {
        // Steps behind the bright spoke; adding 12 keeps it from going negative. With lead 3,
        // spoke 3 has age 0 and alpha 1.0, spoke 2 has 0.93, and spoke 4 has age 11 and 0.23.
        int age = (lead - i + 12) % 12;
        double a = 1.0 - age * 0.07;
        double ang = i * M_PI / 6 - M_PI / 2;
        cairo_set_source_rgba(cr, c, c, c, a);
        cairo_move_to(cr, std::cos(ang) * r * 0.5, std::sin(ang) * r * 0.5);
        cairo_line_to(cr, std::cos(ang) * r * 0.9, std::sin(ang) * r * 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace kit
