#pragma once
// A view of one advert of a carousel: it shows the advert's picture when the picture arrives.
// Main thread only.
#include "kit/ui/ImageView.h"
#include "online/ADTask.h"

class ADImageView : public kit::ImageView, public ADTaskDelegate {
public:
    using kit::ImageView::ImageView;
    // A nil picture changes nothing.
    void adTaskImageResponse(const kit::ImagePtr& image) override {
        if (image) setImage(image);
    }
};
