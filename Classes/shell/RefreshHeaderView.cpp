/*
 * Turns the scroll offset and the delegate's loading answer into state changes and a top inset.
 * During a drag, scroll events switch between normal and release; ending the drag past the limit
 * starts a reload. While the state is loading, scroll events adjust nothing but the inset.
 */
#include "shell/RefreshHeaderView.h"

#include <algorithm>

using namespace kit;

namespace {
// The height a frame gives the header, in whole points.
int wholeHeight(const Rect& f) { return int(f.height()); }
}  // namespace

RefreshHeaderView::RefreshHeaderView(const Rect& f)
    : RefreshStatusView(f, {f.x() + f.width() / 2 - 10, (f.height() - 20) / 2, f.width() / 2, 20}, "refurbish_arrow.png",
                        {f.x() + f.width() / 2 - 80, double((wholeHeight(f) - 48) / 2), 38, 50},
                        ActivityIndicatorStyle::Gray, {f.x() + f.width() / 2 - 50, (f.height() - 20) / 2, 20, 20}),
      refreshViewHight_(wholeHeight(f)) {
    statusLabel_->setTextColor(Color::white());
    setUpdateTip("下拉即可更新当前页");
    setLoadingTip("加载中...");
    setWillUpdateTip("松开即可更新...");
    // The texts are set first because setState copies the current one into the label.
    setState(kStateNormal);
}

bool RefreshHeaderView::delegateIsLoading() {
    auto d = delegate_.lock();
    return d && d->refreshHeaderDataSourceIsLoading(this);
}

void RefreshHeaderView::refreshScrollViewDidScroll(ScrollView& scrollView) {
    double y = scrollView.contentOffset().y;
    if (state_ == kStateLoading) {
        // The inset follows the pull within 0 and the height + 10: at height 60, y = -30 gives 30
        // and y = -200 gives 70.
        double top = std::min(std::max(-y, 0.0), double(refreshViewHight_) + 10);
        scrollView.setContentInset({top, 0, 0, 0});
        return;
    }
    if (!scrollView.isDragging()) return;
    if (!delegateIsLoading() && y < 0) {
        // At height 60 the release offer starts below y = -70 and is withdrawn above y = -50, so
        // small movements in between leave the arrow alone.
        if (state_ == kStateNormal && y + kPullToLoad < 0) setState(kStateRelease);
        else if (state_ == kStateRelease && refreshViewHight_ + y > 10) setState(kStateNormal);
    }
    if (scrollView.contentInset().top != 0) scrollView.setContentInset({});
}

void RefreshHeaderView::refreshScrollViewDidEndDragging(ScrollView& scrollView) {
    if (delegateIsLoading()) return;
    if (scrollView.contentOffset().y + kPullToLoad >= 0) return;
    if (auto d = delegate_.lock()) d->refreshHeaderDidTriggerRefresh(this);
    setState(kStateLoading);
    animateInset(scrollView, {double(refreshViewHight_) + 10, 0, 0, 0}, 0.2);
}
