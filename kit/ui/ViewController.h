#pragma once
// Screen controllers: a controller owns one view, made on first use (loadView, then
// viewDidLoad), and hears the appear/disappear pairs and the rotation calls.
//
// Who calls what (and why nobody else does):
// - Appearance calls come only from a navigation stack (push, pop, and a stack handing its own
//   calls to its top), from modal presentation and dismissal, and from the window for its root
//   controller. A container that shows children by hand (a tab controller) sends them itself.
// - Rotation calls (willRotate/didRotate) go only to a window's root controller and to the
//   controllers it presents modally, bottom first; see turnInterface(). No base class forwards
//   them to children: containers forward by hand where their own code says so, so automatic
//   forwarding would double the calls.
// Everything here runs on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/View.h"

namespace kit {

class ViewController;
class NavigationController;
class Label;
class Button;
using ViewControllerPtr = std::shared_ptr<ViewController>;

// Orientation masks: bit n for orientation n; all four = 30.
namespace orientationMask {
inline constexpr unsigned All = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);
inline bool allows(unsigned mask, int orientation) { return orientation >= 1 && orientation <= 4 && (mask >> orientation) & 1u; }
}  // namespace orientationMask

// Posted before the interface turns; userInfo "orientation" (int) holds the new orientation.
inline constexpr const char* kWillChangeStatusBarOrientation = "UIApplicationWillChangeStatusBarOrientationNotification";

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

// What a navigation bar shows while its controller is on top: a title (or a view in its place)
// and custom views on either side.
struct NavigationItem {
    std::string title;
    ViewPtr titleView;
    ViewPtr leftItem;
    ViewPtr rightItem;
    bool hidesBackButton = false;
};

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    ViewControllerPtr selfPtr() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

    // The view, loaded on first ask: loadView() then viewDidLoad().
    ViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Sets (or with nullptr forgets) the view; the view's owner becomes this controller.
    void setView(ViewPtr view);
    // The default makes a plain view of the interface's size below the status bar.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}

    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    // Rotation. The defaults allow every orientation and do nothing on a turn.
    virtual unsigned supportedInterfaceOrientations() const { return orientationMask::All; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool shouldAutorotateToInterfaceOrientation(int /*orientation*/) const { return true; }
    virtual void willRotateToInterfaceOrientation(int /*orientation*/, double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(int /*from*/) {}
    // The status bar's orientation.
    int interfaceOrientation() const;

    const std::string& title() const { return navigationItem_.title; }
    void setTitle(const std::string& t) { navigationItem_.title = t; }
    NavigationItem& navigationItem() { return navigationItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBarWhenPushed_ = h; }

    // The stack this controller is on, when it is on one.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation. The presented view lies in a container view (its superview) in the
    // root controller's view: full screen fills the interface; a form sheet is 540 x 620,
    // centred over a dimmed ground; current context covers the presenter's view. Callers may
    // resize, mask and clear the container after presenting; a sheet (form or page) keeps its
    // horizontal centre when the device turns, as the platform kept its sheets, while its
    // vertical place follows the container's mask. Presenting from a controller that
    // already presents stacks the new one on top; a controller whose view is not on screen (the
    // bottom of a stack) presents in its stack's place.
    // A presented controller that covers the whole interface (full screen, or current context
    // over a view that fills it) decides the orientations while it shows, as the platform's
    // topmost full-screen controller did: presenting one that refuses the present orientation
    // first turns the interface to the first orientation it accepts (1 to 4), and dismissing it
    // lets the interface follow the device again when what is left accepts the device's way.
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    void presentViewController(const ViewControllerPtr& vc, bool animated, std::function<void()> completion = {});
    void presentModalViewController(const ViewControllerPtr& vc, bool animated) { presentViewController(vc, animated); }
    // Called on the presenter, dismisses what it presents (and everything above); called on a
    // presented controller that presents nothing, dismisses itself.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    ViewControllerPtr presentedViewController() const { return presented_; }
    ViewControllerPtr presentingViewController() const { return presenting_.lock(); }
    static constexpr double kFormSheetWidth = 540, kFormSheetHeight = 620;
    static constexpr double kModalDuration = 0.3;

    // Responders: the view's superview comes after the controller.
    Responder* nextResponder() const override;

protected:
    // For containers: who holds this controller.
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }

private:
    friend class NavigationController;
    friend void turnInterface(int orientation, double duration);
    friend ViewControllerPtr orientationDecider();
    ViewControllerPtr presentationHost();

    ViewPtr view_;
    NavigationItem navigationItem_;
    bool hidesBottomBarWhenPushed_ = false;
    std::weak_ptr<ViewController> parent_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    ViewControllerPtr presented_;
    std::weak_ptr<ViewController> presenting_;
    ViewPtr modalOverlay_;  // the presented controller's overlay (dim ground and container)
    bool coversInterface_ = false;  // presented over the whole interface
};

// Whether a controller accepts an interface orientation (1-4): it autorotates, says yes to the
// orientation and its mask holds it.
bool acceptsOrientation(const ViewController& vc, int orientation);
// The controller whose orientations the interface keeps: the topmost presented controller that
// covers the whole interface, else the key window's root controller (nullptr without one).
ViewControllerPtr orientationDecider();

// A navigation bar: 44 points, a title in the middle and custom items at the sides. How it is
// painted can be replaced once for the whole process (drawHook), which the launch uses to give
// every bar of the application its pictures; the hook may change the bar's tint.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    enum Style { Default = 0, Black = 1, BlackTranslucent = 2 };
    explicit NavigationBar(const Rect& frame = {});

    int barStyle() const { return style_; }
    void setBarStyle(int s) { style_ = s; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = std::move(c); }

    using DrawHook = std::function<void(NavigationBar& bar, cairo_t* cr, const Rect& rect)>;
    static void setDrawHook(DrawHook hook);
    static bool hasDrawHook();
    // The kit's own painting (a plain gradient in the tint), for hooks that fall back to it.
    void drawDefault(cairo_t* cr, const Rect& rect);

    // Shows an item: its title (or title view) and side views; a back button when asked.
    void showItem(const NavigationItem& item, const std::string& backTitle, bool showBack);
    Label* titleLabel() const { return title_.get(); }
    Button* backButton() const { return back_.get(); }
    std::function<void()> onBack;

    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    int style_ = Default;
    std::optional<Color> tint_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> back_;
    ViewPtr titleView_, left_, right_;
};

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController*, ViewController*, bool /*animated*/) {}
    virtual void navigationControllerDidShowViewController(NavigationController*, ViewController*, bool /*animated*/) {}
};

// A stack of controllers; the top one's view fills the stack's view under the bar (when the
// bar shows). Push and pop send the appear pairs while the stack itself is on screen; the
// stack's own appear calls go to its top.
class NavigationController : public ViewController {
public:
    NavigationController() = default;
    // Call once after making the stack (the root is pushed without calls).
    void setRootViewController(const ViewControllerPtr& root);
    static std::shared_ptr<NavigationController> withRoot(const ViewControllerPtr& root) {
        auto nav = std::make_shared<NavigationController>();
        nav->setRootViewController(root);
        return nav;
    }

    const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
    ViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top, or what the top presents.
    ViewControllerPtr visibleViewController() const;

    void pushViewController(const ViewControllerPtr& vc, bool animated);
    ViewControllerPtr popViewControllerAnimated(bool animated);
    std::vector<ViewControllerPtr> popToRootViewControllerAnimated(bool animated);
    std::vector<ViewControllerPtr> popToViewController(const ViewController* vc, bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    NavigationBar* navigationBar();

    std::weak_ptr<NavigationControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

    static constexpr double kPushDuration = 0.35;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // Replaces the shown top by `to`, sending the appear pairs while the stack is on screen.
    void transition(const ViewControllerPtr& from, const ViewControllerPtr& to, bool animated);
    void placeTop();
    Rect contentFrame() const;
    // Gives the top's view the content area, remembering it as what the view was given.
    void fillWithTop(View& v);

    std::vector<ViewControllerPtr> stack_;
    // The frame last given to the top's view. A view still at it fills the content area and
    // follows it when the stack is resized; one its controller sized itself keeps its size, as a
    // view without autoresizing does.
    Rect placedFrame_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    bool onScreen_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

// Turns the device to an orientation (1-4) and the interface with it when the deciding
// controller (orientationDecider) accepts it:
// posts kWillChangeStatusBarOrientation, sends willRotate to every window's root controller and
// what it presents (bottom first), turns the status bar (root transforms, layout), then sends
// didRotate. Answers whether the interface turned.
bool turnDevice(int orientation, double duration = 0.4);
void turnInterface(int orientation, double duration);

}  // namespace kit
