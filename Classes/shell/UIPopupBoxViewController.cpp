/*
 * Shows a content view in a window of its own, either beside a host view with an optional arrow or
 * centred on the screen. Presenting inserts the views, lays them out for the current orientation
 * and starts watching for turns, each of which runs the same layout again. A touch outside the
 * content leads to dismissal, which the delegate may refuse. The window's stacking order is shared
 * knowledge: arrow lowest, then content, with the tint layer on top.
 */
#include "shell/UIPopupBoxViewController.h"

#include <cmath>

#include "kit/ui/Image.h"

using namespace kit;

void PopupWindow::setDelegate(UIPopupBoxViewController* d) {
    delegate_ = d;
    if (!d) {
        onTouchesEnded = nullptr;
        return;
    }
    onTouchesEnded = [this](Point p) {
        if (delegate_) delegate_->touchesEnded(p);
    };
}

// This box puts its window on the display at once, unhidden but deaf to touches until it is
// presented; the other constructors start with a hidden window.
UIPopupBoxViewController::UIPopupBoxViewController() {
    buildWindow(false);
    Display::shared().addWindow(popOverWindow_);
    popOverWindow_->setUserInteractionEnabled(false);
}

UIPopupBoxViewController::UIPopupBoxViewController(Size size) : popoverContentSize_(size) {
    buildWindow(true);
    Size screen = Display::shared().screenSize();
    tintLayer()->setFrame({0, 0, screen.width, screen.height});
}

UIPopupBoxViewController::UIPopupBoxViewController(ViewControllerPtr content) {
    buildWindow(true);
    setContentViewController(std::move(content), false);
}

UIPopupBoxViewController::~UIPopupBoxViewController() {
    // The window holds a plain pointer to the box, so it is cleared first in case someone else
    // still keeps the window alive.
    popOverWindow_->setDelegate(nullptr);
    // A freed box's window leaves the screen with it.
    Display::shared().removeWindow(popOverWindow_.get());
}

void UIPopupBoxViewController::buildWindow(bool hidden) {
    popOverWindow_ = std::make_shared<PopupWindow>(Rect{0, 0, kScreenWidth, kScreenHeight});
    popOverWindow_->setWindowLevel(0);
    popOverWindow_->setHidden(hidden);
    popOverWindow_->setDelegate(this);
    closeOfTouchOut_ = true;
    // The tint layer: the window's top subview, clear until an alpha is set.
    auto tint = View::make();
    tint->setUserInteractionEnabled(false);
    popOverWindow_->addSubview(tint);
    // Has to follow addSubview, because the colour is applied through tintLayer(), which finds the
    // tint among the subviews.
    setAlphaValue(0);
    oldOrientation_ = 0;
}

View* UIPopupBoxViewController::tintLayer() const {
    // The tint is known only by being the last subview. Other views must be inserted below it; one
    // appended on top would be taken for the tint.
    auto& subs = popOverWindow_->subviews();
    return subs.empty() ? nullptr : subs.back().get();
}

void UIPopupBoxViewController::setPopoverContentSize(Size s, bool) {
    popoverContentSize_ = s;
    // Resizes around the old corner; the box is placed anew only at the next layout.
    if (contentViewController_) contentViewController_->view()->setFrame({popoverContentPoint_, s});
}

void UIPopupBoxViewController::setContentViewController(ViewControllerPtr vc, bool) {
    if (!vc) return;
    if (contentViewController_ && contentViewController_->isViewLoaded())
        contentViewController_->view()->removeFromSuperview();
    contentViewController_ = std::move(vc);
    // The new view gets its frame here but enters the window only when the box is presented.
    contentViewController_->view()->setFrame({popoverContentPoint_, popoverContentSize_});
}

void UIPopupBoxViewController::observeOrientation() {
    // Taken when presenting and not in a constructor, where weak_from_this() would still be empty.
    std::weak_ptr<UIPopupBoxViewController> weak = weak_from_this();
    orientationObservation_ = NotificationCenter::defaultCenter().addObserver(
        kWillChangeStatusBarOrientation, [weak](const Notification& n) {
            if (auto me = weak.lock()) me->deviceOrientationDideChangeNotification(n);
        });
}

void UIPopupBoxViewController::presentPopoverFromRect(View* host, unsigned arrowDirection, bool) {
    arrowDirection_ = arrowDirection;
    // The host is held weakly; with none, or once it is gone, layout centres the box.
    parasitiferView_ = host ? host->self() : nullptr;
    if (arrowView_) arrowView_->removeFromSuperview();
    arrowView_.reset();
    if (!arrow_.empty()) {
        arrowView_ = std::make_shared<ImageView>(Image::named(arrow_));
        arrowView_->setUserInteractionEnabled(false);
        popOverWindow_->insertSubview(arrowView_, 0);
    }
    // Index 1 puts the content above the arrow, index 0 puts it lowest when there is no arrow;
    // both stay under the tint.
    if (contentViewController_)
        popOverWindow_->insertSubview(contentViewController_->view(), arrowView_ ? 1 : 0);
    layout(Display::shared().statusBarOrientation());
    // The former observation goes first, so presenting twice does not leave two observers.
    orientationObservation_.remove();
    observeOrientation();
    popOverWindow_->setHidden(false);
    popOverWindow_->makeKeyAndVisible();
    popOverWindow_->setUserInteractionEnabled(true);
}

void UIPopupBoxViewController::presentPopoverFromBg() {
    parasitiferView_.reset();
    if (contentViewController_) popOverWindow_->insertSubview(contentViewController_->view(), 0);
    layout(Display::shared().statusBarOrientation());
    orientationObservation_.remove();
    observeOrientation();
    popOverWindow_->setHidden(false);
    popOverWindow_->makeKeyAndVisible();
    // Touches stay off in this mode, so a tap outside does not close the box; its owner has to
    // dismiss it.
    popOverWindow_->setUserInteractionEnabled(false);
}

void UIPopupBoxViewController::layout(int o) {
    auto& w = *popOverWindow_;
    switch (o) {
        case orientation::Portrait: w.setTransform(AffineTransform::rotation(0)); break;
        case orientation::PortraitUpsideDown: w.setTransform(AffineTransform::rotation(M_PI)); break;
        case orientation::LandscapeRight: w.setTransform(AffineTransform::rotation(M_PI / 2)); break;
        case orientation::LandscapeLeft: w.setTransform(AffineTransform::rotation(3 * M_PI / 2)); break;
        default: break;
    }
    // The window keeps its portrait measures and is turned by the transform, so in landscape the
    // code below works with width and height exchanged.
    w.setFrame({0, 0, kScreenWidth, kScreenHeight});
    bool landscape = orientation::isLandscape(o);
    double screenW = landscape ? kScreenHeight : kScreenWidth;
    Size size = popoverContentSize_;
    auto host = parasitiferView_.lock();
    Point anchor = landscape ? hPoint_ : vPoint_;
    double x, y;
    if (host) {
        // Example with screenW 1024, content 320 by 200 and anchor (800, 300): 800 + 320 passes
        // the edge, so x becomes 704. Direction 2 puts the box above the anchor at y = 300 - 200 -
        // 30 = 70; any other puts it below a host 40 high at 300 + 40 + 30 = 370.
        x = std::trunc(anchor.x);
        if (anchor.x + size.width >= screenW) x = std::trunc(screenW - size.width);
        y = arrowDirection_ == 2 ? anchor.y - size.height - 30 : anchor.y + host->frame().height() + 30;
    } else if (landscape) {
        x = (kScreenHeight - size.width) / 2;
        y = (kScreenWidth - size.height) / 2;
    } else {
        x = (kScreenWidth - size.width) / 2;
        y = (kScreenHeight - size.height) / 2;
    }
    popoverContentPoint_ = {x, y};
    // Three subviews mean that arrow, content and tint are all in place. The arrow overlaps the
    // content's edge by 2: for content at y = 70 and 200 high it starts at 268. Its x follows the
    // anchor even where the content was moved left.
    if (w.subviews().size() >= 3 && arrowView_) {
        Size pic = arrowView_->image() ? arrowView_->image()->size() : Size{};
        double ay = arrowDirection_ == 2 ? y + size.height - 2 : y - pic.height + 2;
        arrowView_->setFrame({std::trunc(anchor.x), ay, pic.width, pic.height});
    }
    if (contentViewController_) contentViewController_->view()->setFrame({popoverContentPoint_, size});
    if (View* tint = tintLayer())
        tint->setFrame(landscape ? Rect{0, 0, kScreenHeight, kScreenWidth} : Rect{0, 0, kScreenWidth, kScreenHeight});
}

void UIPopupBoxViewController::StartOrientation(int o) {
    View::beginAnimations();
    View::setAnimationDuration(0.4);
    // Running the layout inside the block animates the turn and the new frames together.
    layout(o);
    View::commitAnimations();
}

void UIPopupBoxViewController::deviceOrientationDideChangeNotification(const Notification& n) {
    if (popOverWindow_->isHidden()) return;
    auto it = n.userInfo.find("orientation");
    if (it == n.userInfo.end()) return;
    // The pointer form of any_cast yields null for a value of another type, which is then ignored,
    // instead of throwing.
    if (auto* o = std::any_cast<int>(&it->second)) StartOrientation(*o);
}

void UIPopupBoxViewController::touchesEnded(Point p) {
    Rect content{popoverContentPoint_, popoverContentSize_};
    if (!content.contains(p) && closeOfTouchOut_) dismissPopoverAnimated(true);
}

void UIPopupBoxViewController::dismissPopoverAnimated(bool) {
    auto d = delegate_.lock();
    if (d) {
        auto answer = d->popoverBoxControllerShouldDismissPopover(this);
        // Only an explicit no stops the dismissal; an empty answer counts as consent.
        if (answer && !*answer) return;
    }
    // The delegate may let go of the box when told it closed.
    auto keep = shared_from_this();
    orientationObservation_.remove();
    if (contentViewController_ && contentViewController_->isViewLoaded())
        contentViewController_->view()->removeFromSuperview();
    // The content is let go, so it must be set again before the box is presented with content once
    // more.
    contentViewController_.reset();
    if (arrowView_) arrowView_->removeFromSuperview();
    arrowView_.reset();
    // The window is not hidden here; with its touches off it no longer takes those meant for the
    // screen below.
    popOverWindow_->setUserInteractionEnabled(false);
    if (d) d->popoverBoxControllerDidDismissPopover(this);
}

void UIPopupBoxViewController::setAlphaValue(double a) {
    // Values outside 0 to 1 are ignored, not clamped: 1.2 leaves the former alpha in place.
    if (a < 0 || a > 1) return;
    alphaValue_ = a;
    if (View* tint = tintLayer()) tint->setBackgroundColor(Color{0, 0, 0, a});
}

void UIPopupBoxViewController::setBgAlphaValue(double a) {
    if (a < 0 || a > 1) return;
    bgAlphaValue_ = a;
    // Colours the window itself, behind the content, whereas the tint lies over it.
    popOverWindow_->setBackgroundColor(Color{0, 0, 0, a});
}

Point UIPopupBoxViewController::MovePopupView(Point p) {
    Point old = popoverContentPoint_;
    // Stored even without content, since touchesEnded tests against this point. The next layout
    // computes the position afresh and replaces it.
    popoverContentPoint_ = p;
    if (contentViewController_) {
        View* v = contentViewController_->view().get();
        View::animate(0.3, [&] { v->setFrame({p, popoverContentSize_}); });
    }
    return old;
}
