#pragma once
// The pull-to-refresh header above a page's content: pulled down more than 70 points it offers
// to reload, released there it tells its delegate to reload and keeps itself in view (top inset
// of its height + 10) until the owner reports the reload finished.
// Main thread only.
#include <memory>

#include "shell/RefreshStatusView.h"

class RefreshHeaderView;

// Both calls are optional; a delegate that does not answer the loading question is not loading.
class RefreshHeaderDelegate {
public:
    virtual ~RefreshHeaderDelegate() = default;
    virtual void refreshHeaderDidTriggerRefresh(RefreshHeaderView* /*header*/) {}
    virtual bool refreshHeaderDataSourceIsLoading(RefreshHeaderView* /*header*/) { return false; }
};

class RefreshHeaderView : public RefreshStatusView {
public:
    static constexpr double kPullToLoad = 70;

    explicit RefreshHeaderView(const kit::Rect& frame);

    // Not retained.
    std::weak_ptr<RefreshHeaderDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<RefreshHeaderDelegate> d) { delegate_ = std::move(d); }
    int refreshViewHight() const { return refreshViewHight_; }

    void refreshScrollViewDidScroll(kit::ScrollView& scrollView) override;
    void refreshScrollViewDidEndDragging(kit::ScrollView& scrollView) override;

private:
    bool delegateIsLoading();

    std::weak_ptr<RefreshHeaderDelegate> delegate_;
    int refreshViewHight_ = 0;
};
