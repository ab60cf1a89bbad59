#pragma once
// A view whose bounds show a window onto a larger content area: the content offset is the
// bounds origin, so subviews laid out in content coordinates move as the offset changes. It
// clips to its bounds. Main thread.
//
// The finger drags the content; past either end of the content (widened by the inset) the
// content follows the finger at half its speed when the view bounces, and stops at the end
// when it does not. Letting go:
// - with the finger still (or never timed, as the driver's drag is) and the content within its
//   ends, the drag ends without deceleration;
// - with the finger moving at kStopSpeed or more, the content glides on, its speed falling at
//   the fixed rate kDecelerationRate (v(t) = v0 · e^(−k t)) until it is below kStopSpeed; a glide
//   that reaches an end overshoots it and springs back when the view bounces, and stops there
//   when it does not;
// - pulled past an end, the content settles back to it (the distance shrinking as e^(−w t));
// - with paging on, the content settles on the nearest page, or on the next one in the
//   direction of a flick of kPageFlickSpeed or more.
// Each such movement is a deceleration: the delegate hears did-end-dragging with
// willDecelerate true, will-begin-decelerating, did-scroll on every step (1/60 s of the clock)
// and did-end-decelerating. Everything is a function of the clock, so the manual clock replays
// it exactly. A touch that lands during a deceleration stops it (did-end-decelerating).
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class ScrollView;
class Timer;

// What a scroll view tells its delegate; every call is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
public:
    // Points a finger moves before a touch becomes a drag.
    static constexpr double kDragSlop = 10;
    // A glide's speed falls by this factor per second (0.998 per millisecond).
    static constexpr double kDecelerationRate = 2.002;
    // Below this speed (points per second) a glide stops, and a release does not glide.
    static constexpr double kStopSpeed = 10;
    // How fast a pulled or paged view settles: the distance left shrinks as e^(−kSettleRate t).
    static constexpr double kSettleRate = 10;
    // A release at this speed or more turns to the next page in its direction.
    static constexpr double kPageFlickSpeed = 300;
    // The time between two steps of a deceleration.
    static constexpr double kStepInterval = 1.0 / 60;
    // How long after the last move a release still counts the finger's speed, and how far back
    // that speed is measured.
    static constexpr double kVelocityWindow = 0.1;

    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    // Resizing the content (or the inset) brings an offset left outside the new ends back to
    // the nearest end, unless a drag or a deceleration is moving the content.
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Taken as given, inside the ends or not. A drag in progress goes on from the new offset; a
    // deceleration stops.
    void setContentOffset(Point offset);
    // Animated: the offset is taken at once (as every kit animation's end state) and the
    // delegate hears the scroll when the 0.3 s move ends; otherwise as above.
    void setContentOffset(Point offset, bool animated);
    // Room around the content: the offset runs from (−left, −top) to the content's far end plus
    // right and bottom.
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    // The smallest and largest offsets within the content and the inset.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    // A view that bounces lets these axes be dragged (and pulled) even when the content fits.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool p) { pagingEnabled_ = p; }
    // Flags kept for the screens that set them; the kit draws no indicators and has no
    // status-bar tap.
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }

    // A finger is on the view / has moved it past the slop (until the delegate has heard the
    // drag end) / the content moves on by itself.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // Whether a finger can move the content along each axis.
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // A turn of the mouse wheel: one drag by delta (content points), kept within the ends and
    // ending without deceleration.
    void scrollByWheel(Point delta);

    // Not retained.
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // A view that cannot scroll passes its touches up the responder chain.
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Whether a finger can move the content now.
    bool scrolls() const { return scrollEnabled_ && (canScrollHorizontally() || canScrollVertically()); }
    // Called whenever the offset has changed, before the delegate hears of it; subclasses that
    // keep views for what is in sight (tables) follow it here.
    virtual void contentOffsetDidChange() {}

private:
    // One axis of a deceleration: a glide, an overshoot past an end, a settle onto a target.
    struct Motion {
        enum class Phase { Done, Glide, Overshoot, Settle };
        Phase phase = Phase::Done;
        double start = 0;     // clock time the phase began
        double from = 0;      // position when it began
        double velocity = 0;  // points per second when it began
        double target = 0;    // the end a glide meets or overshoots, or where a settle ends
        double stopAt = 0;    // a glide: seconds until it stops or meets its end
        bool meetsEnd = false;
        bool bounces = true;
        // Position now; moves to the next phase when its time has come.
        double at(double now);
    };
    static Motion glide(double now, double from, double velocity, double lo, double hi, bool bounces);
    static Motion settle(double now, double from, double target);

    void tellScrolled();
    void moveTo(Point offset);
    // An offset given by the owner: a deceleration stops, a drag goes on from there.
    void takeOver(Point offset);
    // The offset a drag reaches with the finger moved by `translation` from where it began.
    Point dragOffset(Point translation) const;
    Point releaseVelocity(double now) const;
    void endDrag(double now);
    void startDecelerating(Motion x, Motion y);
    void step();
    void stopDecelerating();
    void keepWithinEnds();
    Point touchPoint(const Touch& t) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool showsVertical_ = true, showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;

    bool tracking_ = false, dragging_ = false, decelerating_ = false;
    // Where the finger came down (superview coordinates), where the content would stand with no
    // end holding it back, and how far the finger has moved since.
    Point touchStart_, rawStart_, translation_;
    // Recent finger positions and their times, for the speed at release.
    struct Sample {
        double time;
        Point at;
    };
    std::vector<Sample> samples_;
    Motion motionX_, motionY_;
    std::shared_ptr<Timer> stepTimer_;
};

}  // namespace kit
