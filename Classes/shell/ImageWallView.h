/*
 * An image view that calls one observer from two places: the end of a touch and the end of
 * albumAnimation.
 */
#pragma once
// The tappable album picture of the docked player panel; reports taps to its observer.
#include <memory>

#include "kit/ui/ImageView.h"

class ImageWallViewObserver {
public:
    virtual ~ImageWallViewObserver() = default;
    // The call carries no argument, so an observer cannot tell a touch from a finished animation.
    virtual void imageWallObserver() = 0;
};

class ImageWallView : public kit::ImageView {
public:
    explicit ImageWallView(const kit::Rect& frame = {});

    std::weak_ptr<ImageWallViewObserver> iOberver() const { return iOberver_; }
    // Held weakly: the observer must be owned elsewhere, and once it is gone reports are dropped
    // silently. A second call replaces the first observer.
    void setIOberver(std::weak_ptr<ImageWallViewObserver> o) { iOberver_ = std::move(o); }

    void albumAnimation();
    void loadimages(const std::shared_ptr<void>&) {}
    void setUpAlbumImage() {}

    // Touches that begin or move are ignored; only their end counts.
    void touchesBegan(const kit::TouchSet&, const kit::Event&) override {}
    void touchesMoved(const kit::TouchSet&, const kit::Event&) override {}
    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;

private:
    void notifyMainView(const std::string& animationID, const std::any& context);
    void growAnimationDidStop(const std::string& animationID, bool finished, const std::any& context);
    void tellObserver();
    std::weak_ptr<ImageWallViewObserver> iOberver_;
};
