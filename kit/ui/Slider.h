#pragma once
// A horizontal slider: a value between a minimum and a maximum, shown as a thumb over a track
// whose played part (left of the thumb) and rest take their own pictures. A touch that begins on
// the thumb drags it: touch-down, value-changed while the value moves, touch-up inside or
// outside at the end. Subclasses may override the touch calls to look at touches first.
#include <map>

#include "kit/ui/Control.h"
#include "kit/ui/Image.h"

namespace kit {

class Slider : public Control {
public:
    explicit Slider(const Rect& frame = {});

    float minimumValue() const { return min_; }
    void setMinimumValue(float v);
    float maximumValue() const { return max_; }
    void setMaximumValue(float v);
    float value() const { return value_; }
    // Clamped to the range; sends no action. Animations apply their end state at once.
    void setValue(float v, bool animated = false);

    void setThumbImage(ImagePtr image, unsigned state);
    ImagePtr thumbImageForState(unsigned state) const;
    ImagePtr currentThumbImage() const { return thumbImageForState(state()); }
    void setMinimumTrackImage(ImagePtr image, unsigned state);
    ImagePtr minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage(ImagePtr image, unsigned state);
    ImagePtr maximumTrackImageForState(unsigned state) const;

    // Where the thumb is drawn for the current value (this view's coordinates).
    Rect thumbRect() const;
    // The track the slider draws in the given bounds: their whole width, the track pictures'
    // height (4 points without one) about their middle.
    Rect trackRectForBounds(const Rect& bounds) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void stateChanged() override;

private:
    Size thumbSize() const;
    // What the thumb's picture paints when the thumb lies at `thumb`.
    Rect thumbInk(const Rect& thumb) const;
    float valueAtX(double x) const;
    // Sets a value already in the range and marks what the move changes on the screen.
    void moveTo(float v);

    float min_ = 0, max_ = 1, value_ = 0;
    // The value's distance from the finger when the drag began, so the thumb does not jump.
    double grabOffset_ = 0;
    std::map<unsigned, ImagePtr> thumbs_, minTracks_, maxTracks_;
};

using SliderPtr = std::shared_ptr<Slider>;

}  // namespace kit
