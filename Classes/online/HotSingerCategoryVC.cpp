/*
 * Fills a grid with singers page by page, loads pictures for the tiles in sight, and opens or
 * plays one singer's songs. Requests go out through the facade and their answers come back as
 * notifications, which the observers set up in viewDidLoad pass to the response methods.
 * itemsArray_ holds the tiles; _imageLimitArray lists those holding a loaded picture and must
 * change along with it. The page counters move on only when an answer brought entries, so an empty
 * or failed page is asked for again. The picture queue exists only between viewDidLoad and
 * viewDidUnload, and code that uses it checks for that.
 */
#include "online/HotSingerCategoryVC.h"

#include <algorithm>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "kit/core/Timer.h"
#include "online/NetSongListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kHotNotification = "Hot_NormalNotification";
constexpr const char* kSingerSongsNotification = "Hot_Singer_SongListNotification";
constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
constexpr const char* kUnknownListTitle = "未知列表";
// These numbers serve twice: they are sent as the request's message, and an answer whose
// actionCmdId() differs from its request's number is handled as a failure with that value as the
// code.
constexpr int32_t kSingersMessage = 49;
constexpr int32_t kSongsMessage = 50;
// The picture operation's kinds: no cache database row, kept in the persistent picture table.
constexpr int32_t kPictureMusicType = 3;

const CategoryGridPage::GridShape kShape{
    {18, 0, 988, 627}, {{18, 0, 988, 506}, {12, 0, 744, 766}}, 5, HotSingerCategoryVC::kRowHeight, "歌手列表获取中..."};

}  // namespace

HotSingerCategoryVC::HotSingerCategoryVC() : CategoryGridPage(kShape) {}

// The operations are detached while the queue still exists, because detachOperations() finds them
// through queue_ and does nothing once it is reset.
HotSingerCategoryVC::~HotSingerCategoryVC() {
    observations_.clear();
    detachOperations();
    queue_.reset();
}

// ---- Building and layout ----

void HotSingerCategoryVC::loadView() {
    // The base comes first: the footer is placed by the frame of _contentTable and added to it.
    CategoryGridPage::loadView();
    _refreshNextPageView = View::make<RefreshBottomView>(Rect{0, _contentTable->frame().height(), 1024, 50});
    _refreshNextPageView->setBackgroundColor(Color::clear());
    _contentTable->addSubview(_refreshNextPageView);
    // The footer stays hidden until responseHotSingerRequest() has built a grid, as there is no
    // next page before the first.
    disableNextPageView(true);
}

// The observers capture only a weak pointer, so the observations stored in the page do not keep
// the page itself alive. The list is cleared first so that loading the view again does not leave
// two observers for one notification.
void HotSingerCategoryVC::viewDidLoad() {
    _singerPage = 0;
    std::weak_ptr<HotSingerCategoryVC> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    observations_.clear();
    observations_.push_back(center.addObserver(kHotNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->responseHotSingerRequest(n);
    }));
    observations_.push_back(center.addObserver(kSingerSongsNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->responseHotSingerSongListRequest(n);
    }));
    observations_.push_back(center.addObserver(kAlbumNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->handleRequestImages(n);
    }));
    queue_ = std::make_unique<OperationQueue>(kMaxPictureLoads);
}

// Emptying itemsArray_ is what makes the next viewWillAppear() start again from the first page. As
// in the destructor, operations are detached before the queue goes.
void HotSingerCategoryVC::viewDidUnload() {
    observations_.clear();
    detachOperations();
    queue_.reset();
    itemsArray_.clear();
    _imageLimitArray.clear();
    _refreshNextPageView.reset();
    // The next view asks again when its grid is empty.
    hotSingerRequestIssued_ = false;
    CategoryGridPage::viewDidUnload();
}

void HotSingerCategoryVC::viewWillAppear(bool) {
    reLayout(interfaceOrientation(), 0);
    if (itemsArray_.empty()) {
        _singerPage = 0;
        startActivityTip();
        // The flag stays set from the first request until viewDidUnload(), so coming back while
        // the grid is still empty does not send a second request.
        if (!hotSingerRequestIssued_) requestHotSinger();
        _isOpenNetList = false;
    }
    calculateSelected();
    requestVisibleFolderImages();
}

// Frees the pictures of tiles outside the visible rows. Each such tile also leaves
// _imageLimitArray, so the list names only tiles that hold a picture; viewWillAppear() queues
// loads again for visible tiles without one.
void HotSingerCategoryVC::viewDidDisappear(bool) {
    std::vector<KvFolderPtr> shown;
    for (const auto& row : visibleRows<KvFolderCell>())
        for (const auto& tile : row->getFolderArray()) shown.push_back(tile);
    for (const auto& tile : itemsArray_) {
        if (std::find(shown.begin(), shown.end(), tile) != shown.end()) continue;
        tile->setIconImage(nullptr);
        std::erase(_imageLimitArray, tile);
    }
}

void HotSingerCategoryVC::placeOwnViews(bool portrait) {
    if (!_refreshNextPageView) return;
    _refreshNextPageView->setFrame({portrait ? -160.0 : 0.0, _contentTable->contentSize().height, 1024, 50});
    // This replaces the y just set, so the footer ends up half its height above the end of the
    // content.
    resizeNextPageViewPos();
    // A turn brings other tiles into sight without a scroll; they want their pictures too.
    requestVisibleFolderImages();
}

TableViewCellPtr HotSingerCategoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
    // The cell gets the address of itemsArray_ and a row number. The vector is refilled in place
    // and never replaced, so that address holds as long as the page does.
    cell->setCellWithData(&itemsArray_, ip.row, _orientation, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

// ---- The singers ----

void HotSingerCategoryVC::requestHotSinger() {
    // _singerPage counts from 0, so page 0 asks for singers 0 to 59, page 1 for 60 to 119 and page
    // 2 for 120 to 179. At 3 nothing is sent and only the footer is updated, after a short delay.
    if (_singerPage < kSingerPages) {
        FacadeListRequest record;
        record.startIndex = kSingerPageSize * _singerPage;
        record.endIndex = kSingerPageSize * _singerPage + kSingerPageSize - 1;
        record.gl = kSingerListKey;
        const FacadeRequest request(record);
        LvFacade::sendMessage(kSingersMessage, me(), &request);
        hotSingerRequestIssued_ = true;
        return;
    }
    stopActvityTip();
    std::weak_ptr<HotSingerCategoryVC> weak = me();
    // The delayed call locks a weak pointer, so it does nothing if the page is gone by then.
    performAfter(me(), kNoMoreDelay, [weak] {
        if (auto page = weak.lock()) page->dealWithNoData();
    });
}

void HotSingerCategoryVC::responseHotSingerRequest(const Notification& n) {
    // Whoever the answer is for, this page's own wait is over.
    stopActvityTip();
    finishLoadViewData();
    auto answer = n.objectAs<MsgResponseData>();
    // The notification is shared by name, so an answer meant for another delegate is dropped here.
    if (!answer || !answer->isForDelegate(selfPtr()) || !answer->pData()) return;
    const int32_t code = answer->actionCmdId();
    if (code != kSingersMessage) {
        // A code without a text of its own fails silently.
        if (const char* text = listFailureText(code)) ToastView::popToastWithText(std::string(text));
        return;
    }
    const auto* holder = answer->dataAs<CCmdNormalList>();
    auto singers = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder);
    if (singers && !singers->empty()) {
        // The answer's own start index decides, not _singerPage: an answer starting at 0 replaces
        // the grid, which is how a pull-down refresh renews it, and any other start adds to the
        // end.
        if (holder->start() != 0) {
            appendHotSingerArray(*singers);
        } else {
            createHotSingerArray(*singers);
            disableNextPageView(false);
            resizeNextPageViewPos();
        }
        requestVisibleFolderImages();
        // Counted only when singers arrived, so after an empty answer the next pull asks for the
        // same page.
        ++_singerPage;
    }
    resizeNextPageViewPos();
    // The third page brings the counter to 3, and the footer shows the end at once instead of
    // waiting for another pull.
    if (_singerPage >= kSingerPages) dealWithNoData();
}

// Both lists are emptied together, so _imageLimitArray keeps no tile of the old grid. A picture
// still loading for an old tile is turned away in applyPicture().
void HotSingerCategoryVC::createHotSingerArray(const std::vector<LvMediaInfoPtr>& singers) {
    itemsArray_.clear();
    _imageLimitArray.clear();
    appendHotSingerArray(singers);
}

void HotSingerCategoryVC::appendHotSingerArray(const std::vector<LvMediaInfoPtr>& singers) {
    for (const auto& singer : singers) {
        auto tile = KvFolder::initWithHotSinger(singer);
        // After a refresh the tiles are new objects, so _playedItem is pointed at the new tile of
        // the playing singer.
        if (playsList(tile->itemType(), tile->line1String())) {
            tile->setIsSelected(true);
            _playedItem = tile;
        }
        itemsArray_.push_back(tile);
    }
    reloadGrid();
}

void HotSingerCategoryVC::calculateSelected() {
    if (markPlayingTiles(itemsArray_)) reloadGrid();
}

void HotSingerCategoryVC::finishLoadViewData() {
    CategoryGridPage::finishLoadViewData();
    // refreshBottomDataSourceIsLoading() answers from this flag, so it is cleared before the
    // footer is told that loading ended.
    _loadingNextPage = false;
    if (_refreshNextPageView && _contentTable)
        _refreshNextPageView->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
}

void HotSingerCategoryVC::dealWithNoData() {
    _loadingNextPage = false;
    if (!_refreshNextPageView || !_contentTable) return;
    _refreshNextPageView->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
    // Set after the finished call so that this is the state that remains. A pull-down refresh puts
    // it back to normal.
    _refreshNextPageView->setState(RefreshBottomView::kStateAllLoaded);
}

void HotSingerCategoryVC::disableNextPageView(bool disable) {
    if (!_refreshNextPageView) return;
    _refreshNextPageView->setHidden(disable);
    _refreshNextPageView->setDelegate(disable ? std::weak_ptr<RefreshBottomDelegate>()
                                              : std::weak_ptr<RefreshBottomDelegate>(me()));
}

void HotSingerCategoryVC::resizeNextPageViewPos() {
    if (!_refreshNextPageView || !_contentTable) return;
    Rect f = _refreshNextPageView->frame();
    // The footer's centre lies on the end of the content: with a content height of 2832 and a
    // footer 50 high, y is 2807.
    f.origin.y = _contentTable->contentSize().height - f.height() / 2;
    _refreshNextPageView->setFrame(f);
}

// ---- A singer's songs ----

FacadeListRequest HotSingerCategoryVC::songPageRequest(const KvFolder& tile, int32_t page, int32_t total) {
    FacadeListRequest record;
    record.startIndex = kSongPageSize * page;
    record.endIndex = kSongPageSize * page + kSongPageSize - 1;
    // With a total of 65, page 2 asks for 60 to 64 instead of 60 to 89. Page 3 would start at 90
    // and end at 64, and a start beyond the end is how requestHotSingerFolder() knows the songs
    // have run out. A total of 0 means not known yet and leaves the end alone.
    if (total > 0 && record.endIndex >= total) record.endIndex = total - 1;
    record.gl = tile.gl();
    record.gt = tile.gt();
    record.cid = tile.cid();
    return record;
}

void HotSingerCategoryVC::requestHotSingerFolder(const KvFolderPtr& tile) {
    if (!tile) return;
    const FacadeListRequest record =
        songPageRequest(*tile, _songOfSingerPage, _mediaDetailVC ? _mediaDetailVC->getSongSum() : 0);
    // Past the singer's last song there is no page to ask for.
    if (record.startIndex > record.endIndex) {
        // No answer will come for this call, so the dialog's wait is ended here.
        if (_mediaDetailVC) _mediaDetailVC->finishLoadViewData();
        return;
    }
    dialogPages_.send(kSongsMessage, FacadeRequest(record));
}

void HotSingerCategoryVC::requestNextPage() {
    // _openedItem keeps its value after the dialog closes, so the dialog is checked as well.
    if (_mediaDetailVC && _openedItem) requestHotSingerFolder(_openedItem);
}

void HotSingerCategoryVC::responseHotSingerSongListRequest(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->pData()) return;
    // Dialog pages and quick plays share one message and one notification; only the requester that
    // sent the request tells them apart. An answer that belongs to neither is ignored.
    const bool forDialog = dialogPages_.isFor(*answer);
    if (!forDialog && !quickPlay_.isFor(*answer)) return;
    const int32_t code = answer->actionCmdId();
    if (code != kSongsMessage) {
        songsFailed(forDialog, songsFailureText(code));
        return;
    }
    const auto* holder = answer->dataAs<CCmdNormalList>();
    const auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder).value_or(std::vector<LvMediaInfoPtr>{});
    if (forDialog) {
        dialogPages_.done();
        if (_mediaDetailVC && !songs.empty()) {
            _mediaDetailVC->setDirID(kSingerDirID);
            // The stored total comes back through getSongSum() and limits the end of the next page
            // request.
            _mediaDetailVC->setSongSum(holder ? holder->total() : 0);
            _mediaDetailVC->appendSongListArray(songs);
            // Moves on only after songs were added, so an empty or failed page is requested again
            // by the next call.
            ++_songOfSingerPage;
        }
        return;
    }
    quickPlay_.done();
    // The title and list type come from _playedItem, the tile tapped last. The singer's name is
    // the title, with a fixed text when the name is empty.
    if (_isFastPlay && _playedItem) {
        const std::string title = _playedItem->line1String().empty() ? kUnknownListTitle : _playedItem->line1String();
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->setPlayList(songs, _playedItem->itemType(), title, std::string(kSingerDirID));
        engine->play();
        calculateSelected();
    }
    _isFastPlay = false;
}

// A dialog failure is shown inside the dialog, which gets no list and then the text. A quick play
// has no view of its own, so its failure appears as a toast.
void HotSingerCategoryVC::songsFailed(bool forDialog, const std::string& text) {
    if (_playedItem) {
        _playedItem->setIsSelected(false);
        reloadGrid();
    }
    if (forDialog) {
        dialogPages_.done();
        if (_mediaDetailVC) {
            _mediaDetailVC->appendSongListArray(std::nullopt);
            _mediaDetailVC->requestFailure(text);
        }
        return;
    }
    quickPlay_.done();
    if (_isFastPlay) ToastView::popToastWithText(text);
    _isFastPlay = false;
}

// ---- Pictures ----

void HotSingerCategoryVC::resetOperationQueue() {
    if (queue_) queue_->cancelAllOperations();
}

// Cancelling alone does not cut the link to the page; clearing the delegate does. Operations of
// another type are passed over.
void HotSingerCategoryVC::detachOperations() {
    if (!queue_) return;
    for (const auto& op : queue_->operations())
        if (auto picture = std::dynamic_pointer_cast<ImageLoaderOperation>(op)) picture->setDelegate({});
}

// Runs on every scroll step, on a turn and after new singers arrive. Cancelling first drops loads
// asked for at an earlier position, so the queue serves the tiles now in sight. Tiles that already
// have a picture are skipped, which keeps the repeated calls cheap.
void HotSingerCategoryVC::requestVisibleFolderImages() {
    if (!queue_) return;
    resetOperationQueue();
    const auto host = CSessionMgr::SharedInstance().GetPicDownloadIP();
    std::weak_ptr<ImageLoaderOperationDelegate> weak = me();
    for (const auto& row : visibleRows<KvFolderCell>()) {
        for (const auto& tile : row->getFolderArray()) {
            // A singer without a picture address has nothing to fetch.
            if (tile->iconImage() || tile->identification().empty()) continue;
            auto op = ImageLoaderOperation::initWithUrl(tile->identification(), host);
            op->musicType = kPictureMusicType;
            op->findCache = true;
            op->objType = CActionAlbumImage::kListOnlineSinger;
            // imageLoaderOperation() casts this back to KvFolder without a check, so nothing but a
            // KvFolder may be stored here.
            op->obj = tile;
            op->setDelegate(weak);
            queue_->addOperation(op);
        }
    }
}

void HotSingerCategoryVC::imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<ImageData>& image,
                                               int32_t) {
    // Without an image the tile stays as it is and is queued again the next time visible pictures
    // are requested.
    if (!operation || !image) return;
    applyPicture(operation->imageUrl.value_or(std::string()), std::static_pointer_cast<KvFolder>(operation->obj),
                 Image::withData(*image));
}

void HotSingerCategoryVC::handleRequestImages(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr()) || answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* holder = answer->dataAs<CCmdAlbum>();
    if (!holder || !holder->picture()) return;
    // This answer carries an address but no tile, so the null tile makes applyPicture() give the
    // picture to every tile with that address.
    applyPicture(holder->picUrl().value_or(std::string()), nullptr, Image::withData(*holder->picture()));
}

void HotSingerCategoryVC::applyPicture(const std::string& address, const KvFolderPtr& tile, const ImagePtr& picture) {
    // The dialog may have opened before its singer's picture was loaded, so it is given the
    // picture when that arrives.
    if (_isOpenNetList && _mediaDetailVC && _openedItem && _openedItem->identification() == address)
        _mediaDetailVC->setListIcon(picture);
    if (tile) {
        // A tile of a grid since replaced keeps no picture.
        if (std::find(itemsArray_.begin(), itemsArray_.end(), tile) != itemsArray_.end()) {
            tile->setIconImage(picture);
            notePicture(tile);
        }
    } else {
        for (const auto& t : itemsArray_) {
            if (t->identification() != address) continue;
            t->setIconImage(picture);
            notePicture(t);
        }
    }
    // Only visible rows need redrawing. The check on iconImage() leaves out tiles of the same
    // address that hold no picture.
    for (const auto& row : visibleRows<KvFolderCell>())
        for (const auto& t : row->getFolderArray())
            if (t->identification() == address && t->iconImage()) row->redrawImage(t);
}

// Erasing first keeps each tile in the list once and moves a tile that gets a picture again to the
// end. A call adds at most one entry, so removing one is enough: with 100 tiles held, the 101st
// makes the front tile give up its picture.
void HotSingerCategoryVC::notePicture(const KvFolderPtr& tile) {
    std::erase(_imageLimitArray, tile);
    _imageLimitArray.push_back(tile);
    if (_imageLimitArray.size() <= kMaxPictures) return;
    _imageLimitArray.front()->setIconImage(nullptr);
    _imageLimitArray.erase(_imageLimitArray.begin());
}

// ---- Taps and pulls ----

void HotSingerCategoryVC::handleFolderOpened(const KvFolderPtr& tile) {
    // Only one dialog can be open at a time; further taps are ignored until
    // onExitRotate3dAnimationEnd() clears the flag.
    if (!tile || !_contentTable || tile->itemType() != kKvFolderOnlineSinger || _isOpenNetList) return;
    _mediaDetailVC.reset();
    _openedItem = tile;
    _isOpenNetList = true;
    _mediaDetailVC = NetSongListViewController::create();
    // The dialog gets its delegates and its tile before it is shown, and the songs are requested
    // last, when it is ready to take the answer.
    _mediaDetailVC->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    _mediaDetailVC->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
    _mediaDetailVC->setKvFolder(tile);
    if (auto screen = parent().lock()) screen->showSongList(_mediaDetailVC, tile);
    _mediaDetailVC->setActivity(true, NetSongListViewController::kLoadingTip);
    _mediaDetailVC->setSongListName(tile->line1String());
    _mediaDetailVC->setListInfo(tile->line2String());
    // The icon may still be null here; applyPicture() supplies it later.
    _mediaDetailVC->setListIcon(tile->iconImage());
    requestHotSingerFolder(tile);
}

void HotSingerCategoryVC::handleFolderSelected(const KvFolderPtr& tile) {
    if (!tile) return;
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
    tile->setIsSelected(true);
    reloadGrid();
    if (_playedItem && _playedItem != tile) _playedItem->setIsSelected(false);
    _playedItem = tile;
    // The answer starts playback only while this flag is set. Both the answer and a failure clear
    // it.
    _isFastPlay = true;
    // A quick play always starts at the singer's first songs, whatever page an open dialog is on.
    quickPlay_.send(kSongsMessage, FacadeRequest(songPageRequest(*tile, 0, 0)));
}

void HotSingerCategoryVC::refreshHeaderDidTriggerRefresh(RefreshHeaderView*) {
    _loadingPrePage = true;
    // The first page is asked for again while the old tiles stay on screen; they are replaced when
    // an answer starting at 0 arrives. The footer is hidden meanwhile, so no next page can be
    // pulled in between.
    _singerPage = 0;
    if (_refreshNextPageView) _refreshNextPageView->setState(RefreshStatusView::kStateNormal);
    if (itemsArray_.empty()) startActivityTip();
    disableNextPageView(true);
    requestHotSinger();
}

void HotSingerCategoryVC::refreshBottomDidTriggerRefresh(RefreshBottomView*) {
    _loadingNextPage = true;
    // Once three pages are in, this sends nothing and leads to the all-loaded footer.
    requestHotSinger();
}

void HotSingerCategoryVC::scrollViewDidScroll(ScrollView& scrollView) {
    requestVisibleFolderImages();
    if (_refreshPrePageView) _refreshPrePageView->refreshScrollViewDidScroll(scrollView);
    if (_refreshNextPageView) _refreshNextPageView->refreshScrollViewDidScroll(scrollView);
}

void HotSingerCategoryVC::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (_refreshPrePageView) _refreshPrePageView->refreshScrollViewDidEndDragging(scrollView);
    if (_refreshNextPageView) _refreshNextPageView->refreshScrollViewDidEndDragging(scrollView);
}

// ---- The dialog's animation ends ----

void HotSingerCategoryVC::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    // The end of an animation counts only for the current dialog, so a late report from an earlier
    // one cannot close its successor.
    if (!dialog || dialog != _mediaDetailVC) return;
    // A page still on its way belongs to no dialog any more.
    dialogPages_.drop();
    _isOpenNetList = false;
    // The next singer's dialog must start at its first page, as requestHotSingerFolder() reads
    // this counter.
    _songOfSingerPage = 0;
    _mediaDetailVC.reset();
}
