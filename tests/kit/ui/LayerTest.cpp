/*
 * Checks that layers and views take new values at once while their animations run beside them. A
 * change outside a transaction gets an animation of the default duration; inside one, the
 * innermost open transaction decides its duration and whether it animates at all. Animations added
 * by key are sampled at chosen times and leave the layer's own values alone. Time moves when a
 * test advances the fixture's clock, so durations can be checked exactly. What is drawn is checked
 * by rendering a host view or capturing the screen and reading single pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/Layer.h"
#include "kit/ui/Renderer.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::pixelAt;

namespace {

// A 10 x 20 picture: red top half, blue bottom half.
ImagePtr twoBands() {
    ImageData d;
    d.width = 10;
    d.height = 20;
    d.rgba.resize(10 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = &d.rgba[(y * 10 + x) * 4];
            p[0] = y < 10 ? 255 : 0, p[1] = 0, p[2] = y < 10 ? 0 : 255, p[3] = 255;
        }
    return Image::withData(std::move(d));
}

}  // namespace

// The clock, the driver and the root view used below come from the base fixture.
class LayerTest : public testsupport::UiTest {};

TEST_F(LayerTest, ChangesAnimateInTheirTransactionOrNotAtAllWithActionsOff) {
    auto layer = Layer::make();
    // Outside any transaction: the default duration.
    layer->setHidden(true);
    ASSERT_TRUE(layer->animationForKey("hidden"));
    EXPECT_DOUBLE_EQ(layer->animationForKey("hidden")->duration, Transaction::kDefaultDuration);

    Transaction::begin();
    Transaction::setAnimationDuration(0.18);
    layer->setTransform(AffineTransform::rotation(M_PI));
    Transaction::begin();  // an inner transaction starts with the outer one's settings
    EXPECT_DOUBLE_EQ(Transaction::animationDuration(), 0.18);
    // This holds for the inner transaction. The transform was set before it in the outer one, so
    // its animation stays.
    Transaction::setDisableActions(true);
    layer->setHidden(false);
    layer->setContents(twoBands());
    // Each begin needs its own commit: the first closes the inner transaction, the second the
    // outer one.
    Transaction::commit();
    Transaction::commit();
    EXPECT_EQ(Transaction::openCount(), 0);

    // End states at once; the turn runs 0.18 s, the picture changed without animation, and the
    // hidden flag's earlier animation runs on.
    EXPECT_NEAR(layer->transform().a, -1, 1e-12);
    EXPECT_FALSE(layer->isHidden());
    EXPECT_TRUE(layer->contents());
    EXPECT_FALSE(layer->animationForKey("contents"));
    ASSERT_TRUE(layer->animationForKey("hidden"));
    ASSERT_TRUE(layer->animationForKey("transform"));
    EXPECT_DOUBLE_EQ(layer->animationForKey("transform")->duration, 0.18);
    // Just short of 0.18 s the animation must still be there. The next step reaches the full
    // duration, and that is enough to end it.
    clock.advance(0.17);
    EXPECT_TRUE(layer->animationForKey("transform"));
    clock.advance(0.01);
    EXPECT_FALSE(layer->animationForKey("transform"));
}

TEST_F(LayerTest, HostedLayerDrawsItsPictureByGravityTurnedAndHidden) {
    auto host = View::make(Rect{0, 0, 40, 40});
    host->setBackgroundColor(Color::white());
    auto layer = Layer::make();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setFrame({0, 0, 40, 40});
    layer->setContents(twoBands());
    layer->setContentsGravity(LayerGravity::ResizeAspect);
    Transaction::commit();
    host->addSublayer(layer);
    EXPECT_EQ(layer->hostView(), host.get());
    EXPECT_EQ(layer->frame(), (Rect{0, 0, 40, 40}));

    // Aspect fit: 20 x 40 in the middle, the sides stay white.
    ImageData shot = render::view(*host);
    EXPECT_GT(pixelAt(shot, 20, 5).r, 200);
    EXPECT_GT(pixelAt(shot, 20, 35).b, 200);
    // Green tells the white background from the picture, since neither band has any green in it.
    EXPECT_GT(pixelAt(shot, 5, 20).g, 200);

    // A half turn about z puts the blue band on top.
    layer->setTransform(AffineTransform::rotation(M_PI));
    // No time passes between the change and the shot, so the drawing must show the new transform
    // at once.
    shot = render::view(*host);
    EXPECT_GT(pixelAt(shot, 20, 5).b, 200);
    EXPECT_GT(pixelAt(shot, 20, 35).r, 200);

    // Centred at its own size over the content scale: 5 x 10 points.
    layer->setTransform(AffineTransform::identity());
    layer->setContentsGravity(LayerGravity::Center);
    layer->setContentsScale(2);
    shot = render::view(*host);
    // Centred in 40 x 40, the 5 x 10 picture covers y 15 to 25 and changes colour at 20. So 17 is
    // red, 23 is blue, and 12 lies above it on the white.
    EXPECT_GT(pixelAt(shot, 20, 17).r, 200);
    EXPECT_GT(pixelAt(shot, 20, 23).b, 200);
    EXPECT_GT(pixelAt(shot, 20, 12).g, 200);

    layer->setHidden(true);
    shot = render::view(*host);
    EXPECT_GT(pixelAt(shot, 20, 20).g, 200);

    // Moving the layer to another view takes it off the first.
    auto other = View::make();
    other->addSublayer(layer);
    EXPECT_TRUE(host->sublayers().empty());
    layer->removeFromSuperlayer();
    EXPECT_TRUE(other->sublayers().empty());
    EXPECT_EQ(layer->hostView(), nullptr);
}

TEST_F(LayerTest, ScaleAndFlipInAViewAnimationApplyAtOnceAndTheFlipRunsForTheDuration) {
    auto v = View::make(Rect{0, 0, 100, 50});
    View::beginAnimations();
    View::setAnimationDuration(0.5);
    View::setAnimationTransition(AnimationTransition::FlipFromLeft, v.get(), true);
    v->setTransform(AffineTransform::scale(0.5, 0.2));
    v->setCenter({200, 100});
    EXPECT_EQ(v->runningTransition(), AnimationTransition::None);  // not before the commit
    View::commitAnimations();
    // The scale works about the centre: 100 x 50 becomes 50 x 10, and around 200, 100 that starts
    // at 175, 95. The bounds keep the unscaled size, so code that needs the view's own size must
    // not take it from the frame.
    EXPECT_EQ(v->frame(), (Rect{175, 95, 50, 10}));
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));
    EXPECT_EQ(v->runningTransition(), AnimationTransition::FlipFromLeft);
    clock.advance(0.5);
    EXPECT_EQ(v->runningTransition(), AnimationTransition::None);

    // Drawn scaled: the red view covers only its scaled frame.
    makeScreen(orientation::Portrait);
    v->setBackgroundColor(Color::red());
    root->addSubview(v);
    // The shot shows the whole screen, where the root view begins lower down. The red strip around
    // y 100 in the root therefore shows up around 120 here.
    ImageData shot = driver.capture();
    EXPECT_LT(pixelAt(shot, 200, 120).g, 60);
    EXPECT_GT(pixelAt(shot, 200, 110).g, 200);
    EXPECT_GT(pixelAt(shot, 160, 120).g, 200);
}

TEST_F(LayerTest, AddedAnimationsRunAlongTheirPathAndReverseUntilRemoved) {
    auto layer = Layer::make();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setFrame({0, 0, 20, 10});
    layer->setOpacity(0);
    Transaction::commit();

    LayerPropertyAnimation fly;
    fly.keyPath = "position";
    fly.path = {{10, 5}, {70, 5}, {70, 45}};  // 60 across, then 40 down: 100 in all
    fly.duration = 2;
    fly.repeatCount = LayerPropertyAnimation::kRepeatForever;
    layer->addAnimation(fly, "position");
    LayerPropertyAnimation fade;
    fade.keyPath = "opacity";
    // No start value is given, so the fade begins at the layer's own opacity, the 0 set above.
    fade.toValue = 0.8;
    fade.duration = 1;
    fade.autoreverses = true;
    fade.repeatCount = LayerPropertyAnimation::kRepeatForever;
    layer->addAnimation(fade, "opacity");
    // "opacity" comes first although it was added second, so the list does not follow the order of
    // adding.
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"opacity", "position"}));

    // The path's 100 points take 2 s, or 50 a second whatever the length of a leg. At 1.5 s that
    // is 75 along: 60 across and 15 down, so y is 5 + 15 = 20. The fade rises for 1 s and falls
    // for 1 s, so at 1.75 s a quarter of 0.8 is left, 0.2. Both repeat after 2 s, which makes 2.5
    // and 1000.5 the same as 0.5.
    struct Case {
        double at;
        Point position;
        double opacity;
    } cases[] = {
        {0.0, {10, 5}, 0.0},    {0.5, {35, 5}, 0.4},  {1.0, {60, 5}, 0.8},
        {1.5, {70, 20}, 0.4},   {1.75, {70, 32.5}, 0.2}, {2.5, {35, 5}, 0.4},  {1000.5, {35, 5}, 0.4},  // paced, and again each pass
    };
    // Samples are asked for in clock time, not time since the start. Both animations were added
    // without the clock moving between, so one start serves for both.
    const double start = layer->addedAnimationForKey("position")->beginTime;
    for (auto& c : cases) {
        auto a = layer->addedAnimationForKey("position");
        auto b = layer->addedAnimationForKey("opacity");
        ASSERT_TRUE(a && b) << c.at;
        const auto p = a->positionAt(start + c.at);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.position.x, 1e-9) << c.at;
        EXPECT_NEAR(p->y, c.position.y, 1e-9) << c.at;
        EXPECT_NEAR(*b->opacityAt(start + c.at), c.opacity, 1e-9) << c.at;
    }
    // Long after: still running; the model values never moved.
    clock.advance(100000);
    EXPECT_TRUE(layer->addedAnimationForKey("opacity"));
    // The position is the centre of the 20 x 10 frame, not its corner.
    EXPECT_EQ(layer->position(), (Point{10, 5}));
    EXPECT_EQ(layer->opacity(), 0);

    // A finite one ends by itself; removing ends the others at once.
    LayerPropertyAnimation once = fade;
    // One repeat takes in the way back as well, so this copy lasts 2 s, not 1: it is still there
    // at 1.9 and gone at 2.1.
    once.repeatCount = 1;
    layer->addAnimation(once, "once");
    clock.advance(1.9);
    EXPECT_TRUE(layer->addedAnimationForKey("once"));
    clock.advance(0.2);
    EXPECT_FALSE(layer->addedAnimationForKey("once"));
    layer->removeAllAnimations();
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_FALSE(layer->addedAnimationForKey("position"));
}

TEST_F(LayerTest, OpacityFadesThePictureAndTransparentDrawsNothing) {
    auto host = View::make(Rect{0, 0, 40, 40});
    host->setBackgroundColor(Color::white());
    auto layer = Layer::make();
    layer->setFrame({0, 0, 40, 40});
    layer->setContents(twoBands());
    host->addSublayer(layer);
    layer->setOpacity(0.5);
    ImageData shot = render::view(*host);
    // Red has no green, so half of the white's 255 is left, about 128. The red channel stays full,
    // because both the picture and the background have it at 255.
    EXPECT_NEAR(pixelAt(shot, 20, 5).g, 128, 8);  // half red over white
    EXPECT_GT(pixelAt(shot, 20, 5).r, 240);
    layer->setOpacity(0);
    shot = render::view(*host);
    EXPECT_GT(pixelAt(shot, 20, 5).g, 240);
}
