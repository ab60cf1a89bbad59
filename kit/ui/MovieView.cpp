/*
 * Shows movie frames through the image view's own drawing. The scaling number is turned into a
 * content mode, each new frame replaces the image, and draw() limits the base class's painting to
 * the bounds.
 */
#include "kit/ui/MovieView.h"

#include <cairo.h>

namespace kit {

MovieView::MovieView(const Rect& frame) : ImageView(frame) { setScaling(scaling_); }

void MovieView::setScaling(int mode) {
    scaling_ = mode;
    switch (mode) {
        case 0: setContentMode(ContentMode::Center); break;
        case 2: setContentMode(ContentMode::ScaleAspectFill); break;
        case 3: setContentMode(ContentMode::ScaleToFill); break;
        // Other numbers are drawn as aspect fit, though scaling() still returns the number given.
        default: setContentMode(ContentMode::ScaleAspectFit); break;
    }
    setNeedsDisplay();
}

void MovieView::showFrame(ImageData frame) {
    setImage(std::make_shared<Image>(std::move(frame)));
    setNeedsDisplay();
}

void MovieView::draw(cairo_t* cr, const Rect& rect) {
    // An aspect-filled frame is larger than the view; what lies outside is not the view's.
    cairo_save(cr);
    const Rect b = bounds();
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    ImageView::draw(cr, rect);
    cairo_restore(cr);
}

}  // namespace kit
