/*
 * Holds a picture, an optional highlighted one and a content mode, and passes each change of them
 * through setDrawn(). When drawn, the view asks currentImage() which picture applies, and the mode
 * decides where it lands.
 */
#pragma once
#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

enum class ContentMode { ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Center, TopLeft };

// Shows a picture; takes no touches unless told to.
class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = {});
    // Framed in the picture's own size at (0, 0).
    explicit ImageView(ImagePtr image);

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image) { setDrawn(image_, std::move(image)); }
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image) { setDrawn(highlightedImage_, std::move(image)); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { setDrawn(highlighted_, h); }
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode m) { setDrawn(mode_, m); }
    // The picture currently shown.
    ImagePtr currentImage() const { return highlighted_ && highlightedImage_ ? highlightedImage_ : image_; }

    // Measures the normal picture even while the highlighted one shows, so highlighting never
    // changes the answer. Without a normal picture the offered size comes back as it is.
    Size sizeThatFits(Size size) const override { return image_ ? image_->size() : size; }
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    // Either may be null: without a highlighted picture the normal one shows in both states.
    ImagePtr image_, highlightedImage_;
    bool highlighted_ = false;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace kit
