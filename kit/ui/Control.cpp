/*
 * Turns touches into state changes and events. A touch on an enabled control starts tracking,
 * moves update the highlight, and an end or a cancel stops it; without tracking the later phases
 * do nothing. Flags are set before actions run, so an action sees the new state.
 */
#include "kit/ui/Control.h"

namespace kit {

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(std::weak_ptr<void> target, Action action, unsigned events) {
    if (!action || events == 0) return;
    // An empty weak pointer means "no target": the action always runs.
    std::weak_ptr<void> none;
    // An expired pointer still has its owner, so owner_before tells it from one that was never
    // set; expired() is true for both.
    bool has = target.owner_before(none) || none.owner_before(target);
    targets_.push_back({std::move(target), has, std::move(action), events});
}

size_t Control::targetCount(unsigned events) const {
    size_t n = 0;
    for (auto& t : targets_)
        if (t.events & events) ++n;
    return n;
}

void Control::sendActionsForControlEvents(unsigned events) {
    // An action may drop the last reference to this control or change its targets, so the control
    // is held and a copy of the list is walked. A target removed meanwhile still gets this event
    // if it is alive.
    auto keep = weak_from_this().lock();
    for (auto& t : std::vector<Target>(targets_)) {
        if (!(t.events & events)) continue;
        std::shared_ptr<void> alive;
        if (t.hasTarget) {
            alive = t.target.lock();
            if (!alive) continue;
        }
        t.action(this);
    }
}

void Control::setEnabled(bool e) {
    // Disabling again goes through when a highlight is left to clear.
    if (e == enabled_ && (e || !highlighted_)) return;
    enabled_ = e;
    if (!e) highlighted_ = false;
    stateChanged();
}

void Control::setSelected(bool s) {
    if (s == selected_) return;
    selected_ = s;
    stateChanged();
}

void Control::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    stateChanged();
}

unsigned Control::state() const {
    unsigned s = control_state::Normal;
    if (highlighted_) s |= control_state::Highlighted;
    if (!enabled_) s |= control_state::Disabled;
    if (selected_) s |= control_state::Selected;
    return s;
}

// A disabled control takes the touch and does nothing with it.
void Control::touchesBegan(const TouchSet& touches, const Event&) {
    if (!enabled_ || touches.empty()) return;
    tracking_ = true;
    inside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(control_event::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&) {
    if (!tracking_ || touches.empty()) return;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    unsigned ev = inside ? control_event::TouchDragInside : control_event::TouchDragOutside;
    // Leaving the control sends TouchDragOutside and TouchDragExit together, 8 | 32 = 40, in one
    // call; an action registered for both runs once.
    if (inside != inside_) ev |= inside ? control_event::TouchDragEnter : control_event::TouchDragExit;
    inside_ = inside;
    if (highlighted_ != inside) setHighlighted(inside);
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const TouchSet& touches, const Event&) {
    if (!tracking_ || touches.empty()) return;
    tracking_ = false;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    setHighlighted(false);
    sendActionsForControlEvents(inside ? control_event::TouchUpInside : control_event::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event&) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(control_event::TouchCancel);
}

}  // namespace kit
