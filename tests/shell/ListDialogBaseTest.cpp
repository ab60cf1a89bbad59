/*
 * Drives a Rotate3dAnimationView through a small subclass and checks its sizes in the two
 * orientation classes, its flip open from a tile and back onto one, its cover layer and its life
 * on a navigation stack. The tests move the clock themselves, so state can be read between the
 * steps of an animation. A dialog shown inside a host view leaves through hideView, while one
 * pushed on a stack leaves through exitAndPopToRoot. The opener records the callbacks of both
 * ways, and their order is part of what is checked.
 */
#include <gtest/gtest.h>

#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "shell/CustomUINavigationController.h"
#include "shell/Rotate3dAnimationView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

// The opener: writes down each callback it hears.
struct Opener : Rotate3dAnimationDelegate {
    // Kept in call order, so comparing the whole vector checks the sequence and also that no other
    // callback came.
    std::vector<std::string> heard;
    // Runs inside the callback, after the entry is written, so a test can look at the stack at
    // that very moment. Left empty, it is skipped.
    std::function<void()> onExitEnd;
    void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override { heard.push_back("open start"); }
    void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override { heard.push_back("open end"); }
    void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>&) override { heard.push_back("exit start"); }
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) override {
        heard.push_back("exit end");
        if (onExitEnd) onExitEnd();
    }
};

// A list dialog as every subclass is made: content above the base's views, and a close control.
class TestDialog : public Rotate3dAnimationView {
public:
    void loadView() override {
        // The base has to build its views first, since a subview added later lies above the
        // earlier ones.
        Rotate3dAnimationView::loadView();
        getRootView()->addSubview(View::make(Rect{10, 10, 100, 40}));
    }
    // The way out for a pushed dialog: the opener hears "exit end" and then the stack is popped,
    // without the "exit start" that an animated hideView gives.
    void onClose() { exitAndPopToRoot(); }
};

ImagePtr coverPicture() { return Image::named("panel_icon_bg.png"); }

}  // namespace

class ListDialogBaseTest : public testsupport::UiTest {
protected:
    std::shared_ptr<TestDialog> dialog = std::make_shared<TestDialog>();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    // The dialog takes its size from the orientation and not from this host: in portrait it is 806
    // high, more than the host's 748.
    ViewPtr host = View::make(Rect{0, 0, 1024, 748});

    void SetUp() override {
        UiTest::SetUp();
        dialog->setRotate3dAnimationDelegate(opener);
    }
    // Both helpers go through getRootView, which loads the view of a fresh dialog, so a test that
    // expects the view to be unloaded must not call them.
    View* backdrop() { return dialog->getRootView()->viewWithTag(Rotate3dAnimationView::kBackdropTag); }
    View* coverLayer() { return dialog->getRootView()->viewWithTag(Rotate3dAnimationView::kCoverTag); }
};

TEST_F(ListDialogBaseTest, FirstLayoutSetsTheFramesAndATurnWithinAClassOnlyStoresTheOrientation) {
    struct Case {
        int first, sameClass;
        Rect frame;
    };
    // Each row starts in one orientation and then turns to the other of the same class, so both
    // directions of both classes are covered.
    for (const Case& c : {Case{orientation::Portrait, orientation::PortraitUpsideDown, {0, 0, 768, 806}},
                          Case{orientation::PortraitUpsideDown, orientation::Portrait, {0, 0, 768, 806}},
                          Case{orientation::LandscapeRight, orientation::LandscapeLeft, {0, 0, 1024, 546}},
                          Case{orientation::LandscapeLeft, orientation::LandscapeRight, {0, 0, 1024, 546}}}) {
        auto d = std::make_shared<TestDialog>();
        ViewPtr root = d->getRootView();
        // The stored orientation is 0 before any layout, so the first reLayoutRA lays out
        // whichever orientation it is given. Until then the root has the portrait size and the
        // backdrop the landscape one.
        EXPECT_EQ(d->orientationRA(), 0);
        EXPECT_EQ(root->frame(), (Rect{0, 0, 768, 806}));
        EXPECT_EQ(root->viewWithTag(Rotate3dAnimationView::kBackdropTag)->frame(), (Rect{0, 0, 1024, 546}));
        EXPECT_EQ(root->viewWithTag(Rotate3dAnimationView::kCoverTag)->backgroundColor(), Color::clear());
        d->reLayoutRA(c.first, 0);
        EXPECT_EQ(root->frame(), c.frame) << c.first;
        EXPECT_EQ(root->viewWithTag(Rotate3dAnimationView::kBackdropTag)->frame(), c.frame) << c.first;
        EXPECT_EQ(root->viewWithTag(Rotate3dAnimationView::kCoverTag)->frame(), c.frame) << c.first;
        // Within the class nothing moves, even a frame changed by someone else.
        root->setFrame({5, 5, 10, 10});
        // The odd frame set above would be overwritten by a layout, so its survival proves that
        // this call stored the orientation and did nothing else.
        d->reLayoutRA(c.sameClass, 0.3);
        EXPECT_EQ(root->frame(), (Rect{5, 5, 10, 10})) << c.first;
        EXPECT_EQ(d->orientationRA(), c.sameClass);
    }
}

TEST_F(ListDialogBaseTest, PushedInLandscapeAndTurnedToPortraitInATabStack) {
    makeScreen(orientation::LandscapeRight);
    auto stack = CustomUINavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(stack);
    driver.settle();
    stack->showSongList(dialog, {});
    driver.advance(NavigationController::kPushDuration);
    EXPECT_EQ(dialog->pushAnimationDelegate().lock(), stack);
    EXPECT_EQ(dialog->orientationRA(), orientation::LandscapeRight);
    EXPECT_EQ(backdrop()->frame(), (Rect{0, 0, 1024, 546}));
    // The stack hands the turn on; the dialog lays out for the new class.
    driver.turn(orientation::Portrait);
    EXPECT_EQ(dialog->orientationRA(), orientation::Portrait);
    EXPECT_EQ(backdrop()->frame(), (Rect{0, 0, 768, 806}));
    // 30 is 2 + 4 + 8 + 16, one bit (1 << orientation) for each of the orientations 1 to 4, so all
    // four are supported.
    EXPECT_TRUE(dialog->supportedInterfaceOrientations() == 30u && dialog->shouldAutorotate());

    // Alone, the root view and its cover layer take the same sizes.
    auto alone = std::make_shared<TestDialog>();
    for (auto [o, frame] : {std::pair{orientation::LandscapeLeft, Rect{0, 0, 1024, 546}},
                            std::pair{orientation::Portrait, Rect{0, 0, 768, 806}}}) {
        alone->willRotateToInterfaceOrientation(o, 0.4);
        EXPECT_EQ(alone->getRootView()->frame(), frame);
        EXPECT_EQ(alone->getRootView()->viewWithTag(Rotate3dAnimationView::kCoverTag)->frame(), frame);
    }
}

TEST_F(ListDialogBaseTest, WithoutAHostShowingDoesNothing) {
    dialog->showFromView(View::make(Rect{0, 0, 180, 236}), true);
    // One second is longer than the opening delay and the flip together (0.1 + 0.5 s), so a late
    // callback would have been heard by now.
    clock.advance(1);
    EXPECT_FALSE(dialog->isViewLoaded());
    EXPECT_TRUE(opener->heard.empty());
}

TEST_F(ListDialogBaseTest, UnanimatedOpeningIsSilentAndItsClosingRemovesAtOnceWithOnlyTheExitEnd) {
    makeScreen(orientation::LandscapeRight);
    dialog->setAppendView(host);
    dialog->showFromView(View::make(Rect{0, 0, 180, 236}), false);
    EXPECT_EQ(dialog->getRootView()->superview(), host.get());
    EXPECT_EQ(dialog->getRootView()->frame(), (Rect{0, 0, 1024, 546})) << "laid out on showing";
    EXPECT_TRUE(dialog->getRootView()->transform().isIdentity());
    clock.advance(1);
    EXPECT_TRUE(opener->heard.empty());
    dialog->hideView();
    // The clock has not moved since hideView, so the removal happened inside the call and not at
    // the end of an animation.
    EXPECT_EQ(dialog->getRootView()->superview(), nullptr);
    EXPECT_EQ(opener->heard, (std::vector<std::string>{"exit end"}));
}

TEST_F(ListDialogBaseTest, AnimatedOpeningFromATileAndClosingOntoTileSeven) {
    struct Case {
        int orientation;
        Point tileCentre;
    };
    // Both cases use the same host, which works because each dialog has removed its root view from
    // it by the end of its pass.
    for (const Case& c : {Case{orientation::LandscapeRight, {512.5, 378.5}}, Case{orientation::Portrait, {664.5, 378.5}}}) {
        makeScreen(c.orientation);
        auto d = std::make_shared<TestDialog>();
        auto o = std::make_shared<Opener>();
        d->setRotate3dAnimationDelegate(o);
        d->setAppendView(host);
        d->setCover(coverPicture());
        // The grid lies at the origin and is not scrolled, so the expected tile centres are plain
        // grid positions.
        d->setScrollView(View::make<ScrollView>(Rect{0, 0, 1024, 627}));
        // The index decides where the dialog closes, the centre set next where it opens from. They
        // are different places here, so mixing them up would fail the test.
        d->setPositionIndex(7);
        d->setOrigPositionOfCenter(300, 200);
        d->showFromView(View::make(Rect{0, 0, 180, 236}), true);
        ViewPtr root = d->getRootView();
        Size size = root->bounds().size;
        // Half of the laid-out size: 768 x 806 gives (384, 403) and 1024 x 546 gives (512, 273).
        Point resting = orientation::isPortrait(c.orientation) ? Point{384, 403} : Point{512, 273};
        // It covers the tile at once and turns open 0.1 s later, for 0.5 s.
        EXPECT_EQ(root->frame(), (Rect{210, 82, 180, 236}));
        EXPECT_EQ(o->heard, (std::vector<std::string>{"open start"}));
        EXPECT_EQ(root->superview(), host.get());
        clock.advance(Rotate3dAnimationView::kOpenDelay);
        // Centre and transform already hold their final values while the flip is still running;
        // the transition alone shows the movement.
        EXPECT_EQ(root->center(), resting);
        EXPECT_TRUE(root->transform().isIdentity());
        EXPECT_EQ(root->runningTransition(), AnimationTransition::FlipFromLeft);
        clock.advance(0.5);
        EXPECT_EQ(o->heard, (std::vector<std::string>{"open start", "open end"}));

        d->hideView();
        // In landscape, tile 7 is column 2, row 1: 2 * 202 + 108.5 = 512.5 and 236 + 142.5 =
        // 378.5. Portrait keeps the row but has its own column places.
        EXPECT_EQ(root->center(), c.tileCentre) << c.orientation;
        EXPECT_DOUBLE_EQ(d->fromCenterX(), c.tileCentre.x);
        // The root is shrunk by its transform to the tile's 180 x 236, in landscape by 180 / 1024
        // across and 236 / 546 down, so the two factors differ.
        EXPECT_DOUBLE_EQ(root->transform().a, 180 / size.width);
        EXPECT_DOUBLE_EQ(root->transform().d, 236 / size.height);
        EXPECT_EQ(root->runningTransition(), AnimationTransition::FlipFromRight);
        EXPECT_EQ(o->heard.back(), "exit start");
        // The two advances add up to the 0.5 s of the flip: the root must stay in the host until
        // the end and be gone right at it.
        clock.advance(0.49);
        EXPECT_EQ(root->superview(), host.get());
        clock.advance(0.01);
        EXPECT_EQ(root->superview(), nullptr);
        EXPECT_EQ(o->heard, (std::vector<std::string>{"open start", "open end", "exit start", "exit end"}));
    }
}

TEST_F(ListDialogBaseTest, TheGridsOffsetAndPlaceMoveTheTileCentre) {
    // Nothing shows the dialog in this test, so the view is loaded by hand before hideView works
    // on it.
    dialog->getRootView();
    auto grid = View::make<ScrollView>(Rect{20, 40, 1024, 627});
    grid->setContentSize({1024, 2000});
    grid->setContentOffset({0, 100});
    dialog->setScrollView(grid);
    dialog->setPositionIndex(11);  // landscape: column 1, row 2
    dialog->hideView();
    // Grid origin, plus one column step of 202, plus the centre of the first column.
    EXPECT_DOUBLE_EQ(dialog->fromCenterX(), 20 + 202 + 108.5);
    // Two row steps of 236 make 472. The scrolled 100 is subtracted because scrolling down moves
    // the tiles up on the screen.
    EXPECT_DOUBLE_EQ(dialog->fromCenterY(), 40 + 472 + 142.5 - 100);
}

TEST_F(ListDialogBaseTest, CoverCallsNeedAPictureAndShowingRecreatesTheCoverLayer) {
    ViewPtr root = dialog->getRootView();
    // Without a picture both calls must leave the layer alone, so it is first put in the state
    // opposite to the one the call would set.
    coverLayer()->setHidden(true);
    dialog->showCover();
    EXPECT_TRUE(coverLayer()->isHidden());
    coverLayer()->setHidden(false);
    dialog->hideCover();
    EXPECT_FALSE(coverLayer()->isHidden());

    dialog->setCover(coverPicture());
    coverLayer()->removeFromSuperview();
    root->setFrame({0, 0, 1024, 546});
    dialog->showCover();
    // The content view of TestDialog was the last subview until now, so finding an ImageView here
    // shows that the new layer was put on top of it.
    auto shown = std::dynamic_pointer_cast<ImageView>(root->subviews().back());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tag(), Rotate3dAnimationView::kCoverTag);
    EXPECT_EQ(shown->frame(), (Rect{0, 0, 1024, 546}));
    EXPECT_EQ(shown->image(), dialog->cover());
    EXPECT_FALSE(shown->isHidden());
    dialog->hideCover();
    EXPECT_TRUE(shown->isHidden());
}

TEST_F(ListDialogBaseTest, ClosingASubclassLetsTheOpenerGoThenPopsItsTabStack) {
    makeScreen(orientation::LandscapeRight);
    auto stack = CustomUINavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(stack);
    driver.settle();
    stack->showSongList(dialog, {});
    driver.advance(NavigationController::kPushDuration);
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    // On a stack the dialog keeps its own size, not the stack's content area, through turns.
    EXPECT_EQ(dialog->getRootView()->frame().size, (Size{1024, 546}));
    driver.turn(orientation::Portrait);
    EXPECT_EQ(dialog->getRootView()->frame().size, (Size{768, 806}));
    EXPECT_EQ(backdrop()->frame().size, (Size{768, 806}));
    driver.turn(orientation::LandscapeRight);
    EXPECT_EQ(dialog->getRootView()->frame().size, (Size{1024, 546}));
    size_t stackAtExitEnd = 0;
    // The hook refers to locals of this test, while the opener belongs to the fixture and lives
    // longer, so it must fire only before the body ends.
    opener->onExitEnd = [&] { stackAtExitEnd = stack->viewControllers().size(); };
    dialog->onClose();
    EXPECT_EQ(opener->heard, (std::vector<std::string>{"exit end"}));
    // Still two controllers: the opener is told before the pop begins, and the stack shrinks
    // afterwards.
    EXPECT_EQ(stackAtExitEnd, 2u);
    driver.advance(NavigationController::kPushDuration);
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    // Without an opener nothing is heard and exitView does nothing.
    auto lone = std::make_shared<TestDialog>();
    lone->exitView();
    lone->setAppendView(host);
    // An animated showing also accepts a null source view, and the whole round trip runs with no
    // delegate to call.
    lone->showFromView(nullptr, true);
    clock.advance(1);
    lone->hideView();
    clock.advance(1);
    EXPECT_EQ(lone->getRootView()->superview(), nullptr);
}
