/*
 * Builds the strip, arrows and indicator, and drives them from one shared value: the indicator's
 * current page. The arrow handlers, the end of a swipe and a rebuild set that value and then call
 * onChangePage, which attaches pages, scrolls the strip and moves the covers. Page frames derive
 * from the strip's size, so refreshBillBoardPage runs reLayout before it makes pages. After
 * viewDidUnload the page list is empty, and the next refresh with a loaded view fills it again.
 */
#include "online/PagedBoard.h"

#include <cmath>

using namespace kit;

namespace {
std::shared_ptr<Button> arrow(const Rect& frame, int tag, const std::string& label) {
    auto b = View::make<Button>(ButtonType::Custom, frame);
    b->setTag(tag);
    b->setAccessibilityLabel(label);
    return b;
}
}  // namespace

void PagedBoard::loadView() {
    auto root = View::make(layout_.loadedRoot);
    root->setBackgroundColor(Color::clear());
    setView(root);
    auto me = std::static_pointer_cast<PagedBoard>(selfPtr());
    billBoardScrollView_ = View::make<ScrollView>(layout_.strip.land);
    billBoardScrollView_->setPagingEnabled(true);
    billBoardScrollView_->setShowsHorizontalScrollIndicator(false);
    billBoardScrollView_->setShowsVerticalScrollIndicator(false);
    billBoardScrollView_->setScrollsToTop(false);
    billBoardScrollView_->setBackgroundColor(Color::clear());
    billBoardScrollView_->setContentSize(layout_.strip.land.size);
    // The strip gets a weak pointer, so it does not keep the board alive.
    billBoardScrollView_->setDelegate(std::weak_ptr<ScrollViewDelegate>(me));
    root->addSubview(billBoardScrollView_);
    leftArrow_ = arrow(layout_.leftArrow.land, kLeftArrowTag, "dcbillboardpageupLeftBtn");
    leftArrow_->addTarget(me, &PagedBoard::onLeftBtn, control_event::TouchUpInside);
    root->addSubview(leftArrow_);
    rightArrow_ = arrow(layout_.rightArrow.land, kRightArrowTag, "dcbillboardpageupRightBtn");
    rightArrow_->addTarget(me, &PagedBoard::onRightBtn, control_event::TouchUpInside);
    root->addSubview(rightArrow_);
    // Both arrows must exist by now: placeArrows uses them without a null test.
    placeArrows(false);
    pageControl_ = View::make<PageControl>(layout_.indicator.land);
    pageControl_->setNumberOfPages(0);
    pageControl_->setCurrentPage(0);
    pageControl_->addTarget(me, &PagedBoard::onChangePage, control_event::ValueChanged);
    root->addSubview(pageControl_);
    // Zero means not yet laid out, so the first reLayout replaces these landscape frames whatever
    // the orientation.
    _orientation = 0;
}

void PagedBoard::viewDidUnload() {
    billBoardScrollView_.reset();
    pageControl_.reset();
    leftArrow_.reset();
    rightArrow_.reset();
    billBoardViewArray_.clear();
}

void PagedBoard::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void PagedBoard::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

Size PagedBoard::pageSize() const { return billBoardScrollView_ ? billBoardScrollView_->frame().size : Size{}; }

void PagedBoard::placeArrows(bool portrait) {
    // The portrait ending comes after the highlight one: the highlighted left arrow is
    // net_favsong_leftarrow_hl_sp.png in portrait and net_favsong_leftarrow_hl.png in landscape.
    const char* tail = portrait ? "_sp.png" : ".png";
    const char* hlTail = portrait ? "_hl_sp.png" : "_hl.png";
    leftArrow_->setBackgroundImage(Image::named(std::string("net_favsong_leftarrow") + tail), control_state::Normal);
    leftArrow_->setBackgroundImage(Image::named(std::string("net_favsong_leftarrow") + hlTail), control_state::Highlighted);
    rightArrow_->setBackgroundImage(Image::named(std::string("net_favsong_rightarrow") + tail), control_state::Normal);
    rightArrow_->setBackgroundImage(Image::named(std::string("net_favsong_rightarrow") + hlTail), control_state::Highlighted);
}

void PagedBoard::reLayout(int o, double) {
    if (isViewLoaded() && billBoardScrollView_ && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(layout_.root.of(portrait));
        billBoardScrollView_->setFrame(layout_.strip.of(portrait));
        leftArrow_->setFrame(layout_.leftArrow.of(portrait));
        rightArrow_->setFrame(layout_.rightArrow.of(portrait));
        placeArrows(portrait);
        pageControl_->setFrame(layout_.indicator.of(portrait));
        // Read after the strip has its new frame; read earlier, it would give the pages the old
        // width.
        const Size page = pageSize();
        for (size_t i = 0; i < billBoardViewArray_.size(); ++i) {
            billBoardViewArray_[i]->setFrame({double(i) * page.width, 0, page.width, page.height});
            billBoardViewArray_[i]->reLayout(o);
        }
        billBoardScrollView_->setContentSize({totalPage_ * page.width, page.height});
        // The same page sits at another offset once the width changes: page 2 starts at 2000 in a
        // strip 1000 wide and at 1400 in one 700 wide. With the old offset the strip would rest
        // between pages.
        billBoardScrollView_->setContentOffset({pageControl_->currentPage() * page.width, 0});
    }
    _orientation = o;
}

// ---- Pages ----

void PagedBoard::clearPageViews() {
    // Attached pages are also held by the strip, so they must leave it before the array lets go of
    // them.
    for (const auto& page : billBoardViewArray_) page->removeFromSuperview();
    billBoardViewArray_.clear();
}

void PagedBoard::refreshBillBoardPage(bool rebuild) {
    if (!isViewLoaded() || !billBoardScrollView_) return;
    if (rebuild || billBoardViewArray_.empty()) {
        // The pages are made for the orientation the board shows in now.
        reLayout(interfaceOrientation(), 0);
        clearPageViews();
        const int count = cachedCount();
        if (count <= 0) return;
        // Integer division drops the incomplete page: 14 tasks at 6 per page give 2 pages, and 5
        // tasks give none.
        totalPage_ = count / tilesPerPage_;
        const Size page = pageSize();
        for (int i = 0; i < totalPage_; ++i) {
            auto view = makePage(i, {i * page.width, 0, page.width, page.height});
            view->reLayout(_orientation);
            billBoardViewArray_.push_back(view);
        }
        billBoardScrollView_->setContentSize({totalPage_ * page.width, page.height});
        pageControl_->setNumberOfPages(totalPage_);
        pageControl_->setCurrentPage(0);
    } else {
        pageControl_->setNumberOfPages(totalPage_);
    }
    onChangePage();
}

void PagedBoard::loadScrollViewWithPage(int page) {
    // isPage tests the array's size as well, because totalPage_ keeps its value when the array is
    // emptied.
    if (!isPage(page)) return;
    const auto& view = billBoardViewArray_[size_t(page)];
    if (view->superview() != billBoardScrollView_.get()) {
        const Size size = pageSize();
        view->setFrame({page * size.width, 0, size.width, size.height});
        billBoardScrollView_->addSubview(view);
    }
    // Runs for pages already in the strip too: clearImage took the tiles off their tasks as
    // listeners, and this puts them back.
    view->refreshItems();
}

void PagedBoard::onChangePage() {
    if (!pageControl_ || !billBoardScrollView_) return;
    const int p = pageControl_->currentPage();
    for (int q : {p - 1, p, p + 1}) loadScrollViewWithPage(q);
    billBoardScrollView_->setContentOffset({p * pageSize().width, 0}, true);
    // Must follow the loading loop, whose refreshItems makes the tiles listen again; clearing
    // afterwards leaves the neighbours with neither a listener nor a running request.
    for (int q : {p - 1, p + 1})
        if (isPage(q)) billBoardViewArray_[size_t(q)]->clearImage();
    if (isPage(p)) billBoardViewArray_[size_t(p)]->requestImage();
}

void PagedBoard::onLeftBtn() {
    if (!pageControl_) return;
    const int pages = pageControl_->numberOfPages();
    const int p = pageControl_->currentPage();
    if (pages <= 0 || p < 0) return;
    pageControl_->setCurrentPage(p > 0 ? p - 1 : pages - 1);
    onChangePage();
}

void PagedBoard::onRightBtn() {
    if (!pageControl_) return;
    const int pages = pageControl_->numberOfPages();
    const int p = pageControl_->currentPage();
    if (pages <= 0) return;
    pageControl_->setCurrentPage(p < pages - 1 ? p + 1 : 0);
    onChangePage();
}

void PagedBoard::scrollViewDidEndDecelerating(ScrollView& strip) {
    if (!pageControl_) return;
    const double w = strip.frame().width();
    if (w <= 0) return;
    // Rounds to the nearest page: in a strip 1000 wide, offset 1400 gives floor(0.9) + 1 = 1 and
    // 1600 gives floor(1.1) + 1 = 2; exactly half way, 1500 goes up to 2.
    const int page = int(std::floor((strip.contentOffset().x - w / 2) / w)) + 1;
    if (page != pageControl_->currentPage()) pageControl_->setCurrentPage(page);
    // Runs even when the swipe fell back to the same page, which refreshes it and lines the strip
    // up with it.
    onChangePage();
}
