/*
 * Divides a view's width into equal segments and turns a touch into a chosen index, which the
 * target is then told about. Both controls find the segment through the same two helpers; after
 * that the slide control animates its focus picture to the new place, while the picture control
 * asks for a redraw. A touch on the slide control also sets a lock, and further choices are
 * ignored until the animation's completion clears it.
 */
#include "shell/SegmentedControls.h"

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"

namespace {

// Segment i of n across the view's width.
kit::Rect segmentRect(const kit::Rect& b, int i, int n) {
    // n must not be 0. The callers ask only for i below n, so a control without segments does not
    // get here. A 300-wide view with 3 segments gives segment 1 the range from x 100 to 200.
    double w = b.width() / n;
    return {i * w, 0, w, b.height()};
}

// The segment under any one of the touches, or -1.
int touchedSegment(kit::View* v, const kit::TouchSet& touches, int n) {
    for (auto& t : touches) {
        kit::Point p = t->locationInView(v);
        for (int i = 0; i < n; ++i)
            if (segmentRect(v->bounds(), i, n).contains(p)) return i;
    }
    return -1;
}

}  // namespace

SlideSegmentedControl::SlideSegmentedControl(const kit::Rect& frame) : kit::View(frame) {
    strArray_.reserve(3);
    // Subviews added later lie in front: the focus picture is lowest, the background picture
    // covers it, and the labels from addWithText come on top.
    focusImageView_ = std::make_shared<kit::ImageView>(kit::Rect{});
    focusImageView_->setBackgroundColor(kit::Color::clear());
    addSubview(focusImageView_);
    bgImageView_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, frame.width(), frame.height()});
    bgImageView_->setBackgroundColor(kit::Color::clear());
    addSubview(bgImageView_);
}

void SlideSegmentedControl::addWithText(const std::string& text) {
    const double W = bounds().width(), H = bounds().height();
    const size_t n = strArray_.size();
    // The cast drops the fraction, so labels start at whole points: a third label in a width of
    // 320 makes S 106 and puts the labels at 0, 106 and 212.
    const double S = static_cast<long>(W / static_cast<double>(n + 1));
    for (size_t i = 0; i < n; ++i) strArray_[i]->setFrame({i * S, 0, S, H});
    auto label = std::make_shared<kit::Label>(kit::Rect{n * S, 0, S, H});
    label->setBackgroundColor(kit::Color::clear());
    label->setText(text);
    label->setTextColor(kit::Color::white());
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setFont(kit::Font::boldSystem(16));
    label->setShadowColor(kit::Color::rgb255(25, 73, 98));
    label->setShadowOffset({0, 2});
    label->setAdjustsFontSizeToFitWidth(true);
    label->setNumberOfLines(0);
    strArray_.push_back(label);
    addSubview(label);
}

void SlideSegmentedControl::calFocus() {
    // Kept at 1 or more so that the division below also works without segments. With width 300, 3
    // segments and index 2 the focus goes to x 200.
    totalCount_ = std::max<int>(1, static_cast<int>(strArray_.size()));
    kit::Size s = focusImageView_->image() ? focusImageView_->image()->size() : kit::Size{};
    focusImageView_->setFrame({bounds().width() / totalCount_ * curIndex_, 0, s.width, s.height});
}

// Locks until the focus has arrived; the lock lifts when the slide's animation ends.
void SlideSegmentedControl::slideFocus() {
    std::weak_ptr<kit::View> weak = self();
    kit::View::animate(kSlideDuration, [this] { calFocus(); },
                       [weak, this](bool) {
                           // The weak pointer is checked first because the control may be gone
                           // when the animation ends; the raw this is used only while it lives.
                           if (weak.lock()) isLocked_ = false;
                       });
}

void SlideSegmentedControl::setSelectedSegmentIndex(int index) {
    if (isLocked_) return;
    curIndex_ = index;
    slideFocus();
}

void SlideSegmentedControl::touchesBegan(const kit::TouchSet& touches, const kit::Event& event) {
    if (isLocked_) return;
    kit::View::touchesBegan(touches, event);
    if (totalCount_ == 0 || touches.empty()) return;
    int i = touchedSegment(this, touches, totalCount_);
    if (i < 0) return;
    // The index is stored first: calFocus reads it to place the focus, and the target can read it
    // from the sender.
    curIndex_ = i;
    isLocked_ = true;
    slideFocus();
    setNeedsDisplay();
    target_.send(this);
}

CustomSegmentedControl::CustomSegmentedControl(const kit::Rect& frame) : kit::View(frame) { imageArray_.reserve(2); }

void CustomSegmentedControl::setImage(kit::ImagePtr image, unsigned index) {
    if (!image) return;
    // An index beyond the end leaves no gap: with 2 pictures stored, index 7 adds the new one as
    // segment 2.
    if (index < imageArray_.size())
        imageArray_[index] = std::move(image);
    else
        imageArray_.push_back(std::move(image));
}

void CustomSegmentedControl::draw(cairo_t* cr, const kit::Rect&) {
    const int n = static_cast<int>(imageArray_.size());
    for (int i = 0; i < n; ++i) imageArray_[i]->drawInRect(cr, segmentRect(bounds(), i, n));
}

void CustomSegmentedControl::touchesBegan(const kit::TouchSet& touches, const kit::Event& event) {
    // The control starts disabled, so touches do nothing until the owner calls setEnabled(true).
    if (!enabled_) return;
    kit::View::touchesBegan(touches, event);
    if (imageArray_.empty() || touches.empty()) return;
    int i = touchedSegment(this, touches, static_cast<int>(imageArray_.size()));
    if (i < 0) return;
    curIndex_ = i;
    setNeedsDisplay();
    target_.send(this);
}
