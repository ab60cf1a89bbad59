#pragma once
// The voice dialogs' pictures: the loudness rings, the three-dot preparing step, the words that
// fly while the server recognises, and the whole 267 x 281 dialog built from them (shared by the
// live voice input dialog and the older one).
// Main thread only.
#include <array>
#include <memory>
#include <string>

#include "kit/core/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Layer.h"

// Three stacked rings whose opacity shows the loudness of the voice.
class UIViewWaves : public kit::View {
public:
    explicit UIViewWaves(const kit::Rect& frame);
    // Power 0 to 100, shown within a 0.07 s view animation; ring i (1 to 3) gets L - i + 1 with
    // L = (3p - 30) / 60 and p the power kept within 10 and 60.
    void setRealTimePower(int power);
    // All rings transparent.
    void reset();
    // The opacity a ring gets for a power.
    static double waveAlpha(int power, int ring);
    kit::ImageView* imageViewWave(int i) const { return waves_[size_t(i - 1)].get(); }

private:
    void show(double level);
    std::array<std::shared_ptr<kit::ImageView>, 3> waves_;
};

// The preparing microphone with three dots lit one more each second (then none again); the step
// runs from the view's creation until it goes away.
class UIViewPreparing : public kit::View {
public:
    static std::shared_ptr<UIViewPreparing> create(const kit::Rect& frame);
    explicit UIViewPreparing(const kit::Rect& frame);
    ~UIViewPreparing() override;
    int iStatus() const { return iStatus_; }
    kit::ImageView* imageViewGreen(int i) const { return green_[size_t(i - 1)].get(); }
    kit::ImageView* imageViewGray(int i) const { return gray_[size_t(i - 1)].get(); }
    // One step: the counter goes on (1, 2, 3, 0, …) and the dots follow it.
    void step();

private:
    std::shared_ptr<kit::ImageView> picture_;
    std::array<std::shared_ptr<kit::ImageView>, 3> green_, gray_;
    int iStatus_ = 0;
    std::shared_ptr<kit::Timer> timer_;
};

// How a word flies: from its left margin across the content width at its top, over fDuration,
// fading in to fMaxAlpha and out again.
struct SFlyingParam {
    float fTop, fMarginLeft, fContentWidth, fDuration, fMaxAlpha;
};

// A flying word: its picture on a layer of its own, transparent until it flies.
class UIImageViewFlying : public kit::View {
public:
    UIImageViewFlying(kit::ImagePtr image, const SFlyingParam& param);
    // Key "position" along the path, key "opacity" reversing; both until stopped.
    void startAnimate();
    void stopAnimate();
    const SFlyingParam& param() const { return param_; }
    // Straight across, in the coordinates of the word's superview (where its centre lies).
    const std::vector<kit::Point>& path() const { return path_; }
    kit::Layer& layer() const { return *layer_; }

private:
    SFlyingParam param_;
    std::vector<kit::Point> path_;
    kit::LayerPtr layer_;
};

// Twelve words that fly together while the server recognises.
class UIViewRecogizing : public kit::View {
public:
    explicit UIViewRecogizing(const kit::Rect& frame);
    void startAnimate();
    void stopAnimate();
    const std::vector<std::shared_ptr<UIImageViewFlying>>& words() const { return words_; }

private:
    std::vector<std::shared_ptr<UIImageViewFlying>> words_;
};

// Every view of a voice dialog, added to its 267 x 281 view in drawing order.
struct VoiceDialogViews {
    std::shared_ptr<kit::ImageView> background;
    std::shared_ptr<UIViewPreparing> viewPreparing;
    std::shared_ptr<kit::ImageView> imageViewSpeaker;
    std::shared_ptr<kit::Label> labelExample;
    std::shared_ptr<kit::Button> buttonRecognizeCancel, buttonSpeakCancel, buttonSpeakDone, buttonSpeakAgain;
    std::shared_ptr<UIViewWaves> viewWaves;
    std::shared_ptr<kit::ImageView> imageViewError, imageViewRecognzing;
    std::shared_ptr<kit::Label> labelErrorDescription;
    std::shared_ptr<UIViewRecogizing> viewRecogizing;

    // The live dialog's buttons carry titles; the older dialog's carry none, its try-again
    // button has a picture of its own and its example line is smaller and grey.
    enum class Style { Titled, Untitled };
    static VoiceDialogViews build(kit::View& root, Style style, const std::string& accessibilityPrefix);
};

// The example line's text: a singer the catalogue holds.
extern const char* const kVoiceExampleText;
