#include "kit/ui/GestureRecognizer.h"

#include <cmath>

#include "kit/ui/View.h"

namespace kit {

Point GestureRecognizer::locationInView(const View* v) const {
    return v ? v->convertPointFrom(location_, nullptr) : location_;
}

void GestureRecognizer::handleTouch(const TouchPtr& touch, TouchPhase phase, const Event&) {
    if (!enabled_ || state_ == State::Failed || state_ == State::Recognized || state_ == State::Cancelled) return;
    location_ = touch->windowLocation();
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
    actionsDue_ = false;
}

void GestureRecognizer::setState(State s) {
    state_ = s;
    if (s == State::Recognized || s == State::Began || s == State::Changed) actionsDue_ = true;
}

void GestureRecognizer::sendDueActions() {
    if (!actionsDue_) return;
    actionsDue_ = false;
    auto keep = shared_from_this();
    for (auto& a : std::vector<Action>(actions_)) a(*this);
}

void TapGestureRecognizer::began(const Touch& t) { start_ = t.windowLocation(); }

void TapGestureRecognizer::moved(const Touch& t) {
    Point p = t.windowLocation();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > 10) setState(State::Failed);
}

void TapGestureRecognizer::ended(const Touch& t) {
    moved(t);
    if (state() == State::Failed) return;
    if (t.tapCount() >= taps_) setState(State::Recognized);
    else setState(State::Failed);
}

}  // namespace kit
