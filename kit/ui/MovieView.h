#pragma once
// The view a movie player draws its frames into: the latest frame, placed by the scaling mode
// (none: its own size, centred; aspect fit; aspect fill, clipped to the view; fill).
#include "kit/ui/ImageView.h"

namespace kit {

class MovieView : public ImageView {
public:
    explicit MovieView(const Rect& frame = {});

    // 0 none, 1 aspect fit, 2 aspect fill, 3 fill.
    void setScaling(int mode);
    int scaling() const { return scaling_; }
    void showFrame(ImageData frame);
    // The frame shown last (nullptr before the first).
    ImagePtr shownFrame() const { return image(); }
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    int scaling_ = 1;
};

}  // namespace kit
