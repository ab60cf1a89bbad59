/*
 * Checks the three-page operation guide, first alone over a plain controller and then as the
 * application shows it on a first run. Pages are created lazily as the scroll offset brings them
 * or a neighbour into view. The guide can be closed by the exit button or by a swipe far enough
 * past the last page, and either way its delegate must hear of it once. In the application tests
 * the delegate is real, so closing also dismisses the guide, restores the orientation and later
 * releases it.
 */
#include <gtest/gtest.h>

#include "kit/ui/Renderer.h"
#include "shell/OperationGuideViewController.h"
#include "ShellFixture.h"

using namespace kit;

namespace {
struct Owner : OperationGuideDelegate {
    int closes = 0;
    // Counts and does not dismiss, so the guide stays on screen after closing and a second close
    // attempt can be tried on it.
    void closeOperationGuideView() override { ++closes; }
};
}  // namespace

// The guide alone, presented full screen over a plain root controller, its owner counting.
class OperationGuideTest : public testsupport::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScreen(orientation::LandscapeRight);
        host = std::make_shared<ViewController>();
        // The plain root view made by makeScreen has to make way for the host controller, which
        // does the presenting.
        root->removeFromSuperview();
        window->setRootViewController(host);
        presentGuide();
    }
    // A new guide and owner in place of any shown.
    void presentGuide() {
        if (guide) guide->dismissViewControllerAnimated(false);
        owner = std::make_shared<Owner>();
        guide = std::make_shared<OperationGuideViewController>();
        // Set before presenting, so the guide has its owner from the moment it appears.
        guide->setOperationGuideDelegate(owner);
        guide->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
        host->presentViewController(guide, false);
        driver.settle();
    }
    ScrollView& scroll() const { return *guide->scrollView(); }
    // A point of the guide's view, in window coordinates.
    Point at(double x, double y) const { return guide->view()->convertPointTo({x, y}, nullptr); }
    void showPage(int page) {
        // Jumps without a finger or an animation; pages are 1024 wide, so page 2 lies at 2048.
        scroll().setContentOffset({1024.0 * page, 0});
        driver.settle();
    }
    // One flag per page slot; a slot is null until its page has been created.
    std::vector<bool> made() const {
        std::vector<bool> v;
        for (auto& c : guide->viewControllers()) v.push_back(c != nullptr);
        return v;
    }

    std::shared_ptr<ViewController> host;
    std::shared_ptr<OperationGuideViewController> guide;
    std::shared_ptr<Owner> owner;
};

TEST_F(OperationGuideTest, PagesAreMadeAsTheyOrANeighbourShow) {
    EXPECT_EQ(scroll().frame(), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(scroll().contentSize(), (Size{3072, 768}));
    EXPECT_TRUE(scroll().isPagingEnabled());
    EXPECT_EQ(guide->pageControl()->frame(), (Rect{362, 700, 0, 36}));
    EXPECT_EQ(guide->arrayGuideImageName(), (std::vector<std::string>{"guide1", "guide2", "guide3"}));
    // Page 0 is showing and page 1 is its neighbour, so page 2 is not needed yet.
    EXPECT_EQ(made(), (std::vector<bool>{true, true, false}));
    // 600 points is more than half a page, and paging then brings the scroll to rest exactly on
    // page 1.
    driver.drag(at(700, 300), at(100, 300));
    driver.advance(2);
    EXPECT_EQ(scroll().contentOffset(), (Point{1024, 0}));
    EXPECT_EQ(guide->pageControl()->currentPage(), 1);
    EXPECT_EQ(made(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(guide->viewControllers()[2]->view()->frame(), (Rect{2048, 0, 1024, 768}));
    EXPECT_EQ(owner->closes, 0);
}

TEST_F(OperationGuideTest, TheExitButtonClosesOnEveryPage) {
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // A guide that has closed once ignores later taps, so each page needs a new guide and a
        // new count.
        presentGuide();
        showPage(page);
        auto exit = guide->viewControllers()[page]->exitButton();
        EXPECT_EQ(exit->frame(), (Rect{954, 0, 70, 60}));
        // The middle of the 70 x 60 button. The spot is the same for all pages because each fills
        // the view when it is showing.
        driver.tapAt(at(954 + 35, 30));
        EXPECT_EQ(owner->closes, 1);
        driver.tapAt(at(954 + 35, 30));
        EXPECT_EQ(owner->closes, 1) << "once only";
        EXPECT_TRUE(guide->isStoping());
    }
}

TEST_F(OperationGuideTest, ASwipeMoreThan50PointsPastTheLastPageClosesOnceDespiteTheBounce) {
    showPage(2);
    // The content follows the finger at half speed past the end: 80 points of finger are 40.
    driver.drag(at(600, 300), at(520, 300));
    driver.advance(2);
    // 40 points past the end stay below the limit of 50, so the scroll springs back to 2048 and
    // the guide remains open.
    EXPECT_EQ(owner->closes, 0);
    EXPECT_EQ(scroll().contentOffset(), (Point{2048, 0}));
    // 140 points of finger move the content 70, to 2118, which is past the limit of 2048 + 50 =
    // 2098.
    driver.drag(at(600, 300), at(460, 300));
    driver.advance(2);
    EXPECT_EQ(owner->closes, 1) << "the settle back scrolls past 2098 several times";
}

TEST_F(OperationGuideTest, TappingTheIndicatorMovesOnePageAnimatedAndItDoesNotJumpBack) {
    auto& pc = *guide->pageControl();
    // A point just right of the first dot, which is the current one, so the tap asks for the next
    // page.
    driver.tapAt(pc.convertPointTo({pc.dotRect(0).midX() + 6, 18}, nullptr));
    EXPECT_EQ(pc.currentPage(), 1);
    EXPECT_TRUE(guide->pageControlUsed());
    EXPECT_EQ(made(), (std::vector<bool>{true, true, true}));
    // The offset already holds its target although no time has been advanced.
    EXPECT_EQ(scroll().contentOffset(), (Point{1024, 0}));
    // The scroll heard at the end of the move leaves the indicator alone.
    scroll().setContentOffset({100, 0});
    driver.advance(0.5);
    // An offset of 100 is nearest to page 0, so an indicator that still followed the scroll would
    // have gone back to 0.
    EXPECT_EQ(pc.currentPage(), 1);
    EXPECT_EQ(owner->closes, 0);
}

TEST_F(OperationGuideTest, OnlyLandscape) {
    // The guide and its page controllers are asked separately, and both must refuse orientations 1
    // and 2 and accept 3 and 4.
    for (auto* c : {static_cast<ViewController*>(guide.get()), static_cast<ViewController*>(guide->viewControllers()[0].get())})
        for (int o = 1; o <= 4; ++o) EXPECT_EQ(c->shouldAutorotateToInterfaceOrientation(o), orientation::isLandscape(o)) << o;
    driver.turn(orientation::Portrait);
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::LandscapeRight);
}

// The guide as the application shows it.
class GuideLaunchTest : public ShellTest {};

TEST_F(GuideLaunchTest, TheFirstRunOfAReleaseShowsTheGuideOverTheMainScreenInLandscape) {
    // Starts in portrait so that the landscape seen after the launch must come from the guide.
    Display::shared().setStatusBarOrientation(orientation::Portrait);
    launch(true);
    auto guide = app->operationGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(rootStack()->presentedViewController(), guide);
    EXPECT_EQ(guide->modalPresentationStyle(), ModalPresentationStyle::CurrentContext);
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::LandscapeRight) << "turned for the guide";
    // The device is now held in portrait while the guide keeps the screen in landscape; closing
    // has to return to this orientation.
    driver.turn(orientation::Portrait);
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::LandscapeRight);

    // Closing: a cross-dissolve away at once, the guide let go 1.0 s later.
    driver.tapAt(guide->view()->convertPointTo({954 + 35, 30}, nullptr));
    EXPECT_EQ(guide->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
    EXPECT_EQ(Display::shared().statusBarOrientation(), orientation::Portrait) << "the device's way again";
    std::weak_ptr<OperationGuideViewController> weak = guide;
    // The test's own reference must go first, or the weak pointer could not show whether the
    // application let the guide go.
    guide.reset();
    // 0.99 s and then 1.01 s in all enclose the release at 1.0 s from both sides.
    driver.advance(0.99);
    EXPECT_NE(app->operationGuide(), nullptr);
    driver.advance(0.02);
    EXPECT_EQ(app->operationGuide(), nullptr);
    EXPECT_TRUE(weak.expired());
}

TEST_F(GuideLaunchTest, LaterLaunchesShowNoGuide) {
    // Asking uses up the first run, so the launch that follows counts as a later one.
    LirvoPersist::sharePersist()->isFirstRunning();
    launch(true);
    EXPECT_EQ(app->operationGuide(), nullptr);
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
}

// Each page says in words what it shows: the tabs, the player panel, the full-screen player.
TEST_F(GuideLaunchTest, GoldenPagesWithTheirExitButton) {
    launch(true);
    auto guide = app->operationGuide();
    ASSERT_NE(guide, nullptr);
    const char* names[] = {"shell_guide_page0", "shell_guide_page1", "shell_guide_page2"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Moving the offset also creates the page when needed, so the picture is taken after the
        // settle.
        guide->scrollView()->setContentOffset({1024.0 * page, 0});
        driver.settle();
        EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), names[page]));
    }
}
