#pragma once
// The load-more footer below a list: pulled more than 80 points past the end it offers to load
// the next page, released there it tells its delegate to load and keeps itself in view (bottom
// inset 50) until the owner reports the request finished; the owner then shows all loaded (3) or
// a load error (4), from which the next pull loads again.
// Main thread only.
#include <memory>

#include "shell/RefreshStatusView.h"

class RefreshBottomView;

// Both calls are optional; a delegate that does not answer the loading question is not loading.
class RefreshBottomDelegate {
public:
    virtual ~RefreshBottomDelegate() = default;
    virtual void refreshBottomDidTriggerRefresh(RefreshBottomView* /*footer*/) {}
    virtual bool refreshBottomDataSourceIsLoading(RefreshBottomView* /*footer*/) { return false; }
};

class RefreshBottomView : public RefreshStatusView {
public:
    enum : int { kStateAllLoaded = 3, kStateLoadError = 4 };
    static constexpr double kPullToLoad = 80, kPullToKeep = 50;

    explicit RefreshBottomView(const kit::Rect& frame);

    // Not retained.
    std::weak_ptr<RefreshBottomDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<RefreshBottomDelegate> d) { delegate_ = std::move(d); }

    const std::string& endUpdateTip() const { return endUpdateTip_; }
    void setEndUpdateTip(const std::string& t) { endUpdateTip_ = t; }
    const std::string& errorUpdateTip() const { return errorUpdateTip_; }
    void setErrorUpdateTip(const std::string& t) { errorUpdateTip_ = t; }
    void setArrowImage(kit::ImagePtr picture) { arrowImage_->setContents(std::move(picture)); }
    // The footer shows no background picture, so these change nothing.
    void setBackgroundImage(const kit::ImagePtr&) {}
    void clearBackgroundImage() {}

    // Moves the footer down to stay 40 points below the list's content once the content has
    // grown past it.
    void followContentOf(const kit::ScrollView& list);

    void refreshScrollViewDidScroll(kit::ScrollView& scrollView) override;
    void refreshScrollViewDidEndDragging(kit::ScrollView& scrollView) override;

protected:
    bool showOwnState(int state) override;

private:
    bool delegateIsLoading();

    std::weak_ptr<RefreshBottomDelegate> delegate_;
    std::string endUpdateTip_, errorUpdateTip_;
};
