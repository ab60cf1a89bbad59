#include "kit/ui/Compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScrollView.h"
#include "support/UiTestSupport.h"

using namespace kit;

namespace {

class CompositorTest : public testsupport::UiTest {
protected:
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
        scroll->setContentSize({300, 600});
        auto stripe = View::make(Rect{0, 150, 300, 40});
        stripe->setBackgroundColor(Color::black());
        scroll->addSubview(stripe);
        root->addSubview(scroll);
        first = compositor.update();
    }

    // The label's rectangle on the screen: the root lies under the 20-point status bar.
    Rect onScreen(const View& v, const Rect& r) const {
        return Display::shared().windowToScreenTransform().applyToRect(v.convertRectTo(r, nullptr));
    }

    Compositor compositor;
    std::vector<Rect> first;
    std::shared_ptr<Label> label;
    ViewPtr box, inner;
    std::shared_ptr<ScrollView> scroll;
};

bool contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

}  // namespace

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
    EXPECT_EQ(compositor.frames(), 1u);
    // The clock's minute turning redraws the status bar alone.
    clock.advance(60);
    auto minute = compositor.update();
    ASSERT_EQ(minute.size(), 1u);
    EXPECT_EQ(minute[0], (Rect{0, 0, screen.width, kStatusBarHeight}));
}

TEST_F(CompositorTest, ALabelWhoseTextChangesDirtiesOnlyItsRectangle) {
    label->setText("网络");
    const auto drawn = compositor.update();
    ASSERT_EQ(drawn.size(), 1u);
    // Within the label (its text may spill a font size above and below), and only where the
    // text was or is: the right part of the wide label stays as it was.
    const Rect labelRect = onScreen(*label, label->bounds());
    EXPECT_TRUE(contains(labelRect.insetBy(0, -24), drawn[0])) << drawn[0].x() << "," << drawn[0].y();
    EXPECT_LT(drawn[0].maxX(), labelRect.minX() + 110);
    EXPECT_EQ(compositor.frames(), 2u);
}

TEST_F(CompositorTest, APartialFrameLooksLikeAWholeOne) {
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
        for (const Rect& r : drawn) EXPECT_LT(r.width() * r.height(), screen.width * screen.height / 4) << name;
        const ImageData partial = render::imageDataOf(compositor.surface());
        const ImageData whole = render::screen();
        ASSERT_EQ(partial.rgba.size(), whole.rgba.size());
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
        EXPECT_EQ(x1, -1) << name << ": pixels differ within " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
}

TEST_F(CompositorTest, ASpinningIndicatorAsksForFramesOnlyWhileItSpins) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    spinner->setCenter({700, 100});
    root->addSubview(spinner);
    compositor.update();
    EXPECT_FALSE(compositor.needsUpdate()) << "a stopped indicator is hidden";
    spinner->startAnimating();
    EXPECT_FALSE(compositor.update().empty());
    EXPECT_LE(compositor.nextChangeTime(), clock.now() + 1.0 / 12 + 1e-9);
    clock.advance(1.0 / 12);
    EXPECT_FALSE(compositor.update().empty()) << "the next step";
    spinner->stopAnimating();
    compositor.update();
    clock.advance(1);
    EXPECT_TRUE(compositor.update().empty());
    EXPECT_GT(compositor.nextChangeTime(), clock.now() + 1);
}
