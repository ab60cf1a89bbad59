#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Control.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewController.h"

namespace kit {
namespace {

struct Placement {
    Size size;
    Point center;
    AffineTransform transform;
};

// Where the root view lies in window coordinates for an orientation: the status bar takes the
// 20 points at the interface's top edge.
Placement placementFor(int o) {
    const double W = kScreenWidth, H = kScreenHeight, S = kStatusBarHeight;
    switch (o) {
        case orientation::PortraitUpsideDown:
            return {{W, H - S}, {W / 2, (H - S) / 2}, AffineTransform::rotation(M_PI)};
        case orientation::LandscapeRight:
            return {{H, W - S}, {(W - S) / 2, H / 2}, AffineTransform::rotation(M_PI / 2)};
        case orientation::LandscapeLeft:
            return {{H, W - S}, {S + (W - S) / 2, H / 2}, AffineTransform::rotation(-M_PI / 2)};
        default:
            return {{W, H - S}, {W / 2, S + (H - S) / 2}, AffineTransform{}};
    }
}

// Root coordinates -> window coordinates for a placement.
AffineTransform rootToWindow(const Placement& p) {
    return AffineTransform::translation(-p.size.width / 2, -p.size.height / 2)
        .concat(p.transform)
        .concat(AffineTransform::translation(p.center.x, p.center.y));
}

}  // namespace

Window::Window() : Window(Rect{0, 0, kScreenWidth, kScreenHeight}) {}

Window::Window(const Rect& frame) : View(frame) {}

void Window::makeKeyAndVisible() {
    auto me = std::static_pointer_cast<Window>(shared_from_this());
    Display::shared().addWindow(me);
    Display::shared().setKeyWindow(this);
    setHidden(false);
    setNeedsLayout();
    shown_ = true;
    rootAppears();
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (vc == rootViewController_) return;
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        if (rootAppeared_) rootViewController_->viewWillDisappear(false);
        rootViewController_->view()->removeFromSuperview();
        if (rootAppeared_) rootViewController_->viewDidDisappear(false);
    }
    rootViewController_ = std::move(vc);
    rootAppeared_ = false;
    if (!rootViewController_) return;
    setRootView(rootViewController_->view());
    if (shown_) rootAppears();
}

void Window::rootAppears() {
    if (!rootViewController_ || rootAppeared_) return;
    rootAppeared_ = true;
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
}

bool Window::isKeyWindow() const { return Display::shared().keyWindow().get() == this; }

View* Window::rootView() const {
    auto root = root_.lock();
    return root && root->superview() == this ? root.get() : nullptr;
}

AffineTransform Window::ownToDevice() const {
    Rect b = bounds();
    return AffineTransform::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2)
        .concat(transform())
        .concat(AffineTransform::translation(center().x, center().y));
}

Point Window::fromDeviceSpace(Point p) const { return ownToDevice().inverted().apply(p); }

Point Window::toDeviceSpace(Point p) const { return ownToDevice().apply(p); }

void Window::setRootView(const ViewPtr& view) {
    if (!view) return;
    root_ = view;
    insertSubview(view, 0);
    placeRootView(Display::shared().statusBarOrientation());
}

void Window::placeRootView(int o) {
    View* root = rootView();
    if (!root) return;
    Placement p = placementFor(o);
    root->setTransform(p.transform);
    root->setBounds({0, 0, p.size.width, p.size.height});
    root->setCenter(p.center);
    root->setNeedsLayout();
}

void Window::countTaps(Touch& t, const Event& event) {
    const auto near = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) <= kMultiTapSlop; };
    switch (t.phase_) {
        case TouchPhase::Began:
            t.tapCount_ = lastTap_.count > 0 && event.timestamp - lastTap_.end <= kMultiTapInterval &&
                                  near(t.location_, lastTap_.where)
                              ? lastTap_.count + 1
                              : 1;
            lastTap_.where = t.location_;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!near(t.location_, lastTap_.where)) t.tapCount_ = 0;
            break;
        case TouchPhase::Ended:
            lastTap_ = {event.timestamp, lastTap_.where, t.tapCount_};
            break;
        case TouchPhase::Cancelled: lastTap_ = {}; break;
    }
}

void Window::sendEvent(const Event& event) {
    for (auto& t : event.touches) {
        countTaps(*t, event);
        if (t->phase_ == TouchPhase::Began) {
            t->window_ = std::static_pointer_cast<Window>(shared_from_this());
            View* hit = hitTest(t->location_, &event);
            t->view_ = hit ? hit->self() : nullptr;
            t->deliverToView_ = true;
            t->recognizers_.clear();
            // Recognisers of the view and its ancestors watch the touch, except that a control
            // keeps its own taps from the recognisers above it.
            for (View* v = hit; v; v = v->superview()) {
                for (auto& g : v->gestureRecognizers()) {
                    if (!g->isEnabled()) continue;
                    if (v != hit && dynamic_cast<Control*>(hit) && dynamic_cast<TapGestureRecognizer*>(g.get())) continue;
                    t->recognizers_.push_back(g);
                }
            }
        }
        deliver(t, t->phase_, event);
    }
}

void Window::deliver(const TouchPtr& t, TouchPhase phase, const Event& event) {
    TouchSet one{t};
    for (auto& w : t->recognizers_) {
        auto g = w.lock();
        if (!g || !g->view()) continue;
        g->handleTouch(t, phase, event);
        if (g->state() == GestureRecognizer::State::Recognized && g->cancelsTouchesInView() && t->deliverToView_) {
            t->deliverToView_ = false;
            if (auto v = t->view()) v->touchesCancelled(one, event);
        }
        // After the cancel, as the platform did: a screen that settles its view on the cancel
        // (a strip rolling back to rest) sees the tap's action act on the settled state.
        g->sendDueActions();
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        for (auto& w : t->recognizers_)
            if (auto g = w.lock()) g->reset();
    if (!t->deliverToView_) return;
    auto v = t->view();
    if (!v) return;
    switch (phase) {
        case TouchPhase::Began: v->touchesBegan(one, event); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: v->touchesMoved(one, event); break;
        case TouchPhase::Ended: v->touchesEnded(one, event); break;
        case TouchPhase::Cancelled: v->touchesCancelled(one, event); break;
    }
}

// ---- Display ----

Display& Display::shared() {
    static Display d;
    return d;
}

WindowPtr Display::keyWindow() const { return key_.lock(); }

std::vector<WindowPtr> Display::windowsFrontToBack() const {
    std::vector<WindowPtr> out(windows_.rbegin(), windows_.rend());
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() > b->windowLevel(); });
    return out;
}

void Display::addWindow(const WindowPtr& w) {
    if (!w || std::find(windows_.begin(), windows_.end(), w) != windows_.end()) return;
    windows_.push_back(w);
    w->placeRootView(orientation_);
}

void Display::removeWindow(const Window* w) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [w](auto& p) { return p.get() == w; }),
                   windows_.end());
}

void Display::setKeyWindow(const Window* w) {
    for (auto& p : windows_)
        if (p.get() == w) key_ = p;
}

void Display::setStatusBarOrientation(int o) {
    if (!orientation::isValid(o) || o == orientation_) return;
    int old = orientation_;
    orientation_ = o;
    for (auto& w : std::vector<WindowPtr>(windows_)) w->placeRootView(o);
    layoutPass();
    NotificationCenter::defaultCenter().post(kStatusBarOrientationDidChange, {}, {{"old", old}});
}

Size Display::screenSize() const {
    return orientation::isLandscape(orientation_) ? Size{kScreenHeight, kScreenWidth} : Size{kScreenWidth, kScreenHeight};
}

Point Display::screenToWindow(Point p) const {
    return rootToWindow(placementFor(orientation_)).apply({p.x, p.y - kStatusBarHeight});
}

AffineTransform Display::windowToScreenTransform() const {
    return rootToWindow(placementFor(orientation_)).inverted().concat(AffineTransform::translation(0, kStatusBarHeight));
}

Point Display::windowToScreen(Point p) const { return windowToScreenTransform().apply(p); }

void Display::layoutPass() {
    layoutScheduled_ = false;
    // A layout may add views that ask for another pass; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        for (auto& w : std::vector<WindowPtr>(windows_)) w->layoutIfNeeded();
        if (!layoutScheduled_) break;
        layoutScheduled_ = false;
    }
}

void Display::scheduleLayout() {
    if (layoutScheduled_ || !RunLoop::isMainThread()) return;
    layoutScheduled_ = true;
    RunLoop::main().post([this] {
        if (layoutScheduled_) layoutPass();
    });
}

void Display::resetForTesting() {
    windows_.clear();
    key_.reset();
    orientation_ = orientation::LandscapeRight;
    deviceOrientation_ = 0;
}

}  // namespace kit
