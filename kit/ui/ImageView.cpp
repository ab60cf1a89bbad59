/*
 * Draws the view's current picture by working out a destination rectangle for the content mode and
 * leaving the scaling itself to Image::drawInRect().
 */
#include "kit/ui/ImageView.h"

namespace kit {

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{{0, 0}, image ? image->size() : Size{}}) {
    image_ = std::move(image);
}

void ImageView::draw(cairo_t* cr, const Rect&) {
    ImagePtr img = currentImage();
    if (!img) return;
    Rect b = bounds();
    Size s = img->size();
    Rect dst = b;
    switch (mode_) {
        case ContentMode::ScaleToFill: break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // The smaller scale fits the whole picture in, the larger covers the view. With bounds
            // at (0, 0), a 200x100 picture in a 100x100 view gives kx 0.5 and ky 1: Fit draws at
            // (0, 25, 100, 50), Fill at (-50, 0, 200, 100), past both sides.
            double kx = b.width() / s.width, ky = b.height() / s.height;
            double k = mode_ == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
            dst = {b.midX() - s.width * k / 2, b.midY() - s.height * k / 2, s.width * k, s.height * k};
            break;
        }
        case ContentMode::Center: dst = {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height}; break;
        case ContentMode::TopLeft: dst = {b.origin, s}; break;
    }
    img->drawInRect(cr, dst);
}

}  // namespace kit
