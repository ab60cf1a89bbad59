/*
 * Scrolls by moving the origin of the view's bounds, with moveTo placing the content and telling
 * the delegate for finger, wheel and timer alike. A drag runs from touchesBegan through
 * touchesMoved to endDrag, which turns the speed at release into one motion per axis; a repeating
 * timer then calls step until both are done. During a drag the offset is worked out from the whole
 * finger travel since the start, so resistance at the ends does not add up. Delegate calls can
 * change insets or stop the motion, so the state is read again after them.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "kit/core/Clock.h"
#include "kit/core/Timer.h"

namespace kit {

namespace {
constexpr double kScrollAnimationDuration = 0.3;
// A settle or an overshoot ends when it is this close to its end.
constexpr double kRestDistance = 0.5;
// How many finger positions a drag keeps for the speed at release.
constexpr size_t kMaxSamples = 32;

// With the view bouncing, past an end the content moves at half the finger's speed.
double rubber(double raw, double lo, double hi, bool bounces) {
    // The inner max keeps the range valid for clamp should hi lie below lo.
    if (!bounces) return std::clamp(raw, lo, std::max(lo, hi));
    // With lo 0, a raw offset of -40 shows as -20; with hi 500, a raw 560 shows as 530.
    if (raw < lo) return lo - (lo - raw) / 2;
    if (raw > hi) return hi + (raw - hi) / 2;
    return raw;
}

// The inverse of rubber: a shown -20 goes back to -40. A finger that catches stretched content
// starts from this raw value, or the content would jump on the first move.
double unrubber(double offset, double lo, double hi, bool bounces) {
    if (!bounces) return offset;
    if (offset < lo) return lo - 2 * (lo - offset);
    if (offset > hi) return hi + 2 * (offset - hi);
    return offset;
}
}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
    // The timer repeats and holds the view only weakly, so it has to be stopped here.
    if (stepTimer_) stepTimer_->invalidate();
}

// A top inset of 20 gives -20: at rest the content's top may stand 20 points below the view's top.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    const Point lo = minimumContentOffset();
    const Rect b = bounds();
    // Content shorter than the view gets equal ends, so clamping to them stays valid: height 100
    // in a view of 400 with a top inset of 20 gives max(-20, -300) = -20.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width()),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height())};
}

bool ScrollView::canScrollHorizontally() const {
    return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() ||
           (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::canScrollVertically() const {
    return contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() ||
           (bounces_ && alwaysBounceVertical_);
}

void ScrollView::setContentSize(Size s) {
    contentSize_ = s;
    keepWithinEnds();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    keepWithinEnds();
}

void ScrollView::keepWithinEnds() {
    // A drag or deceleration may stand past an end on purpose. Clamping then would make the
    // content jump; its release or last step brings it back.
    if (dragging_ || decelerating_) return;
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    const Point o = contentOffset();
    moveTo({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)});
}

void ScrollView::moveTo(Point offset) {
    Rect b = bounds();
    // An unchanged offset tells nobody, which also ends the recursion when a delegate sets the
    // same offset again from its callback.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    contentOffsetDidChange();
    tellScrolled();
}

void ScrollView::takeOver(Point offset) {
    // An offset set from code ends a deceleration; otherwise the next timer step would overwrite
    // it.
    if (decelerating_) stopDecelerating();
    if (!dragging_) return;
    // The finger goes on moving the content from where it now stands.
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Chosen so that dragOffset with the present translation gives this offset. With the finger at
    // -30 and an offset of 200 set within the ends, the start becomes 170; at -40 the content
    // stands at 210.
    rawStart_ = {unrubber(offset.x, lo.x, hi.x, bounces_) + translation_.x,
                 unrubber(offset.y, lo.y, hi.y, bounces_) + translation_.y};
}

void ScrollView::setContentOffset(Point offset) {
    takeOver(offset);
    moveTo(offset);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    takeOver(offset);
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    // The delegate hears of the scroll once, when the animation completes, and the weak reference
    // lets the view go before that.
    std::weak_ptr<View> weak = self();
    animate(kScrollAnimationDuration, [this, b] { setBounds(b); }, [weak](bool) {
        if (auto v = std::static_pointer_cast<ScrollView>(weak.lock())) v->tellScrolled();
    });
    contentOffsetDidChange();
}

void ScrollView::tellScrolled() {
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

// ---- the finger ----

Point ScrollView::touchPoint(const Touch& t) const { return t.locationInView(superview()); }

void ScrollView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!scrolls() || touches.empty()) return View::touchesBegan(touches, event);
    // A touch catches moving content where it stands.
    if (decelerating_) stopDecelerating();
    tracking_ = true;
    dragging_ = false;
    // Measured in the superview's coordinates: the view's own shift with each scroll and would
    // feed the content's movement back into the finger's.
    touchStart_ = touchPoint(*touches.front());
    translation_ = {};
    const Point lo = minimumContentOffset(), hi = maximumContentOffset(), o = contentOffset();
    rawStart_ = {unrubber(o.x, lo.x, hi.x, bounces_), unrubber(o.y, lo.y, hi.y, bounces_)};
    samples_.assign(1, Sample{touches.front()->timestamp(), touchStart_});
}

Point ScrollView::dragOffset(Point translation) const {
    const Point lo = minimumContentOffset(), hi = maximumContentOffset(), o = contentOffset();
    // The content moves against the finger, so the travel is subtracted. An axis that cannot
    // scroll keeps its offset.
    return {canScrollHorizontally() ? rubber(rawStart_.x - translation.x, lo.x, hi.x, bounces_) : o.x,
            canScrollVertically() ? rubber(rawStart_.y - translation.y, lo.y, hi.y, bounces_) : o.y};
}

void ScrollView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!tracking_ || touches.empty()) return View::touchesMoved(touches, event);
    const Point p = touchPoint(*touches.front());
    if (samples_.size() >= kMaxSamples) samples_.erase(samples_.begin());
    samples_.push_back({touches.front()->timestamp(), p});
    translation_ = {p.x - touchStart_.x, p.y - touchStart_.y};
    if (!dragging_) {
        // Only travel along an axis that can scroll counts, so a sideways move over a list that
        // scrolls only vertically starts no drag.
        const double along = std::hypot(canScrollHorizontally() ? translation_.x : 0,
                                        canScrollVertically() ? translation_.y : 0);
        if (along <= kDragSlop) return;
        // Set before the delegate is told, so that an offset it sets in the callback goes through
        // takeOver and the drag continues from there.
        dragging_ = true;
        if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
    }
    // Uses the whole travel, the slop included, so the content catches up with the finger when the
    // drag starts.
    moveTo(dragOffset(translation_));
}

void ScrollView::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!tracking_ || touches.empty()) return View::touchesEnded(touches, event);
    const Point p = touchPoint(*touches.front());
    samples_.push_back({touches.front()->timestamp(), p});
    endDrag(touches.front()->timestamp());
}

void ScrollView::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (!tracking_) return View::touchesCancelled(touches, event);
    // Without samples the release speed is zero: a cancelled touch does not glide, though it may
    // still settle onto an end or a page.
    samples_.clear();
    endDrag(Clock::now());
}

Point ScrollView::releaseVelocity(double now) const {
    // The finger's speed over its last kVelocityWindow seconds; a finger that rested longer than
    // that before lifting has none. Untimed moves (all at one instant) carry no speed.
    if (samples_.empty()) return {};
    const Sample& last = samples_.back();
    if (now - last.time > kVelocityWindow) return {};
    const Sample* first = &last;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        // The tiny allowance keeps a sample exactly at the window's edge from being lost to
        // rounding.
        if (last.time - it->time > kVelocityWindow + 1e-9) break;
        first = &*it;
    }
    const double dt = last.time - first->time;
    // Also the case of a single sample; dividing would give an infinite or undefined speed.
    if (dt <= 0) return {};
    // The content moves against the finger.
    return {-(last.at.x - first->at.x) / dt, -(last.at.y - first->at.y) / dt};
}

void ScrollView::endDrag(double now) {
    tracking_ = false;
    // A touch that stayed within the slop was no drag, so the delegate hears no end and nothing
    // moves.
    if (!dragging_) return;
    const Point v = releaseVelocity(now);
    // Run twice: once to tell the delegate whether a deceleration will follow, and again after it
    // has answered, with the ends as they then are.
    auto motions = [&](double t) {
        const Point lo = minimumContentOffset(), hi = maximumContentOffset(), o = contentOffset();
        const Rect b = bounds();
        auto axis = [&](bool scrollable, double at, double speed, double l, double h, double page) {
            if (!scrollable) return Motion{.from = at};
            if (pagingEnabled_ && page > 0) {
                // With pages of 320 and an offset of 400, current is 1.25: a fast forward flick
                // goes to page 2 (640), a fast backward one to page 1 (320), and a slow release
                // rounds to page 1. The clamp below stops a short last page at the end.
                const double current = at / page;
                double n = speed >= kPageFlickSpeed    ? std::floor(current) + 1
                           : speed <= -kPageFlickSpeed ? std::ceil(current) - 1
                                                       : std::round(current);
                return settle(t, at, std::clamp(n * page, l, h));
            }
            // Content let go past an end goes back to it, whatever speed the finger had.
            if (at < l - kRestDistance / 2 || at > h + kRestDistance / 2) return settle(t, at, std::clamp(at, l, h));
            return glide(t, at, speed, l, h, bounces_);
        };
        return std::pair{axis(canScrollHorizontally(), o.x, v.x, lo.x, hi.x, b.width()),
                         axis(canScrollVertically(), o.y, v.y, lo.y, hi.y, b.height())};
    };
    auto moving = [](const std::pair<Motion, Motion>& m) {
        return m.first.phase != Motion::Phase::Done || m.second.phase != Motion::Phase::Done;
    };
    const bool willDecelerate = moving(motions(now));
    // Still dragging while the delegate hears the end: an inset it sets then leaves the content
    // where the finger let it go, for the deceleration to settle.
    if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, willDecelerate);
    dragging_ = false;
    // A touch that began during the delegate's call now owns the content, so no deceleration may
    // start under it.
    if (!willDecelerate || tracking_) return;
    // The delegate may have changed the inset (a refresh header holding itself in view).
    auto m = motions(Clock::now());
    startDecelerating(m.first, m.second);
}

// ---- decelerating ----

ScrollView::Motion ScrollView::glide(double now, double from, double velocity, double lo, double hi, bool bounces) {
    Motion m{.start = now, .from = from};
    // Too slow to glide: the content stays where it was let go.
    if (std::abs(velocity) < kStopSpeed) return m;
    const double k = kDecelerationRate;
    m.phase = Motion::Phase::Glide;
    m.velocity = velocity;
    m.bounces = bounces;
    // The speed falls as v·e^(−k·t); this is when it reaches kStopSpeed.
    m.stopAt = std::log(std::abs(velocity) / kStopSpeed) / k;
    // Where the glide would meet the end it heads for: from + v/k (1 − e^(−k t)) = end.
    const double end = velocity > 0 ? hi : lo;
    // This is e^(−k·t) at the meeting. If k were 2 and the speed 400, an end 100 away gives 0.5,
    // met after ln 2 / 2 = 0.35 s; one 300 away gives -0.5, out of reach. Above 1 the end lies
    // behind the start.
    const double room = 1 - (end - from) * k / velocity;
    if (room > 0 && room <= 1) {
        const double meet = -std::log(room) / k;
        // An end it would reach only after slowing to the stop speed does not count as met.
        if (meet < m.stopAt) {
            m.stopAt = meet;
            m.meetsEnd = true;
            m.target = end;
        }
    }
    return m;
}

ScrollView::Motion ScrollView::settle(double now, double from, double target) {
    // Near enough to jump straight to the target, with no motion to run.
    if (std::abs(from - target) < kRestDistance) return Motion{.from = target};
    return Motion{.phase = Motion::Phase::Settle, .start = now, .from = from, .target = target};
}

// Answers the place at `now` and moves the motion on through its phases, so it changes the object
// and expects times that do not go back. The loop lets one late call pass through several phases,
// such as a glide that ended and the overshoot after it.
double ScrollView::Motion::at(double now) {
    const double w = kSettleRate;
    for (;;) {
        const double t = std::max(0.0, now - start);
        switch (phase) {
            case Phase::Done: return from;
            case Phase::Glide: {
                const double k = kDecelerationRate;
                if (t < stopAt) return from + velocity / k * (1 - std::exp(-k * t));
                // Speed and end are worked out before start, from and velocity are overwritten,
                // since both depend on the old values.
                const double speed = velocity * std::exp(-k * stopAt);
                const double end = meetsEnd ? target : from + velocity / k * (1 - std::exp(-k * stopAt));
                // The next phase starts when the glide ended, not at this call, so a late timer
                // step loses no time.
                start += stopAt;
                from = end;
                if (meetsEnd && bounces) {
                    // Past the end it runs out like a critically damped spring and comes back.
                    phase = Phase::Overshoot;
                    velocity = speed;
                } else {
                    phase = Phase::Done;
                }
                continue;
            }
            case Phase::Overshoot: {
                // Swings out and back: the distance peaks at t = 1/w. If w were 10 and the speed
                // 1000, that would be about 36.8 points after 0.1 s.
                const double x = velocity * t * std::exp(-w * t);
                // The distance is also near zero at the start, so rest counts only once the peak
                // has passed.
                if (t >= 1 / w && std::abs(x) < kRestDistance) {
                    phase = Phase::Done;
                    continue;
                }
                return from + x;
            }
            case Phase::Settle: {
                const double x = (from - target) * std::exp(-w * t);
                if (std::abs(x) < kRestDistance) {
                    phase = Phase::Done;
                    // Done answers `from`, so this lands the content exactly on the target.
                    from = target;
                    continue;
                }
                return target + x;
            }
        }
    }
}

void ScrollView::startDecelerating(Motion x, Motion y) {
    motionX_ = x;
    motionY_ = y;
    decelerating_ = true;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
    // The delegate may have stopped the deceleration in its callback, and a timer that already
    // runs serves the new motions too.
    if (!decelerating_ || stepTimer_) return;
    std::weak_ptr<View> weak = self();
    stepTimer_ = Timer::schedule(kStepInterval, true, [weak](Timer& t) {
        auto v = std::static_pointer_cast<ScrollView>(weak.lock());
        // The view is gone, so the repeating timer ends itself.
        if (!v) return t.invalidate();
        v->step();
    });
}

void ScrollView::step() {
    const double now = Clock::now();
    // Both axes are read at one time, so a diagonal path stays true.
    const Point at{motionX_.at(now), motionY_.at(now)};
    moveTo(at);
    if (!decelerating_) return;  // the delegate stopped it
    if (motionX_.phase != Motion::Phase::Done || motionY_.phase != Motion::Phase::Done) return;
    // The ends may have moved meanwhile (an inset changed): settle onto them before stopping.
    const Point lo = minimumContentOffset(), hi = maximumContentOffset(), o = contentOffset();
    const Point within{std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
    if (std::abs(within.x - o.x) >= kRestDistance || std::abs(within.y - o.y) >= kRestDistance) {
        // An axis already within its ends gets a motion that is done at once; the timer goes on
        // until the other has settled.
        motionX_ = settle(now, o.x, within.x);
        motionY_ = settle(now, o.y, within.y);
        return;
    }
    // Removes the last remainder below kRestDistance, so the content rests exactly within its
    // ends.
    moveTo(within);
    stopDecelerating();
}

void ScrollView::stopDecelerating() {
    if (stepTimer_) {
        stepTimer_->invalidate();
        stepTimer_.reset();
    }
    // Timer and motions are cleared before the delegate hears of the end, so it can start a new
    // scroll from its callback. With no deceleration running it hears nothing.
    motionX_ = motionY_ = Motion{};
    if (!decelerating_) return;
    decelerating_ = false;
    if (auto d = delegate_.lock()) d->scrollViewDidEndDecelerating(*this);
}

// ---- the wheel ----

void ScrollView::scrollByWheel(Point delta) {
    // A finger on the view takes precedence over the wheel.
    if (!scrolls() || tracking_) return;
    if (decelerating_) stopDecelerating();
    // Each wheel step is a whole short drag for the delegate. While the flag is set, an inset
    // changed in a callback does not clamp the content.
    dragging_ = true;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
    // Read after the delegate's call, which may have moved the content or its ends.
    const Point lo = minimumContentOffset(), hi = maximumContentOffset(), o = contentOffset();
    // The wheel stops at the ends and does not stretch past them, so nothing has to settle and the
    // delegate is told that no deceleration follows.
    moveTo({canScrollHorizontally() ? std::clamp(o.x + delta.x, lo.x, hi.x) : o.x,
            canScrollVertically() ? std::clamp(o.y + delta.y, lo.y, hi.y) : o.y});
    if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, false);
    dragging_ = false;
}

}  // namespace kit
