/*
 * Passes touches and remote-control events up the chain of next responders and keeps track of who
 * has first responder. Two weak references hold that state, so neither keeps its responder alive.
 * A change of hands asks the newcomer's hooks first, then has the old holder resign, and only then
 * stores the new one.
 */
#include "kit/ui/Responder.h"

#include "kit/ui/Keyboard.h"
#include "kit/ui/RemoteControl.h"
#include "kit/ui/View.h"

namespace kit {
namespace {
std::weak_ptr<Responder>& first() {
    static std::weak_ptr<Responder> f;
    return f;
}
// The last responder that took first responder without editing text: the one that asked for
// remote-control events (a text field only borrows first responder while it edits).
std::weak_ptr<Responder>& remoteReceiver() {
    static std::weak_ptr<Responder> r;
    return r;
}
}  // namespace

Point Touch::locationInView(const View* v) const { return v ? v->convertPointFrom(location_, nullptr) : location_; }
Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFrom(previous_, nullptr) : previous_;
}

Responder::~Responder() = default;

void Responder::touchesBegan(const TouchSet& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event& e) {
    if (auto* n = nextResponder()) n->touchesCancelled(t, e);
}

void Responder::remoteControlReceivedWithEvent(const RemoteControlEvent& e) {
    if (auto* n = nextResponder()) n->remoteControlReceivedWithEvent(e);
}

bool Responder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto cur = first().lock();
    if (cur.get() == this) return true;
    // The hooks run foreign code that might release this responder.
    auto keep = weak_from_this().lock();
    auto* hooks = dynamic_cast<FocusHooks*>(this);
    if (hooks && !hooks->focusShouldBegin()) return false;
    // The keyboard hears of the change once the responders have changed hands.
    Keyboard::Hold hold;
    // The old holder may refuse, and then nothing changes. If it agrees, its focusDidEnd has run
    // before the new one is stored.
    if (cur && !cur->resignFirstResponder()) return false;
    first() = weak_from_this();
    // Resigning leaves this reference alone, so the receiver outlasts a text field's turn.
    if (!dynamic_cast<TextInput*>(this)) remoteReceiver() = weak_from_this();
    if (hooks) hooks->focusDidBegin();
    return true;
}

bool Responder::resignFirstResponder() {
    // Resigning without being first responder counts as success.
    if (first().lock().get() != this) return true;
    if (!canResignFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    auto* hooks = dynamic_cast<FocusHooks*>(this);
    if (hooks && !hooks->focusShouldEnd()) return false;
    Keyboard::Hold hold;
    // Cleared before the hook, so isFirstResponder already answers false inside focusDidEnd.
    first().reset();
    if (hooks) hooks->focusDidEnd();
    return true;
}

namespace detail {
// Takes first responder away without asking: neither canResignFirstResponder nor focusShouldEnd
// can stop it, but the hook still hears the end.
void forgetFirstResponder() {
    auto cur = first().lock();
    Keyboard::Hold hold;
    first().reset();
    if (auto* hooks = dynamic_cast<FocusHooks*>(cur.get())) hooks->focusDidEnd();
}
}  // namespace detail

bool Responder::isFirstResponder() const { return first().lock().get() == this; }

std::shared_ptr<Responder> Responder::firstResponder() { return first().lock(); }

std::shared_ptr<Responder> remoteControlReceiver() {
    auto cur = first().lock();
    if (cur && !dynamic_cast<TextInput*>(cur.get())) return cur;
    // With a text field editing and an earlier receiver alive, the earlier one gets the events;
    // once that is gone, the text field does.
    if (auto r = remoteReceiver().lock()) return r;
    return cur;
}

}  // namespace kit
