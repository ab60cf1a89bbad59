/*
 * Fills a two-column table with videos that a data source delivers page by page. Answers enter
 * through setMVSum, appendMVListArray and requestFailure; the first two compare the loaded count
 * with sum_, so the footer goes whichever of them comes last. _reloading ties the footer to the
 * answers: it is set when a page is awaited, cleared by finishLoadViewData, and holds back a
 * second request in between. Appearing, scrolling and new pages lead to
 * requestVisibleFolderImages, whose pictures return through imageLoaderOperation. loadView must
 * run before viewDidLoad, which builds the footer inside _contentTable.
 */
#include "online/MVListVC.h"

#include <algorithm>
#include <cstdio>

#include "kit/core/Timer.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

std::shared_ptr<MVListVC> MVListVC::create() { return std::shared_ptr<MVListVC>(new MVListVC()); }

// The operations lose their delegate before the queue goes, so a picture still under way has
// nobody left to report to.
MVListVC::~MVListVC() {
    detachOperations();
    queue_.reset();
}

void MVListVC::loadView() {
    SongListDialog::loadView();
    _contentTable->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _contentTable->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    // The list counts as loading from the start, so a pull on the footer before the first answer
    // asks for no further page.
    _reloading = true;
    _contentTable->setHidden(true);
    addLoadPanels(_connectErrorView, _contentTipView);
    // Zero stands for "not laid out yet", which makes the first reLayout place the panels even
    // without a turn.
    _orientation = 0;
}

void MVListVC::viewDidLoad() {
    SongListDialog::viewDidLoad();
    queue_ = std::make_unique<OperationQueue>(kMaxPictureLoads);
    // songArray_ and sum_ outlive the view. When a view is loaded again with its videos complete,
    // the footer is built here and taken away again by the setMVSum call below.
    if (!_refreshBottomView) {
        const Rect table = _contentTable->frame();
        _refreshBottomView = std::make_shared<RefreshBottomView>(Rect{0, table.height() + 30, table.width(), 100});
        _refreshBottomView->setActivityIndicatorViewStyleWhite(2);
        _refreshBottomView->setDelegate(std::weak_ptr<RefreshBottomDelegate>(me()));
        _refreshBottomView->setArrowImage(Image::named("list_refurbish_arrow_up.png"));
        _refreshBottomView->setState(RefreshStatusView::kStateLoading);
        _refreshBottomView->clearBackgroundImage();
        _contentTable->addSubview(_refreshBottomView);
    }
    // "0首MV" until the first page tells the total.
    setMVSum(sum_);
    // The folder's second line replaces the count just written, until setMVSum is called again. An
    // empty name or a missing icon leaves the heading as the base made it.
    if (_kvFolder) {
        if (!_kvFolder->line1String().empty()) setSongListName(_kvFolder->line1String());
        if (_kvFolder->iconImage()) setListIcon(_kvFolder->iconImage());
        setListInfo(_kvFolder->line2String());
    }
    // Videos kept over an unload show at once; an empty list stays hidden, as loadView left it.
    if (!songArray_.empty()) _contentTable->setHidden(false);
    refreshSongList();
}

void MVListVC::viewDidUnload() {
    dropFooter();
    detachOperations();
    queue_.reset();
    _connectErrorView.reset();
    _contentTipView.reset();
    dirID_.clear();
    SongListDialog::viewDidUnload();
}

void MVListVC::viewWillAppear(bool animated) {
    SongListDialog::viewWillAppear(animated);
    reLayout(interfaceOrientation(), 0);
    std::weak_ptr<MVListVC> weak = me();
    // The weak pointer keeps the pending call from holding the dialog alive; if the dialog is gone
    // after 0.1 s, nothing happens.
    performAfter(selfPtr(), "requestVisibleFolderImages", 0.1, [weak] {
        if (auto d = weak.lock()) d->requestVisibleFolderImages();
    });
}

void MVListVC::willRotateToInterfaceOrientation(int o, double duration) {
    SongListDialog::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void MVListVC::reLayout(int o, double duration) {
    reLayoutSL(o, duration);
    if (_contentTable && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        placeLoadPanels(portrait, _connectErrorView.get(), _contentTipView.get());
        // The top lies 30 below the content: a content height of 460, as four rows of 115 give,
        // puts it at 490.
        if (_refreshBottomView)
            _refreshBottomView->setFrame({portrait ? -100.0 : 0.0, _contentTable->contentSize().height + 30,
                                          _contentTable->contentSize().width, 100});
    }
    _orientation = o;
}

void MVListVC::setMVSum(int32_t sum) {
    sum_ = sum;
    // The longest text is 11 characters for the number, 3 bytes for the Chinese character in
    // UTF-8, 2 for "MV" and the terminator: 17 of 32 bytes.
    char info[32];
    std::snprintf(info, sizeof info, "%d首MV", sum);
    setListInfo(info);
    // A total of 0 means unknown and must not drop the footer, even over an empty list.
    if (sum > 0 && int32_t(songArray_.size()) >= sum) dropFooter();
}

void MVListVC::appendMVListArray(const std::vector<std::shared_ptr<MVItem>>& items) {
    stopActivity();
    if (_connectErrorView) _connectErrorView->setHidden(true);
    if (_contentTable) _contentTable->setHidden(false);
    for (const auto& item : items)
        if (item) songArray_.push_back(std::make_shared<KvMV>(item));
    // The rows are refreshed before the footer is placed, because its place depends on the
    // content's height.
    refreshSongList();
    finishLoadViewData();
    // With a total of 45, a first page of 30 keeps the footer and the next 15 drop it. Null
    // entries were skipped above and do not count.
    if (sum_ < 1 || int32_t(songArray_.size()) < sum_) resizeBottomRefreshViewPos();
    else dropFooter();
    requestVisibleFolderImages();
}

void MVListVC::requestFailure(const std::string& text) {
    // Clearing _reloading here lets the next pull ask for the failed page again.
    finishLoadViewData();
    stopActivity();
    std::weak_ptr<MVListVC> weak = me();
    showLoadFailure(text, !songArray_.empty(), _connectErrorView.get(), _contentTipView.get(), [weak] {
        if (auto d = weak.lock()) d->requestFirstPage();
    });
}

void MVListVC::requestFirstPage() {
    setActivity(true, kReloadTip);
    auto source = mvListDataDelegate_.lock();
    if (!source) return;
    if (_connectErrorView) _connectErrorView->setHidden(true);
    // Asked last: a failure reported within this call shows the error panel, which hiding it
    // afterwards would cover up.
    source->refreshMVListPage();
}

void MVListVC::finishLoadViewData() {
    // The flag falls before the footer is told, since the footer can ask
    // refreshBottomDataSourceIsLoading, which answers from it.
    _reloading = false;
    if (_refreshBottomView && _contentTable) _refreshBottomView->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
}

// Every video is loaded: the footer goes for good.
void MVListVC::dropFooter() {
    // A second call does nothing, and the other footer code checks for the null pointer left here.
    if (!_refreshBottomView) return;
    _refreshBottomView->removeFromSuperview();
    _refreshBottomView.reset();
}

void MVListVC::resizeBottomRefreshViewPos() {
    if (!_refreshBottomView || !_contentTable) return;
    _refreshBottomView->followContentOf(*_contentTable);
}

void MVListVC::refreshBottomDidTriggerRefresh(RefreshBottomView*) {
    auto source = mvListDataDelegate_.lock();
    if (!source) return;
    if (sum_ == 0 || int32_t(songArray_.size()) < sum_) {
        if (_refreshBottomView) _refreshBottomView->setHidden(false);
        if (_reloading) return;
        // Set before the source is asked, so an answer given within the call can clear it; set
        // afterwards, it would block later pulls.
        _reloading = true;
        source->requestMVListNextPage();
        return;
    }
    if (_refreshBottomView) _refreshBottomView->setHidden(true);
    finishLoadViewData();
}

void MVListVC::scrollViewDidScroll(ScrollView& scrollView) {
    if (_refreshBottomView) _refreshBottomView->refreshScrollViewDidScroll(scrollView);
    // Every scroll step rebuilds the cover queue, so rows that have left the screen give up their
    // waiting loads.
    requestVisibleFolderImages();
}

void MVListVC::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (_refreshBottomView) _refreshBottomView->refreshScrollViewDidEndDragging(scrollView);
}

// ---- Rows ----

int MVListVC::numberOfRowsInSection(TableView*, int) { return int((songArray_.size() + 1) / 2); }

TableViewCellPtr MVListVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MVCell>(table->dequeueReusableCellWithIdentifier(MVCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<MVCell>(TableViewCellStyle::Default, MVCell::kReuseIdentifier);
    // Five videos make (5 + 1) / 2 = 3 rows, the last with a single tile.
    cell->setCellWithData(&songArray_, ip.row, _orientationSL, std::weak_ptr<MVCellViewDelegate>(me()));
    return cell;
}

void MVListVC::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // Selection has no effect of its own; a video opens through its tile's cover and
    // handleMVOpened.
    if (table) table->deselectRowAtIndexPath(ip, true);
}

void MVListVC::selectRowAtIndexPath(const IndexPath& ip) {
    if (_contentTable) _contentTable->selectRowAtIndexPath(ip, true, TableViewScrollPosition::Middle);
}

void MVListVC::handleMVOpened(const std::shared_ptr<MVItem>& item) {
    if (!item) return;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->presentMVVCWithMVItem(item);
}

// Leaves sum_ and _reloading as they are, so a caller with a new total must also call setMVSum.
void MVListVC::setMVListArray(std::vector<KvMVPtr> items) {
    songArray_ = std::move(items);
    refreshSongList();
    resizeBottomRefreshViewPos();
}

void MVListVC::requestNoMVList(const std::string& text) {
    if (!songArray_.empty()) return;
    if (_contentTipView) {
        _contentTipView->setText(text);
        _contentTipView->setHidden(false);
    }
    if (_connectErrorView) _connectErrorView->setHidden(true);
    if (_contentTable) _contentTable->setHidden(true);
}

void MVListVC::setBottomViewUpdateTip(const std::string& tip) {
    if (_refreshBottomView) _refreshBottomView->setUpdateTip(tip);
}

// ---- Covers ----

void MVListVC::resetOperationQueue() {
    if (queue_) queue_->cancelAllOperations();
}

void MVListVC::detachOperations() {
    if (!queue_) return;
    for (const auto& op : queue_->operations())
        if (auto picture = std::dynamic_pointer_cast<ImageLoaderOperation>(op)) picture->setDelegate({});
}

void MVListVC::requestVisibleFolderImages() {
    if (!queue_ || !_contentTable) return;
    // Cancelling first keeps a tile whose picture is still awaited from being queued twice.
    resetOperationQueue();
    std::weak_ptr<ImageLoaderOperationDelegate> weak = me();
    for (const auto& cell : _contentTable->visibleCells()) {
        auto row = std::dynamic_pointer_cast<MVCell>(cell);
        if (!row) continue;
        for (const auto& tile : row->getFolderArray()) {
            if (tile->mvImage() || tile->mvImageURL().empty()) continue;
            auto op = ImageLoaderOperation::initWithAbsolutelyUrl(tile->mvImageURL());
            op->findCache = false;
            // The operation carries its tile, so the answer finds the right video without
            // comparing addresses.
            op->obj = tile;
            op->setDelegate(weak);
            queue_->addOperation(op);
        }
    }
}

void MVListVC::imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<ImageData>& image, int32_t) {
    // A failed load changes nothing; the tile still lacks a picture, so the next
    // requestVisibleFolderImages asks again.
    if (!operation || !image) return;
    const std::string address = operation->imageUrl.value_or(std::string());
    if (auto tile = std::static_pointer_cast<KvMV>(operation->obj)) {
        // setMVListArray may have replaced the list since the request; a tile no longer in it gets
        // no picture.
        if (std::find(songArray_.begin(), songArray_.end(), tile) != songArray_.end()) tile->setMvImage(image);
    } else {
        for (const auto& t : songArray_)
            if (t->mvImageURL() == address) t->setMvImage(image);
    }
    if (!_contentTable) return;
    for (const auto& cell : _contentTable->visibleCells()) {
        auto row = std::dynamic_pointer_cast<MVCell>(cell);
        if (!row) continue;
        for (const auto& tile : row->getFolderArray()) {
            if (tile->mvImageURL() != address || !tile->mvImage()) continue;
            row->redrawImage(tile);
            break;
        }
    }
}
