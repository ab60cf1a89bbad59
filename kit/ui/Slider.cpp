/*
 * Maps a value in a range to a thumb position and back, and repaints just what a move changes.
 * Code and fingers both end in moveTo, which expects a value already in range: setValue clamps
 * first, and valueAtX clamps the position it converts. A drag begins in touchesBegan, which notes
 * where the finger sits relative to the thumb; the later touch calls do nothing unless the control
 * is tracking. Drawing, grabbing and repainting all take the thumb's place from thumbRect, so they
 * agree.
 */
#include "kit/ui/Slider.h"

#include <algorithm>
#include <cairo.h>

namespace kit {

namespace {
constexpr double kDefaultThumb = 23;  // the thumb's size without a picture
constexpr double kGrabMargin = 12;    // a touch this close to the thumb still takes it

// A null picture removes the state's entry, so the map never stores a null.
void store(std::map<unsigned, ImagePtr>& m, ImagePtr image, unsigned state) {
    if (image)
        m[state] = std::move(image);
    else
        m.erase(state);
}
}  // namespace

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setMinimumValue(float v) {
    min_ = v;
    // The other limit is pushed along, because std::clamp is undefined for a reversed range. With
    // 0 to 1 and a new minimum of 3, the range becomes 3 to 3 and the value 3.
    if (max_ < min_) max_ = min_;
    setValue(value_);
}

void Slider::setMaximumValue(float v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    setValue(value_);
}

void Slider::setValue(float v, bool) { moveTo(std::clamp(v, min_, max_)); }

void Slider::moveTo(float v) {
    if (v == value_) return;
    // Must be taken before value_ is assigned, since thumbRect computes from it.
    const Rect thumbBefore = thumbRect();
    const double splitBefore = thumbBefore.midX();
    value_ = v;
    const Rect thumbAfter = thumbRect();
    const double splitAfter = thumbAfter.midX();
    // The thumb's picture may have a clear margin: only what it paints moves.
    setNeedsDisplayInRect(thumbInk(thumbBefore).unionWith(thumbInk(thumbAfter)).insetBy(-1, -1));
    // The played picture is drawn from the left edge to the thumb's middle and the rest from
    // there to the right edge, each stretched to its length. Between the two splits one gives
    // way to the other; elsewhere only the pictures' uneven ends can change (their middles are
    // one column repeated).
    const Rect b = bounds();
    const ImagePtr played = minimumTrackImageForState(state()), rest = maximumTrackImageForState(state());
    auto ends = [](const ImagePtr& img, double width) {
        return img ? img->unevenEnds(std::max(0.0, width)) : std::pair<double, double>{0, 0};
    };
    const auto playedBefore = ends(played, splitBefore - b.x()), playedAfter = ends(played, splitAfter - b.x());
    const auto restBefore = ends(rest, b.maxX() - splitBefore), restAfter = ends(rest, b.maxX() - splitAfter);
    // The marked strip is as high as the tallest track picture, and at least the 4 points of a
    // plain bar.
    double height = 4;
    for (const ImagePtr& img : {played, rest})
        if (img) height = std::max(height, img->size().height);
    const double top = b.midY() - height / 2 - 1;
    auto mark = [&](double x0, double x1) {
        if (x1 > x0) setNeedsDisplayInRect(Rect{x0 - 1, top, x1 - x0 + 2, height + 2});
    };
    // Widened by the uneven ends that meet at the split. On a 100-point slider with a 20-point
    // thumb, going from 0 to half moves the split from 10 to 50; with a played right end of 4 and
    // a rest left end of 3, x runs from 6 to 53.
    mark(std::min(splitBefore - playedBefore.second, splitAfter - playedAfter.second),
         std::max(splitBefore + restBefore.first, splitAfter + restAfter.first));
    // The outer ends stay where they are, so they need repainting only when their uneven width
    // differs between the two lengths; the larger width covers both.
    if (playedBefore.first != playedAfter.first) mark(b.x(), b.x() + std::max(playedBefore.first, playedAfter.first));
    if (restBefore.second != restAfter.second)
        mark(b.maxX() - std::max(restBefore.second, restAfter.second), b.maxX());
}

// Each of the three pictures is looked up by state, so the whole view may look different.
void Slider::stateChanged() { setNeedsDisplay(); }

void Slider::setThumbImage(ImagePtr image, unsigned s) {
    store(thumbs_, std::move(image), s);
    setNeedsDisplay();
}
ImagePtr Slider::thumbImageForState(unsigned s) const { return valueForState(thumbs_, s).value_or(nullptr); }
void Slider::setMinimumTrackImage(ImagePtr image, unsigned s) {
    store(minTracks_, std::move(image), s);
    setNeedsDisplay();
}
ImagePtr Slider::minimumTrackImageForState(unsigned s) const { return valueForState(minTracks_, s).value_or(nullptr); }
void Slider::setMaximumTrackImage(ImagePtr image, unsigned s) {
    store(maxTracks_, std::move(image), s);
    setNeedsDisplay();
}
ImagePtr Slider::maximumTrackImageForState(unsigned s) const { return valueForState(maxTracks_, s).value_or(nullptr); }

Size Slider::thumbSize() const {
    auto img = currentThumbImage();
    return img ? img->size() : Size{kDefaultThumb, kDefaultThumb};
}

Rect Slider::thumbRect() const {
    Rect b = bounds();
    Size t = thumbSize();
    double span = std::max(0.0, b.width() - t.width);
    // An empty range puts the thumb at the left instead of dividing by zero. In a range of 0 to
    // 10, value 5 with a 20-point thumb in 100 points gives 80 * 0.5, a left edge at 40.
    double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0;
    return {b.x() + span * f, b.midY() - t.height / 2, t.width, t.height};
}

Rect Slider::thumbInk(const Rect& thumb) const {
    const ImagePtr img = currentThumbImage();
    if (!img || img->size().width <= 0 || img->size().height <= 0) return thumb;
    const Rect ink = img->inkBounds();
    // Ink bounds are in the picture's own size, so they are scaled to the rectangle the thumb
    // fills.
    const double kx = thumb.width() / img->size().width, ky = thumb.height() / img->size().height;
    return {thumb.x() + ink.x() * kx, thumb.y() + ink.y() * ky, ink.width() * kx, ink.height() * ky};
}

Rect Slider::trackRectForBounds(const Rect& b) const {
    auto img = minimumTrackImageForState(state());
    if (!img) img = maximumTrackImageForState(state());
    const double h = img ? img->size().height : 4;
    return {b.x(), b.midY() - h / 2, b.width(), h};
}

// The inverse of thumbRect, taking the thumb's left edge rather than the finger. With 80 points of
// travel, a left edge at 60 is 0.75 of the range. A thumb that fills the width has no travel and
// gives the minimum.
float Slider::valueAtX(double thumbLeft) const {
    double span = bounds().width() - thumbSize().width;
    if (span <= 0) return min_;
    double f = std::clamp((thumbLeft - bounds().x()) / span, 0.0, 1.0);
    return static_cast<float>(min_ + f * (max_ - min_));
}

void Slider::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!isEnabled() || touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    Rect t = thumbRect();
    // Only x is tested: a thumb from 40 to 60 takes touches from 28 to 72. Others return before
    // Control sees them.
    if (p.x < t.x() - kGrabMargin || p.x > t.maxX() + kGrabMargin) return;
    // Negative, or more than the thumb's width, when the touch lands in the margin.
    grabOffset_ = p.x - t.x();
    Control::touchesBegan(touches, event);
}

void Slider::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!isTracking() || touches.empty()) return;
    Control::touchesMoved(touches, event);
    float v = valueAtX(touches.front()->locationInView(this).x - grabOffset_);
    // A finger dragged beyond an end keeps giving the same value, so no action is repeated.
    if (v == value_) return;
    // Set before the action goes out, so a listener reading value() gets the new one.
    moveTo(v);
    sendActionsForControlEvents(control_event::ValueChanged);
}

void Slider::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!isTracking() || touches.empty()) return;
    Control::touchesEnded(touches, event);
}

void Slider::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    Rect thumb = thumbRect();
    double split = thumb.midX();
    auto track = [&](const ImagePtr& img, double x0, double x1, double grey) {
        if (x1 <= x0) return;
        if (img) {
            double h = img->size().height;
            img->drawInRect(cr, {x0, b.midY() - h / 2, x1 - x0, h});
            return;
        }
        // A part without a picture takes the other part's picture height, so the two halves match.
        const Rect t = trackRectForBounds(b);
        cairo_set_source_rgba(cr, grey, grey, grey, 1);
        cairo_rectangle(cr, x0, t.y(), x1 - x0, t.height());
        cairo_fill(cr);
    };
    track(minimumTrackImageForState(state()), b.x(), split, 0.3);
    track(maximumTrackImageForState(state()), split, b.maxX(), 0.75);
    // Drawn last, over the join of the two tracks.
    if (auto img = currentThumbImage()) {
        img->drawInRect(cr, thumb);
    } else {
        // The radius is 1 short so that the outline stays inside the thumb's rectangle.
        cairo_arc(cr, thumb.midX(), thumb.midY(), thumb.width() / 2 - 1, 0, 6.2832);
        cairo_set_source_rgba(cr, 0.97, 0.97, 0.97, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

}  // namespace kit
