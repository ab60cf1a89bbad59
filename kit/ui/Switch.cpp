/*
 * Flips and paints a two-state control of fixed size: the constructor and setFrame keep only the
 * origin they are given and take the rest from size(). Taps and code both change the value through
 * setOn, which sends nothing; touchesEnded sends value-changed itself.
 */
#include "kit/ui/Switch.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kit/store/Device.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Text.h"

namespace kit {

Size Switch::size() {
    const std::string version = Device::systemVersion();
    // atoi stops at the first dot and compares as a number, so "4.3" gives 4 and "10.0" gives 10,
    // not less than 5.
    const int major = std::atoi(version.c_str());
    return {major >= 5 ? kWidthSince5 : kWidth, kHeight};
}

Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, size()}) {}

void Switch::setFrame(const Rect& frame) { Control::setFrame({frame.origin, size()}); }

void Switch::setOn(bool on, bool animated) {
    if (on == on_) return;
    // touchesEnded relies on this assignment running at once, so that value-changed listeners read
    // the new state.
    if (animated) animate(kSlideDuration, [this, on] { on_ = on; });
    else on_ = on;
    setNeedsDisplay();
}

void Switch::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!isTracking() || touches.empty()) return;
    const bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    // The value changes before the touch-up actions, as the platform's switch did.
    if (inside) {
        setOn(!on_, true);
        sendActionsForControlEvents(control_event::ValueChanged);
    }
    // Also called for a release outside, which leaves the value alone.
    Control::touchesEnded(touches, event);
}

void Switch::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    // Half a point in, so the 1-point outline falls within the bounds.
    const Rect track = b.insetBy(0.5, 0.5);
    render::roundedRectPath(cr, track, track.height() / 2);
    if (on_) cairo_set_source_rgba(cr, 0.16, 0.45, 0.85, isEnabled() ? 1 : 0.5);
    else cairo_set_source_rgba(cr, 0.93, 0.93, 0.93, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.55, 0.55, 0.55, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // The knob covers the end away from the word.
    const double knob = b.height() - 2;
    // With 79 x 27 the knob is 25 wide, at x 53 when on and 1 when off.
    const Rect k{on_ ? b.maxX() - 1 - knob : b.x() + 1, b.y() + 1, knob, knob};
    cairo_arc(cr, k.midX(), k.midY(), knob / 2, 0, 2 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, k.y(), 0, k.maxY());
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.85, 0.85, 0.85, 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern.
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1);
    cairo_stroke(cr);

    // The word is centred in the width the knob leaves: 0 to 54 when on, 25 to 79 when off.
    const Rect word = on_ ? Rect{b.x(), b.y(), b.width() - knob, b.height()} : Rect{b.x() + knob, b.y(), b.width() - knob, b.height()};
    const Font font = Font::boldSystem(15);
    text::Style style{font, on_ ? Color::white() : Color::rgb255(120, 120, 120), TextAlignment::Center};
    text::draw(cr, on_ ? "ON" : "OFF", {word.x(), word.midY() - font.lineHeight() / 2, word.width(), font.lineHeight()}, style);
}

}  // namespace kit
