#pragma once
// Two segmented controls drawn by the system itself. SlideSegmentedControl: text segments of
// equal width over a background picture, with a focus picture that slides under the chosen one.
// CustomSegmentedControl: picture segments of equal width; the owner shows the choice by the
// pictures it sets. Both send their one action as soon as a touch begins on a segment, also when
// that segment was already chosen. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// The receiver of a control's choice, bound weakly: a gone target makes the call a no-op.
template <class Control>
class SegmentTarget {
public:
    using Action = std::function<void(Control*)>;
    template <class T>
    void set(const std::shared_ptr<T>& target, void (T::*method)(Control*)) {
        T* raw = target.get();
        target_ = target;
        action_ = [raw, method](Control* c) { (raw->*method)(c); };
    }
    void set(std::weak_ptr<void> target, Action action) {
        target_ = std::move(target);
        action_ = std::move(action);
    }
    void send(Control* sender) const {
        if (!action_) return;
        auto alive = target_.lock();
        if (alive) action_(sender);
    }

private:
    std::weak_ptr<void> target_;
    Action action_;
};

class SlideSegmentedControl : public kit::View {
public:
    static constexpr double kSlideDuration = 0.3;

    explicit SlideSegmentedControl(const kit::Rect& frame = {});

    // Appends a segment and spreads all segments evenly again.
    void addWithText(const std::string& text);
    // Counts the segments and puts the focus under the chosen one; touches count only after it ran.
    void calFocus();
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(SlideSegmentedControl*)) {
        target_.set(target, action);
    }
    void addTarget(std::weak_ptr<void> target, SegmentTarget<SlideSegmentedControl>::Action action) {
        target_.set(std::move(target), std::move(action));
    }
    // Unless a slide is running: chooses the segment and slides the focus there; no action.
    void setSelectedSegmentIndex(int index);
    int selectedSegmentIndex() const { return curIndex_; }

    const std::vector<std::shared_ptr<kit::Label>>& strArray() const { return strArray_; }
    const std::shared_ptr<kit::ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<kit::ImageView>& focusImageView() const { return focusImageView_; }
    int totalCount() const { return totalCount_; }
    void setTotalCount(int n) { totalCount_ = n; }
    bool isLocked() const { return isLocked_; }

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void draw(cairo_t*, const kit::Rect&) override {}

private:
    void slideFocus();

    bool isLocked_ = false;
    std::vector<std::shared_ptr<kit::Label>> strArray_;
    std::shared_ptr<kit::ImageView> bgImageView_;
    std::shared_ptr<kit::ImageView> focusImageView_;
    int totalCount_ = 0;
    int curIndex_ = 0;
    SegmentTarget<SlideSegmentedControl> target_;
};

class CustomSegmentedControl : public kit::View {
public:
    explicit CustomSegmentedControl(const kit::Rect& frame = {});

    // A missing picture is ignored; an index past the end appends the picture as a new segment.
    void setImage(kit::ImagePtr image, unsigned index);
    const std::vector<kit::ImagePtr>& images() const { return imageArray_; }
    void calFocus() { setNeedsDisplay(); }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(CustomSegmentedControl*)) {
        target_.set(target, action);
    }
    void addTarget(std::weak_ptr<void> target, SegmentTarget<CustomSegmentedControl>::Action action) {
        target_.set(std::move(target), std::move(action));
    }
    void setSelectedSegmentIndex(int index) {
        curIndex_ = index;
        setNeedsDisplay();
    }
    int selectedSegmentIndex() const { return curIndex_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    std::vector<kit::ImagePtr> imageArray_;
    int curIndex_ = 0;
    SegmentTarget<CustomSegmentedControl> target_;
    bool enabled_ = false;
};
