#include "kit/ui/ScrollView.h"

namespace kit {

namespace {
constexpr double kScrollAnimationDuration = 0.3;
}

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    tellScrolled();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    std::weak_ptr<View> weak = self();
    animate(kScrollAnimationDuration, [this, b] { setBounds(b); }, [weak](bool) {
        if (auto v = std::static_pointer_cast<ScrollView>(weak.lock())) v->tellScrolled();
    });
}

void ScrollView::tellScrolled() {
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

}  // namespace kit
