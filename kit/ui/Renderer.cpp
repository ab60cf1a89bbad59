/*
 * Paints views through Cairo, into a surface the caller keeps or into a picture it hands back.
 * Both ways of drawing the screen end in drawScreenRects, which runs layout, limits the drawing to
 * the given rectangles, paints the windows from back to front and puts the status bar on last.
 * drawTree does the painting by recursion: it moves the context into the view's own coordinates,
 * draws the background, the view, its layers and then its subviews, and restores the context
 * before it returns.
 */
#include "kit/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "kit/core/Clock.h"
#include "kit/store/Files.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kit::render {
namespace {

constexpr double kCullMargin = 2;

// Cairo takes the fields in the same order: x' = a·x + c·y + tx and y' = b·x + d·y + ty.
cairo_matrix_t matrixOf(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Cairo keeps premultiplied native-endian ARGB; pictures are straight RGBA. Converted only when
// pixels are asked for (a PNG, a test), never for a frame shown in a window.
ImageData toImageData(cairo_surface_t* s) {
    // Cairo may still hold drawing back; the pixels are read directly below, so it has to be
    // finished first.
    cairo_surface_flush(s);
    ImageData out;
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    const unsigned char* src = cairo_image_surface_get_data(s);
    // A Cairo row may be padded past width × 4 bytes, so the source steps by stride while the
    // output rows are packed.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < out.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(src + y * stride);
        uint8_t* d = &out.rgba[size_t(y) * out.width * 4];
        for (int x = 0; x < out.width; ++x, d += 4) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a == 255) {
                d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(b), d[3] = 255;
            } else if (a == 0) {
                // No colour can be recovered at zero alpha, and the division below would be by
                // zero.
                d[0] = d[1] = d[2] = d[3] = 0;
            } else {
                // Undoes the premultiplying, rounded to nearest: red 64 at alpha 128 gives (16320
                // + 64) / 128 = 128. The limit keeps a channel larger than its alpha from wrapping
                // round in a byte.
                d[0] = uint8_t(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
                d[1] = uint8_t(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
                d[2] = uint8_t(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
                d[3] = uint8_t(a);
            }
        }
    }
    return out;
}

std::string clockText(int64_t wallMs) {
    time_t secs = time_t(wallMs / 1000);
    struct tm local {};
    localtime_r(&secs, &local);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
    return clock;
}

// Drawing and measuring share this font; with two fonts statusBarClockRect would miss part of the
// clock.
Font clockFont() { return Font::boldSystem(14); }

void drawStatusBar(cairo_t* cr, double width) {
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_rectangle(cr, 0, 0, width, kStatusBarHeight);
    cairo_fill(cr);
    text::Style s;
    s.font = clockFont();
    s.color = Color::white();
    s.alignment = TextAlignment::Center;
    text::draw(cr, clockText(Clock::wallNow()), {0, 1, width, kStatusBarHeight - 1}, s);
}

}  // namespace

Rect statusBarClockRect(double width, int64_t wallMs) {
    // The text is centred; a few points more for its glyphs' overhang.
    const double w = text::sizeOf(clockText(wallMs), clockFont()).width + 6;
    // The extra point makes up for rounding the left edge down: with width 321 and w 46 the text
    // area is 137.5 to 183.5, and the answer spans 137 to 184.
    return {std::floor((width - w) / 2), 0, std::ceil(w) + 1, kStatusBarHeight};
}

void drawTree(cairo_t* cr, View& v) {
    if (v.isHidden() || v.alpha() < 0.01) return;
    // Holds the view while its own drawing runs, which might drop the last other reference. A view
    // no shared_ptr owns gives null here, not an exception.
    auto keep = v.weak_from_this().lock();
    cairo_save(cr);
    Rect b = v.bounds();
    // Cairo applies the last call to a point first: the middle of the bounds goes to the origin,
    // is transformed there, then moves to the centre. For bounds at (0, 100) sized 200 × 100 and
    // centre (100, 50), the point (0, 100) lands at (0, 0), which is how a scrolled view shows its
    // content.
    cairo_translate(cr, v.center().x, v.center().y);
    cairo_matrix_t m = matrixOf(v.transform());
    cairo_transform(cr, &m);
    cairo_translate(cr, -b.width() / 2 - b.x(), -b.height() / 2 - b.y());
    // Only what meets the area being drawn is drawn: a frame that redraws a few marked
    // rectangles skips the views elsewhere. The margin keeps a shadow or an anti-aliased edge
    // drawn just past the bounds.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const Rect drawn = v.clipsToBounds() ? b : v.drawnBounds();
    const bool meetsClip = Rect{cx0, cy0, cx1 - cx0, cy1 - cy0}.intersects(drawn.insetBy(-kCullMargin, -kCullMargin));
    // Subviews of a view that does not clip may reach into the area from outside it, so the walk
    // goes on for them and only the view's own drawing is skipped.
    if (!meetsClip && (v.clipsToBounds() || v.subviews().empty())) {
        cairo_restore(cr);
        return;
    }
    bool group = v.alpha() < 1.0;
    // The view and its subtree are blended as one picture. Fading each part alone would let
    // overlaps show: two opaque layers at 0.5 would cover 0.75 where they meet.
    if (group) cairo_push_group(cr);
    auto boundsPath = [&] {
        if (v.cornerRadius() > 0)
            roundedRectPath(cr, b, v.cornerRadius());
        else
            cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    };
    if (v.clipsToBounds()) {
        boundsPath();
        // Clipping uses up the path, so the background builds it again. The clip holds for the
        // layers and subviews too.
        cairo_clip(cr);
    }
    const Color& bg = v.backgroundColor();
    if (meetsClip && !bg.isClear() && !v.drawsOwnBackground()) {
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
        boundsPath();
        cairo_fill(cr);
    }
    if (meetsClip) {
        cairo_save(cr);
        v.draw(cr, b);
        cairo_restore(cr);
    }
    // Both loops run over copies, which stay valid and keep their elements alive if drawing
    // changes the view's lists.
    for (auto& layer : std::vector<std::shared_ptr<Layer>>(v.sublayers())) layer->draw(cr);
    for (auto& child : std::vector<ViewPtr>(v.subviews())) drawTree(cr, *child);
    if (group) {
        // Popping also drops the clip set since the push, and must come before the outer restore
        // to keep the saves paired.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, v.alpha());
    }
    cairo_restore(cr);
}

void drawScreen(cairo_surface_t* target, double scale) { drawScreenRects(target, {}, scale); }

void drawScreenRects(cairo_surface_t* target, const std::vector<Rect>& rects, double scale) {
    Display& d = Display::shared();
    d.layoutPass();
    Size size = d.screenSize();
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, scale, scale);
    // An empty list sets no clip, so it means the whole screen, not nothing.
    if (!rects.empty()) {
        for (const Rect& r : rects) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
    }
    // Black covers the last frame's pixels inside the clip; otherwise translucent windows would
    // blend with them.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_matrix_t m = matrixOf(d.windowToScreenTransform());
    cairo_transform(cr, &m);
    auto windows = d.windowsFrontToBack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Window& w = **it;
        if (w.isHidden()) continue;
        drawTree(cr, w);
    }
    // Back to screen coordinates: the status bar does not turn with the windows.
    cairo_restore(cr);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // The bar is drawn again when the clip's bounding box starts above its lower edge; the clip
    // still limits which pixels change.
    if (cy0 < kStatusBarHeight) drawStatusBar(cr, size.width);
    cairo_destroy(cr);
}

ImageData screen(double scale) {
    Display::shared().layoutPass();
    Size size = Display::shared().screenSize();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width * scale), int(size.height * scale));
    drawScreen(s, scale);
    ImageData out = toImageData(s);
    cairo_surface_destroy(s);
    return out;
}

ImageData view(View& v, double scale) {
    Rect b = v.bounds();
    // Part pixels round up (10.2 points at scale 2 make 21 pixels), and an empty view still gets
    // one pixel.
    int w = std::max(1, int(std::ceil(b.width() * scale))), h = std::max(1, int(std::ceil(b.height() * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    // Undo the view's own placement so its bounds land at (0, 0).
    cairo_translate(cr, -b.x(), -b.y());
    // These are the inverses of drawTree's three placement steps in reverse order, so the two sets
    // cancel out and only the shift above remains.
    cairo_translate(cr, b.width() / 2 + b.x(), b.height() / 2 + b.y());
    cairo_matrix_t inv = matrixOf(v.transform().inverted());
    cairo_transform(cr, &inv);
    cairo_translate(cr, -v.center().x, -v.center().y);
    drawTree(cr, v);
    cairo_destroy(cr);
    ImageData out = toImageData(s);
    cairo_surface_destroy(s);
    return out;
}

ImageData imageDataOf(cairo_surface_t* surface) { return toImageData(surface); }

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    // A 100 × 20 rectangle asked for radius 30 gets 10, which makes its ends half circles.
    radius = std::min(radius, std::min(r.width(), r.height()) / 2);
    // Without a new sub-path the first arc would be joined by a line to whatever point the context
    // was at.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

bool writePNG(const ImageData& image, const std::string& path) {
    std::string bytes = image.encodePNG();
    // A failed encoding writes nothing, so a file already at the path stays as it was.
    if (bytes.empty()) return false;
    // A reference picture is never left half written.
    return Files::writeAtomically(path, bytes);
}

}  // namespace kit::render
