/*
 * Brings the screen's picture up to date by gathering the dirty rectangles, drawing them into one
 * target and handing them back. The target is either the caller's pixels or a surface of its own,
 * and replacing it marks the whole screen. Between updates, needsUpdate() and nextChangeTime()
 * tell a caller when the next one is due.
 */
#include "kit/ui/Compositor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/core/Clock.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
constexpr int64_t kMinuteMs = 60000;
long minuteNow() { return long(Clock::wallNow() / kMinuteMs); }
}  // namespace

Compositor::~Compositor() { release(); }

void Compositor::release() {
    // For a caller's target this drops just the Cairo wrapper; the pixels stay the caller's to
    // free.
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    own_ = false;
}

void Compositor::useTarget(uint8_t* pixels, int width, int height, int stride) {
    release();
    surface_ = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    Display::shared().invalidateAll();
}

cairo_surface_t* Compositor::surface() {
    const Size screen = Display::shared().screenSize();
    const int w = int(screen.width), h = int(screen.height);
    // Only its own surface follows the screen's size; a caller's target keeps the size it was
    // given.
    if (surface_ && own_ &&
        (cairo_image_surface_get_width(surface_) != w || cairo_image_surface_get_height(surface_) != h))
        release();
    if (!surface_) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        own_ = true;
        Display::shared().invalidateAll();
    }
    return surface_;
}

bool Compositor::needsUpdate() const {
    return !surface_ || Display::shared().needsDisplay() || minuteNow() != shownMinute_;
}

double Compositor::nextChangeTime() const {
    const int64_t wall = Clock::wallNow();
    // At wall time 125000 ms the minute is 5000 ms old, so 55 seconds remain.
    const double toMinute = double(kMinuteMs - wall % kMinuteMs) / 1000.0;
    return std::min(Clock::now() + toMinute, nextTimed_);
}

std::vector<Rect> Compositor::update() {
    Display& display = Display::shared();
    // Layout, a fresh surface and timed views can all add dirty areas, so they come before the
    // rectangles are taken.
    display.layoutPass();
    cairo_surface_t* target = surface();
    nextTimed_ = display.markTimedViews(Clock::now());
    const long minute = minuteNow();
    if (minute != shownMinute_) {
        // The clock's old text and its new one.
        const double width = display.screenSize().width;
        // At the start shownMinute_ is -1 and there is no old text to wipe.
        if (shownMinute_ >= 0) display.invalidateScreenRect(render::statusBarClockRect(width, shownMinute_ * kMinuteMs));
        display.invalidateScreenRect(render::statusBarClockRect(width, minute * kMinuteMs));
        shownMinute_ = minute;
    }
    if (!display.needsDisplay()) return {};
    std::vector<Rect> rects = display.takeDirtyRects();
    const Rect whole{0, 0, double(cairo_image_surface_get_width(target)), double(cairo_image_surface_get_height(target))};
    for (Rect& r : rects) r = r.intersection(whole);
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const Rect& r) { return r.isEmpty(); }), rects.end());
    if (rects.empty()) return {};
    render::drawScreenRects(target, rects);
    // Cairo may hold back drawing; the flush brings it into the pixel memory before the caller
    // reads it.
    cairo_surface_flush(target);
    // Drawing may mark views (a layout run by the pass); those wait for the next frame.
    ++frames_;
    for (const Rect& r : rects) pixels_ += uint64_t(r.width() * r.height());
    return rects;
}

}  // namespace kit
