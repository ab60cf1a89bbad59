/*
 * Reports a finished touch to the observer and plays an animation that ends by taking the
 * picture's parent off the screen. albumAnimation sets up the run, and its start and stop
 * callbacks lead to notifyMainView and growAnimationDidStop.
 */
#include "shell/ImageWallView.h"

using namespace kit;

ImageWallView::ImageWallView(const Rect& frame) : ImageView(frame) {}

void ImageWallView::tellObserver() {
    if (auto o = iOberver_.lock()) o->imageWallObserver();
}

void ImageWallView::touchesEnded(const TouchSet&, const Event&) { tellObserver(); }

void ImageWallView::albumAnimation() {
    auto me = std::static_pointer_cast<ImageWallView>(self());
    std::weak_ptr<ImageWallView> weak = me;
    View::beginAnimations();
    View::setAnimationDuration(0.5);
    View::setAnimationDelegate(me);
    View::setAnimationWillStartSelector([weak](const std::string& id, const std::any& ctx) {
        if (auto v = weak.lock()) v->notifyMainView(id, ctx);
    });
    View::setAnimationDidStopSelector([weak](const std::string& id, bool finished, const std::any& ctx) {
        if (auto v = weak.lock()) v->growAnimationDidStop(id, finished, ctx);
    });
    setFrame({0, 0, 768, 768});
    View::commitAnimations();
}

// Runs as the growth to 768 x 768 starts, and opens a second animation towards the 150 x 150
// frame.
void ImageWallView::notifyMainView(const std::string&, const std::any&) {
    View::beginAnimations();
    View::setAnimationDuration(0.5);
    setFrame({40, 48, 150, 150});
    View::commitAnimations();
}

void ImageWallView::growAnimationDidStop(const std::string&, bool, const std::any&) {
    // Removing the parent may release the last owner of this view, so it holds itself until the
    // method returns.
    auto keep = self();
    tellObserver();
    if (View* parent = superview()) parent->removeFromSuperview();
}
