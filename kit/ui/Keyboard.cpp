/*
 * Works out whether the keyboard counts as up from the first responder and the hardware flag, and
 * tells observers when that changes. The state is shared by the whole process, and update() is
 * where a change is noticed and posted. Hold objects suspend update(), and the last one to go runs
 * it once for the net result.
 */
#include "kit/ui/Keyboard.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/HardwareKeyboard.h"
#include "kit/ui/Responder.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
bool shown = false;
bool hardware = false;
// Number of Hold objects alive; they may nest, and update() does nothing until it is back to 0.
int holds = 0;
Keyboard::Move last{Keyboard::kDuration, AnimationCurve::EaseInOut};

// The frame does not depend on shown, so hide notices carry the same raised frame as show notices.
void post(const char* name) {
    UserInfo info{{kKeyboardFrameEndUserInfoKey, Keyboard::frame()},
                  {kKeyboardAnimationDurationUserInfoKey, Keyboard::kDuration},
                  {kKeyboardAnimationCurveUserInfoKey, AnimationCurve::EaseInOut}};
    NotificationCenter::defaultCenter().post(name, {}, std::move(info));
}
}  // namespace

bool Keyboard::isShown() { return shown; }

void setHardwareKeyboard(bool attached) {
    if (hardware == attached) return;
    hardware = attached;
    Keyboard::update();
}

bool hasHardwareKeyboard() { return hardware; }

// Sits on the bottom edge at full width: in landscape on a screen 768 high, y is 768 - 352 = 416.
Rect Keyboard::frame() {
    const Size screen = Display::shared().screenSize();
    const double h = orientation::isPortrait(Display::shared().statusBarOrientation()) ? kPortraitHeight
                                                                                       : kLandscapeHeight;
    return {0, screen.height - h, screen.width, h};
}

void Keyboard::update() {
    if (holds > 0) return;
    const bool wanted = !hardware && dynamic_cast<TextInput*>(Responder::firstResponder().get()) != nullptr;
    if (wanted == shown) return;
    // Set before posting, so an observer asking isShown() gets the new state and a nested update()
    // with the same answer returns at once.
    shown = wanted;
    post(wanted ? kKeyboardWillShowNotification : kKeyboardWillHideNotification);
    post(wanted ? kKeyboardDidShowNotification : kKeyboardDidHideNotification);
}

bool Keyboard::endEditing(View* view, bool force) {
    auto first = Responder::firstResponder();
    auto* editing = dynamic_cast<View*>(first.get());
    // Nothing in the view is being edited, which counts as success.
    if (!editing || !view || !editing->isDescendantOf(view)) return true;
    if (editing->resignFirstResponder()) return true;
    if (!force) return false;
    detail::forgetFirstResponder();
    return true;
}

void Keyboard::animateAlongside(const Notification& notice, const std::function<void()>& changes) {
    const auto* duration = notice.info<double>(kKeyboardAnimationDurationUserInfoKey);
    const auto* curve = notice.info<AnimationCurve>(kKeyboardAnimationCurveUserInfoKey);
    // Recorded before the changes run, and even when there are none to run.
    last = {duration ? *duration : kDuration, curve ? *curve : AnimationCurve::EaseInOut};
    View::beginAnimations();
    View::setAnimationDuration(last.duration);
    View::setAnimationCurve(last.curve);
    if (changes) changes();
    View::commitAnimations();
}

Keyboard::Move Keyboard::lastMove() { return last; }

// Call with no Hold alive, since the count is zeroed beneath it. The last move is kept.
void Keyboard::resetForTesting() {
    detail::forgetFirstResponder();
    shown = false;
    hardware = false;
    holds = 0;
}

Keyboard::Hold::Hold() { ++holds; }
Keyboard::Hold::~Hold() {
    if (--holds == 0) update();
}

}  // namespace kit
