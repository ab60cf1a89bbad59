/*
 * Keeps the flags, alignment and targets that tappable views share. Touch handlers and setters
 * change the flags, stateChanged() tells the subclass, and valueForState() lets it pick what to
 * show for the new state. Actions are kept with a weak reference to their target, so registering
 * one does not keep the target alive.
 */
#pragma once
// Controls: states, touch tracking and target-action pairs.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

namespace control_event {
// One bit an event, so that several can be joined in one mask. AllTouchEvents covers bits 0 to 11:
// it takes in the touch events but neither ValueChanged nor the editing ones.
enum : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x0FFFu,
};
}

namespace control_state {
// Normal is the absence of bits: it works as a map key, but testing a state with & Normal gives 0
// every time.
enum : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
}

enum class ContentHorizontalAlignment { Center = 0, Left, Right, Fill };
enum class ContentVerticalAlignment { Center = 0, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void(Control*)>;

    explicit Control(const Rect& frame = {});

    // The action runs for the events while the target lives (a gone target makes it a no-op).
    void addTarget(std::weak_ptr<void> target, Action action, unsigned events);
    template <class T, class Sender>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Sender*), unsigned events) {
        // The raw pointer avoids an owning reference inside the action. It is used only after
        // sendActionsForControlEvents has locked the weak pointer, which keeps the target alive
        // during the call. A control that is not a Sender reaches the method as null.
        T* raw = target.get();
        addTarget(std::weak_ptr<void>(target), [raw, method](Control* c) { (raw->*method)(dynamic_cast<Sender*>(c)); },
                  events);
    }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
        T* raw = target.get();
        addTarget(std::weak_ptr<void>(target), [raw, method](Control*) { (raw->*method)(); }, events);
    }
    // An action bound to nothing: it always runs.
    void addAction(Action action, unsigned events) { addTarget(std::weak_ptr<void>{}, std::move(action), events); }
    void removeAllTargets() { targets_.clear(); }
    size_t targetCount(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    bool isTracking() const { return tracking_; }
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Called by the setters after the flag has changed, so state() already gives the new value.
    virtual void stateChanged() {}

    // The value kept for a state: an exact match, else (for combined states) the selected, then
    // the disabled value, else the normal one.
    template <class T>
    static std::optional<T> valueForState(const std::map<unsigned, T>& m, unsigned state) {
        // With values for Normal and Selected, state 5 (highlighted and selected) has no exact
        // match and takes the Selected one, while state 1 takes Normal. With Normal and Disabled,
        // state 6 (disabled and selected) finds no Selected entry and takes Disabled.
        auto it = m.find(state);
        if (it != m.end()) return it->second;
        // Highlighted while selected falls back to the selected value, then normal.
        if (state & control_state::Selected) {
            it = m.find(control_state::Selected);
            if (it != m.end()) return it->second;
        }
        if (state & control_state::Disabled) {
            it = m.find(control_state::Disabled);
            if (it != m.end()) return it->second;
        }
        it = m.find(control_state::Normal);
        if (it != m.end()) return it->second;
        // Without even a normal value the caller supplies its own default.
        return std::nullopt;
    }

private:
    struct Target {
        std::weak_ptr<void> target;
        // Kept apart because a failed lock cannot tell a target that has gone, whose action is
        // skipped, from one that was never given, whose action still runs.
        bool hasTarget;
        Action action;
        unsigned events;
    };
    // Actions run in the order they were added; the same one added twice runs twice.
    std::vector<Target> targets_;
    // inside_ holds where the tracked touch was last, for telling when it crosses the edge; each
    // new touch sets it to true.
    bool enabled_ = true, selected_ = false, highlighted_ = false, tracking_ = false, inside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace kit
