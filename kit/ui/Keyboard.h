#pragma once
// The on-screen keyboard. Nothing is drawn in its place (a desktop has its own keyboard), but the
// screens hear of it as they did on the device: will-show and did-show when a text input takes
// first responder while no keyboard is up, will-hide and did-hide when the last one gives it up.
// A change of hands between two inputs keeps the keyboard up and posts nothing. Main thread.
#include <functional>

#include "kit/ui/Geometry.h"

namespace kit {

class View;
struct Notification;
enum class AnimationCurve;

// What a responder that edits text hears as it takes and gives up first responder (the
// responder chain asks it before and tells it after). Answers default to yes.
class FocusHooks {
public:
    virtual ~FocusHooks() = default;
    virtual bool focusShouldBegin() { return true; }
    virtual void focusDidBegin() {}
    virtual bool focusShouldEnd() { return true; }
    virtual void focusDidEnd() {}
};

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// userInfo of every notice: the keyboard's frame at the end (Rect, on the screen as the user sees
// it), the duration of its move (double, seconds) and its curve (AnimationCurve).
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

namespace detail {
// Lets go of the first responder without asking it (a forced end of editing); defined with the
// responder chain.
void forgetFirstResponder();
}  // namespace detail

class Keyboard {
public:
    static constexpr double kLandscapeHeight = 352, kPortraitHeight = 264, kDuration = 0.25;

    static bool isShown();
    // The frame the keyboard takes (or would take) in the current orientation.
    static Rect frame();
    // Shows or hides the keyboard after the first responder changed; held while a responder
    // change is under way, so that a hand-over between two inputs posts nothing.
    static void update();
    // A window's end of editing: the first responder gives up the keyboard when it lies in the
    // view (a window); with force it goes even when it would rather stay. Answers whether no
    // responder in the view keeps it.
    static bool endEditing(View* view, bool force);
    // Makes the changes (a view's move out of the keyboard's way and back) one view animation
    // with the duration and curve the keyboard notice carries, the keyboard's own when it
    // carries none.
    static void animateAlongside(const Notification& notice, const std::function<void()>& changes);
    // The duration and curve of the last such move (what the front end's eye and tests read).
    struct Move {
        double duration;
        AnimationCurve curve;
    };
    static Move lastMove();
    // For tests: no first responder, no keyboard.
    static void resetForTesting();

    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
};

}  // namespace kit
