/*
 * Routes touches from a window to views and gesture recognisers, and keeps the display's windows,
 * orientation and areas to redraw. Three coordinate systems meet here: window coordinates stay
 * fixed to the upright device, the root view is turned inside them, and screen coordinates follow
 * the interface with the status bar on top. A Placement per orientation ties them together, both
 * for placing root views and for converting points. Views' redraw marks are turned into screen
 * rectangles, kept apart from each other, and handed over by takeDirtyRects(). Layout requests are
 * gathered into one pass on the main run loop.
 */
#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Control.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewController.h"

namespace kit {
namespace {

// The size is the root's own, before turning; the centre is in window coordinates, and the
// transform turns the root about that centre.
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
            // On a 320 by 480 screen the root is 480 by 300, centred at (150, 240). Turned, it
            // covers x from 0 to 300, leaving 300 to 320 for the status bar. LandscapeLeft leaves
            // 0 to 20 instead.
            return {{H, W - S}, {(W - S) / 2, H / 2}, AffineTransform::rotation(M_PI / 2)};
        case orientation::LandscapeLeft:
            return {{H, W - S}, {S + (W - S) / 2, H / 2}, AffineTransform::rotation(-M_PI / 2)};
        default:
            return {{W, H - S}, {W / 2, S + (H - S) / 2}, AffineTransform{}};
    }
}

// Root coordinates -> window coordinates for a placement.
AffineTransform rootToWindow(const Placement& p) {
    // Steps apply from left to right: the root's middle moves to the origin, is turned there, then
    // moves to its place in the window. Turning first would swing the root around its corner.
    return AffineTransform::translation(-p.size.width / 2, -p.size.height / 2)
        .concat(p.transform)
        .concat(AffineTransform::translation(p.center.x, p.center.y));
}

}  // namespace

Window::Window() : Window(Rect{0, 0, kScreenWidth, kScreenHeight}) {}

Window::Window(const Rect& frame) : View(frame) {}

void Window::setWindowLevel(double level) {
    if (level == level_) return;
    level_ = level;
    setNeedsDisplayOfTree();
}

void Window::makeKeyAndVisible() {
    // The window must already be held by a shared pointer, or shared_from_this() throws.
    auto me = std::static_pointer_cast<Window>(shared_from_this());
    Display::shared().addWindow(me);
    // Must follow addWindow(), as setKeyWindow() takes only windows in the display's list.
    Display::shared().setKeyWindow(this);
    setHidden(false);
    setNeedsLayout();
    shown_ = true;
    rootAppears();
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (vc == rootViewController_) return;
    // Asks whether the view is loaded, so that an old controller does not build its view just to
    // have it removed.
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        if (rootAppeared_) rootViewController_->viewWillDisappear(false);
        rootViewController_->view()->removeFromSuperview();
        if (rootAppeared_) rootViewController_->viewDidDisappear(false);
    }
    rootViewController_ = std::move(vc);
    rootAppeared_ = false;
    if (!rootViewController_) return;
    setRootView(rootViewController_->view());
    // Before the window is first shown the appearance calls wait, and makeKeyAndVisible() makes
    // them.
    if (shown_) rootAppears();
}

void Window::rootAppears() {
    if (!rootViewController_ || rootAppeared_) return;
    // Set before the calls, so that a controller which shows the window again from
    // viewWillAppear() does not start a second round.
    rootAppeared_ = true;
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
}

bool Window::isKeyWindow() const { return Display::shared().keyWindow().get() == this; }

View* Window::rootView() const {
    auto root = root_.lock();
    // A root that has died, or that was moved out of this window, counts as none.
    return root && root->superview() == this ? root.get() : nullptr;
}

AffineTransform Window::ownToDevice() const {
    Rect b = bounds();
    // The middle of the bounds goes to the origin, so the window's transform works about its
    // centre, which then lands on center().
    return AffineTransform::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2)
        .concat(transform())
        .concat(AffineTransform::translation(center().x, center().y));
}

Point Window::fromDeviceSpace(Point p) const { return ownToDevice().inverted().apply(p); }

Point Window::toDeviceSpace(Point p) const { return ownToDevice().apply(p); }

void Window::setRootView(const ViewPtr& view) {
    if (!view) return;
    root_ = view;
    // Index 0 keeps the root beneath other subviews. It has to be inserted before placeRootView(),
    // since rootView() checks the superview.
    insertSubview(view, 0);
    placeRootView(Display::shared().statusBarOrientation());
}

void Window::placeRootView(int o) {
    View* root = rootView();
    // Without a root there is nothing to place; setRootView() places a later one for the
    // orientation of that moment.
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
            // A touch soon after the last tap's end and close to where that tap began counts one
            // more: after a count of 1 it gets 2. Too late, too far, or after a count of 0, it
            // starts at 1.
            t.tapCount_ = lastTap_.count > 0 && event.timestamp - lastTap_.end <= kMultiTapInterval &&
                                  near(t.location_, lastTap_.where)
                              ? lastTap_.count + 1
                              : 1;
            // Overwritten after the comparison above. From here on it is this touch's start,
            // against which its moves are measured.
            lastTap_.where = t.location_;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // Once past the slop the count stays 0, even if the finger comes back, and the next
            // touch cannot continue the series.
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
            // The hit test is made at the start alone. Later phases go to the view and recognisers
            // stored in the touch, even when the finger has left that view.
            View* hit = hitTest(t->location_, &event);
            t->view_ = hit ? hit->self() : nullptr;
            t->deliverToView_ = true;
            t->recognizers_.clear();
            // Recognisers of the view and its ancestors watch the touch, except that a control
            // keeps its own taps from the recognisers above it.
            for (View* v = hit; v; v = v->superview()) {
                for (auto& g : v->gestureRecognizers()) {
                    if (!g->isEnabled()) continue;
                    // Only the hit view itself is tested: its own recognisers stay, and so do
                    // other kinds than taps on its ancestors. A plain subview hit inside a control
                    // gets no such exception.
                    if (v != hit && dynamic_cast<Control*>(hit) && dynamic_cast<TapGestureRecognizer*>(g.get())) continue;
                    // Added from the hit view outward, so inner recognisers see each phase first.
                    t->recognizers_.push_back(g);
                }
            }
        }
        deliver(t, t->phase_, event);
    }
}

void Window::deliver(const TouchPtr& t, TouchPhase phase, const Event& event) {
    // Recognisers see the phase before the view does, so one that succeeds can still withhold this
    // very phase from the view.
    TouchSet one{t};
    for (auto& w : t->recognizers_) {
        // Held weakly, since an action run earlier in the loop may have destroyed a recogniser or
        // taken it off its view.
        auto g = w.lock();
        if (!g || !g->view()) continue;
        g->handleTouch(t, phase, event);
        if (g->state() == GestureRecognizer::State::Recognized && g->cancelsTouchesInView() && t->deliverToView_) {
            // The flag lives in the touch, so the view is cancelled at most once and receives none
            // of the later phases.
            t->deliverToView_ = false;
            if (auto v = t->view()) v->touchesCancelled(one, event);
        }
        // After the cancel, as the platform did: a screen that settles its view on the cancel
        // (a strip rolling back to rest) sees the tap's action act on the settled state.
        g->sendDueActions();
    }
    // A second loop, so that resets come only after all recognisers have handled the last phase
    // and sent their actions.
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
    // Reversed first, then sorted stably by level, so among equals the window added last is in
    // front. A at level 0, B at 1 and C at 0 give B, C, A.
    std::vector<WindowPtr> out(windows_.rbegin(), windows_.rend());
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() > b->windowLevel(); });
    return out;
}

void Display::addWindow(const WindowPtr& w) {
    // Adding a window twice changes nothing, so showing it again does not bring it in front of
    // others of its level.
    if (!w || std::find(windows_.begin(), windows_.end(), w) != windows_.end()) return;
    windows_.push_back(w);
    // An orientation change reaches only listed windows, so one added later has to catch up here.
    w->placeRootView(orientation_);
    w->setNeedsDisplayOfTree();
}

void Display::removeWindow(const Window* w) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [w](auto& p) { return p.get() == w; });
    if (it == windows_.end()) return;
    (*it)->setNeedsDisplayOfTree();
    // Comes after the marking, because the list may hold the last reference to the window.
    windows_.erase(it);
}

bool Display::isShowing(const Window& w) const {
    for (auto& p : windows_)
        if (p.get() == &w) return true;
    return false;
}

void Display::invalidateWindowRect(const Window& w, const Rect& rect, const View* who) {
    // With the whole screen marked, one rectangle adds nothing, and markObserver_ is not told of
    // it either.
    if (allDirty_) return;
    const Rect onScreen = w.ownToDevice().concat(windowToScreenTransform()).applyToRect(rect);
    if (markObserver_) markObserver_(who, onScreen);
    invalidateScreenRect(onScreen);
}

void Display::invalidateAll() {
    allDirty_ = true;
    dirty_.clear();
}

namespace {
// Whole points around the rectangle: anti-aliased edges touch the pixels they overlap.
Rect outward(const Rect& r) {
    // An x range from 10.2 to 13.7 becomes 10 to 14. The size is taken from the rounded edges;
    // rounding the width by itself could miss the last point.
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return {x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0};
}
double area(const Rect& r) { return r.isEmpty() ? 0 : r.width() * r.height(); }
bool covers(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}
// More rectangles than this cost more in drawing passes than the pixels they spare.
constexpr size_t kMaxDirtyRects = 16;
// Pixels a union of two marks may add to what both cover and still be drawn as one.
constexpr double kJoinSlack = 64;

// The parts of `r` outside `hole` (which it meets): up to four rectangles.
void cutAway(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
    // Top and bottom strips take the full width, and the side strips only the rows between, so the
    // parts do not overlap. A 100 by 100 square with a 40 by 20 hole at (20, 30) gives 3000 + 5000
    // + 400 + 800 = 9200.
    const double top = std::max(r.minY(), hole.minY()), bottom = std::min(r.maxY(), hole.maxY());
    if (r.minY() < hole.minY()) out.push_back({r.minX(), r.minY(), r.width(), hole.minY() - r.minY()});
    if (r.maxY() > hole.maxY()) out.push_back({r.minX(), hole.maxY(), r.width(), r.maxY() - hole.maxY()});
    if (r.minX() < hole.minX()) out.push_back({r.minX(), top, hole.minX() - r.minX(), bottom - top});
    if (r.maxX() > hole.maxX()) out.push_back({hole.maxX(), top, r.maxX() - hole.maxX(), bottom - top});
}
}  // namespace

void Display::invalidateScreenRect(const Rect& rect) {
    if (allDirty_) return;
    const Size screen = screenSize();
    // Clipped after rounding, so marks have whole-point edges inside the screen. A mark wholly
    // outside it is dropped.
    const Rect r = outward(rect.standardized()).intersection({0, 0, screen.width, screen.height});
    if (r.isEmpty()) return;
    // The marks stay apart, so that no pixel is drawn twice. A new one joins a mark when their
    // union draws next to nothing more than both cover; otherwise only its part outside the
    // marks is kept. A union may meet other marks, so it is placed again.
    // A union made to keep the marks few swallows the marks it meets instead.
    struct Pending {
        Rect rect;
        bool swallow;
    };
    std::vector<Pending> pending{{r, false}};
    for (int rounds = 0; !pending.empty(); ++rounds) {
        Rect p = pending.back().rect;
        // After many rounds, rectangles merge on any overlap instead of being cut. Each merge
        // takes a mark off the list, so the loop comes to an end.
        const bool swallow = pending.back().swallow || rounds > 256;
        pending.pop_back();
        bool placed = false;
        for (auto it = dirty_.begin(); it != dirty_.end(); ++it) {
            const Rect& d = *it;
            if (covers(d, p)) {
                placed = true;
                break;
            }
            // Computed before the erase below, which ends the life of `d`.
            const Rect u = d.unionWith(p);
            const double overlap = area(d.intersection(p));
            // Two 10 by 10 squares side by side have a union of 200, equal to their sum, and join.
            // With 90 points between them the union is 1100, far above 200 + 64, and they stay
            // apart.
            if ((swallow && overlap > 0) || area(u) <= area(d) + area(p) - overlap + kJoinSlack) {
                dirty_.erase(it);
                pending.push_back({u, swallow});
                placed = true;
                break;
            }
            if (overlap > 0) {
                std::vector<Rect> parts;
                cutAway(p, d, parts);
                // The parts go back to the queue, because they may still meet other marks.
                for (const Rect& part : parts) pending.push_back({part, false});
                placed = true;
                break;
            }
        }
        // Having passed every mark without a join or an overlap, it can be stored and the marks
        // stay disjoint.
        if (!placed) dirty_.push_back(p);
        // Waits until nothing is pending, since a rectangle still to be placed may reduce the
        // count by joining.
        if (pending.empty() && dirty_.size() > kMaxDirtyRects) {
            // Too many: join the two whose union grows the least, and place the union again.
            size_t bi = 0, bj = 1;
            double best = std::numeric_limits<double>::infinity();
            for (size_t i = 0; i < dirty_.size(); ++i)
                for (size_t j = i + 1; j < dirty_.size(); ++j) {
                    const double grow = area(dirty_[i].unionWith(dirty_[j])) - area(dirty_[i]) - area(dirty_[j]);
                    if (grow < best) best = grow, bi = i, bj = j;
                }
            const Rect u = dirty_[bi].unionWith(dirty_[bj]);
            // The higher index goes first, so that `bi` still points at its mark.
            dirty_.erase(dirty_.begin() + std::ptrdiff_t(bj));
            dirty_.erase(dirty_.begin() + std::ptrdiff_t(bi));
            pending.push_back({u, true});
        }
    }
}

std::vector<Rect> Display::takeDirtyRects() {
    std::vector<Rect> out;
    if (allDirty_) {
        const Size screen = screenSize();
        out.push_back({0, 0, screen.width, screen.height});
    } else {
        out.swap(dirty_);
    }
    allDirty_ = false;
    // Marks are handed over once; whatever is marked from now on belongs to the next call.
    dirty_.clear();
    return out;
}

void Display::addTimedView(const std::shared_ptr<View>& view, double period) {
    // Periods of zero or less are refused, as markTimedViews() divides by them.
    if (!view || period <= 0) return;
    removeTimedView(view.get());
    // Removing first leaves one entry per view, with the new period. Step -1 means not yet
    // counted, so it differs from any step at a time of zero or later.
    timed_.push_back({view, period, -1});
    view->setNeedsDisplay();
}

void Display::removeTimedView(const View* view) {
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(),
                                [view](auto& t) {
                                    auto v = t.view.lock();
                                    return !v || v.get() == view;
                                }),
                 timed_.end());
}

double Display::markTimedViews(double now) {
    double next = std::numeric_limits<double>::infinity();
    // Works on a copy, so setNeedsDisplay() may lead to changes in the list. The new step is
    // therefore written to the live entries, found by view.
    for (auto& t : std::vector<Timed>(timed_)) {
        auto v = t.view.lock();
        // Hidden views are passed over and do not affect the returned time. Their old step stays,
        // so they are marked once they show in a later step.
        if (!v || !v->isVisibleOnScreen()) continue;
        const long step = long(std::floor(now / t.period));
        if (step != t.step) {
            for (auto& own : timed_)
                if (own.view.lock() == v) own.step = step;
            v->setNeedsDisplay();
        }
        // At 1.3 with a period of 0.5 the step is 2 and the next change is due at 3 * 0.5 = 1.5.
        // With no visible timed view the answer is infinity.
        next = std::min(next, double(step + 1) * t.period);
    }
    return next;
}

void Display::setKeyWindow(const Window* w) {
    for (auto& p : windows_)
        if (p.get() == w) key_ = p;
}

void Display::setStatusBarOrientation(int o) {
    if (!orientation::isValid(o) || o == orientation_) return;
    int old = orientation_;
    // Set before the rest, since the screen size and the conversions read it. Observers are told
    // last, when root views are already placed and laid out.
    orientation_ = o;
    invalidateAll();
    for (auto& w : std::vector<WindowPtr>(windows_)) w->placeRootView(o);
    layoutPass();
    NotificationCenter::defaultCenter().post(kStatusBarOrientationDidChange, {}, {{"old", old}});
}

Size Display::screenSize() const {
    return orientation::isLandscape(orientation_) ? Size{kScreenHeight, kScreenWidth} : Size{kScreenWidth, kScreenHeight};
}

Point Display::screenToWindow(Point p) const {
    // The root starts below the status bar, hence the subtraction. On a 320 by 480 screen in
    // LandscapeRight, screen point (0, 20) is root (0, 0) and window (300, 0).
    return rootToWindow(placementFor(orientation_)).apply({p.x, p.y - kStatusBarHeight});
}

AffineTransform Display::windowToScreenTransform() const {
    // The exact reverse of screenToWindow(): back into the root, then down by the status bar's
    // height.
    return rootToWindow(placementFor(orientation_)).inverted().concat(AffineTransform::translation(0, kStatusBarHeight));
}

Point Display::windowToScreen(Point p) const { return windowToScreenTransform().apply(p); }

void Display::layoutPass() {
    // Cleared before the work, so that a request made during the pass can be noticed after each
    // round.
    layoutScheduled_ = false;
    // A layout may add views that ask for another pass; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        for (auto& w : std::vector<WindowPtr>(windows_)) w->layoutIfNeeded();
        if (!layoutScheduled_) break;
        layoutScheduled_ = false;
    }
}

void Display::scheduleLayout() {
    // One posted pass serves all requests made before it runs. Requests from other threads are
    // ignored.
    if (layoutScheduled_ || !RunLoop::isMainThread()) return;
    layoutScheduled_ = true;
    RunLoop::main().post([this] {
        // If layoutPass() was called directly in the meantime, the flag is down and the posted
        // call does nothing.
        if (layoutScheduled_) layoutPass();
    });
}

void Display::resetForTesting() {
    windows_.clear();
    timed_.clear();
    markObserver_ = nullptr;
    invalidateAll();
    key_.reset();
    orientation_ = orientation::LandscapeRight;
    deviceOrientation_ = 0;
}

}  // namespace kit
