#pragma once
// Offscreen bitmaps: pictures composed in memory rather than on screen (a cover with a mark
// drawn over it, a mirrored reflection fading out, a small copy of a screen part).
//
// A BitmapContext is an RGBA canvas of whole points with the drawing model of the platform's
// bitmap contexts: its user space starts bottom-up (origin at the lower-left corner, y growing
// upwards), a picture drawn into a rectangle appears upright in that space, and the space can be
// moved, scaled and flipped by the caller. Clipping to a grey mask keeps each later drawing in
// proportion to the mask's grey (white keeps all, black nothing), like a soft-edged clip.
// Main thread only (like the pictures it draws).
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "kit/core/ImageData.h"
#include "kit/ui/Image.h"

namespace kit {

// A grey picture, one byte a pixel (0 black .. 255 white), used as a clipping mask. Its user
// space is bottom-up like a BitmapContext's.
class GrayBitmap {
public:
    GrayBitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The grey of a pixel, rows counted from the top as in a picture.
    uint8_t at(int x, int y) const { return bytes_[size_t(y) * width_ + x]; }
    // Fills the whole bitmap with a linear gradient from `from` (grey g0) to `to` (grey g1) in
    // bottom-up coordinates, continued past both ends.
    void fillLinearGradient(Point from, Point to, double g0, double g1);

private:
    int width_, height_;
    std::vector<uint8_t> bytes_;  // rows top to bottom
};

class BitmapContext {
public:
    // A transparent canvas; sizes below 1 count as 1.
    BitmapContext(int width, int height);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Changes of the user space, applied before what is drawn afterwards (as the platform's).
    void translate(double tx, double ty);
    void scale(double sx, double sy);
    // From now on drawing lands in proportion to the mask's grey, the mask stretched over rect
    // (in the present user space); outside rect nothing lands. Masks add up: a second one keeps
    // only what both let through.
    void clipToMask(const Rect& rect, const GrayBitmap& mask);
    // Draws a picture scaled into rect; upright in an unflipped (bottom-up) space.
    void drawImage(const Image& image, const Rect& rect);

    // What the canvas holds now, as picture data (rows top to bottom) and as a picture.
    ImageData data() const;
    ImagePtr makeImage() const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    // The coverage the masks leave, in device pixels; null while nothing clips.
    cairo_surface_t* clip_ = nullptr;
};

}  // namespace kit
