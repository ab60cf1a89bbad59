#pragma once
// Keeps the picture of the screen and redraws only what the views marked since the last frame
// (Display's dirty rectangles), clipped to them. An unchanged screen costs nothing: no drawing,
// and no rectangle for the caller to show. The status bar's clock marks itself when its minute
// turns. Main thread only.
#include <cairo.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

class Compositor {
public:
    Compositor() = default;
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Draws into pixels the caller owns (Cairo's ARGB32: premultiplied, native-endian 32-bit,
    // one pixel per point of the screen); the caller keeps them from frame to frame. A new
    // target is drawn whole on the next update.
    void useTarget(uint8_t* pixels, int width, int height, int stride);
    // Without a target of the caller's, the compositor keeps one of the screen's size.
    cairo_surface_t* surface();

    // Draws what changed; answers the rectangles drawn (screen pixels), none when nothing did.
    std::vector<Rect> update();
    // Whether the next update draws something.
    bool needsUpdate() const;
    // Clock time (kit::Clock::now) by which the next update has something to draw although no
    // view marked anything: the status bar's minute, a view that follows the clock.
    double nextChangeTime() const;

    // What was drawn so far: frames that drew something and pixels drawn.
    uint64_t frames() const { return frames_; }
    uint64_t pixelsDrawn() const { return pixels_; }

private:
    void release();
    cairo_surface_t* surface_ = nullptr;
    bool own_ = false;
    long shownMinute_ = -1;
    double nextTimed_ = std::numeric_limits<double>::infinity();
    uint64_t frames_ = 0;
    uint64_t pixels_ = 0;
};

}  // namespace kit
