/*
 * Fills grey masks and composes pictures on a Cairo canvas whose user space is flipped to run
 * bottom-up. clipToMask renders a mask into a coverage surface of the canvas's size, and drawImage
 * lays later pictures through it, so a clip must be set before the drawings it shapes. The
 * coverage is held in device pixels: a later translate or scale moves new pictures but not the
 * clip.
 */
#include "kit/ui/Bitmap.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Renderer.h"

namespace kit {
namespace {

// Moves the context so that a picture of srcSize, drawn top-down at (0, 0), lands upright in
// rect of the present bottom-up space.
void placeUpright(cairo_t* cr, const Rect& rect, Size srcSize) {
    // The origin moves to the rectangle's top edge and y then runs downwards. With rect (10, 20,
    // 100 x 50) and a 200 x 100 source, (0, 0) lands at (10, 70) and (0, 100) at (10, 20). Neither
    // source side may be zero.
    cairo_translate(cr, rect.x(), rect.y() + rect.height());
    cairo_scale(cr, rect.width() / srcSize.width, -rect.height() / srcSize.height);
}

}  // namespace

// ---- GrayBitmap ----

GrayBitmap::GrayBitmap(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), bytes_(size_t(width_) * height_, 0) {}

void GrayBitmap::fillLinearGradient(Point from, Point to, double g0, double g1) {
    const double dx = to.x - from.x, dy = to.y - from.y, len2 = dx * dx + dy * dy;
    for (int row = 0; row < height_; ++row) {
        const double y = height_ - (row + 0.5);  // bottom-up, at the pixel's centre
        for (int x = 0; x < width_; ++x) {
            // t is the pixel's centre projected onto the gradient line. For height 4, from (0, 0)
            // to (0, 4), greys 0 to 1, the top row has y 3.5, t 0.875 and byte 223. Coinciding
            // points would divide by zero, so they give g0 everywhere.
            double t = len2 > 0 ? ((x + 0.5 - from.x) * dx + (y - from.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double g = std::clamp(g0 + (g1 - g0) * t, 0.0, 1.0);
            bytes_[size_t(row) * width_ + x] = uint8_t(std::lround(g * 255));
        }
    }
}

// ---- BitmapContext ----

BitmapContext::BitmapContext(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      cr_(cairo_create(surface_)) {
    // The platform's bitmap space: origin at the lower-left corner.
    cairo_translate(cr_, 0, height_);
    cairo_scale(cr_, 1, -1);
}

BitmapContext::~BitmapContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    if (clip_) cairo_surface_destroy(clip_);
}

void BitmapContext::translate(double tx, double ty) { cairo_translate(cr_, tx, ty); }

void BitmapContext::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }

void BitmapContext::clipToMask(const Rect& rect, const GrayBitmap& mask) {
    if (rect.isEmpty()) return;
    cairo_surface_t* grey = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width(), mask.height());
    cairo_surface_flush(grey);
    unsigned char* data = cairo_image_surface_get_data(grey);
    // Cairo may pad its rows, so they are stepped by the stride, not the width.
    const int stride = cairo_image_surface_get_stride(grey);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) data[y * stride + x] = mask.at(x, y);
    cairo_surface_mark_dirty(grey);

    // The new coverage in device pixels: the mask placed in rect under the present user space.
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
    cairo_t* c = cairo_create(coverage);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // With the canvas's size and matrix, a coverage pixel matches the canvas pixel at the same
    // place.
    cairo_set_matrix(c, &m);
    placeUpright(c, rect, {double(mask.width()), double(mask.height())});
    cairo_rectangle(c, 0, 0, mask.width(), mask.height());
    cairo_clip(c);
    cairo_set_source_surface(c, grey, 0, 0);
    // Bilinear sampling reaches past the mask's border; padding repeats the edge grey there
    // instead of fading it out, while the clip keeps the outside empty.
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    const bool scaled = rect.width() != mask.width() || rect.height() != mask.height();
    cairo_pattern_set_filter(cairo_get_source(c), scaled ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_paint(c);
    if (clip_) {  // only what both masks let through
        cairo_reset_clip(c);
        cairo_identity_matrix(c);
        // IN multiplies the two coverages: 128 over 128 leaves about 64. The old clip is already
        // in device pixels, hence the identity matrix.
        cairo_set_operator(c, CAIRO_OPERATOR_IN);
        cairo_set_source_surface(c, clip_, 0, 0);
        cairo_paint(c);
        cairo_surface_destroy(clip_);
    }
    cairo_destroy(c);
    cairo_surface_destroy(grey);
    clip_ = coverage;
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
    if (rect.isEmpty() || image.data().empty()) return;
    cairo_save(cr_);
    if (clip_) cairo_push_group(cr_);
    cairo_save(cr_);
    placeUpright(cr_, rect, rect.size);
    image.drawInRect(cr_, {0, 0, rect.width(), rect.height()});
    cairo_restore(cr_);
    if (clip_) {
        // The group stays where it was drawn; the coverage is laid in device pixels.
        cairo_pop_group_to_source(cr_);
        // Popping the group restores the state saved by the push, so the matrix can be reset only
        // after it.
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, clip_, 0, 0);
    }
    cairo_restore(cr_);
}

ImageData BitmapContext::data() const { return render::imageDataOf(surface_); }

ImagePtr BitmapContext::makeImage() const { return Image::withData(data()); }

}  // namespace kit
