/*
 * Lays out a vertically scrolling page with the advert carousel, the board and a pull-to-refresh
 * header, and times the requests around it. An appearance lays the page out, passes the call on to
 * carousel and board, then schedules requestListData; a disappearance undoes that from the pending
 * timer to the covers being fetched. A pull raises _reloading and calls refreshAll, and the flag
 * stays up until finishLoadViewData is called. The scroll view reports to this page, which hands
 * its movements to the header.
 */
#include "online/CarouselBoardPage.h"

#include "kit/core/Timer.h"
#include "protocol/AppData.h"
#include "protocol/LvFacade.h"
#include "shell/OrientationLayout.h"
#include "shell/RegionNotice.h"

using namespace kit;

namespace {
constexpr const char* kRequestSelector = "requestListData";
const Place kRootPlace{{0, 40, 1024, 507}, {0, 40, 768, 765}};
const Place kScrollPlace{{0, 0, 1024, 507}, {0, 0, 768, 765}};
// The notice is centred across the page in both orientations: (1024 - 546) / 2 = 239 and (768 -
// 546) / 2 = 111.
const Place kNoticePlace{{239, 66, 546, 441}, {111, 152, 546, 441}};
}  // namespace

CarouselBoardPage::CarouselBoardPage(std::shared_ptr<PagedBoard> board, double landscapeContent, double portraitContent)
    : homeImagePage_(HomeImagePage::create()), board_(std::move(board)), landscapeContent_(landscapeContent),
      portraitContent_(portraitContent) {}

// The delayed block holds only a weak pointer, so it does not keep the page alive; whatever is
// still scheduled is withdrawn here.
CarouselBoardPage::~CarouselBoardPage() { cancelPerforms(this); }

bool CarouselBoardPage::inRegionState() { return AppData::getInstance().IsForbiddenIP(); }

void CarouselBoardPage::loadView() {
    auto root = View::make(Rect{0, 0, 1024, 900});
    root->setBackgroundColor(Color::clear());
    setView(root);
    auto me = std::static_pointer_cast<CarouselBoardPage>(selfPtr());
    _scrollView = View::make<ScrollView>(Rect{0, 0, 1024, 700});
    _scrollView->setContentSize({1024, landscapeContent_});
    _scrollView->setBackgroundColor(Color::clear());
    _scrollView->setAlwaysBounceVertical(true);
    _scrollView->setDelegate(std::weak_ptr<ScrollViewDelegate>(me));
    root->addSubview(_scrollView);
    _scrollView->addSubview(homeImagePage_->view());
    _scrollView->addSubview(board_->view());
    _refreshHeaderView = std::make_shared<RefreshHeaderView>(Rect{0, _scrollView->frame().y() - 45, 1024, 50});
    _refreshHeaderView->setDelegate(std::weak_ptr<RefreshHeaderDelegate>(me));
    _scrollView->addSubview(_refreshHeaderView);
    iForbiddenIPView_ = makeRegionNoticeView();
    root->addSubview(iForbiddenIPView_);
    observeReplies();
    // Zero stands for "nothing laid out yet", so the first reLayout places the views whatever the
    // orientation is.
    _orientation = 0;
}

// The carousel shows its song and video dialogs through its parent screen, so it needs the one
// this page has.
void CarouselBoardPage::viewDidLoad() { homeImagePage_->setParent(parent()); }

void CarouselBoardPage::viewDidUnload() {
    homeImagePage_->stopADListRequest();
    stopCoverRequests();
    // The delegate is cleared before the page lets go of the scroll view, so a scroll view still
    // held elsewhere no longer reports here.
    if (_scrollView) _scrollView->setDelegate({});
    _scrollView.reset();
    _refreshHeaderView.reset();
    iForbiddenIPView_.reset();
}

void CarouselBoardPage::viewWillAppear(bool animated) {
    reLayout(interfaceOrientation(), 0);
    homeImagePage_->viewWillAppear(animated);
    board_->viewWillAppear(animated);
    std::weak_ptr<CarouselBoardPage> weak = std::static_pointer_cast<CarouselBoardPage>(selfPtr());
    // Scheduled under a selector name so that viewWillDisappear can withdraw exactly this call if
    // the user leaves before the delay is over.
    performAfter(selfPtr(), kRequestSelector, kRequestDelay, [weak] {
        if (auto me = weak.lock()) me->requestListData();
    });
}

void CarouselBoardPage::viewWillDisappear(bool) {
    // The order follows a request's life: first the call not yet made, then the messages already
    // sent. The flag is lowered by hand because a cancelled request brings no answer to lower it.
    cancelPerforms(this, kRequestSelector);
    LvFacade::cancelMessageByDelegate(selfPtr());
    isRequestListData_ = false;
    homeImagePage_->stopADListRequest();
    stopCoverRequests();
}

void CarouselBoardPage::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    homeImagePage_->willRotateToInterfaceOrientation(o, duration);
    board_->willRotateToInterfaceOrientation(o, duration);
}

void CarouselBoardPage::reLayout(int o, double) {
    // A turn within one class, such as landscape left to landscape right, moves nothing and only
    // updates _orientation.
    if (_scrollView && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kRootPlace.of(portrait));
        _scrollView->setFrame(kScrollPlace.of(portrait));
        _scrollView->setContentSize(portrait ? Size{768, portraitContent_} : Size{1024, landscapeContent_});
        // The scroll view's y is 0 in both placements, so this gives -50: the header, 50 high,
        // ends where the content begins and shows only while the page is pulled down.
        const double headerY = _scrollView->frame().y() - 50;
        _refreshHeaderView->setFrame(portrait ? Rect{-150, headerY, 768, 50} : Rect{0, headerY, 1024, 50});
        iForbiddenIPView_->setFrame(kNoticePlace.of(portrait));
    }
    _orientation = o;
}

// ---- Pull to refresh ----

void CarouselBoardPage::refreshHeaderDidTriggerRefresh(RefreshHeaderView*) {
    // The flag goes up before the request, so that a refreshAll that ends at once through
    // finishLoadViewData leaves it lowered.
    reloadViewDataSource();
    refreshAll();
}

void CarouselBoardPage::finishLoadViewData() {
    // Lowered before the header is told, since the header reads it through
    // refreshHeaderDataSourceIsLoading. It is lowered even when the views are already unloaded.
    _reloading = false;
    if (_refreshHeaderView && _scrollView) _refreshHeaderView->refreshScrollViewDataSourceDidFinishedLoading(*_scrollView);
}

void CarouselBoardPage::scrollViewDidScroll(ScrollView& scrollView) {
    if (_refreshHeaderView) _refreshHeaderView->refreshScrollViewDidScroll(scrollView);
}

void CarouselBoardPage::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (_refreshHeaderView) _refreshHeaderView->refreshScrollViewDidEndDragging(scrollView);
}
