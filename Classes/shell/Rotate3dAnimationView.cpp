/*
 * Opens a dialog from a grid tile and closes it back onto one by animating the root view's centre
 * and scale together with a flip. Opening remembers the resting centre and the tile's size,
 * shrinks the view onto the tile, and starts the animation after a short delay; closing works out
 * the tile's centre afresh and reverses the movement. The delegate hears each stage, and its
 * default answers switch the cover image on and off. The orientation stored by the layout also
 * selects the grid used for closing.
 */
#include "shell/Rotate3dAnimationView.h"

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/ui/ImageView.h"
#include "shell/OrientationLayout.h"

void Rotate3dAnimationDelegate::onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->showCover();
}

void Rotate3dAnimationDelegate::onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->hideCover();
}

void Rotate3dAnimationDelegate::onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->showCover();
}

using namespace kit;

namespace {

// Where the tiles of a grid sit: columns per row, column and row pitch, the first tile's centre.
struct TileGrid {
    int columns;
    double columnPitch, rowPitch, firstX, firstY;
};
constexpr TileGrid kPortraitGrid{4, 187, 236, 103.5, 142.5};
constexpr TileGrid kLandscapeGrid{5, 202, 236, 108.5, 142.5};

}  // namespace

void Rotate3dAnimationView::loadView() {
    auto root = View::make(Rect{0, 0, 768, 806});
    root->setBackgroundColor(Color::clear());
    auto backdrop = View::make<ImageView>(Rect{0, 0, 1024, 546});
    backdrop->setTag(kBackdropTag);
    backdrop->setBackgroundColor(Color::black().withAlpha(0.5));
    root->addSubview(backdrop);
    auto coverLayer = View::make<ImageView>(root->frame());
    coverLayer->setTag(kCoverTag);
    root->addSubview(coverLayer);
    setView(root);
    // Forgetting the orientation makes the next reLayoutRA count as a first layout, so the newly
    // built views get their proper sizes.
    orientationRA_ = 0;
}

void Rotate3dAnimationView::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    reLayoutRA(interfaceOrientation(), 0);
}

void Rotate3dAnimationView::willRotateToInterfaceOrientation(int o, double duration) { reLayoutRA(o, duration); }

void Rotate3dAnimationView::reLayoutRA(int o, double) {
    if (orientationClassChanges(orientationRA_, o)) {
        ViewPtr root = view();
        Rect frame = orientation::isPortrait(o) ? Rect{0, 0, 768, 806} : Rect{0, 0, 1024, 546};
        root->setFrame(frame);
        if (View* backdrop = root->viewWithTag(kBackdropTag)) backdrop->setFrame(frame);
        if (View* coverLayer = root->viewWithTag(kCoverTag)) coverLayer->setFrame(root->frame());
    }
    // Stored even when no resizing was needed, since hideView reads it to choose the grid.
    orientationRA_ = o;
}

void Rotate3dAnimationView::exitView() {
    if (auto d = rotate3dAnimationDelegate_.lock()) d->onExitRotate3dAnimationEnd(selfDialog());
}

void Rotate3dAnimationView::exitAndPopToRoot() {
    exitView();
    if (auto stack = pushAnimationDelegate_.lock()) stack->popToRoot(true);
}

void Rotate3dAnimationView::setOrigPositionOfCenter(double x, double y) {
    fromCenterX_ = float(x);
    fromCenterY_ = float(y);
    log::debug("_fromCenterX=%f", double(fromCenterX_));
    log::debug("_fromCenterY=%f", double(fromCenterY_));
}

AffineTransform Rotate3dAnimationView::tileScale(Size s) const {
    // The size passed in comes from the bounds, which a transform leaves unchanged, unlike the
    // frame. A tile 192 x 403 and a root 768 x 806 give the scales 0.25 and 0.5.
    return AffineTransform::scale(fViewWidth_ / s.width, fViewHeigh_ / s.height);
}

void Rotate3dAnimationView::showFromView(const ViewPtr& tile, bool animated) {
    showWithAnimation_ = animated;
    if (!appendView_) return;
    // The dialog goes in as a plain subview, so the appearance calls are made by hand. They must
    // come before the centre is read, because viewWillAppear lays the root view out.
    viewWillAppear(false);
    viewDidAppear(false);
    showWithAnimation_ = animated;
    ViewPtr root = view();
    restingCenter_ = root->center();
    if (!animated) {
        appendView_->addSubview(root);
        return;
    }
    // The size is kept for closing as well. Without a tile both values are 0 and the dialog grows
    // from nothing.
    fViewWidth_ = tile ? float(tile->frame().width()) : 0;
    fViewHeigh_ = tile ? float(tile->frame().height()) : 0;
    root->setTransform(tileScale(root->bounds().size));
    // The starting centre is whatever setOrigPositionOfCenter last stored, so the opener has to
    // call that before an animated opening.
    root->setCenter({fromCenterX_, fromCenterY_});
    // Sent before the view is inserted, so the default answer has the cover in place when the
    // dialog first shows.
    if (auto d = rotate3dAnimationDelegate_.lock()) d->onOpenRotate3dAnimationStart(selfDialog());
    appendView_->addSubview(root);
    // The pending step keeps the dialog, as a delayed message keeps its receiver.
    auto self = selfDialog();
    Timer::scheduleOn(RunLoop::main(), kOpenDelay, false, [self](Timer&) { self->showAnimation(); });
}

void Rotate3dAnimationView::showAnimation() {
    ViewPtr root = view();
    std::weak_ptr<Rotate3dAnimationView> weak = selfDialog();
    View::beginAnimations();
    View::setAnimationDuration(kAnimationDuration);
    View::setAnimationCurve(AnimationCurve::EaseInOut);
    View::setAnimationTransition(AnimationTransition::FlipFromLeft, root.get(), true);
    View::setAnimationDelegate(weak);
    // The weak pointer keeps the animation from prolonging the dialog's life; if the dialog is
    // gone by then, the end is dropped.
    View::setAnimationDidStopSelector([weak](const std::string&, bool, const std::any&) {
        if (auto self = weak.lock()) self->onShowAnimationEnd();
    });
    root->setCenter(restingCenter_);
    root->setTransform(AffineTransform::identity());
    // Hidden between begin and commit, the cover's removal belongs to the flip.
    hideCover();
    View::commitAnimations();
}

void Rotate3dAnimationView::onShowAnimationEnd() {
    if (auto d = rotate3dAnimationDelegate_.lock()) d->onOpenRotate3dAnimationEnd(selfDialog());
}

void Rotate3dAnimationView::hideView() {
    ViewPtr root = view();
    if (View* coverLayer = root->viewWithTag(kCoverTag)) coverLayer->setFrame(root->frame());

    const TileGrid& grid = orientation::isPortrait(orientationRA_) ? kPortraitGrid : kLandscapeGrid;
    // Index 6 is column 2, row 1 in portrait, but column 1, row 1 in landscape.
    int column = positionIndex_ % grid.columns, row = positionIndex_ / grid.columns;
    Rect gridFrame = scrollView_ ? scrollView_->frame() : Rect{};
    double offsetY = scrollView_ ? scrollView_->contentOffset().y : 0;
    // Computed again because scrolling or a rotation may have moved the tile since the opening.
    // For index 6 in portrait, with the grid at (0, 0) scrolled by 100, x is 2 * 187 + 103.5 =
    // 477.5 and y is 236 + 142.5 - 100 = 278.5.
    setOrigPositionOfCenter(gridFrame.x() + column * grid.columnPitch + grid.firstX,
                            gridFrame.y() + row * grid.rowPitch + grid.firstY - offsetY);

    if (!showWithAnimation_) {
        root->removeFromSuperview();
        // The closing end comes last, after the view is removed, because the opener lets go of the
        // dialog there. The exit start is not sent on this path.
        if (auto d = rotate3dAnimationDelegate_.lock()) d->onExitRotate3dAnimationEnd(selfDialog());
        return;
    }
    std::weak_ptr<Rotate3dAnimationView> weak = selfDialog();
    View::beginAnimations();
    View::setAnimationDuration(kAnimationDuration);
    View::setAnimationCurve(AnimationCurve::EaseInOut);
    View::setAnimationTransition(AnimationTransition::FlipFromRight, root.get(), true);
    View::setAnimationDelegate(weak);
    View::setAnimationDidStopSelector([weak](const std::string&, bool, const std::any&) {
        // The locked pointer holds the dialog through animationStop, even when the opener drops
        // its own reference during the closing end.
        if (auto self = weak.lock()) self->animationStop();
    });
    if (auto d = rotate3dAnimationDelegate_.lock()) d->onExitRotate3dAnimationStart(selfDialog());
    root->setTransform(tileScale(root->bounds().size));
    root->setCenter({fromCenterX_, fromCenterY_});
    View::commitAnimations();
}

void Rotate3dAnimationView::animationStop() {
    view()->removeFromSuperview();
    if (auto d = rotate3dAnimationDelegate_.lock()) d->onExitRotate3dAnimationEnd(selfDialog());
}

void Rotate3dAnimationView::showCover() {
    if (!cover_) return;
    ViewPtr root = view();
    View* found = root->viewWithTag(kCoverTag);
    auto coverLayer = found ? std::dynamic_pointer_cast<ImageView>(found->self()) : nullptr;
    // A new cover layer is made when none carries the tag or the view that does is not an
    // ImageView.
    if (!coverLayer) {
        coverLayer = View::make<ImageView>(root->frame());
        coverLayer->setTag(kCoverTag);
        root->addSubview(coverLayer);
    }
    coverLayer->setImage(cover_);
    // Subclasses add their content above the cover layer, so it has to be raised to hide that
    // content.
    root->bringSubviewToFront(coverLayer.get());
    coverLayer->setHidden(false);
}

void Rotate3dAnimationView::hideCover() {
    if (!cover_) return;
    if (View* coverLayer = view()->viewWithTag(kCoverTag)) coverLayer->setHidden(true);
}

// Takes the view out without telling the delegate, unlike animationStop.
void Rotate3dAnimationView::removeFromParent() { view()->removeFromSuperview(); }
