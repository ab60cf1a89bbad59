/*
 * Turns the phases of a touch into gesture states and runs the actions those states call for.
 * handleTouch() records the touch and hands the phase to the recogniser's own hook, which
 * typically measures from the start point and calls setState(). That only marks the actions due;
 * sendDueActions() runs them afterwards. The long press also changes state from a timer, where
 * changeStateBetweenEvents() does both steps itself. Once failed, recognised or cancelled, a
 * recogniser ignores touches until reset().
 */
#include "kit/ui/GestureRecognizer.h"

#include <cmath>

#include "kit/core/Timer.h"
#include "kit/ui/View.h"

namespace kit {

Point GestureRecognizer::locationInView(const View* v) const {
    // location_ is in window coordinates, and without a view it is answered that way.
    return v ? v->convertPointFrom(location_, nullptr) : location_;
}

void GestureRecognizer::handleTouch(const TouchPtr& touch, TouchPhase phase, const Event&) {
    if (!enabled_ || state_ == State::Failed || state_ == State::Recognized || state_ == State::Cancelled) return;
    location_ = touch->windowLocation();
    touch_ = touch;
    // Holds the recogniser until the hook returns, even if the hook leads to its last other owner
    // letting go.
    auto keep = shared_from_this();
    switch (phase) {
        case TouchPhase::Began: began(*touch); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: moved(*touch); break;
        case TouchPhase::Ended: ended(*touch); break;
        case TouchPhase::Cancelled: cancelled(*touch); break;
    }
}

void GestureRecognizer::reset() {
    state_ = State::Possible;
    touch_.reset();
    actionsDue_ = false;
}

void GestureRecognizer::setState(State s) {
    state_ = s;
    // Failing or being cancelled marks nothing, but does not take back a mark set earlier.
    if (s == State::Recognized || s == State::Began || s == State::Changed) actionsDue_ = true;
}

void GestureRecognizer::sendDueActions() {
    if (!actionsDue_) return;
    // Cleared before the actions run, so a nested call does not send them twice. The loop walks a
    // copy, as an action may add another target.
    actionsDue_ = false;
    auto keep = shared_from_this();
    for (auto& a : std::vector<Action>(actions_)) a(*this);
}

void GestureRecognizer::changeStateBetweenEvents(State s) {
    auto touch = touch_.lock();
    if (!touch) return;
    auto keep = shared_from_this();
    setState(s);
    // deliverToView_ is cleared before the view is told, so the view gets this cancellation once
    // and a touch already withheld from it is skipped.
    if (cancels_ && touch->deliverToView_ && (s == State::Began || s == State::Recognized)) {
        touch->deliverToView_ = false;
        if (auto v = touch->view()) v->touchesCancelled(TouchSet{touch}, Event{{touch}, touch->timestamp()});
    }
    sendDueActions();
}

void TapGestureRecognizer::began(const Touch& t) { start_ = t.windowLocation(); }

void TapGestureRecognizer::moved(const Touch& t) {
    Point p = t.windowLocation();
    // A move of 6 across and 8 down is exactly 10 points and still a tap.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > 10) setState(State::Failed);
}

void TapGestureRecognizer::ended(const Touch& t) {
    // The release point is checked as well, since the finger may lift away from the last reported
    // move.
    moved(t);
    if (state() == State::Failed) return;
    if (t.tapCount() >= taps_) setState(State::Recognized);
    else setState(State::Failed);
}

// ---- SwipeGestureRecognizer ----

void SwipeGestureRecognizer::began(const Touch& t) { start_ = t.windowLocation(); }

void SwipeGestureRecognizer::moved(const Touch& t) {
    if (state() != State::Possible) return;
    const View* v = view();
    // Both points are converted, so in a turned view sideways means sideways to that view.
    const Point from = v ? v->convertPointFrom(start_, nullptr) : start_;
    const Point to = v ? v->convertPointFrom(t.windowLocation(), nullptr) : t.windowLocation();
    const double dx = to.x - from.x, dy = std::abs(to.y - from.y);
    const unsigned way = dx > 0 ? Right : Left;
    // With 20 across, 30 down fails at once (over 25 and over 10); with 80 across, 30 down is
    // still allowed (under 40).
    if (dy > kMinimumDistance / 2 && dy > std::abs(dx) / 2) {
        setState(State::Failed);
        return;
    }
    if (std::abs(dx) < kMinimumDistance) return;
    setState((direction_ & way) && dy <= std::abs(dx) / 2 ? State::Recognized : State::Failed);
}

void SwipeGestureRecognizer::ended(const Touch& t) {
    // The release point may itself complete the swipe; if it leaves the matter open, the gesture
    // fails.
    moved(t);
    if (state() == State::Possible) setState(State::Failed);
}

// ---- LongPressGestureRecognizer ----

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopWaiting(); }

void LongPressGestureRecognizer::stopWaiting() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::reset() {
    stopWaiting();
    GestureRecognizer::reset();
}

void LongPressGestureRecognizer::began(const Touch& t) {
    start_ = t.windowLocation();
    stopWaiting();
    // The timer holds the recogniser weakly, so a waiting press does not keep it alive.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = Timer::schedule(pressDuration_, false, [weak](Timer&) {
        if (auto me = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) me->pressHeld();
    });
}

void LongPressGestureRecognizer::pressHeld() {
    timer_.reset();
    // A view taken off the screen meanwhile starts nothing.
    if (state() != State::Possible || !view() || !view()->window()) return;
    changeStateBetweenEvents(State::Began);
}

void LongPressGestureRecognizer::moved(const Touch& t) {
    // Once the press has begun, the movement limit no longer applies: the finger may drag any
    // distance, and each move sends the actions.
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
        return;
    }
    Point p = t.windowLocation();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > movement_) {
        stopWaiting();
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::ended(const Touch&) {
    stopWaiting();
    // Lifting before the timer fires fails the press, and stopping the timer first keeps it from
    // starting afterwards.
    setState(state() == State::Began || state() == State::Changed ? State::Recognized : State::Failed);
}

void LongPressGestureRecognizer::cancelled(const Touch&) {
    stopWaiting();
    // A press already under way ends as Cancelled, which marks no actions due, unlike a normal
    // lift.
    setState(state() == State::Began || state() == State::Changed ? State::Cancelled : State::Failed);
}

}  // namespace kit
