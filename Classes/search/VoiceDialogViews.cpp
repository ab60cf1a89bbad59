/*
 * Builds the picture parts of a voice dialog and drives their motion. Loudness, the preparing dots
 * and the flying words each have a view with its own animation, and the build step at the end
 * places them with the labels and buttons on a fixed 267 x 281 layout. The preparing dots run on a
 * timer from creation, the rings move only when a power is passed in, and the words fly only
 * between start and stop. Nothing here decides which stage of a dialog is showing; that is left to
 * the holder of the returned views.
 */
#include "search/VoiceDialogViews.h"

#include <algorithm>
#include <cstdio>

using namespace kit;

// A namespace-scope const has internal linkage by default; the extern declaration in the included
// header is what makes this definition visible to other sources.
const char* const kVoiceExampleText = "例如：林晓月";

namespace {
const Color kButtonInk = Color::rgb255(69, 87, 102);
const Color kDoneInk = Color::rgb255(105, 158, 13);
const Color kGrey = Color::rgb255(132, 132, 132);

std::shared_ptr<ImageView> picture(const Rect& frame, const char* name) {
    auto v = View::make<ImageView>(frame);
    v->setImage(Image::named(name));
    return v;
}
}  // namespace

// ---- Loudness ----

UIViewWaves::UIViewWaves(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    for (int i = 0; i < 3; ++i) {
        char name[32];
        // Picture names count from 1 while the array counts from 0; the rings share one frame, so
        // they stack exactly.
        std::snprintf(name, sizeof name, "voice_input_wave%d.png", i + 1);
        waves_[size_t(i)] = picture({0, 0, 176, 109}, name);
        waves_[size_t(i)]->setAlpha(0);
        addSubview(waves_[size_t(i)]);
    }
}

// Each ring takes one unit of the level, so they light from the first outwards. Power 45 gives
// (135 - 30) / 60 = 1.75: ring 1 is full, ring 2 gets 0.75 and ring 3 gets 0. Power 10 or less
// leaves all of them transparent, and 60 or more gives 2.5, so ring 3 never passes 0.5.
double UIViewWaves::waveAlpha(int power, int ring) {
    const int p = std::clamp(power, 10, 60);
    const double level = (3.0 * p - 30) / 60;
    return std::clamp(level - ring + 1, 0.0, 1.0);
}

// Takes a level directly and counts rings from 0, so level - i here equals level - ring + 1 in
// waveAlpha. It sets the opacities without an animation.
void UIViewWaves::show(double level) {
    for (int i = 0; i < 3; ++i) waves_[size_t(i)]->setAlpha(std::clamp(level - i, 0.0, 1.0));
}

void UIViewWaves::setRealTimePower(int power) {
    View::animate(0.07, [&] {
        for (int i = 1; i <= 3; ++i) waves_[size_t(i - 1)]->setAlpha(waveAlpha(power, i));
    });
}

void UIViewWaves::reset() { show(0); }

// ---- Preparing ----

UIViewPreparing::UIViewPreparing(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    picture_ = picture({0, 0, 100, 156}, "voice_input_preparing.png");
    addSubview(picture_);
    // The unlit dots lie above the lit ones: before the first step all three show unlit.
    for (int k = 0; k < 3; ++k) {
        // The dots start at x 102, 110 and 118, beyond the 100-wide frame that build gives this
        // view, so they would vanish if the view clipped its subviews.
        const Rect at{102.0 + 8 * k, 150, 3, 3};
        green_[size_t(k)] = picture(at, "voice_input_green_point.png");
        addSubview(green_[size_t(k)]);
    }
    for (int k = 0; k < 3; ++k) {
        gray_[size_t(k)] = picture({102.0 + 8 * k, 150, 3, 3}, "voice_input_gray_point.png");
        addSubview(gray_[size_t(k)]);
    }
}

// The timer starts here and not in the constructor, because a weak pointer to the view exists only
// once a shared pointer owns it. A view made directly stays at its first picture until step is
// called.
std::shared_ptr<UIViewPreparing> UIViewPreparing::create(const Rect& frame) {
    auto v = View::make<UIViewPreparing>(frame);
    std::weak_ptr<UIViewPreparing> weak = v;
    // The repeating timer holds the view weakly; a strong capture would form a cycle, since the
    // view owns the timer, and the destructor would never run.
    v->timer_ = Timer::schedule(1.0, true, [weak](Timer&) {
        if (auto me = weak.lock()) me->step();
    });
    return v;
}

UIViewPreparing::~UIViewPreparing() {
    if (timer_) timer_->invalidate();
}

void UIViewPreparing::step() {
    // The remainder brings 3 back to 0, which turns all dots grey again. At 2 the first two are
    // green and the third is grey.
    iStatus_ = (iStatus_ + 1) % 4;
    // The cross-fade lasts as long as the timer's period, so one step's fade ends as the next
    // begins.
    View::animate(1.0, [&] {
        for (int k = 1; k <= 3; ++k) {
            const bool lit = iStatus_ >= k;
            green_[size_t(k - 1)]->setAlpha(lit ? 1 : 0);
            gray_[size_t(k - 1)]->setAlpha(lit ? 0 : 1);
        }
    });
}

// ---- Flying words ----

UIImageViewFlying::UIImageViewFlying(ImagePtr image, const SFlyingParam& param) : param_(param) {
    // The size is read before the image is moved into the layer below. A null image gives a zero
    // size.
    const Size size = image ? image->size() : Size{};
    setFrame({param.fMarginLeft, param.fTop, size.width, size.height});
    setBackgroundColor(Color::clear());
    layer_ = Layer::make();
    Transaction::begin();
    // Keeps the layer's first values from animating implicitly, so the word doesn't flash before
    // it turns transparent.
    Transaction::setDisableActions(true);
    layer_->setFrame({0, 0, size.width, size.height});
    layer_->setContents(std::move(image));
    layer_->setOpacity(0);
    Transaction::commit();
    addSublayer(layer_);
    const double y = param.fTop + size.height / 2;
    // The points are centres, hence the half widths. With margin 30, content width 256 and a
    // picture 40 wide, the centre goes from x 50 to x 206.
    path_ = {{param.fMarginLeft + size.width / 2, y}, {param.fContentWidth - param.fMarginLeft - size.width / 2, y}};
}

void UIImageViewFlying::startAnimate() {
    LayerPropertyAnimation fly;
    fly.keyPath = "position";
    fly.path = path_;
    fly.duration = param_.fDuration;
    fly.repeatCount = LayerPropertyAnimation::kRepeatForever;
    layer_->addAnimation(fly, "position");
    LayerPropertyAnimation fade;
    fade.keyPath = "opacity";
    fade.fromValue = layer_->opacity();
    fade.toValue = param_.fMaxAlpha;
    // Half the flight up and, reversed, half down: a 2.5 s flight peaks at 1.25 s. The word is
    // transparent at both ends, which hides the jump back to the start.
    fade.duration = param_.fDuration / 2;
    fade.autoreverses = true;
    fade.repeatCount = LayerPropertyAnimation::kRepeatForever;
    layer_->addAnimation(fade, "opacity");
}

// The layer's own opacity stays at the constructor's 0, so removing the animations makes the word
// disappear.
void UIImageViewFlying::stopAnimate() { layer_->removeAllAnimations(); }

UIViewRecogizing::UIViewRecogizing(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    struct Flight {
        float top, marginLeft, duration;
    };
    // Row i belongs to word picture i + 1, so rows and pictures must keep the same order. The
    // differing durations keep the words from moving in step.
    static const Flight kFlights[12] = {{67, 30, 2.5f}, {20, 0, 1.0f}, {20, 0, 1.3f}, {20, 0, 5.5f},
                                        {20, 0, 2.1f},  {20, 0, 1.7f}, {45, 25, 4.2f}, {45, 0, 3.6f},
                                        {45, 0, 2.6f},  {61, 0, 1.2f}, {67, 0, 0.7f},  {67, 0, 1.3f}};
    for (int i = 0; i < 12; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "voice_input_word_%02d.png", i + 1);
        const Flight& f = kFlights[i];
        auto word = View::make<UIImageViewFlying>(Image::named(name),
                                                  SFlyingParam{f.top, f.marginLeft, float(frame.width()), f.duration, 1.0f});
        words_.push_back(word);
        addSubview(word);
    }
}

void UIViewRecogizing::startAnimate() {
    for (auto& w : words_) w->startAnimate();
}

void UIViewRecogizing::stopAnimate() {
    for (auto& w : words_) w->stopAnimate();
}

// ---- The dialog ----

VoiceDialogViews VoiceDialogViews::build(View& root, Style style, const std::string& prefix) {
    const bool titled = style == Style::Titled;
    VoiceDialogViews v;
    v.background = picture({0, 0, 267, 281}, "voice_input_center_bg.png");
    root.addSubview(v.background);
    v.viewPreparing = UIViewPreparing::create({83, 31, 100, 156});
    root.addSubview(v.viewPreparing);
    v.imageViewSpeaker = picture({96, 31, 74, 156}, "voice_input_speaker.png");
    root.addSubview(v.imageViewSpeaker);

    v.labelExample = View::make<Label>(titled ? Rect{33, 193, 200, 17} : Rect{28, 192, 200, 17});
    v.labelExample->setFont(Font::system(titled ? 16 : 14));
    v.labelExample->setTextAlignment(TextAlignment::Center);
    v.labelExample->setTextColor(titled ? kButtonInk : kGrey);
    v.labelExample->setBackgroundColor(Color::clear());
    v.labelExample->setText(kVoiceExampleText);
    root.addSubview(v.labelExample);

    // Each button needs two pictures, the plain name and the one ending in "_hilighted". In the
    // untitled style the title and ink are ignored, and the accessibility label still tells the
    // buttons apart.
    auto button = [&](const Rect& frame, const std::string& pic, const char* title, const Color& ink, const char* name) {
        auto b = Button::create();
        b->setFrame(frame);
        b->setBackgroundImage(Image::named(pic + ".png"), control_state::Normal);
        b->setBackgroundImage(Image::named(pic + "_hilighted.png"), control_state::Highlighted);
        if (titled) {
            for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
                b->setTitle(title, state);
                b->setTitleColor(ink, state);
            }
        }
        b->setIsAccessibilityElement(true);
        b->setAccessibilityLabel(prefix + name);
        root.addSubview(b);
        return b;
    };
    v.buttonRecognizeCancel =
        button({4, 227, 258, 50}, "voice_input_cancel_recognize", "取 消", kButtonInk, "buttonRecognizeCancel");
    // The leading spaces act as an inset: with the left alignment set below, the text starts after
    // them instead of at the button's edge.
    v.buttonSpeakCancel = button({4, 227, 129, 50}, "voice_input_cancel_speak", "         取 消", kButtonInk, "buttonSpeakCancel");
    v.buttonSpeakCancel->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    v.buttonSpeakDone = button({134, 227, 129, 50}, "voice_input_done_speak", "说完了", kDoneInk, "buttonSpeakDone");
    v.buttonSpeakAgain = button({134, 227, 129, 50}, titled ? "voice_input_done_speak" : "voice_input_try_again",
                                "再试一次", kDoneInk, "buttonSpeakAgain");

    v.viewWaves = View::make<UIViewWaves>(Rect{43, 30, 176, 109});
    root.addSubview(v.viewWaves);
    v.imageViewError = picture({71, 30, 120, 156}, "voice_input_error.png");
    root.addSubview(v.imageViewError);
    v.imageViewRecognzing = picture({83, 188, 100, 26}, "voice_input_recognizing.png");
    root.addSubview(v.imageViewRecognzing);
    v.labelErrorDescription = View::make<Label>(Rect{28, 192, 200, 17});
    v.labelErrorDescription->setFont(Font::system(14));
    v.labelErrorDescription->setTextAlignment(TextAlignment::Center);
    v.labelErrorDescription->setTextColor(kGrey);
    v.labelErrorDescription->setBackgroundColor(Color::clear());
    root.addSubview(v.labelErrorDescription);
    v.viewRecogizing = View::make<UIViewRecogizing>(Rect{5, 40, 256, 109});
    root.addSubview(v.viewRecogizing);
    return v;
}
