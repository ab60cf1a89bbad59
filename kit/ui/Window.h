#pragma once
// Windows keep portrait coordinates (768 x 1024). The interface orientation turns each window's
// root view by a transform; in landscape its bounds become 1024 x 748 under the status bar.
// Main thread only, as every view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

namespace orientation {
enum : int { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
inline bool isPortrait(int o) { return o == Portrait || o == PortraitUpsideDown; }
inline bool isLandscape(int o) { return o == LandscapeRight || o == LandscapeLeft; }
inline bool isValid(int o) { return o >= 1 && o <= 4; }
// Whether a layout made for `from` is to be redone for `to`: none was made yet (`from` is no
// orientation), or one of them is portrait and the other landscape.
inline bool changesClass(int from, int to) {
    return !isValid(from) || (isPortrait(from) && isLandscape(to)) || (isLandscape(from) && isPortrait(to));
}
}  // namespace orientation

inline constexpr double kScreenWidth = 768, kScreenHeight = 1024, kStatusBarHeight = 20;
// Posted after the status-bar orientation changed; userInfo "old" holds the previous one (int).
inline constexpr const char* kStatusBarOrientationDidChange = "StatusBarOrientationDidChangeNotification";

class ViewController;

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    static std::shared_ptr<Window> create() { return std::make_shared<Window>(); }

    // Registers the window with the display (once) and makes it the key window.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Windows are stacked by level, then by order of becoming visible.
    double windowLevel() const { return level_; }
    void setWindowLevel(double level);

    // The root view: the first subview, placed and turned for the interface orientation. A window
    // without one is left as its owner turns it (a pop-up window sets its own transform).
    void setRootView(const ViewPtr& view);
    View* rootView() const;
    // The root controller: its view becomes the root view. The window holds it, and sends it
    // the appear pair when the window first shows with it (or at once when already shown).
    void setRootViewController(std::shared_ptr<ViewController> vc);
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Places the root view for an orientation (1-4).
    void placeRootView(int orientation);

    // A point of the untransformed window space (the device's portrait 768 x 1024) in this
    // window's own coordinates: the same point unless the window itself is turned.
    Point fromDeviceSpace(Point p) const;
    Point toDeviceSpace(Point p) const;
    // This window's own coordinates -> the device's portrait space.
    AffineTransform ownToDevice() const;

    // Sends a touch event to the views and gesture recognisers it concerns. A window that takes
    // no touches (user interaction off) leaves them to the windows behind it. A touch that
    // begins within kMultiTapInterval of the end of a tap, and within kMultiTapSlop of where it
    // was, counts one tap more than it (its tapCount); a touch that moves further is no tap.
    void sendEvent(const Event& event);
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapSlop = 20;

private:
    void deliver(const TouchPtr& t, TouchPhase phase, const Event& event);
    void rootAppears();
    // Counts the taps of a touch that begins, and remembers a tap that ends.
    void countTaps(Touch& t, const Event& event);
    struct LastTap {
        double end = -1;
        Point where;
        int count = 0;
    } lastTap_;
    double level_ = 0;
    std::weak_ptr<View> root_;
    std::shared_ptr<ViewController> rootViewController_;
    bool rootAppeared_ = false;
    bool shown_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

// The device's screen: the application's windows, the status-bar orientation and the layout pass.
class Display {
public:
    static Display& shared();

    // Windows in the application's order (as registered), and the key window.
    const std::vector<WindowPtr>& windows() const { return windows_; }
    WindowPtr keyWindow() const;
    // Windows from the front: by level, later first.
    std::vector<WindowPtr> windowsFrontToBack() const;
    void addWindow(const WindowPtr& w);
    void removeWindow(const Window* w);
    void setKeyWindow(const Window* w);

    int statusBarOrientation() const { return orientation_; }
    // The way the device itself was last turned (0 before any turn), whether or not the
    // interface followed it.
    int deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(int o) { deviceOrientation_ = orientation::isValid(o) ? o : 0; }
    // Turns every window's root view, lays out, then posts kStatusBarOrientationDidChange.
    void setStatusBarOrientation(int orientation);
    // The size the user sees (1024 x 768 in landscape, status bar included).
    Size screenSize() const;
    // Pixels per point of the screen: pictures and drawing are made at one pixel per point.
    double scale() const { return 1.0; }
    // Maps a point on the screen as the user sees it to window coordinates, and back.
    Point screenToWindow(Point p) const;
    Point windowToScreen(Point p) const;
    // Window coordinates -> the screen as the user sees it.
    AffineTransform windowToScreenTransform() const;

    // Runs a layout pass over every window now.
    void layoutPass();

    // What the next frame draws again: rectangles of the screen as the user sees it. Views mark
    // what they change (View::setNeedsDisplay); a frame takes the marks and redraws only them.
    bool isShowing(const Window& w) const;
    // `who` is the view that marked, for the observer below.
    void invalidateWindowRect(const Window& w, const Rect& rect, const View* who = nullptr);
    void invalidateScreenRect(const Rect& rect);
    // For benchmarks and tests: sees every mark (screen rectangle) and the view that made it.
    using MarkObserver = std::function<void(const View* who, const Rect& screenRect)>;
    void observeMarks(MarkObserver observer) { markObserver_ = std::move(observer); }
    // The whole screen (a turn, a window shown or gone).
    void invalidateAll();
    bool isAllDirty() const { return allDirty_; }
    bool needsDisplay() const { return allDirty_ || !dirty_.empty(); }
    // The marked rectangles in whole points within the screen, few and not overlapping much;
    // the marks are cleared.
    std::vector<Rect> takeDirtyRects();

    // Views whose drawing follows the clock (a spinning indicator): while one is shown, each
    // frame step marks it again. `period` is the time between its steps.
    void addTimedView(const std::shared_ptr<View>& view, double period);
    void removeTimedView(const View* view);
    // Clock time at which the next timed view changes (+infinity when none is shown); marks
    // those whose step passed.
    double markTimedViews(double now);
    // Asks for a layout pass on the next turn of the main run loop (coalesced).
    void scheduleLayout();

    // For tests: forgets every window and returns to landscape.
    void resetForTesting();

private:
    std::vector<WindowPtr> windows_;
    std::weak_ptr<Window> key_;
    int orientation_ = orientation::LandscapeRight;
    int deviceOrientation_ = 0;
    bool layoutScheduled_ = false;
    bool allDirty_ = true;
    std::vector<Rect> dirty_;
    MarkObserver markObserver_;
    struct Timed {
        std::weak_ptr<View> view;
        double period;
        long step;
    };
    std::vector<Timed> timed_;
};

}  // namespace kit
