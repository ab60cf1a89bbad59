/*
 * Plays the user's part: it looks up views by label or text, sends made-up touches, wheel turns
 * and keys to them, and can take a picture of the result. Gestures are built on send(), which
 * keeps one touch from its beginning to its end. Input that was delivered is followed by settle(),
 * so that posted work and layout have had their turn before the caller looks again.
 */
#include "kit/ui/Driver.h"

#include "kit/core/RunLoop.h"
#include "kit/core/Utf16.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// Lists front to back: children come before their parent and later siblings before earlier ones,
// so P with subviews A and B gives B, A, P. A hidden or nearly transparent view takes its whole
// subtree out.
void collect(const ViewPtr& v, std::vector<ViewPtr>& out) {
    if (v->isHidden() || v->alpha() < 0.01) return;
    auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) collect(*it, out);
    out.push_back(v);
}

// A button's title label is the button's text, not a text of its own.
bool isButtonTitle(const View& v) { return dynamic_cast<const Label*>(&v) && dynamic_cast<const Button*>(v.superview()); }

}  // namespace

std::vector<ViewPtr> Driver::visibleViews() const {
    // Layout may still move, add or hide views, so it runs before they are gathered.
    Display::shared().layoutPass();
    std::vector<ViewPtr> out;
    for (auto& w : Display::shared().windowsFrontToBack())
        if (!w->isHidden()) collect(w, out);
    return out;
}

std::vector<ViewPtr> Driver::findAll(const std::string& label) const {
    std::vector<ViewPtr> out;
    for (auto& v : visibleViews())
        if (v->accessibilityLabel() == label) out.push_back(v);
    return out;
}

std::vector<ViewPtr> Driver::findAllText(const std::string& text) const {
    std::vector<ViewPtr> out;
    // An empty search text matches nothing, or it would find each view without text.
    for (auto& v : visibleViews())
        if (!isButtonTitle(*v) && !text.empty() && v->visibleText() == text) out.push_back(v);
    return out;
}

ViewPtr Driver::find(const std::string& label, size_t index) const {
    auto all = findAll(label);
    // The index counts from the front; one past the end gives null.
    return index < all.size() ? all[index] : nullptr;
}

ViewPtr Driver::findText(const std::string& text, size_t index) const {
    auto all = findAllText(text);
    return index < all.size() ? all[index] : nullptr;
}

std::vector<std::string> Driver::visibleTexts() const {
    std::vector<std::string> out;
    for (auto& v : visibleViews())
        if (!isButtonTitle(*v) && !v->visibleText().empty()) out.push_back(v->visibleText());
    return out;
}

void Driver::send(Point p, TouchPhase phase) {
    if (phase == TouchPhase::Began) {
        touch_ = std::make_shared<Touch>();
        // The front-most shown window that has a view under the point takes the touch.
        std::shared_ptr<Window> target;
        for (auto& w : Display::shared().windowsFrontToBack()) {
            if (w->isHidden()) continue;
            if (w->hitTest(w->fromDeviceSpace(p), nullptr)) {
                target = w;
                break;
            }
        }
        // A touch that begins over no view leaves touch_ empty, so its moves and its end are
        // dropped as well.
        if (!target) {
            touch_.reset();
            return;
        }
        // The window is fixed here for the whole gesture, even if the finger later moves over
        // another one.
        touch_->window_ = target;
        touch_->previous_ = p;
    }
    if (!touch_) return;
    auto w = touch_->window();
    if (!w) return;
    // Touch locations are in the window's own coordinates, which differ for a turned window.
    p = w->fromDeviceSpace(p);
    // At the beginning both locations are the same, so the first event shows no movement; this
    // replaces the device point stored above with a window one.
    touch_->previous_ = phase == TouchPhase::Began ? p : touch_->location_;
    touch_->location_ = p;
    touch_->phase_ = phase;
    // path() sets a stamp to give its touches chosen times; other touches take the clock's.
    const double now = stamp_.value_or(Clock::now());
    touch_->timestamp_ = now;
    Event e{{touch_}, now};
    w->sendEvent(e);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touch_.reset();
    settle();
}

void Driver::touchDown(Point p) { send(p, TouchPhase::Began); }
void Driver::touchMove(Point p) { send(p, TouchPhase::Moved); }
void Driver::touchUp(Point p) { send(p, TouchPhase::Ended); }

void Driver::tapAt(Point p) {
    touchDown(p);
    touchUp(p);
}

void Driver::tapScreen(Point p) { tapAt(Display::shared().screenToWindow(p)); }

bool Driver::tap(const ViewPtr& view) {
    // True means that the tap was sent, not that this view got it: whatever lies in front at its
    // centre takes the touch.
    if (!view || !view->isVisibleOnScreen()) return false;
    Rect b = view->bounds();
    Point p = view->convertPointTo(b.center(), nullptr);
    // Window coordinates of a turned window are not the device's.
    if (Window* w = view->window()) p = w->toDeviceSpace(p);
    tapAt(p);
    return true;
}

void Driver::path(Point from, Point to, int steps, double start, double step) {
    steps = std::max(1, steps);
    stamp_ = start;
    touchDown(from);
    // From y 400 to y 200 in 4 steps, the moves go to 350, 300, 250 and 200. The lift that follows
    // has the last move's place and time.
    for (int i = 1; i <= steps; ++i) {
        double k = double(i) / steps;
        stamp_ = start + i * step;
        touchMove({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    touchUp(to);
    stamp_.reset();
}

// With a step of 0 the touches of the drag all carry one time.
void Driver::drag(Point from, Point to, int steps) { path(from, to, steps, Clock::now(), 0); }

void Driver::fling(Point from, Point to, int steps) {
    steps = std::max(1, steps);
    // The start is set back so that the last move falls on the present time: with 5 steps the
    // touch begins 5 * kFlingStep ago.
    path(from, to, steps, Clock::now() - steps * kFlingStep, kFlingStep);
}

bool Driver::wheel(Point at, double dy) {
    for (auto& w : Display::shared().windowsFrontToBack()) {
        if (w->isHidden()) continue;
        View* hit = w->hitTest(w->fromDeviceSpace(at), nullptr);
        if (!hit) continue;
        // The nearest enabled scroll view that can move vertically takes the turn, so an inner one
        // that cannot passes it outwards. Windows further back are not tried once one is hit.
        for (View* v = hit; v; v = v->superview()) {
            auto* scroll = dynamic_cast<ScrollView*>(v);
            if (!scroll || !scroll->isScrollEnabled() || !scroll->canScrollVertically()) continue;
            scroll->scrollByWheel({0, dy});
            settle();
            return true;
        }
        return false;
    }
    return false;
}

bool Driver::type(const std::string& text) {
    auto r = Responder::firstResponder();
    auto* input = dynamic_cast<TextInput*>(r.get());
    if (!input) return false;
    for (size_t i = 0; i < text.size();) {
        // Text goes in character by character, as from a keyboard: "aé" makes two calls, of 1 and
        // 2 bytes. The minimum of 1 keeps the loop moving if no length is found.
        const size_t n = std::max<size_t>(1, utf8CharBytes(text, i));
        input->insertText(text.substr(i, n));
        i += n;
    }
    settle();
    return true;
}

bool Driver::paste(const std::string& text) {
    auto r = Responder::firstResponder();
    auto* input = dynamic_cast<TextInput*>(r.get());
    if (!input) return false;
    // A text field has its own way to paste; other inputs get the text in one piece.
    if (auto* field = dynamic_cast<TextField*>(input)) field->paste(text);
    else input->insertText(text);
    settle();
    return true;
}

bool Driver::pressReturn() {
    auto r = Responder::firstResponder();
    auto* input = dynamic_cast<TextInput*>(r.get());
    if (!input) return false;
    // The answer is the input's own, so false can also mean that it did not take the key.
    bool taken = input->returnKey();
    settle();
    return taken;
}

bool Driver::backspace(int count) {
    auto r = Responder::firstResponder();
    auto* input = dynamic_cast<TextInput*>(r.get());
    if (!input) return false;
    for (int i = 0; i < count; ++i) input->deleteBackward();
    settle();
    return true;
}

void Driver::turn(int o) {
    turnDevice(o);
    settle();
}

void Driver::advance(double seconds) {
    // Without a clock to move, this just lets pending work run.
    if (clock_) clock_->advance(seconds);
    settle();
}

void Driver::settle() {
    // Posted work may post more; bounded so a loop that keeps posting cannot hold us.
    for (int i = 0; i < 8; ++i) {
        // Layout follows the posted work to take in its changes, and may itself post more for the
        // next round. A round that ran nothing ends the loop after its layout; after 8 rounds the
        // rest stays queued.
        int ran = RunLoop::main().runPending();
        Display::shared().layoutPass();
        if (ran == 0) break;
    }
}

ImageData Driver::capture(double scale) const { return render::screen(scale); }

bool Driver::screenshot(const std::string& path, double scale) const { return render::writePNG(capture(scale), path); }

}  // namespace kit::ui
