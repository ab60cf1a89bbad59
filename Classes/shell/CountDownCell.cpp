/*
 * Shows a minutes slider whose thumb picture is drawn anew with the number as the value moves. A
 * touch reaches TimeSlider first, which jumps to the finger; the slider's control events then run
 * the three handlers, which tell the delegate of begin, sliding and end. inSameEvent_ reduces the
 * many touch events of one drag to a single begin. Cells must come from create, because binding
 * the actions needs a shared owner that does not exist during construction.
 */
#include "shell/CountDownCell.h"

#include <cstdio>

#include "kit/core/Timer.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "shell/CountDownTimerManager.h"

using namespace kit;

namespace {
ImagePtr resource(const char* name) { return Image::withContentsOfFile(Image::pathForResource(name, "png")); }

std::string minutesText(int value) {
    // Large enough for any 32-bit int: at most 11 characters, the apostrophe and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d'", value);
    return buf;
}

std::shared_ptr<Label> whiteText(const std::string& text, Point at) {
    const Font font = Font::system(17);
    auto label = std::make_shared<Label>(Rect{at, text::sizeOf(text, font)});
    label->setText(text);
    label->setFont(font);
    label->setTextColor(Color::white());
    label->setBackgroundColor(Color::clear());
    return label;
}

ImagePtr pictureOf(View& v) { return Image::withData(render::view(v)); }
}  // namespace

void TimeSlider::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!touches.empty() && isEnabled()) {
        // Maps the touch linearly onto the range, with 4 points left out at each end of the track.
        // For a track from 0 to 510 and a range of 1 to 90, x = 255 gives 1 + 251 * 89 / 502 =
        // 45.5.
        const Rect track = trackRectForBounds(bounds());
        const double x = touches.front()->locationInView(this).x;
        const float value =
            minimumValue() + (x - track.x() - 4) * (maximumValue() - minimumValue()) / (track.width() - 8);
        View::animate(kJumpDuration, [this, value] { setValue(value, true); });
    }
    // Called in every case, so normal tracking goes on from the new position.
    Slider::touchesBegan(touches, event);
}

std::shared_ptr<CountDownCell> CountDownCell::create(TableViewCellStyle style, const std::string& reuseIdentifier) {
    auto cell = std::make_shared<CountDownCell>(style, reuseIdentifier);
    cell->bindActions();
    return cell;
}

CountDownCell::CountDownCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    timeSlider_ = std::make_shared<TimeSlider>(Rect{0, 33, 510, 20});
    timeSlider_->setMinimumTrackImage(resource("tc_time"), control_state::Normal);
    timeSlider_->setMaximumTrackImage(resource("tc_time_background"), control_state::Normal);
    timeSlider_->setBackgroundColor(Color::clear());
    timeSlider_->setMinimumValue(1);
    timeSlider_->setMaximumValue(90);
    // Starts from the manager's remaining minutes, so a row built during a countdown shows where
    // it stands.
    const int minutes = CountDownTimerManager::shareCountDownTimerManager()->currentRemainMin();
    setSliderValue(minutes);
    setSliderThumbImageWithValue(minutes);
    contentView()->addSubview(timeSlider_);

    // From 10' on, ten minutes take 51 to 53 points, so the gap of 153 between 30' and 60' keeps
    // the scale.
    const struct {
        const char* text;
        double x;
    } scale[] = {{"1'", 14}, {"10'", 58}, {"20'", 111}, {"30'", 163}, {"60'", 316}, {"90'", 469}};
    for (auto& mark : scale) addLabelNumber(mark.text, {mark.x, 66, 30, 30});
}

void CountDownCell::bindActions() {
    auto me = std::static_pointer_cast<CountDownCell>(self());
    // AllTouchEvents includes the lift of the finger. onSlideBegin has to see that event while
    // inSameEvent_ is still set, before onSlideToValue clears it; otherwise the lift would be
    // reported as a new begin.
    timeSlider_->addTarget(me, &CountDownCell::onSlideBegin, control_event::AllTouchEvents);
    timeSlider_->addTarget(me, &CountDownCell::onSliderMove, control_event::ValueChanged);
    timeSlider_->addTarget(me, &CountDownCell::onSlideToValue, control_event::TouchUpInside | control_event::TouchUpOutside);
}

void CountDownCell::addLabelNumber(const std::string& text, const Rect& rect) {
    auto label = std::make_shared<Label>(rect);
    label->setText(text);
    label->setFont(Font::system(17));
    label->setTextColor(Color::rgb255(58, 75, 91));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    contentView()->addSubview(label);
}

void CountDownCell::setSliderValue(int value) { timeSlider_->setValue(static_cast<float>(value)); }

void CountDownCell::setSliderThumbImageWithValue(int value) {
    auto thumb = imageByDrawingString(minutesText(value), resource("tc_time_selected"));
    timeSlider_->setThumbImage(thumb, control_state::Normal);
}

ImagePtr CountDownCell::imageByDrawingString(const std::string& text, const ImagePtr& image) {
    if (!image) return nullptr;
    auto ground = std::make_shared<ImageView>(image);
    ground->setBackgroundColor(Color::clear());
    // size() counts bytes, which equal characters for these ASCII texts: "5'" starts at x 20,
    // "30'" at 16, which keeps both roughly centred.
    ground->addSubview(whiteText(text, {text.size() == 2 ? 20.0 : 16.0, 16}));
    return pictureOf(*ground);
}

ImagePtr CountDownCell::imageFromText(const std::string& text) {
    auto label = whiteText(text, {0, 0});
    return pictureOf(*label);
}

bool CountDownCell::timeSliderAnimationIsShowed() {
    auto& defaults = UserDefaults::standard();
    // The old value is read before the flag is written, so the first call returns false and later
    // ones true.
    const bool shown = defaults.boolForKey(kShowKey);
    defaults.setBool(kShowKey, true);
    return shown;
}

void CountDownCell::showSliderGuideAnimation() {
    setSliderThumbImageWithValue(1);
    setSliderValue(1);
    std::weak_ptr<View> weak = self();
    // The weak pointer lets the row go away during the delay; the cast of an empty pointer stays
    // empty and the animation is skipped.
    performAfter(self(), "doAnimation", kGuideDelay, [weak] {
        if (auto me = std::static_pointer_cast<CountDownCell>(weak.lock())) me->doAnimation();
    });
}

void CountDownCell::doAnimation() {
    View::animate(kGuideDuration, [this] {
        setSliderThumbImageWithValue(30);
        timeSlider_->setValue(30, true);
    });
}

void CountDownCell::onSlideBegin(Control*) {
    if (inSameEvent_) return;
    inSameEvent_ = true;
    if (auto d = delegate_.lock()) d->onSlideBegin(timeSlider_.get());
}

void CountDownCell::onSliderMove(Control*) {
    // The cast drops the fraction: a value of 45.5 shows as 45'.
    setSliderThumbImageWithValue(static_cast<int>(timeSlider_->value()));
    if (auto d = delegate_.lock()) d->onSliding(timeSlider_.get());
}

void CountDownCell::onSlideToValue(Control*) {
    // The delegate is called before the flag is cleared, so inSameEvent() is still true inside
    // onSlideEnd.
    if (auto d = delegate_.lock()) d->onSlideEnd(timeSlider_.get());
    inSameEvent_ = false;
}
