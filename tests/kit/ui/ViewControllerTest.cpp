/*
 * Checks the order in which controllers hear that they appear, leave and turn, the frames that
 * stacks and form sheets give their content, and how windows and the application pass events on.
 * The recording controllers write into one journal held by the fixture, so calls to different
 * controllers can be compared as a single sequence. Taking the journal also empties it, which
 * leaves the next check with just the calls made since. Animated changes send their "will" calls
 * at once and their "did" calls after the driver's clock has moved on by the animation's duration.
 */
#include <gtest/gtest.h>

#include "kit/core/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// Writes every appear and rotation call into a shared journal, as "name:call".
class Recorder : public ViewController {
public:
    // The journal is borrowed through a plain pointer and has to outlive the calls made to this
    // controller.
    Recorder(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    // The number is the orientation being turned to, while didRotate gets the one left behind: a
    // turn from landscape right (3) to portrait (1) gives willRotate1 and then didRotate3.
    void willRotateToInterfaceOrientation(int o, double) override { note("willRotate" + std::to_string(o)); }
    void didRotateFromInterfaceOrientation(int o) override { note("didRotate" + std::to_string(o)); }
    void remoteControlReceivedWithEvent(const RemoteControlEvent& e) override { note("remote" + std::to_string(e.subtype)); }
    // Needed for becomeFirstResponder() to succeed in the remote control test.
    bool canBecomeFirstResponder() const override { return true; }

private:
    void note(const std::string& what) { journal_->push_back(name_ + ":" + what); }
    std::string name_;
    std::vector<std::string>* journal_;
};

class ControllerTest : public testsupport::UiTest {
protected:
    std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(name, &journal); }
    // A window whose root is a stack over `root`.
    std::shared_ptr<NavigationController> showStack(const ViewControllerPtr& root) {
        auto nav = NavigationController::withRoot(root);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // The first appearance is over when this returns, so its two calls are already in the
        // journal; tests that don't want them call take() first.
        driver.settle();
        return nav;
    }
    // Returns the calls so far and leaves the journal empty in one step.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    std::vector<std::string> journal;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(ControllerTest, StackHandsItsAppearanceToItsTopAndPushPopSendThePairs) {
    auto a = make("a"), b = make("b");
    auto nav = showStack(a);
    EXPECT_EQ(take(), (Calls{"a:willAppear", "a:didAppear"}));
    nav->pushViewController(b, false);
    // Without animation all four calls come during the push, interleaved: both "will" calls, then
    // both "did" calls, the leaving controller first in each pair.
    EXPECT_EQ(take(), (Calls{"a:willDisappear", "b:willAppear", "a:didDisappear", "b:didAppear"}));
    EXPECT_EQ(b->view()->superview(), nav->view().get());
    // The covered controller's view is taken out of the tree, not just hidden behind the new one.
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->navigationController(), nav);
    nav->popViewControllerAnimated(true);
    // The "did" calls are still missing here, because the animation has not run yet.
    EXPECT_EQ(take(), (Calls{"b:willDisappear", "a:willAppear"}));
    driver.advance(NavigationController::kPushDuration);
    EXPECT_EQ(take(), (Calls{"b:didDisappear", "a:didAppear"}));
    EXPECT_EQ(b->navigationController(), nullptr);
    // A stack that is not on screen pushes without calls.
    auto c = make("c");
    auto hidden = NavigationController::withRoot(c);
    // Loads the view without a window, so the stack is ready but not on screen.
    hidden->view();
    hidden->pushViewController(make("d"), false);
    EXPECT_TRUE(take().empty());
    // The return value holds the controllers that were taken off, here just "d"; the root stays.
    EXPECT_EQ(hidden->popToRootViewControllerAnimated(false).size(), 1u);
}

TEST_F(ControllerTest, BarShowsTheTopsTitleAndItemsAndIsDrawnThroughTheHook) {
    auto a = make("a"), b = make("b");
    a->setTitle("列表");
    b->setTitle("详情");
    auto right = View::make(Rect{0, 0, 50, 30});
    b->navigationItem().rightItem = right;
    auto nav = showStack(a);
    nav->pushViewController(b, false);
    EXPECT_EQ(nav->navigationBar()->frame().height(), 44);
    // The landscape content area is 1024 by 748; the bar takes 44, which leaves 704.
    EXPECT_EQ(b->view()->frame(), (Rect{0, 44, 1024, 704}));
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "详情");
    // The back button carries the title of the controller beneath, not of the one on top.
    EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "列表");
    EXPECT_EQ(right->superview(), nav->navigationBar());
    int drawn = 0;
    // The hook is static and so applies beyond this one bar. It refers to the local `drawn`, so it
    // has to be cleared before the test ends.
    NavigationBar::setDrawHook([&](NavigationBar&, cairo_t*, const Rect&) { ++drawn; });
    driver.capture();
    NavigationBar::setDrawHook({});
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(driver.tap(nav->navigationBar()->backButton()->self()));
    // The back button pops with animation, so the clock has to move on before the stack is looked
    // at.
    driver.advance(NavigationController::kPushDuration);
    EXPECT_EQ(nav->topViewController(), a);
    nav->setNavigationBarHidden(true);
    // Without the bar the content moves up to 0 and gets the 44 back.
    EXPECT_EQ(a->view()->frame(), (Rect{0, 0, 1024, 748}));
}

TEST_F(ControllerTest, FormSheetIsCentredOverADimmedGroundAndDismissesFromEitherSide) {
    auto a = make("a");
    auto nav = showStack(a);
    // Drops the calls of the first appearance, so the next check starts with the sheet.
    take();
    auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentViewController(sheet, false);
    // The presenter under a stack presents in the stack's place, and nothing below disappears.
    EXPECT_EQ(nav->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), nav);
    // There is no "a:willDisappear": a form sheet leaves what lies under it on screen.
    EXPECT_EQ(take(), (Calls{"sheet:willAppear", "sheet:didAppear"}));
    View* container = sheet->view()->superview();
    ASSERT_NE(container, nullptr);
    // Centred in 1024 by 748: (1024 - 540) / 2 = 242 and (748 - 620) / 2 = 64.
    EXPECT_EQ(container->frame(), (Rect{242, 64, 540, 620}));
    // The container stays centred through a turn.
    driver.turn(orientation::Portrait);
    // Centred again in 768 by 1004: (768 - 540) / 2 = 114 and (1004 - 620) / 2 = 192.
    EXPECT_EQ(container->frame(), (Rect{114, 192, 540, 620}));
    take();
    // Nested: a full-screen one over the sheet; dismissing from the sheet takes both.
    auto cover = make("cover");
    sheet->presentViewController(cover, true);
    // Here the coming controller is told first, the reverse of a push, where the leaving one is.
    // The sheet does disappear, since a full-screen controller covers it.
    EXPECT_EQ(take(), (Calls{"cover:willAppear", "sheet:willDisappear"}));
    driver.advance(ViewController::kModalDuration);
    EXPECT_EQ(take(), (Calls{"cover:didAppear", "sheet:didDisappear"}));
    cover->dismissViewControllerAnimated(false);  // from the presented side: only itself
    // On the way back the leaving controller comes first in both pairs.
    EXPECT_EQ(take(), (Calls{"cover:willDisappear", "sheet:willAppear", "cover:didDisappear", "sheet:didAppear"}));
    EXPECT_EQ(sheet->presentedViewController(), nullptr);
    sheet->presentViewController(make("again"), false);
    take();
    // `a` is not the recorded presenter, the stack is, yet the call on `a` still reaches what the
    // stack presents.
    a->dismissViewControllerAnimated(false);  // from the presenter's side: everything above
    // The topmost goes first in both halves. `a` hears nothing, as it had never disappeared.
    EXPECT_EQ(take(), (Calls{"again:willDisappear", "sheet:willDisappear", "again:didDisappear", "sheet:didDisappear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST_F(ControllerTest, StackInAFormSheetShowsItsBarAndTheScreensBarButtons) {
    auto a = make("a");
    showStack(a);
    auto page = make("page");
    page->navigationItem().rightItem = View::make(Rect{0, 0, 76, 32});
    page->navigationItem().leftItem = View::make(Rect{0, 0, 65, 32});
    auto flow = NavigationController::withRoot(page);
    // The bar is asked for explicitly, as this test is about its layout inside the sheet.
    flow->setNavigationBarHidden(false);
    flow->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentViewController(flow, false);
    driver.settle();
    EXPECT_EQ(flow->view()->frame(), (Rect{0, 0, 540, 620}));
    EXPECT_EQ(flow->navigationBar()->frame(), (Rect{0, 0, 540, 44}));
    // The sheet is 620 high and the bar takes 44, which leaves 576.
    EXPECT_EQ(page->view()->frame(), (Rect{0, 44, 540, 576})) << "the content area under the bar";
    // The item keeps its size and stands 5 from the edge, centred in the bar's height: 540 - 76 -
    // 5 = 459 and (44 - 32) / 2 = 6.
    EXPECT_EQ(page->navigationItem().rightItem->frame(), (Rect{459, 6, 76, 32}));
    EXPECT_EQ(page->navigationItem().leftItem->frame(), (Rect{5, 6, 65, 32}));
    EXPECT_TRUE(flow->navigationBar()->backButton()->isHidden()) << "the screen's own left button stands instead";
    // A page pushed inside keeps the same area.
    auto next = make("next");
    flow->pushViewController(next, false);
    EXPECT_EQ(next->view()->frame(), (Rect{0, 44, 540, 576}));
}

TEST_F(ControllerTest, ResizedSheetStaysCentredAcrossWhenTheDeviceTurns) {
    auto a = make("a");
    showStack(a);
    auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentViewController(sheet, false);
    View* container = sheet->view()->superview();
    ASSERT_NE(container, nullptr);
    // As a caller makes a small sheet: its own size, centred across, y kept, flexible above and below.
    container->setAutoresizingMask(autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin);
    // The old x of 242 plus half the lost width, 92, gives 334, which is centred in 1024. The mask
    // above makes no side margin flexible, so staying centred across is the sheet's doing and not
    // the mask's.
    container->setFrame({container->frame().x() + (540 - 356) / 2.0, 64, 356, 280});
    driver.turn(orientation::Portrait);
    // 206 in portrait; the size must come through the turn unchanged.
    EXPECT_EQ(container->frame().x(), (768 - 356) / 2.0);
    EXPECT_EQ(container->frame().size, (Size{356, 280}));
    driver.turn(orientation::LandscapeRight);
    EXPECT_EQ(container->frame().x(), (1024 - 356) / 2.0);
}

TEST_F(ControllerTest, TurnTellsOnlyTheRootAndWhatItPresentsAfterTheWillChangeNotice) {
    auto rootRecorder = make("root");
    auto child = make("child");
    window = Window::create();
    // The root is a plain controller without a stack, so it presents the sheet itself.
    window->setRootViewController(rootRecorder);
    window->makeKeyAndVisible();
    // A child shown by hand inside the root hears no rotation: no base class forwards them.
    rootRecorder->view()->addSubview(child->view());
    auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    rootRecorder->presentViewController(sheet, false);
    take();
    int noticed = 0;
    // Keeps the returned observation for the length of the test; the handler refers to locals, so
    // it must not outlive them.
    auto obs = NotificationCenter::defaultCenter().addObserver(kWillChangeStatusBarOrientation, [&](const Notification& n) {
        ++noticed;
        EXPECT_EQ(*n.info<int>("orientation"), orientation::Portrait);
        // The notice brings the new orientation while the display still reports the old one, so an
        // observer can compare the two.
        EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::LandscapeRight);
    });
    driver.turn(orientation::Portrait);
    EXPECT_EQ(noticed, 1);
    // Both "will" calls come before the first "did", the root ahead of what it presents, and
    // "child" does not occur at all.
    EXPECT_EQ(take(), (Calls{"root:willRotate1", "sheet:willRotate1", "root:didRotate3", "sheet:didRotate3"}));
    EXPECT_EQ(window->rootView()->bounds().size, (Size{768, 1004}));
}

TEST_F(ControllerTest, APresentedFullScreenControllerBindsTheInterfaceToItsOrientations) {
    struct LandscapeOnly : ViewController {
        bool shouldAutorotateToInterfaceOrientation(int o) const override { return orientation::isLandscape(o); }
    };
    struct Case {
        const char* name;
        ModalPresentationStyle style;
        // Whether the presented controller's orientations hold for the whole interface.
        bool binds;
    } cases[] = {
        {"full screen", ModalPresentationStyle::FullScreen, true},
        {"current context over the whole interface", ModalPresentationStyle::CurrentContext, true},
        {"a form sheet leaves the turns to what lies under it", ModalPresentationStyle::FormSheet, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The display is shared, so the orientation left by the case before has to be cleared.
        Display::shared().resetForTesting();
        makeScreen(orientation::Portrait);
        auto host = make("host");
        window->setRootViewController(host);
        driver.settle();
        take();
        auto guide = std::make_shared<LandscapeOnly>();
        guide->setModalPresentationStyle(c.style);
        host->presentViewController(guide, false);
        // The device has not been turned: presenting alone is enough to bring the interface to an
        // orientation the guide accepts.
        EXPECT_EQ(Display::shared().statusBarOrientation(), c.binds ? orientation::LandscapeRight : orientation::Portrait);
        if (c.binds) {
            auto calls = take();
            // Just the first two calls matter here, since others may follow as the guide covers
            // the host. The min keeps resize() from padding a shorter list with empty entries.
            calls.resize(std::min<size_t>(calls.size(), 2));
            EXPECT_EQ(calls, (Calls{"host:willRotate3", "host:didRotate1"})) << "turned before it shows";
            EXPECT_EQ(guide->view()->bounds().size, (Size{1024, 748}));
        }
        driver.turn(orientation::PortraitUpsideDown);
        // Upside down is not landscape, so a binding guide holds the interface where it was, while
        // the form sheet lets it follow.
        EXPECT_EQ(Display::shared().statusBarOrientation(), c.binds ? orientation::LandscapeRight : orientation::PortraitUpsideDown);
        driver.turn(orientation::LandscapeLeft);
        // Both landscape directions are allowed, so here the bound interface follows the device
        // too.
        EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::LandscapeLeft);
        // The device goes upright while the guide is still shown. A bound interface can't follow
        // until the dismissal, which then has to take up the device's present orientation.
        driver.turn(orientation::Portrait);
        guide->dismissViewControllerAnimated(false);
        EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::Portrait) << "the interface follows the device again";
    }
}

TEST_F(ControllerTest, WindowTakingNoTouchesPassesThemOn) {
    makeScreen();
    int tapped = 0;
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 200, 200});
    button->addAction([&](Control*) { ++tapped; }, control_event::TouchUpInside);
    root->addSubview(button);
    auto front = Window::create();
    // An empty view with nothing to react to a touch, in a window above the button's, so the first
    // tap is swallowed there.
    front->setRootView(View::make());
    front->setWindowLevel(1);
    front->makeKeyAndVisible();
    driver.tapScreen({100, 100});
    EXPECT_EQ(tapped, 0);
    // With interaction off the whole front window is passed over, and the same tap reaches the
    // window below.
    front->setUserInteractionEnabled(false);
    driver.tapScreen({100, 100});
    EXPECT_EQ(tapped, 1);
}

TEST_F(ControllerTest, ApplicationLifeCycleAndRemoteControlToTheFirstResponder) {
    struct Life : ApplicationDelegate {
        std::vector<std::string> calls;
        bool didFinishLaunching() override { calls.push_back("launch"); return true; }
        void applicationWillResignActive() override { calls.push_back("resign"); }
        void applicationDidEnterBackground() override { calls.push_back("background"); }
        void applicationWillEnterForeground() override { calls.push_back("foreground"); }
        void applicationDidBecomeActive() override { calls.push_back("active"); }
    };
    auto& app = Application::shared();
    // The application object is shared, so state and delegate from elsewhere are cleared first.
    app.resetForTesting();
    auto life = std::make_shared<Life>();
    app.setDelegate(life);
    app.launch();
    app.enterBackground();
    // A second call while already in the background adds nothing: the list below has "resign" and
    // "background" once each.
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(life->calls, (Calls{"launch", "active", "resign", "background", "foreground", "active"}));
    EXPECT_EQ(app.state(), Application::State::Active);

    auto r = make("r");
    // The controller is in no window; for remote events it is enough that it is the first
    // responder.
    ASSERT_TRUE(r->becomeFirstResponder());
    EXPECT_FALSE(app.sendRemoteControlEvent(103));  // not receiving yet
    app.beginReceivingRemoteControlEvents();
    // True now that an event is accepted; the subtype arrives unchanged as "remote103".
    EXPECT_TRUE(app.sendRemoteControlEvent(103));
    EXPECT_EQ(take(), (Calls{"r:remote103"}));
    // Given along the axes of the upright screen even though the interface is landscape, so the
    // 748 is the width here.
    EXPECT_EQ(app.applicationFrame(), (Rect{0, 0, 748, 1024}));
    // Makes the first responder give up its place without the caller having to know which object
    // it is.
    app.endEditing();
    EXPECT_FALSE(r->isFirstResponder());
    // Keeps the delegate and the state of this test from reaching the next one.
    app.resetForTesting();
}
