/*
 * Drives the "pull up for more" view below a list. While the user drags, the pull past the list's
 * end switches between the normal and release states; letting go far enough tells the delegate and
 * enters loading, during which a bottom inset keeps room for the view. The owner must forward the
 * list's scroll and end-of-drag events, and call followContentOf to move the view when the content
 * grows.
 */
#include "shell/RefreshBottomView.h"

using namespace kit;

RefreshBottomView::RefreshBottomView(const Rect& f)
    : RefreshStatusView(f, {f.width() / 2 - 20, 30, f.width() / 2, 20}, "refurbish_arrow_up.png",
                        {f.width() / 2 - 70, 20, 50, 50}, ActivityIndicatorStyle::White,
                        {f.width() / 2 - 60, 32, 20, 20}) {
    statusLabel_->setTextColor(Color::rgb255(43, 43, 43));
    statusLabel_->setShadowColor(Color::white());
    statusLabel_->setShadowOffset({0, 1});
    setUpdateTip("上拉获取更多歌曲");
    setLoadingTip("加载中...");
    setWillUpdateTip("松开即可更新...");
    setEndUpdateTip("加载完毕");
    setErrorUpdateTip("网络加载失败，上拉再次即可重新加载");
    // Comes after the tips, so they are in place when the first state is applied.
    setState(kStateNormal);
}

// Returns true for the two states handled here and false for the rest. A load error leaves the
// arrow's visibility as it was.
bool RefreshBottomView::showOwnState(int state) {
    switch (state) {
        case kStateAllLoaded:
            statusLabel_->setText(endUpdateTip_);
            arrowImage_->setHidden(true);
            activityView_->stopAnimating();
            return true;
        case kStateLoadError:
            statusLabel_->setText(errorUpdateTip_);
            activityView_->stopAnimating();
            return true;
        default: return false;
    }
}

bool RefreshBottomView::delegateIsLoading() {
    auto d = delegate_.lock();
    // A missing delegate counts as not loading.
    return d && d->refreshBottomDataSourceIsLoading(this);
}

namespace {
// How far the list is pulled past its end: the offset plus the view's height beyond the content.
double pastTheEnd(const ScrollView& scrollView) {
    // With offset 460, height 600 and content 1000 the result is 60; it is negative while the end
    // is still below the visible part. A list of 300 in the same height gives 300 even at rest.
    return scrollView.contentOffset().y + scrollView.frame().height() - scrollView.contentSize().height;
}
}  // namespace

void RefreshBottomView::refreshScrollViewDidScroll(ScrollView& scrollView) {
    if (state_ == kStateLoading) {
        scrollView.setContentInset({0, 0, kPullToKeep, 0});
        return;
    }
    if (!scrollView.isDragging()) return;
    // The offset test keeps a short list, already past its end at rest, from switching to release
    // without an upward pull.
    if (!delegateIsLoading() && scrollView.contentOffset().y > 0) {
        double past = pastTheEnd(scrollView);
        // Entering and leaving release use separate limits, kPullToLoad and kPullToKeep.
        if (state_ == kStateNormal && past > kPullToLoad) setState(kStateRelease);
        else if (state_ == kStateRelease && past < kPullToKeep) setState(kStateNormal);
    }
    if (scrollView.contentInset().bottom != 0) scrollView.setContentInset({});
}

void RefreshBottomView::refreshScrollViewDidEndDragging(ScrollView& scrollView) {
    if (delegateIsLoading() || scrollView.contentOffset().y == 0 || state_ == kStateAllLoaded) return;
    // The pull is measured afresh, without relying on the release state.
    if (pastTheEnd(scrollView) <= kPullToLoad) return;
    if (auto d = delegate_.lock()) d->refreshBottomDidTriggerRefresh(this);
    setState(kStateLoading);
    animateInset(scrollView, {0, 0, kPullToKeep, 0}, 0.2);
}

void RefreshBottomView::followContentOf(const kit::ScrollView& list) {
    const double contentHeight = list.contentSize().height;
    const kit::Point c = center();
    // Moves the centre to 40 points below the content, for example to 1040 for a height of 1000.
    // Content that ends at or above the present centre leaves the view where it is.
    if (contentHeight > c.y) setCenter({c.x, contentHeight + 40});
}
