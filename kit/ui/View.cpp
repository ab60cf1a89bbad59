/*
 * Maintains the view tree: its geometry, redraw marks, layout, coordinate conversion, hit testing
 * and animation blocks. A superview holds its subviews by shared pointer while the pointers back
 * up are raw, so attaching and detaching must keep both sides in step. Geometry setters mark the
 * old area, change the field and mark the new one; a change of size also resizes the subviews by
 * their masks and asks for layout. Marks and conversions climb to the root one toSuperview() step
 * at a time. Animation blocks sit on a shared stack until they are committed, and then only their
 * callbacks and transition depend on time.
 */
#include "kit/ui/View.h"

#include <algorithm>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Window.h"

namespace kit {

View::View(const Rect& frame) : bounds_{0, 0, frame.width(), frame.height()}, center_(frame.center()) {}

// Subviews, recognizers and layers may be held elsewhere and outlive this view, so their raw
// pointers back to it are cleared.
View::~View() {
    for (auto& v : subviews_) v->superview_ = nullptr;
    for (auto& g : recognizers_) g->view_ = nullptr;
    for (auto& l : sublayers_) l->host_ = nullptr;
}

void View::addSublayer(const std::shared_ptr<Layer>& layer) {
    if (!layer) return;
    // The argument may refer to the entry in the old host's own list, which removeSublayer()
    // erases, so a copy is taken first.
    auto keep = layer;
    if (layer->host_) layer->host_->removeSublayer(layer.get());
    layer->host_ = this;
    sublayers_.push_back(std::move(keep));
    layer->markDrawn();
}

void View::removeSublayer(const Layer* layer) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == layer; });
    if (it == sublayers_.end()) return;
    (*it)->markDrawn();
    (*it)->host_ = nullptr;
    sublayers_.erase(it);
}

// ---- drawing marks ----

const Window* View::shownWindow() const {
    // One hidden or nearly transparent view on the way up is enough to answer nullptr. The root
    // must also be a window that the display is showing.
    const View* v = this;
    for (;; v = v->superview_) {
        if (v->hidden_ || v->alpha_ < 0.01) return nullptr;
        if (!v->superview_) break;
    }
    auto* w = dynamic_cast<const Window*>(v);
    return w && Display::shared().isShowing(*w) ? w : nullptr;
}

// Moves the middle of the bounds to the origin, applies the transform there, then moves the result
// to the centre. With bounds {0, 0, 100, 50}, centre (200, 100) and no transform, the point (0, 0)
// goes to (-50, -25) and then to (150, 75). A bounds origin other than zero shifts the content the
// opposite way, which is what scrolling needs.
AffineTransform View::toSuperview() const {
    return AffineTransform::translation(-bounds_.x() - bounds_.width() / 2, -bounds_.y() - bounds_.height() / 2)
        .concat(transform_)
        .concat(AffineTransform::translation(center_.x, center_.y));
}

void View::setNeedsDisplay() { setNeedsDisplayInRect(paintedBounds()); }

void View::setNeedsDisplayInRect(const Rect& rect) {
    Display& display = Display::shared();
    // When the whole display is due to be drawn again, a smaller mark adds nothing and the climb
    // is spared.
    if (rect.isEmpty() || display.isAllDirty()) return;
    const Window* w = shownWindow();
    if (!w) return;
    // A view that clips hides what its subviews paint outside it: that part changes nothing.
    Rect r = rect;
    // Each step maps the rectangle one level up and cuts it by that superview if it clips. At the
    // end it is in the root's coordinates, and shownWindow() has already found that root to be a
    // window.
    for (const View* v = this; v->superview_; v = v->superview_) {
        r = v->toSuperview().applyToRect(r);
        if (v->superview_->clips_) r = r.intersection(v->superview_->bounds_);
        if (r.isEmpty()) return;
    }
    display.invalidateWindowRect(*w, r, this);
}

void View::setNeedsDisplayOfTree() {
    // Asked before drawnExtent(), which may walk the whole subtree, so views off the screen cost
    // little to change.
    if (Display::shared().isAllDirty() || !shownWindow()) return;
    setNeedsDisplayInRect(drawnExtent());
}

Rect View::drawnExtent() const {
    Rect extent = paintedBounds();
    // A view that clips and paints its whole bounds covers whatever its subviews show: no need
    // to ask them (a scrolled list would ask every row).
    if (clips_ && extent == bounds_) return bounds_;
    // Layer rectangles are joined without conversion, as they are taken to be in this view's
    // coordinates; subviews have to be mapped first.
    for (auto& l : sublayers_)
        if (!l->isHidden()) extent = extent.unionWith(l->drawnRect());
    for (auto& v : subviews_) {
        if (v->hidden_ || v->alpha_ < 0.01) continue;
        extent = extent.unionWith(v->toSuperview().applyToRect(v->drawnExtent()));
    }
    return clips_ ? extent.intersection(bounds_) : extent;
}

void View::setClipsToBounds(bool c) {
    if (c == clips_) return;
    // The extent differs with clipping on and off. Marking on both sides of the change covers the
    // part outside the bounds that appears or disappears.
    setNeedsDisplayOfTree();
    clips_ = c;
    setNeedsDisplayOfTree();
}

Rect View::frame() const {
    if (transform_.isIdentity())
        return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(), bounds_.height()};
    // Boxed around the origin first and then moved to the centre. Bounds of 100 by 40 under a
    // quarter turn, centred at (50, 50), give the box {-20, -50, 40, 100} and the frame {30, 0,
    // 40, 100}.
    Rect r = transform_.applyToRect({-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height()});
    return r.offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& f) {
    Rect frame = f.standardized();
    Size old = bounds_.size;
    Size size = frame.size;
    // The reverse of frame(): under a quarter turn a frame of 40 by 100 has to give bounds of 100
    // by 40.
    if (!transform_.isIdentity()) {
        // Under a quarter turn the frame's sides are the bounds' sides exchanged.
        if (std::fabs(transform_.b) > std::fabs(transform_.a)) std::swap(size.width, size.height);
    }
    const bool moved = !(center_ == frame.center()) || !(old == size);
    if (!moved) return;
    setNeedsDisplayOfTree();
    center_ = frame.center();
    // Only the size is replaced; the bounds origin, and with it any scroll position, stays.
    bounds_.size = size;
    setNeedsDisplayOfTree();
    if (!(old == size)) {
        // Runs after the new size is stored, because resizeSubviews() reads it from bounds_.
        resizeSubviews(old);
        setNeedsLayoutFromGeometry();
    }
}

// The centre does not move, so without a transform a view going from 100 to 120 wide gains 10 on
// each side. A change of origin alone marks the view for drawing but starts no resizing or layout
// from here.
void View::setBounds(const Rect& b) {
    if (b == bounds_) return;
    Size old = bounds_.size;
    setNeedsDisplayOfTree();
    bounds_ = b;
    setNeedsDisplayOfTree();
    if (!(old == b.size)) {
        resizeSubviews(old);
        setNeedsLayoutFromGeometry();
    }
}

void View::setCenter(Point c) {
    if (c == center_) return;
    setNeedsDisplayOfTree();
    center_ = c;
    setNeedsDisplayOfTree();
}

// The bounds stay as they are, so subviews keep their sizes and no layout is asked for.
void View::setTransform(const AffineTransform& t) {
    if (t == transform_) return;
    setNeedsDisplayOfTree();
    transform_ = t;
    setNeedsDisplayOfTree();
}

// Marked before and after: whichever side shows the view draws it (or the ground under it).
void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    setNeedsDisplayOfTree();
    hidden_ = hidden;
    setNeedsDisplayOfTree();
}

void View::setAlpha(double a) {
    // Clamped before the comparison, so setting 1.5 on a view already at 1 counts as no change.
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_) return;
    setNeedsDisplayOfTree();
    alpha_ = a;
    setNeedsDisplayOfTree();
}

void View::setNeedsLayoutFromGeometry() {
    setNeedsLayout();
    // The superview's layoutSubviews() may place its other views by this one's size.
    if (superview_) superview_->setNeedsLayout();
}

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    // Works on a copy, since setFrame() is virtual and an override may change the list.
    for (auto& v : std::vector<ViewPtr>(subviews_)) v->autoresize(oldSize, bounds_.size);
}

namespace {

// Shares a change of the superview's length among the flexible parts of one axis, in proportion
// to their present lengths (evenly when they are all zero).
void share(double delta, bool flexA, double& a, bool flexB, double& b, bool flexC, double& c) {
    // For lengths 10, 80 and 10 and a delta of 100, all flexible, the parts become 20, 160 and 20.
    // If only the middle one is flexible it takes everything and becomes 180. With n at 0 the
    // early return also avoids a division by zero.
    int n = int(flexA) + int(flexB) + int(flexC);
    if (n == 0 || delta == 0) return;
    double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
    auto part = [&](bool flex, double v) { return !flex ? 0.0 : total > 0 ? delta * v / total : delta / n; };
    double da = part(flexA, a), db = part(flexB, b), dc = part(flexC, c);
    a += da, b += db, c += dc;
}

}  // namespace

void View::autoresize(Size oldSuper, Size newSuper) {
    unsigned m = autoresizing_;
    if (m == autoresizing::None) return;
    Rect f = frame();
    // The far margins are not stored anywhere, so they are worked out against the superview's old
    // size.
    double left = f.x(), width = f.width(), right = oldSuper.width - f.maxX();
    double top = f.y(), height = f.height(), bottom = oldSuper.height - f.maxY();
    share(newSuper.width - oldSuper.width, m & autoresizing::FlexibleLeftMargin, left, m & autoresizing::FlexibleWidth,
          width, m & autoresizing::FlexibleRightMargin, right);
    share(newSuper.height - oldSuper.height, m & autoresizing::FlexibleTopMargin, top, m & autoresizing::FlexibleHeight,
          height, m & autoresizing::FlexibleBottomMargin, bottom);
    // The far margins need no storing, as they follow from the other values. A fixed margin does
    // not give way: with 30 on each side of a width of 40, shrinking the superview from 100 to 50
    // makes the width -10, which is raised to 0.
    setFrame({left, top, std::max(0.0, width), std::max(0.0, height)});
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    // A tree whose root is not a Window answers nullptr.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::detach() {
    if (!superview_) return;
    // Marked while still attached, because the way up to the window is lost once superview_ is
    // cleared.
    setNeedsDisplayOfTree();
    View* parent = superview_;
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    auto& list = parent->subviews_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    // The superview's list may hold the last reference; this one keeps the view alive for the
    // notices that follow the erase.
    ViewPtr keep = it != list.end() ? *it : nullptr;
    if (it != list.end()) list.erase(it);
    superview_ = nullptr;
    didMoveToSuperview();
    notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // The view itself hears first, then its subviews, from a copy because a notice may change the
    // list.
    for (auto& v : std::vector<ViewPtr>(subviews_)) v->notifyMovedToWindow();
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    // Putting a view inside itself or inside one of its own descendants would make a loop in the
    // tree, and the climbs to the root would never end.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    ViewPtr keep = view;
    if (view->superview_ == this) {
        // Already a child here, so this is only a change of order and none of the move notices are
        // sent. The index counts places after the view has been taken out.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        subviews_.erase(it);
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        view->setNeedsDisplayOfTree();
        return;
    }
    view->detach();
    view->willMoveToSuperview(this);
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    // Set before the marking, which needs the superview to find the window. The notices come after
    // both sides are linked, so an override sees a finished tree.
    view->superview_ = this;
    view->setNeedsDisplayOfTree();
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->notifyMovedToWindow();
    view->setNeedsLayout();
}

void View::addSubview(const ViewPtr& view) {
    if (view && view->superview_ == this) {
        bringSubviewToFront(view.get());
        return;
    }
    insertSubview(view, subviews_.size());
}

void View::insertSubviewAbove(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [sibling](auto& p) { return p.get() == sibling; });
    // With an unknown sibling the view goes to the front.
    if (it == subviews_.end()) return addSubview(view);
    size_t index = size_t(it - subviews_.begin()) + 1;
    if (view && view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // Taking the view out moves later siblings down by one. With A, B, C, putting A above B
        // starts from index 2, which becomes 1, and the order ends as B, A, C.
        if (own < it) --index;
    }
    insertSubview(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [sibling](auto& p) { return p.get() == sibling; });
    // With an unknown sibling the view goes to the back.
    if (it == subviews_.end()) return insertSubview(view, 0);
    size_t index = size_t(it - subviews_.begin());
    if (view && view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // The same correction as above: with A, B, C, putting A below C turns index 2 into 1 and
        // gives B, A, C.
        if (own < it) --index;
    }
    insertSubview(view, index);
}

void View::removeFromSuperview() {
    // Keeps the view alive until detach() has returned. Unlike shared_from_this(), this gives null
    // instead of throwing when no shared pointer owns the view.
    auto keep = weak_from_this().lock();
    detach();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](auto& p) { return p.get() == view; });
    if (it == subviews_.end()) return;
    // Holds the view between the erase and the push, when the list no longer does.
    ViewPtr v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
    v->setNeedsDisplayOfTree();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](auto& p) { return p.get() == view; });
    if (it == subviews_.end()) return;
    ViewPtr v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    v->setNeedsDisplayOfTree();
}

View* View::viewWithTag(int tag) {
    // Tags start at 0, so a search for 0 stops at this view unless it was given another tag.
    if (tag_ == tag) return this;
    for (auto& v : subviews_)
        if (View* found = v->viewWithTag(tag)) return found;
    return nullptr;
}

bool View::isDescendantOf(const View* view) const {
    // The climb starts at the view itself, so a view counts as its own descendant.
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    Display::shared().scheduleLayout();
}

void View::layoutIfNeeded() {
    auto keep = weak_from_this().lock();
    // Bounded: a layout that keeps asking for itself cannot hold the pass.
    for (int i = 0; i < 4 && needsLayout_; ++i) {
        // Cleared before the call, so a request made inside layoutSubviews() is noticed and runs
        // another round, up to four.
        needsLayout_ = false;
        layoutSubviews();
    }
    needsLayout_ = false;
    // Subviews are visited even when this view needed no layout. The superview check skips those
    // that an earlier sibling's layout has removed.
    for (auto& v : std::vector<ViewPtr>(subviews_))
        if (v->superview_ == this) v->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    // The top left corner of the frame stays in place, so the centre moves when the size changes.
    setFrame({f.origin, s});
}

void View::draw(cairo_t*, const Rect&) {}

AffineTransform View::transformToWindow() const {
    // Own coordinates -> superview coordinates: shift by the bounds origin and half size, turn by
    // the transform around the centre, move to the centre.
    AffineTransform t;
    // Stops before the root, whose own centre and transform are not applied: window coordinates
    // are the root's bounds coordinates.
    for (const View* v = this; v && v->superview_; v = v->superview_) t = t.concat(v->toSuperview());
    return t;
}

Point View::convertPointTo(Point p, const View* to) const {
    Point w = transformToWindow().apply(p);
    return to ? to->transformToWindow().inverted().apply(w) : w;
}

Point View::convertPointFrom(Point p, const View* from) const {
    Point w = from ? from->transformToWindow().apply(p) : p;
    return transformToWindow().inverted().apply(w);
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
    AffineTransform t = transformToWindow();
    // concat() applies the left transform first: up to the window, then down into the other view.
    if (to) t = t.concat(to->transformToWindow().inverted());
    return t.applyToRect(r);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    // Without a source view the rectangle is taken as already in window coordinates.
    AffineTransform t = from ? from->transformToWindow() : AffineTransform{};
    t = t.concat(transformToWindow().inverted());
    return t.applyToRect(r);
}

bool View::pointInside(Point p, const Event*) const { return bounds_.contains(p); }

View* View::hitTest(Point p, const Event* event) {
    if (hidden_ || !isUserInteractionEnabled() || alpha_ < 0.01) return nullptr;
    // A point outside this view ends the search here, so a subview gets no touches on parts that
    // reach past its superview, even where they are drawn.
    if (!pointInside(p, event)) return nullptr;
    // Later subviews lie in front, so the search runs from the end of the list.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        Point local = child->convertPointFrom(p, this);
        if (View* hit = child->hitTest(local, event)) return hit;
    }
    return this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A recognizer serves one view at a time. Adding it again to the same view moves it to the end
    // of the list.
    if (View* old = g->view()) old->removeGestureRecognizer(g.get());
    g->view_ = this;
    recognizers_.push_back(g);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [g](auto& p) { return p.get() == g; });
    if (it == recognizers_.end()) return;
    (*it)->view_ = nullptr;
    recognizers_.erase(it);
}

Responder* View::nextResponder() const {
    // An owner that is gone is passed over and the chain continues with the superview.
    if (auto owner = owner_.lock()) return owner.get();
    return superview_;
}

bool View::isVisibleOnScreen() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_ || v->alpha_ < 0.01) return false;
    // Asks only for a window at the root, not whether the display is showing it, which
    // shownWindow() does check.
    return window() != nullptr;
}

// ---- animations ----

namespace {

// The settings of one block between begin and commit. Blocks may be nested: each begin pushes a
// record, and the setters change only the innermost.
struct AnimationRecord {
    std::string id;
    std::any context;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    AnimationTransition transition = AnimationTransition::None;
    std::weak_ptr<View> transitionView;
    std::weak_ptr<void> delegate;
    View::WillStart willStart;
    View::DidStop didStop;
};

std::vector<AnimationRecord>& openAnimations() {
    static std::vector<AnimationRecord> s;
    return s;
}
bool& animationsEnabledFlag() {
    static bool e = true;
    return e;
}

// Null when no block is open, which turns the setters below into no-ops. The pointer holds only
// until the stack next changes.
AnimationRecord* top() { return openAnimations().empty() ? nullptr : &openAnimations().back(); }

}  // namespace

void View::beginAnimations(const std::string& animationID, std::any context) {
    AnimationRecord r;
    r.id = animationID;
    r.context = std::move(context);
    openAnimations().push_back(std::move(r));
}

void View::commitAnimations() {
    if (openAnimations().empty()) return;
    // Taken off the stack before the rest runs, so the enclosing block is on top again.
    AnimationRecord r = std::move(openAnimations().back());
    openAnimations().pop_back();
    if (auto v = r.transitionView.lock()) {
        v->transition_ = r.transition;
        v->setNeedsDisplayOfTree();
        // With animations off the end is the present moment, so runningTransition() answers None
        // at once. Otherwise a delay of 0.1 and a duration of 0.2 end it 0.3 seconds from now.
        v->transitionEnd_ = Clock::now() + (animationsEnabledFlag() ? r.delay + r.duration : 0);
    }
    if (!r.willStart && !r.didStop) return;
    // Both callbacks share this record, which lives until the last of them has run.
    auto rec = std::make_shared<AnimationRecord>(std::move(r));
    if (rec->willStart) {
        RunLoop::main().post([rec] {
            // The delegate is looked up when the callback is due. A block that never set one has
            // an empty weak pointer, so its callbacks stay silent.
            if (rec->delegate.lock()) rec->willStart(rec->id, rec->context);
        });
    }
    if (rec->didStop) {
        double wait = animationsEnabledFlag() ? rec->delay + rec->duration : 0;
        Timer::scheduleOn(RunLoop::main(), wait, false, [rec](Timer&) {
            if (rec->delegate.lock()) rec->didStop(rec->id, true, rec->context);
        });
    }
}

void View::setAnimationDuration(double s) {
    if (auto* r = top()) r->duration = std::max(0.0, s);
}
void View::setAnimationDelay(double s) {
    if (auto* r = top()) r->delay = std::max(0.0, s);
}
void View::setAnimationCurve(AnimationCurve c) {
    if (auto* r = top()) r->curve = c;
}
void View::setAnimationDelegate(std::weak_ptr<void> d) {
    if (auto* r = top()) r->delegate = std::move(d);
}
void View::setAnimationWillStartSelector(WillStart call) {
    if (auto* r = top()) r->willStart = std::move(call);
}
void View::setAnimationDidStopSelector(DidStop call) {
    if (auto* r = top()) r->didStop = std::move(call);
}
void View::setAnimationTransition(AnimationTransition t, View* view, bool) {
    auto* r = top();
    if (!r || !view) return;
    r->transition = t;
    // self() needs a view owned by a shared pointer. Only a weak reference is kept, so a view gone
    // before the commit simply gets no transition.
    r->transitionView = view->self();
}
AnimationTransition View::runningTransition() const {
    // Nothing resets transition_ when the time is up; the clock alone decides whether it still
    // counts.
    return Clock::now() < transitionEnd_ ? transition_ : AnimationTransition::None;
}
void View::setAnimationsEnabled(bool e) { animationsEnabledFlag() = e; }
bool View::areAnimationsEnabled() { return animationsEnabledFlag(); }
int View::openAnimationCount() { return int(openAnimations().size()); }

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   double delay) {
    // The changes run before this call returns, and the duration only sets when completion
    // follows. The block stack is not used, so the static setters do not affect this form.
    // Negative times count as 0, and completion still comes through the timer when the wait is 0.
    if (changes) changes();
    if (!completion) return;
    double wait = animationsEnabledFlag() ? std::max(0.0, delay) + std::max(0.0, duration) : 0;
    Timer::scheduleOn(RunLoop::main(), wait, false, [completion = std::move(completion)](Timer&) { completion(true); });
}

}  // namespace kit
