#pragma once
// What the online tab's home page and its music-video page share: a vertically scrolling page
// with the advert carousel at the top and a board below it, a pull-to-refresh header above both,
// and a hidden copy of the region notice. Each appearance asks for the page's data 0.8 s later
// (leaving sooner asks for nothing); leaving drops the page's requests and the pictures being
// fetched; a pull asks again, forced. In the region state the page asks for nothing.
// Main thread only: the delayed request and the answers run on the main run loop.
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "online/HomeImagePage.h"
#include "online/PagedBoard.h"
#include "shell/RefreshHeaderView.h"
#include "shell/SectionScreen.h"

class CarouselBoardPage : public SectionPage, public kit::ScrollViewDelegate, public RefreshHeaderDelegate {
public:
    // Seconds between an appearance and its request.
    static constexpr double kRequestDelay = 0.8;

    ~CarouselBoardPage() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Places the page when nothing was laid out yet or the turn crosses classes; always stores
    // the orientation.
    void reLayout(int orientation, double duration);

    // The page's requests as an appearance makes them.
    virtual void requestListData() = 0;

    // The pull-to-refresh header.
    void refreshHeaderDidTriggerRefresh(RefreshHeaderView* header) override;
    bool refreshHeaderDataSourceIsLoading(RefreshHeaderView*) override { return _reloading; }
    void reloadViewDataSource() { _reloading = true; }
    // Ends a pull: the header goes back to rest.
    void finishLoadViewData();
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    bool scrollViewShouldScrollToTop(const kit::ScrollView& scrollView) const { return &scrollView == _scrollView.get(); }

    const std::shared_ptr<HomeImagePage>& homeImagePage() const { return homeImagePage_; }
    kit::ScrollView* scrollView() const { return _scrollView.get(); }
    RefreshHeaderView* refreshHeaderView() const { return _refreshHeaderView.get(); }
    kit::ImageView* forbiddenView() const { return iForbiddenIPView_.get(); }
    bool isRequestListData() const { return isRequestListData_; }
    bool isReloading() const { return _reloading; }

protected:
    // The scroll content's height in landscape and in portrait.
    CarouselBoardPage(std::shared_ptr<PagedBoard> board, double landscapeContent, double portraitContent);
    // What a pull asks for, forced.
    virtual void refreshAll() = 0;
    // The board's cover requests stop (its cache keeps the tasks).
    virtual void stopCoverRequests() = 0;
    // Starts listening for the page's answers, for as long as the page lives.
    virtual void observeReplies() = 0;
    // The service refuses the user's region: nothing is asked for.
    static bool inRegionState();

    std::shared_ptr<HomeImagePage> homeImagePage_;
    std::shared_ptr<PagedBoard> board_;
    std::shared_ptr<kit::ScrollView> _scrollView;
    std::shared_ptr<RefreshHeaderView> _refreshHeaderView;
    bool _reloading = false;
    std::shared_ptr<kit::ImageView> iForbiddenIPView_;
    bool isRequestListData_ = false;
    int _orientation = 0;

private:
    double landscapeContent_, portraitContent_;
};
