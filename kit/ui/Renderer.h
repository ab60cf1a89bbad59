#pragma once
// Draws views into Cairo image surfaces and pictures.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/core/ImageData.h"
#include "kit/ui/View.h"

namespace kit::render {

// The screen as the user sees it: every shown window turned to the interface orientation,
// with the status bar on top. `scale` 2 gives a sharper picture of the same layout.
ImageData screen(double scale = 1.0);
// The same drawing into a surface the caller keeps (a window's), screen size × scale, with no
// conversion to picture data.
void drawScreen(cairo_surface_t* target, double scale = 1.0);
// Only the rectangles (screen points) of that drawing; what lies outside them is left as it was.
void drawScreenRects(cairo_surface_t* target, const std::vector<Rect>& rects, double scale = 1.0);
// Where the status bar shows the clock at wall time `wallMs` (ms since the epoch), on a screen
// `width` points wide: what a turn of the minute draws again.
Rect statusBarClockRect(double width, int64_t wallMs);
// One view alone, in its bounds, on a transparent ground.
ImageData view(View& v, double scale = 1.0);
// Draws a view and its subviews in the context's present coordinates (the view's superview's).
void drawTree(cairo_t* cr, View& v);
// The pixels of a Cairo image surface as picture data (straight alpha, rows top to bottom).
ImageData imageDataOf(cairo_surface_t* surface);
// Adds a closed rectangle with rounded corners (the radius kept within half the shorter side)
// to the context's path.
void roundedRectPath(cairo_t* cr, const Rect& r, double radius);
// Writes PNG; answers false when the file cannot be written.
bool writePNG(const ImageData& image, const std::string& path);

}  // namespace kit::render
