#pragma once
// The headless driver: finds views the way a tester would (by accessibility label, by the text
// shown, with an index among equals, topmost screen first) and acts on them with real touches,
// typing, turning the device, moving the manual clock and taking screenshots.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/core/ImageData.h"
#include "kit/ui/View.h"

namespace kit::ui {

class Driver {
public:
    // Without a clock, advance() only runs what is due now.
    explicit Driver(ManualClock* clock = nullptr) : clock_(clock) {}

    // Every shown view, front to back: the front window first, within a window the front-most
    // subview first.
    std::vector<ViewPtr> visibleViews() const;
    // By accessibility label; nullptr when there is no index-th such view.
    ViewPtr find(const std::string& label, size_t index = 0) const;
    // By the text shown (label text, button title).
    ViewPtr findText(const std::string& text, size_t index = 0) const;
    std::vector<ViewPtr> findAll(const std::string& label) const;
    std::vector<ViewPtr> findAllText(const std::string& text) const;
    template <class T>
    std::shared_ptr<T> findAs(const std::string& label, size_t index = 0) const {
        return std::dynamic_pointer_cast<T>(find(label, index));
    }
    // Every visible text, front first (for assertions and scripts).
    std::vector<std::string> visibleTexts() const;

    // A tap at the view's centre, delivered through hit testing (whatever lies on top gets it).
    // Answers false when the view is missing or not shown.
    bool tap(const ViewPtr& view);
    bool tap(const std::string& label, size_t index = 0) { return tap(find(label, index)); }
    bool tapText(const std::string& text, size_t index = 0) { return tap(findText(text, index)); }
    // A tap at a point in window coordinates, or on the screen as the user sees it.
    void tapAt(Point windowPoint);
    void tapScreen(Point screenPoint);
    // A drag in window coordinates: down, `steps` moves, up, all at one instant, so the finger
    // leaves no speed behind (a scroll view stops where it is let go).
    void drag(Point from, Point to, int steps = 5);
    // A flick: the same path with the moves kFlingStep apart, ending now and lifting at once, so
    // the finger leaves at (to − from) / (steps · kFlingStep) points per second and a scroll
    // view glides on. The clock does not move.
    void fling(Point from, Point to, int steps = 5);
    static constexpr double kFlingStep = 1.0 / 60;
    // A turn of the mouse wheel over a point (window coordinates): the innermost scroll view
    // there that can move that way scrolls by `dy` points (positive: on down the content).
    // Answers whether one did.
    bool wheel(Point at, double dy);
    // Low-level touches (window coordinates); one finger.
    void touchDown(Point p);
    void touchMove(Point p);
    void touchUp(Point p);

    // Typing goes to the first responder when it takes text, one key press (one edit) per
    // character; answers whether it did.
    bool type(const std::string& text);
    // A paste: the whole text as one edit.
    bool paste(const std::string& text);
    bool pressReturn();
    bool backspace(int count = 1);

    // Turns the device: the status-bar orientation 1 to 4, with the rotation calls to the root
    // and presented controllers (see turnDevice).
    void turn(int orientation);
    // Moves the manual clock (running due timers on the way), then lets the run loop and the
    // layout settle.
    void advance(double seconds);
    // Runs posted work and the layout pass.
    void settle();

    ImageData capture(double scale = 1.0) const;
    bool screenshot(const std::string& path, double scale = 1.0) const;

private:
    void send(Point p, TouchPhase phase);
    void path(Point from, Point to, int steps, double start, double step);
    ManualClock* clock_;
    // The time stamped on the touches being sent; the clock's time when unset.
    std::optional<double> stamp_;
    std::shared_ptr<Touch> touch_;
    Point last_;
};

}  // namespace kit::ui
