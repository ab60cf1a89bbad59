#include <gtest/gtest.h>

#include "kit/ui/ScrollView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {
struct Heard : ScrollViewDelegate {
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
};
}  // namespace

class ScrollViewTest : public testsupport::UiTest {};

TEST_F(ScrollViewTest, TheOffsetIsTheBoundsOriginAndMovesTheContent) {
    auto parent = View::make(Rect{0, 0, 300, 300});
    auto scroll = View::make<ScrollView>(Rect{10, 20, 100, 50});
    parent->addSubview(scroll);
    auto row = View::make(Rect{0, 100, 100, 20});
    scroll->addSubview(row);
    scroll->setContentSize({100, 300});
    auto heard = std::make_shared<Heard>();
    scroll->setDelegate(heard);
    EXPECT_TRUE(scroll->clipsToBounds());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    scroll->setContentOffset({0, 90});
    EXPECT_EQ(scroll->bounds(), (Rect{0, 90, 100, 50}));
    EXPECT_EQ(scroll->frame(), (Rect{10, 20, 100, 50})) << "the frame stays";
    EXPECT_EQ(row->convertPointTo({0, 0}, scroll.get()), (Point{0, 100}));
    EXPECT_EQ(row->convertPointTo({0, 0}, parent.get()), (Point{10, 30})) << "the content moved up by 90";
    EXPECT_EQ(heard->scrolls, 1);
    scroll->setContentOffset({0, 90});
    EXPECT_EQ(heard->scrolls, 1) << "no move, no call";
    EXPECT_EQ(scroll->contentSize(), (Size{100, 300}));
}

TEST_F(ScrollViewTest, AnAnimatedOffsetIsTakenAtOnceAndHeardWhenTheMoveEnds) {
    auto scroll = View::make<ScrollView>(Rect{0, 0, 100, 50});
    auto heard = std::make_shared<Heard>();
    scroll->setDelegate(heard);
    scroll->setContentOffset({0, 50}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50}));
    EXPECT_EQ(heard->scrolls, 0);
    clock.advance(0.3);
    EXPECT_EQ(heard->scrolls, 1);
}
