#pragma once
// An on/off switch: a tap (touch-up inside) flips it and sends value-changed; setting it in
// code sends nothing. It keeps the platform's size, 94 x 27 before system version 5.0 and
// 79 x 27 from it on (read when the frame is set), and draws itself in its bounds:
// a rounded track, blue with "ON" when on, grey with "OFF" when off, the knob at the far end.
// Main thread.
#include "kit/ui/Control.h"

namespace kit {

class Switch : public Control {
public:
    static constexpr double kWidth = 94, kWidthSince5 = 79, kHeight = 27;
    // The switch's size on the reported system version.
    static Size size();
    // The frame's size is taken as the platform's switch size, whatever is asked.
    explicit Switch(const Rect& frame = {});

    bool isOn() const { return on_; }
    // Animated moves the knob over kSlideDuration (the end state at once, as every kit
    // animation); no action is sent either way.
    void setOn(bool on, bool animated = false);
    static constexpr double kSlideDuration = 0.25;

    void setFrame(const Rect& frame) override;
    std::string visibleText() const override { return on_ ? "ON" : "OFF"; }
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    bool on_ = false;
};

using SwitchPtr = std::shared_ptr<Switch>;

}  // namespace kit
