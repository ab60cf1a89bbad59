#pragma once
// A view whose bounds show a window onto a larger content area: the content offset is the
// bounds origin, so subviews laid out in content coordinates move as the offset changes. It
// clips to its bounds. Main thread.
#include <memory>

#include "kit/ui/View.h"

namespace kit {

class ScrollView;

// What a scroll view tells its delegate; every call is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: the offset is taken at once (as every kit animation's end state) and the
    // delegate hears the scroll when the 0.3 s move ends.
    void setContentOffset(Point offset, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }

    // Not retained.
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

private:
    void tellScrolled();

    Size contentSize_;
    bool scrollEnabled_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace kit
