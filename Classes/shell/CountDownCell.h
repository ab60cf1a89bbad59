#pragma once
// The sleep timer's minutes slider row of the settings sheet: a TimeSlider from 1 to 90 whose
// thumb shows the minutes ("%d'" on "tc_time_selected.png"), a scale under it, and the slider
// guide animation played the first time a slider row is ever shown. Drag calls go to the
// delegate (the settings screen), which starts the countdown. Main thread.
#include <memory>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"

// A slider that first jumps to where a touch lands, then follows the finger as usual.
class TimeSlider : public kit::Slider {
public:
    static constexpr double kJumpDuration = 0.2;
    using kit::Slider::Slider;
    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
};

class timeSliderDelegate {
public:
    virtual ~timeSliderDelegate() = default;
    virtual void onSlideBegin(TimeSlider* /*slider*/) {}
    virtual void onSliding(TimeSlider* /*slider*/) {}
    virtual void onSlideEnd(TimeSlider* /*slider*/) {}
};

class CountDownCell : public kit::TableViewCell {
public:
    static constexpr const char* kShowKey = "show";
    static constexpr double kGuideDelay = 0.3, kGuideDuration = 0.5;

    // Build with create(): the slider's actions are bound to the cell weakly.
    static std::shared_ptr<CountDownCell> create(kit::TableViewCellStyle style, const std::string& reuseIdentifier);
    CountDownCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setSliderValue(int value);
    // The thumb becomes the minutes drawn on "tc_time_selected.png".
    void setSliderThumbImageWithValue(int value);
    // The flag "show", which becomes true in the same call: false only the first time ever.
    bool timeSliderAnimationIsShowed();
    // Thumb and value 1 at once, then after 0.3 s a 0.5 s move to 30; the countdown is untouched.
    void showSliderGuideAnimation();
    void doAnimation();
    void addLabelNumber(const std::string& text, const kit::Rect& rect);
    // "%d'"-style text drawn in white system font 17 over the picture: at (16, 16), or 4 points
    // further right for a text of two characters (one digit).
    static kit::ImagePtr imageByDrawingString(const std::string& text, const kit::ImagePtr& image);
    // The text alone, white system font 17 on a transparent ground.
    static kit::ImagePtr imageFromText(const std::string& text);

    // Actions of the slider.
    void onSlideBegin(kit::Control* sender);
    void onSliderMove(kit::Control* sender);
    void onSlideToValue(kit::Control* sender);

    TimeSlider* timeSlider() const { return timeSlider_.get(); }
    std::shared_ptr<timeSliderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<timeSliderDelegate> d) { delegate_ = std::move(d); }
    bool inSameEvent() const { return inSameEvent_; }

private:
    void bindActions();
    std::shared_ptr<TimeSlider> timeSlider_;
    std::weak_ptr<timeSliderDelegate> delegate_;
    bool inSameEvent_ = false;
};
