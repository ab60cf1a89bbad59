#pragma once
// Gesture recognisers watch the touches of their view (and its subviews) beside the views.
// Main thread only: touches, their actions and the long press's timer all run there.
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/Responder.h"

namespace kit {

class Timer;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible, Began, Changed, Recognized, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;
    // The action runs when the gesture is recognised; bind its target weakly.
    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    View* view() const { return view_; }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    // When set (the default), a recognised gesture cancels the touch in the view.
    bool cancelsTouchesInView() const { return cancels_; }
    void setCancelsTouchesInView(bool c) { cancels_ = c; }
    Point locationInView(const View* v) const;

    // Feeds one touch phase. A state change that sends the actions only marks them due: the
    // window first cancels the touch in the view (when the recogniser cancels touches), then
    // calls sendDueActions(), so the view hears touchesCancelled before the action runs.
    void handleTouch(const TouchPtr& touch, TouchPhase phase, const Event& event);
    void sendDueActions();
    virtual void reset();

protected:
    virtual void began(const Touch&) {}
    virtual void moved(const Touch&) {}
    virtual void ended(const Touch&) {}
    virtual void cancelled(const Touch&) { setState(State::Failed); }
    void setState(State s);
    // For a gesture that is recognised while no touch event is being delivered (a press held
    // long enough): the new state, then, as the window does during delivery, the view's touch is
    // cancelled (when the recogniser cancels touches) before the actions run. Nothing once the
    // touch is over.
    void changeStateBetweenEvents(State s);

private:
    friend class View;
    View* view_ = nullptr;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancels_ = true;
    Point location_;
    // The touch being watched, until reset.
    std::weak_ptr<Touch> touch_;
    bool actionsDue_ = false;
    std::vector<Action> actions_;
};

// A tap: the touch ends within 10 points of where it began.
class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(Action action = {}) {
        if (action) addTarget(std::move(action));
    }
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }

protected:
    void began(const Touch& t) override;
    void moved(const Touch& t) override;
    void ended(const Touch& t) override;

private:
    int taps_ = 1;
    Point start_;
};

// A swipe: once the finger stands kMinimumDistance points left or right of where it came down,
// and no more than half as far up or down, the gesture is recognised when that direction is
// allowed and fails otherwise. Straying up or down first, or lifting the finger short of the
// distance, fails it. Distances are measured in the view's coordinates, as the user sees them.
// Only left and right swipes are watched for: the carousels page sideways.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned { Right = 1u << 0, Left = 1u << 1 };
    static constexpr double kMinimumDistance = 50;

    explicit SwipeGestureRecognizer(unsigned direction = Right, Action action = {}) : direction_(direction) {
        if (action) addTarget(std::move(action));
    }
    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }

protected:
    void began(const Touch& t) override;
    void moved(const Touch& t) override;
    void ended(const Touch& t) override;

private:
    unsigned direction_;
    Point start_;
};

// A long press: the finger stays down, within `allowableMovement` points of where it began, for
// `minimumPressDuration` seconds of the kit clock. The gesture then begins (the view's touch is
// cancelled and the actions run), each later move is a change, and lifting the finger ends it
// (recognised, the actions run once more). Moving too far or lifting early fails it. The wait is
// a timer on the run loop of the thread that delivers the touches (the main thread).
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kDefaultPressDuration = 0.5;
    static constexpr double kDefaultMovement = 10;

    explicit LongPressGestureRecognizer(Action action = {}) {
        if (action) addTarget(std::move(action));
    }
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return pressDuration_; }
    void setMinimumPressDuration(double seconds) { pressDuration_ = seconds; }
    double allowableMovement() const { return movement_; }
    void setAllowableMovement(double points) { movement_ = points; }
    void reset() override;

protected:
    void began(const Touch& t) override;
    void moved(const Touch& t) override;
    void ended(const Touch& t) override;
    void cancelled(const Touch& t) override;

private:
    void pressHeld();
    void stopWaiting();

    double pressDuration_ = kDefaultPressDuration;
    double movement_ = kDefaultMovement;
    Point start_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace kit
