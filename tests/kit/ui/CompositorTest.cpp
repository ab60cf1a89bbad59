/*
 * Checks that the compositor draws again only what changed and that its kept picture still equals
 * a whole drawing of the screen. A change to a view marks rectangles on the display, `update`
 * redraws those, and returns them, so the tests can measure how much was drawn. Most then compare
 * the kept surface with `render::screen()`, since drawing too little shows only there. The fixture
 * draws a first frame in its set-up, so what a test sees afterwards comes from its own changes.
 */
#include "kit/ui/Compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Slider.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

class CompositorTest : public testsupport::UiTest {
protected:
    // Builds a label, a box with a view inside and a scroll view, placed apart from each other so
    // that a change to one need not redraw another. The update comes last: it uses up the marks
    // made by the building, and its result is kept for the test of the first frame.
    void SetUp() override {
        makeScreen(orientation::LandscapeRight);
        label = std::make_shared<Label>(Rect{100, 100, 300, 40});
        label->setFont(Font::system(24));
        label->setText("网络乐库");
        root->addSubview(label);
        box = View::make(Rect{500, 300, 120, 80});
        box->setBackgroundColor(Color::red());
        inner = View::make(Rect{10, 10, 30, 30});
        inner->setBackgroundColor(Color::rgb255(0, 0, 255));
        box->addSubview(inner);
        root->addSubview(box);
        scroll = std::make_shared<ScrollView>(Rect{100, 400, 300, 200});
        // The content is 600 high in a window of 200. The stripe at 150 to 190 shows at the start
        // and, with an offset of 120, moves up to 30 to 70.
        scroll->setContentSize({300, 600});
        auto stripe = View::make(Rect{0, 150, 300, 40});
        stripe->setBackgroundColor(Color::black());
        scroll->addSubview(stripe);
        root->addSubview(scroll);
        first = compositor.update();
    }

    // The label's rectangle on the screen: the root lies under the 20-point status bar.
    Rect onScreen(const View& v, const Rect& r) const {
        // Two steps: a null target converts to the window's space, and the display's transform
        // then turns that into screen space for the landscape screen.
        return Display::shared().windowToScreenTransform().applyToRect(v.convertRectTo(r, nullptr));
    }

    Compositor compositor;
    std::vector<Rect> first;
    std::shared_ptr<Label> label;
    ViewPtr box, inner;
    std::shared_ptr<ScrollView> scroll;
};

// Shared edges count as inside, so a rectangle contains itself.
bool contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// Where the compositor's kept picture differs from a whole drawing of the screen: "" when
// nowhere.
std::string differenceFromWhole(Compositor& compositor) {
    // The partial picture must be taken after `update`, as otherwise changes still waiting would
    // show as differences.
    const ImageData partial = render::imageDataOf(compositor.surface());
    const ImageData whole = render::screen();
    // Also guards the loop below, which uses one index for both pictures.
    if (partial.rgba.size() != whole.rgba.size()) return "the sizes differ";
    // The bounds start inside out, so the first differing pixel sets all four. `x1` still at -1
    // means that no pixel differed.
    int x0 = partial.width, y0 = partial.height, x1 = -1, y1 = -1;
    for (int y = 0; y < partial.height; ++y)
        for (int x = 0; x < partial.width; ++x) {
            const size_t i = (size_t(y) * partial.width + x) * 4;
            // A translucent group drawn over a smaller area may round its blend one step apart.
            bool same = true;
            for (int c = 0; c < 4; ++c) same = same && std::abs(int(partial.rgba[i + c]) - int(whole.rgba[i + c])) <= 1;
            if (same) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return "";
    return "pixels differ within " + std::to_string(x0) + "," + std::to_string(y0) + " - " + std::to_string(x1) + "," +
           std::to_string(y1);
}

// Adds the rectangles up one by one, so the sum is the number of pixels drawn only if they do not
// overlap.
double area(const std::vector<Rect>& rects) {
    double a = 0;
    for (const Rect& r : rects) a += r.width() * r.height();
    return a;
}

// A picture `width` × `height` whose first and last `edge` columns are darker than its middle,
// like a track with rounded ends.
ImagePtr trackPicture(int width, int height, int edge, uint8_t grey) {
    ImageData d;
    d.width = width;
    d.height = height;
    d.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool end = x < edge || x >= width - edge;
            uint8_t* p = &d.rgba[(size_t(y) * width + x) * 4];
            // The end columns step through three shades, so a picture shifted or stretched wrongly
            // shows: grey 90 gives 45, 65 and 85, grey 200 gives 100, 120 and 140. The half-clear
            // first and last rows would show a track drawn twice without clearing what was there.
            p[0] = p[1] = p[2] = uint8_t(end ? grey / 2 + x % 3 * 20 : grey);
            p[3] = y == 0 || y == height - 1 ? 128 : 255;
        }
    return Image::withData(std::move(d));
}

}  // namespace

// Setting a value that is already set must not mark anything, or a layout pass would redraw the
// screen for nothing.
TEST_F(CompositorTest, TheFirstFrameDrawsTheWholeScreenAndAnUnchangedTreeNothing) {
    const Size screen = Display::shared().screenSize();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Rect{0, 0, screen.width, screen.height}));
    // A layout pass that sets the same frames, the same texts set again, time passing within
    // the status bar's minute: nothing to draw.
    root->setNeedsLayout();
    Display::shared().layoutPass();
    label->setText("网络乐库");
    box->setFrame(box->frame());
    box->setBackgroundColor(Color::red());
    clock.advance(10);
    driver.settle();
    EXPECT_FALSE(compositor.needsUpdate());
    EXPECT_TRUE(compositor.update().empty());
    // Still the first frame: an update with nothing to draw is not counted.
    EXPECT_EQ(compositor.frames(), 1u);
    // The clock's minute turning redraws the clock in the status bar alone.
    clock.advance(60);
    auto minute = compositor.update();
    ASSERT_FALSE(minute.empty());
    for (const Rect& r : minute) {
        EXPECT_TRUE(contains(Rect{0, 0, screen.width, kStatusBarHeight}, r));
        EXPECT_LT(r.width(), screen.width / 4);
    }
    EXPECT_EQ(differenceFromWhole(compositor), "");
}

TEST_F(CompositorTest, ALabelWhoseTextChangesDirtiesOnlyItsRectangle) {
    label->setText("网络");
    const auto drawn = compositor.update();
    ASSERT_EQ(drawn.size(), 1u);
    // Within the label (its text may spill a font size above and below), and only where the
    // text was or is: the right part of the wide label stays as it was.
    const Rect labelRect = onScreen(*label, label->bounds());
    // A negative inset grows the rectangle, here by 24 points above and below and not at all at
    // the sides.
    EXPECT_TRUE(contains(labelRect.insetBy(0, -24), drawn[0])) << drawn[0].x() << "," << drawn[0].y();
    // The old text has four characters at 24 points, about 96 wide, so 110 leaves a little room
    // while most of the 300-wide label must stay untouched.
    EXPECT_LT(drawn[0].maxX(), labelRect.minX() + 110);
    EXPECT_EQ(compositor.frames(), 2u);
}

// The cost of a change should follow the painted text and not the label's frame, and what a
// clipping parent hides should cost nothing.
TEST_F(CompositorTest, MarksCoverWhatIsPaintedAndNothingThatIsHidden) {
    // A text on a clear ground, and a clipping strip with a row lying below what it shows.
    auto clear = std::make_shared<Label>(Rect{100, 200, 600, 30});
    clear->setBackgroundColor(Color::clear());
    clear->setFont(Font::system(16));
    clear->setTextAlignment(TextAlignment::Center);
    clear->setText("northern lights above");
    root->addSubview(clear);
    auto strip = View::make(Rect{100, 300, 600, 40});
    strip->setClipsToBounds(true);
    // Starts at 45 in a strip 40 high, so none of it shows until a later case moves it to 10.
    auto below = std::make_shared<Label>(Rect{0, 45, 600, 20});
    below->setBackgroundColor(Color::clear());
    below->setText("stay a little longer");
    strip->addSubview(below);
    root->addSubview(strip);
    compositor.update();
    // The width of the text times the label's height of 30: far less than the frame, which is 600
    // wide.
    const double textArea = clear->currentLayout().textRect.width() * 30;
    struct Case {
        const char* what;
        std::function<void()> change;
        double most;  // the pixels the frame may draw
    };
    // The cases build on each other and must keep their order: the text is hidden before it is
    // shown, and the row gets its new text while out of sight before it moves in. A move may cost
    // twice the text's area, once to erase the old place and once to draw the new one. The last
    // limit allows the row's 20 points of height plus 2.
    const Case cases[] = {
        {"the text moved", [&] { clear->setFrame({100, 220, 600, 30}); }, 2 * textArea},
        {"the text hidden", [&] { clear->setHidden(true); }, textArea},
        {"the text shown", [&] { clear->setHidden(false); }, textArea},
        {"the same glyphs again", [&] { clear->setText("northern lights above"); }, 0},
        {"a row moved within what the strip hides", [&] { below->setFrame({0, 60, 600, 20}); }, 0},
        {"a hidden row's new text", [&] { below->setText("walking down the silver road"); }, 0},
        {"the row moved into the strip", [&] { below->setFrame({0, 10, 600, 20}); }, 600 * 22},
    };
    for (const Case& c : cases) {
        c.change();
        // The update also clears the marks, so each case is measured alone.
        const auto drawn = compositor.update();
        EXPECT_LE(area(drawn), c.most) << c.what;
        if (c.most == 0) EXPECT_TRUE(drawn.empty()) << c.what;
        EXPECT_EQ(differenceFromWhole(compositor), "") << c.what;
    }
}

// Works on the display's marks directly, without drawing. Marks that overlap are cut into pieces
// that do not, so no pixel is drawn twice.
TEST_F(CompositorTest, MarksStayApartAndJoinOnlyWhenTheUnionCostsLittleMore) {
    Display& d = Display::shared();
    struct Case {
        const char* what;
        std::vector<Rect> marks;
        size_t rects;
        double pixels;
    };
    // The thumb keeps its 30 × 25 = 750 pixels, and the track, at 80 to 150, sticks out by 20 on
    // either side of it: 40 × 11 = 440 more in two pieces, three in all. Crosswise, the two bars
    // of 1000 share 10 × 10, hence 1000 + 900. Side by side, the union of 40 × 20 costs nothing
    // extra, so one rectangle is enough.
    const Case cases[] = {
        {"far apart", {{10, 100, 20, 20}, {500, 600, 20, 20}}, 2, 800},
        {"side by side", {{10, 100, 20, 20}, {30, 100, 20, 20}}, 1, 800},
        {"a thumb over a track", {{100, 300, 30, 25}, {80, 307, 70, 11}}, 3, 30 * 25 + 40 * 11},
        {"one within another", {{100, 300, 50, 50}, {110, 310, 10, 10}}, 1, 2500},
        {"overlapping crosswise", {{100, 300, 100, 10}, {140, 260, 10, 100}}, 3, 1000 + 900},
    };
    for (const Case& c : cases) {
        for (const Rect& r : c.marks) d.invalidateScreenRect(r);
        // Taking the rectangles also empties the list, so the next case begins with no marks.
        const auto rects = d.takeDirtyRects();
        EXPECT_EQ(rects.size(), c.rects) << c.what;
        EXPECT_EQ(area(rects), c.pixels) << c.what;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(rects[i].intersects(rects[j])) << c.what;
    }
}

TEST_F(CompositorTest, APartialFrameLooksLikeAWholeOne) {
    // Run in this order on one tree, each on the result of those before: `inner` has to be hidden
    // before it is shown and removed before it is added, and from the turn onwards the box is both
    // rotated and half clear.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { label->setText("本地音乐 and more"); }},
        {"text colour", [&] { label->setTextColor(Color::red()); }},
        {"moved", [&] { box->setFrame({520, 330, 120, 80}); }},
        {"resized", [&] { box->setFrame({500, 300, 60, 40}); }},
        {"hidden", [&] { inner->setHidden(true); }},
        {"shown", [&] { inner->setHidden(false); }},
        {"alpha", [&] { box->setAlpha(0.5); }},
        {"ground", [&] { inner->setBackgroundColor(Color::rgb255(0, 255, 0)); }},
        {"turned", [&] { box->setTransform(AffineTransform::rotation(0.3)); }},
        {"removed", [&] { inner->removeFromSuperview(); }},
        {"added", [&] { box->addSubview(inner); }},
        {"scrolled", [&] { scroll->setContentOffset({0, 120}); }},
        {"to the back", [&] { root->sendSubviewToBack(box.get()); }},
    };
    for (auto& [name, change] : changes) {
        change();
        const auto drawn = compositor.update();
        EXPECT_FALSE(drawn.empty()) << name;
        const Size screen = Display::shared().screenSize();
        // Keeps the comparison below meaningful: redrawing the whole screen would match it too.
        for (const Rect& r : drawn) EXPECT_LT(r.width() * r.height(), screen.width * screen.height / 4) << name;
        EXPECT_EQ(differenceFromWhole(compositor), "") << name;
    }
}

// When the text changes but its start or end stays in place, the glyphs that are the same at the
// same spot need no drawing. This has to hold for left, right and centred text.
TEST_F(CompositorTest, ATimeLabelDrawsAgainOnlyTheDigitsThatChanged) {
    struct Case {
        const char* what;
        TextAlignment alignment;
        const char* from;
        const char* to;
        bool narrow;  // whether less than half the text is drawn again
    };
    // In the centred case one digit in the middle changes, 4 to 7, and the glyphs on both sides
    // stay. `narrow` is false where the text gets wider or shorter; there the size is not limited,
    // but the place and the picture are still checked.
    const Case cases[] = {
        {"the last digit, right-aligned", TextAlignment::Right, "03:07", "03:08", true},
        {"the last digit, left-aligned", TextAlignment::Left, "03:07", "03:08", true},
        {"a middle digit, centred", TextAlignment::Center, "0123456789", "0123756789", true},
        {"a Chinese word's end", TextAlignment::Left, "正在播放第一首", "正在播放第二首", true},
        {"a wider text moves everything", TextAlignment::Right, "9:59", "10:00", false},
        {"a shorter text", TextAlignment::Left, "03:07 已下载", "03:07", false},
    };
    auto time = std::make_shared<Label>(Rect{600, 120, 200, 24});
    time->setFont(Font::system(16));
    time->setBackgroundColor(Color::clear());
    time->setShadowColor(Color::white());
    time->setShadowOffset({0, 1});
    time->setNumberOfLines(0);
    root->addSubview(time);
    for (const Case& c : cases) {
        time->setTextAlignment(c.alignment);
        time->setText(c.from);
        // Brings the screen to the `from` text first, so that the second update shows the cost of
        // the step from one text to the other.
        compositor.update();
        const double textWidth = time->currentLayout().textRect.width();
        // Has to be taken before the new text is set, because the layout follows the text.
        const Rect textBefore = onScreen(*time, time->currentLayout().textRect);
        time->setText(c.to);
        const auto drawn = compositor.update();
        ASSERT_FALSE(drawn.empty()) << c.what;
        // Where either text lies: a shorter one erases the old one's end.
        const Rect text = textBefore.unionWith(onScreen(*time, time->currentLayout().textRect));
        // Allows 4 points at the sides and 12 above and below for glyphs and the shadow that reach
        // past the text's rectangle.
        for (const Rect& r : drawn) EXPECT_TRUE(contains(text.insetBy(-4, -12), r)) << c.what;
        // Half the text's width times 40, a height well above the label's 24, so the limit is
        // really one on width.
        if (c.narrow) EXPECT_LT(area(drawn), textWidth / 2 * 40) << c.what;
        EXPECT_EQ(differenceFromWhole(compositor), "") << c.what;
    }
}

// A step of the slider moves the thumb and the border between the two track pictures; the rest of
// the track should stay as drawn.
TEST_F(CompositorTest, AMovingSliderDrawsAgainItsThumbAndWhereItsTrackChanged) {
    auto slider = std::make_shared<Slider>(Rect{300, 650, 400, 30});
    // The left picture stretches and the right one does not ask for it, and their rounded ends
    // have different widths, so a piece of track kept by mistake shows in the comparison.
    slider->setMinimumTrackImage(trackPicture(40, 9, 6, 90)->stretchable(12, 0), control_state::Normal);
    slider->setMaximumTrackImage(trackPicture(120, 9, 5, 200), control_state::Normal);
    root->addSubview(slider);
    slider->setValue(0.3f);
    compositor.update();
    const Rect track = onScreen(*slider, slider->trackRectForBounds(slider->bounds()));
    // A small step, a large one, a small one back, both ends and a jump from the end. The ends
    // matter because there one side of the track shrinks to its least.
    for (float v : {0.31f, 0.5f, 0.49f, 0.0f, 1.0f, 0.7f}) {
        slider->setValue(v);
        const auto drawn = compositor.update();
        ASSERT_FALSE(drawn.empty()) << v;
        EXPECT_EQ(differenceFromWhole(compositor), "") << v;
        // A step of 0.01 may cost at most a quarter of the track's width over the slider's height
        // of 30. The comparison with 0.31f is exact, as both are the same literal.
        if (v == 0.31f) EXPECT_LT(area(drawn), track.width() * 30 / 4) << "a small step draws a small part";
    }
}

// The compositor tells when it next needs to draw, so an idle screen need not be woken for an
// indicator that stands still.
TEST_F(CompositorTest, ASpinningIndicatorAsksForFramesOnlyWhileItSpins) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    spinner->setCenter({700, 100});
    root->addSubview(spinner);
    compositor.update();
    EXPECT_FALSE(compositor.needsUpdate()) << "a stopped indicator is hidden";
    spinner->startAnimating();
    EXPECT_FALSE(compositor.update().empty());
    // The indicator moves on twelve times a second, so the next change is due within 1/12 of a
    // second; the tiny extra absorbs rounding.
    EXPECT_LE(compositor.nextChangeTime(), clock.now() + 1.0 / 12 + 1e-9);
    clock.advance(1.0 / 12);
    EXPECT_FALSE(compositor.update().empty()) << "the next step";
    spinner->stopAnimating();
    // Erases the indicator, which is hidden once stopped. After that a second passes with nothing
    // to draw, and the next change lies more than a second away.
    compositor.update();
    clock.advance(1);
    EXPECT_TRUE(compositor.update().empty());
    EXPECT_GT(compositor.nextChangeTime(), clock.now() + 1);
}
