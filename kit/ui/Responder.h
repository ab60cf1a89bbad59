#pragma once
// Touches and the responder chain: a touch goes to the view it began in; what a responder does
// not handle it passes to its next responder (the superview, or the view's owner).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

class View;
class Window;
class GestureRecognizer;
namespace ui {
class Driver;
}

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // The view the touch began in, and its window.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // Location in a view's coordinates (window coordinates for nullptr).
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
    Point windowLocation() const { return location_; }

private:
    friend class Window;
    friend class ui::Driver;
    friend class GestureRecognizer;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    Point location_, previous_;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
    bool deliverToView_ = true;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

struct Event {
    TouchSet touches;
    double timestamp = 0;
};

// A remote-control event (headphone buttons, lock screen, media keys): type 2; subtypes 100 play,
// 101 pause, 102 stop, 103 play/pause toggle, 104 next, 105 previous, 106-109 seeking.
struct RemoteControlEvent {
    static constexpr int kTypeRemoteControl = 2;
    int type = kTypeRemoteControl;
    int subtype = 0;
};

class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder();
    virtual Responder* nextResponder() const { return nullptr; }

    // The defaults pass the touches up the chain.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // The default passes the event up the chain.
    virtual void remoteControlReceivedWithEvent(const RemoteControlEvent& event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<Responder> firstResponder();
};

// A responder that takes typed text (text fields and their kin).
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The return key; answers whether it was taken.
    virtual bool returnKey() { return false; }
};

}  // namespace kit
