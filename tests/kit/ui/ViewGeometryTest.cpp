/*
 * Builds small view trees by hand and checks frames, point conversion, autoresizing, subview order
 * and the layout pass. The geometry and hierarchy cases read each result straight after the
 * setter, with no run loop involved. The layout case needs a real screen and the driver, because
 * layoutSubviews is called from a pass on the run loop and not from setFrame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
// Compares within 1e-9 because a rotation by M_PI / 2 has a cosine that is tiny but not zero, so
// rotated frames miss whole numbers by rounding.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-9);
    EXPECT_NEAR(r.y(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}
}  // namespace

TEST(ViewGeometry, FrameBoundsCentreAndTransform) {
    auto v = View::make(Rect{10, 20, 100, 50});
    expectRect(v->bounds(), 0, 0, 100, 50);
    // The centre is given in the superview's coordinates: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    v->setCenter({100, 100});
    // Setting the centre moves the frame and keeps its size: 100 - 50 = 50 and 100 - 25 = 75.
    expectRect(v->frame(), 50, 75, 100, 50);
    // A quarter turn exchanges the frame's sides around the same centre.
    v->setTransform(AffineTransform::rotation(M_PI / 2));
    expectRect(v->frame(), 75, 50, 50, 100);
    // A transform shows in the frame only; bounds stay in the view's own untransformed
    // coordinates.
    expectRect(v->bounds(), 0, 0, 100, 50);
    // The new transform replaces the rotation instead of adding to it. 100 x 50 doubled about
    // (100, 100) is 200 x 100 from (0, 50); on top of the quarter turn it would have been 100 x
    // 200.
    v->setTransform(AffineTransform::scale(2, 2));
    expectRect(v->frame(), 0, 50, 200, 100);
}

TEST(ViewGeometry, ConversionThroughTransformsAndBoundsOrigin) {
    auto a = View::make(Rect{0, 0, 400, 400});
    auto b = View::make(Rect{100, 100, 200, 100});
    a->addSubview(b);
    EXPECT_EQ(b->convertPointTo({0, 0}, a.get()), (Point{100, 100}));
    EXPECT_EQ(a->convertPointTo({150, 120}, b.get()), (Point{50, 20}));
    b->setTransform(AffineTransform::rotation(M_PI / 2));  // centre (200, 150)
    // The origin of b lies (-100, -50) from its centre. The quarter turn takes (x, y) to (-y, x),
    // giving (50, -100), and adding the centre (200, 150) gives (250, 50).
    Point p = b->convertPointTo({0, 0}, a.get());
    EXPECT_NEAR(p.x, 250, 1e-9);
    EXPECT_NEAR(p.y, 50, 1e-9);
    Point back = b->convertPointFrom(p, a.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    // Scrolling the superview's bounds moves its content.
    b->setTransform({});
    auto top = View::make(Rect{0, 0, 1000, 1000});
    top->addSubview(a);
    a->setBounds({0, 50, 400, 400});
    // A frame is expressed in the superview's bounds coordinates, so inside a nothing changes.
    // Seen from top, the bounds origin is subtracted: 100 - 50 = 50.
    EXPECT_EQ(b->convertPointTo({0, 0}, a.get()), (Point{100, 100}));
    EXPECT_EQ(b->convertPointTo({0, 0}, top.get()), (Point{100, 50}));
}

struct AutoresizeCase {
    unsigned mask;
    Rect expected;
};

TEST(ViewGeometry, AutoresizingMasksShareTheChange) {
    // Superview 400 x 300 grows to 600 x 400; child at (100, 50, 200, 100).
    const AutoresizeCase cases[] = {
        {autoresizing::None, {100, 50, 200, 100}},
        {autoresizing::FlexibleWidth, {100, 50, 400, 100}},
        {autoresizing::FlexibleLeftMargin, {300, 50, 200, 100}},
        {autoresizing::FlexibleLeftMargin | autoresizing::FlexibleRightMargin, {200, 50, 200, 100}},
        {autoresizing::FlexibleWidth | autoresizing::FlexibleHeight, {100, 50, 400, 200}},
        // Margins of 50 and 150 share the 100 points in proportion.
        {autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin, {100, 75, 200, 100}},
    };
    // The width grows by 200 and the height by 100, and the flexible parts share that. With both
    // side margins flexible, 100 and 100, each takes half, so x is 200. With top and bottom
    // flexible, the top takes 100 * 50 / 200 = 25, so y is 75.
    for (auto& c : cases) {
        auto parent = View::make(Rect{0, 0, 400, 300});
        auto child = View::make(Rect{100, 50, 200, 100});
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame({0, 0, 600, 400});
        EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    }
    auto parent = View::make(Rect{0, 0, 400, 300});
    // With this off the mask is ignored: the same FlexibleWidth child that reached 400 above stays
    // at 200.
    parent->setAutoresizesSubviews(false);
    auto child = View::make(Rect{100, 50, 200, 100});
    child->setAutoresizingMask(autoresizing::FlexibleWidth);
    parent->addSubview(child);
    parent->setFrame({0, 0, 600, 400});
    EXPECT_EQ(child->frame(), (Rect{100, 50, 200, 100}));
}

TEST(ViewHierarchy, SubviewOrderTagsAndRemoval) {
    auto p = View::make(Rect{0, 0, 100, 100});
    auto a = View::make(), b = View::make(), c = View::make();
    a->setTag(1), b->setTag(2), c->setTag(3);
    p->addSubview(a);
    p->addSubview(b);
    // Index 0 is the back, so the order is now c, a, b. The moves below give a, b, c, then b, a,
    // c, then b, c, a and last a, b, c.
    p->insertSubview(c, 0);
    ASSERT_EQ(p->subviews().size(), 3u);
    EXPECT_EQ(p->subviews()[0], c);
    p->bringSubviewToFront(c.get());
    EXPECT_EQ(p->subviews().back(), c);
    p->sendSubviewToBack(b.get());
    EXPECT_EQ(p->subviews().front(), b);
    // Inserting a view that is already a subview moves it; the final count of two after one
    // removal shows that no duplicate entries were left.
    p->insertSubviewAbove(a, c.get());
    EXPECT_EQ(p->subviews().back(), a);
    p->insertSubviewBelow(a, b.get());
    EXPECT_EQ(p->subviews().front(), a);
    auto grand = View::make();
    grand->setTag(7);
    b->addSubview(grand);
    // The search goes down through descendants: grand is a child of b, not of p.
    EXPECT_EQ(p->viewWithTag(7), grand.get());
    EXPECT_EQ(p->viewWithTag(99), nullptr);
    // Moving a view to another superview takes it out of the first.
    a->addSubview(grand);
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(grand->superview(), a.get());
    // A view cannot become its own ancestor's subview.
    grand->addSubview(p);
    EXPECT_EQ(p->superview(), nullptr);
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(p->subviews().size(), 2u);
}

namespace {
struct CountingView : View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};
}  // namespace

class LayoutPass : public testsupport::UiTest {};

TEST_F(LayoutPass, RunsOnTheRunLoopAfterASizeChangeOnly) {
    makeScreen();
    auto v = std::make_shared<CountingView>();
    v->setFrame({0, 0, 50, 50});
    root->addSubview(v);
    driver.settle();
    // Setting the frame and joining the tree both come before the first pass, and together they
    // cost one layout.
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({10, 10, 50, 50});  // moved, same size
    driver.settle();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({10, 10, 60, 50});
    EXPECT_EQ(v->layouts, 1);  // not before the pass
    driver.settle();
    EXPECT_EQ(v->layouts, 2);
}
