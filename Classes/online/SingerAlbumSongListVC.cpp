/*
 * Runs a two-pane album browser on search answers: the album answer fills the left table and
 * chooses its first row, which sends the song request that fills the right table. Answers come
 * back as notifications to searchResponseCallBack, which uses the two requesters to recognise its
 * own and currGL to reject songs of another album. _bRequestingAlbumList keeps which kind was
 * asked for last, so the error panel can repeat it. Covers are fetched per album task while the
 * album list stands still. create() has to come before loadView, since it sets the weak data
 * sources and delegates that loadView gives the tables.
 */
#include "online/SingerAlbumSongListVC.h"

#include <cstdio>

#include "Utils/Parser/CCmdSearch.h"
#include "kit/ui/Button.h"
#include "online/SongListDialog.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "protocol/CActionSearch.h"
#include "protocol/MsgResponseData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MusicInfoCell.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {

constexpr const char* kAlbumCellIdentifier = "AlbumTableCell";
constexpr const char* kSongCellIdentifier = "MusicInfoList";
// What is asked for when the dialog has no tile: a wide range of the title's albums.
constexpr int32_t kAlbumsEnd = 200, kAlbumsEndWithoutTile = 1000, kGtWithoutTile = 2;
const Color kOddRow = Color::rgb255(228, 228, 228);
const Color kEvenRow = Color::rgb255(232, 232, 232);

// Each pair holds the landscape frame, then the portrait one. The two tables share the
// background's width and bottom edge: in landscape 252 + 772 = 1024 across and 85 + 461 = 50 + 496
// = 546 down; in portrait 252 + 516 = 768 and 85 + 721 = 50 + 756 = 806. Change one frame and its
// neighbours have to follow.
const Place kBackgroundPlace{{0, 0, 1024, 546}, {0, 0, 768, 806}};
const Place kSubtitlePlace{{267, 0, 612, 50}, {267, 0, 500, 50}};
const Place kAlbumTablePlace{{0, 85, 252, 461}, {0, 85, 252, 721}};
const Place kSongTablePlace{{252, 50, 772, 496}, {252, 50, 516, 756}};
const Place kSongIndicatorPlace{{430, 230, 400, 30}, {284, 300, 400, 30}};
const Place kAlbumIndicatorPlace{{0, 230, 400, 30}, {-2, 230, 400, 30}};
const Place kErrorPanelPlace{{433, 204, 354, 109}, {307, 304, 354, 109}};

std::shared_ptr<Label> clearLabel(const Rect& frame, const Color& colour, double size) {
    auto l = View::make<Label>(frame);
    l->setBackgroundColor(Color::clear());
    l->setTextColor(colour);
    l->setFont(Font::system(size));
    l->setTextAlignment(TextAlignment::Left);
    l->setNumberOfLines(1);
    return l;
}

std::shared_ptr<TableView> listTable(const Rect& frame) {
    auto t = View::make<TableView>(frame, TableViewStyle::Plain);
    t->setAllowsSelection(true);
    t->setBackgroundColor(Color::clear());
    return t;
}

// The record of one row of an album or song answer.
LvMediaInfoPtr recordOf(const CSearchItem& item) {
    auto r = std::make_shared<LvMediaInfo>();
    // Absent texts become empty strings, so the rows can show them without a check; the music id
    // is passed on as it came.
    r->setSongName(item.songName().value_or(std::string()));
    r->setSingerName(item.singerName().value_or(std::string()));
    r->setAlbumName(item.albumName().value_or(std::string()));
    r->setIAlbumURL(item.albumPicUrl().value_or(std::string()));
    r->setMusicId(item.songId());
    r->setUrl(item.url().value_or(std::string()));
    r->setHqUrl1(item.hqUrl().value_or(std::string()));
    r->setHqType1(item.hqType());
    r->setHqSize1(item.hqSize());
    r->setDuration(double(item.duration()));
    r->setAlbumCount(item.albumCount());
    r->setNetMediaAction(item.action());
    r->setICid(item.cid());
    r->setIGT(item.gt());
    // For an album row this id is the key to its songs: requestSongList sends it as gl and keeps
    // it in currGL to match the answer.
    r->setIGL(item.songId().value_or(std::string()));
    r->setMusicType(0);
    return r;
}

}  // namespace

std::shared_ptr<SingerAlbumSongListVC> SingerAlbumSongListVC::create() {
    // The shared pointer has to exist before me() can hand out another, which is why this wiring
    // and the registration happen here and not in the constructor.
    auto dialog = std::shared_ptr<SingerAlbumSongListVC>(new SingerAlbumSongListVC());
    auto self = dialog->me();
    dialog->_typeDataSource = self;
    dialog->_typeViewDelegate = self;
    dialog->_contentDataSource = self;
    dialog->_contentViewDelegate = self;
    dialog->registerMyNotification();
    return dialog;
}

SingerAlbumSongListVC::~SingerAlbumSongListVC() {
    // None of these steps calls me(), which can no longer give a shared pointer once destruction
    // has begun.
    unregisterMyNotification();
    stopRequestQueue();
    detachTables();
}

void SingerAlbumSongListVC::registerMyNotification() {
    // Dropping the old observations first keeps a second call from handling each notice twice.
    unregisterMyNotification();
    std::weak_ptr<SingerAlbumSongListVC> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(SingerAlbumSongListVC&, const Notification&)> handler) {
        // The stored closure holds only a weak pointer, so observing does not keep the dialog
        // alive. The lock holds it for the length of the handler, even if the handler leads to its
        // closing.
        observations_.push_back(center.addObserver(name, [weak, handler](const Notification& n) {
            if (auto d = weak.lock()) handler(*d, n);
        }));
    };
    observe(kSearchNotification, [](SingerAlbumSongListVC& d, const Notification& n) { d.searchResponseCallBack(n); });
    observe(kASStatusChangedNotification, [](SingerAlbumSongListVC& d, const Notification&) { d.handlePlayingChange(); });
    observe(kDlTaskAdd, [](SingerAlbumSongListVC& d, const Notification&) { d.handleDownloadItem(); });
    observe(kDlTaskRomve, [](SingerAlbumSongListVC& d, const Notification&) { d.handleDownloadItem(); });
}

void SingerAlbumSongListVC::unregisterMyNotification() { observations_.clear(); }

void SingerAlbumSongListVC::detachTables() {
    // Either pointer is null when loadView never ran, for instance when a dialog is created and
    // dropped unseen.
    for (auto* table : {_typeTable.get(), _contentTable.get()}) {
        if (!table) continue;
        table->setDataSource({});
        table->setDelegate({});
    }
}

// ---- Building and layout ----

void SingerAlbumSongListVC::loadView() {
    Rotate3dAnimationView::loadView();
    _bgImageView = View::make<ImageView>(Rect{33, 6, 958, 536});
    _bgImageView->setImage(pictureByPath("singer_album_content_bg"));
    _bgImageView->setUserInteractionEnabled(true);
    getRootView()->addSubview(_bgImageView);

    _listTitle = clearLabel({20, 0, 218, 40}, Color::rgb255(58, 75, 91), 16);
    _bgImageView->addSubview(_listTitle);
    _listInfo = clearLabel({267, 0, 612, 40}, Color::white(), 16);
    _bgImageView->addSubview(_listInfo);

    // The dialog owns the button and the button owns this closure; a strong pointer in it would be
    // a cycle that keeps both alive.
    std::weak_ptr<SingerAlbumSongListVC> weak = me();
    _closeButton = SongListDialog::makeBackButton({903, 0, 65, 32}, [weak] {
        if (auto d = weak.lock()) d->onClose();
    });
    _bgImageView->addSubview(_closeButton);

    _typeTable = listTable({0, 40, 254, 495});
    _typeTable->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    _typeTable->setDataSource(_typeDataSource);
    _typeTable->setDelegate(_typeViewDelegate);
    _bgImageView->addSubview(_typeTable);

    _contentTable = listTable({255, 40, 700, 495});
    _contentTable->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    _contentTable->setSeparatorColor(Color::rgb255(242, 242, 242));
    _contentTable->setDataSource(_contentDataSource);
    _contentTable->setDelegate(_contentViewDelegate);
    // Stays hidden until an answer brings songs; requestSongList and handleRequestFailure hide it
    // again.
    _contentTable->setHidden(true);
    _bgImageView->addSubview(_contentTable);

    // Started at once because viewDidLoad sends the album request without waiting for a tap.
    _typeIndicatorView = std::make_shared<IndicatorView>(Rect{0, 230, 400, 30}, kAlbumLoadingTip);
    _typeIndicatorView->setActivityTipColor(Color::black(), Font::system(16));
    _typeIndicatorView->startActivity();
    _typeIndicatorView->hideTip(false);
    _bgImageView->addSubview(_typeIndicatorView);

    _contentErrorView = std::make_shared<ConnectErrorView>(Rect{433, 204, 354, 109});
    _contentErrorView->setHidden(true);
    _bgImageView->addSubview(_contentErrorView);

    _contentIndicatorView = std::make_shared<IndicatorView>(Rect{460, 230, 400, 30}, kSongLoadingTip);
    _contentIndicatorView->setActivityTipColor(Color::black(), Font::system(16));
    _contentIndicatorView->setHidden(true);
    _bgImageView->addSubview(_contentIndicatorView);
    // Zero stands for "not laid out yet". A turn before the views existed may have stored an
    // orientation in reLayout without placing anything; resetting it makes the next reLayout set
    // the frames.
    _orientation = 0;
}

void SingerAlbumSongListVC::viewDidLoad() {
    // The titles are set before the request. An empty first line leaves the present title alone,
    // while the second line is taken even when empty.
    if (_kvFolder) {
        setSubTitle(_kvFolder->line2String());
        if (!_kvFolder->line1String().empty()) setTitle(_kvFolder->line1String());
    }
    requestAlbumList();
}

void SingerAlbumSongListVC::viewWillAppear(bool animated) {
    Rotate3dAnimationView::viewWillAppear(animated);
    // Gives the new views their first real frames; those set in loadView are only starting values.
    reLayout(interfaceOrientation(), 0);
}

void SingerAlbumSongListVC::willRotateToInterfaceOrientation(int o, double duration) {
    Rotate3dAnimationView::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void SingerAlbumSongListVC::reLayout(int o, double duration) {
    reLayoutRA(o, duration);
    // loadView makes all the views together, so testing the background covers the others too. The
    // comparison needs the previous orientation, so _orientation may not be updated before it.
    if (_bgImageView && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        _bgImageView->setFrame(kBackgroundPlace.of(portrait));
        _bgImageView->setImage(pictureByPath(portrait ? "singer_album_content_bg_sp" : "singer_album_content_bg"));
        _closeButton->setFrame({15, 8, 65, 35});
        _listTitle->setFrame({20, 50, 216, 40});
        _listInfo->setFrame(kSubtitlePlace.of(portrait));
        _typeTable->setFrame(kAlbumTablePlace.of(portrait));
        _contentTable->setFrame(kSongTablePlace.of(portrait));
        _contentIndicatorView->setFrame(kSongIndicatorPlace.of(portrait));
        _typeIndicatorView->setFrame(kAlbumIndicatorPlace.of(portrait));
        _contentErrorView->setFrame(kErrorPanelPlace.of(portrait));
        // The rows are filled for the orientation they are laid out in.
        _orientation = o;
        _typeTable->reloadData();
        _contentTable->reloadData();
    }
    // Also records turns that moved nothing, such as from one landscape side to the other, so that
    // rows filled later get the current value.
    _orientation = o;
}

void SingerAlbumSongListVC::setTitle(const std::string& title) {
    ViewController::setTitle(title);
    // The label is missing until loadView; before that only the base class gets the title.
    if (_listTitle) _listTitle->setText(title);
}

std::string SingerAlbumSongListVC::getTitle() const { return _listTitle ? _listTitle->text() : std::string(); }

void SingerAlbumSongListVC::setSubTitle(const std::string& subTitle) {
    if (_listInfo) _listInfo->setText(subTitle);
}

std::string SingerAlbumSongListVC::getSubTitle() const { return _listInfo ? _listInfo->text() : std::string(); }

// ---- Indicators ----

void SingerAlbumSongListVC::showContentActivity(bool active, const std::string& info) {
    if (!_contentIndicatorView) return;
    // The tip is replaced before the activity starts, so the indicator does not start under the
    // previous text.
    _contentIndicatorView->setActivityTip(info);
    _contentIndicatorView->hideTip(false);
    if (active) _contentIndicatorView->startActivity();
    else _contentIndicatorView->stopActivity();
}

void SingerAlbumSongListVC::hideContentActivity() {
    if (_contentIndicatorView) _contentIndicatorView->stopActivity();
}

void SingerAlbumSongListVC::showTypeActivity(bool active, const std::string& info) {
    if (!_typeIndicatorView) return;
    _typeIndicatorView->setActivityTip(info);
    _typeIndicatorView->hideTip(false);
    if (active) _typeIndicatorView->startActivity();
    else _typeIndicatorView->stopActivity();
}

void SingerAlbumSongListVC::hideTypeActivity() {
    if (_typeIndicatorView) _typeIndicatorView->stopActivity();
}

// ---- Requests ----

void SingerAlbumSongListVC::requestAlbumList() {
    // Emptying the songs also matters for the answer: requestSongList skips the chosen row while
    // songs are listed, so choosing row 0 again would otherwise send nothing.
    _albumSongListArray.clear();
    // Read by the error panel's reload, which repeats the album request while this is true and the
    // song request once requestSongList has cleared it.
    _bRequestingAlbumList = true;
    if (_contentErrorView) _contentErrorView->setHidden(true);
    showTypeActivity(true, kAlbumLoadingTip);
    FacadeSearchRequest record;
    record.startIndex = 0;
    record.searchType = CActionSearch::kSingerAlbums;
    if (_kvFolder) {
        record.endIndex = kAlbumsEnd;
        record.gt = _kvFolder->gt();
        record.gl = _kvFolder->gl();
    } else {
        record.endIndex = kAlbumsEndWithoutTile;
        record.gt = kGtWithoutTile;
        record.gl = getTitle();
    }
    // Sent through the album requester, whose isFor later picks this answer out of the search
    // notifications.
    albumRequests_.send(CActionSearch::kMessage, FacadeRequest(record));
}

void SingerAlbumSongListVC::requestSongList(int row) {
    _bRequestingAlbumList = false;
    if (_contentErrorView) _contentErrorView->setHidden(true);
    // Also stops a reload with no album chosen, when _selectedAlbumIndex is still -1.
    if (row < 0 || row >= int(_albumArray.size())) return;
    // A second tap on the album whose songs are shown costs no request. After a failure the list
    // is empty, so the same row passes and reloadSelectSongList can ask again.
    if (row == _selectedAlbumIndex && !_albumSongListArray.empty()) return;
    _selectedAlbumIndex = row;
    _albumSongListArray.clear();
    if (_contentTable) {
        // Reloaded right after the clear, so the table's row count stays in step with the emptied
        // vector.
        _contentTable->reloadData();
        _contentTable->setHidden(true);
    }
    showContentActivity(true, kSongLoadingTip);
    const auto& album = _albumArray[size_t(row)];
    // The chosen album's name replaces the second line of the tile that viewDidLoad put there.
    setSubTitle(album->albumName());
    const LvMediaInfoPtr& record = album->objectData();
    FacadeSearchRequest request;
    request.startIndex = 0;
    // The range comes from the album's own count: an album listed with 12 songs is asked for with
    // start 0 and end 12.
    request.endIndex = album->albumCount();
    request.gt = record ? record->iGT() : 0;
    request.gl = record ? record->iGL() : std::string();
    request.searchType = CActionSearch::kAlbumSongs;
    // Stored before sending, so it names the latest chosen album by the time an answer arrives. If
    // album A is tapped and then B, it holds B's key and a late answer for A no longer matches.
    currGL = request.gl.value_or(std::string());
    songRequests_.send(CActionSearch::kMessage, FacadeRequest(request));
}

// ---- Answers ----

void SingerAlbumSongListVC::searchResponseCallBack(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // Search notifications are shared, so each requester is asked whether the answer is its own. A
    // missing answer counts as neither.
    const bool forAlbums = answer && albumRequests_.isFor(*answer);
    const bool forSongs = answer && songRequests_.isFor(*answer);
    if (!forAlbums && !forSongs) {
        hideTypeActivity();
        hideContentActivity();
        return;
    }
    // Closed before the content is judged, so a failed answer ends its request just as a good one
    // does.
    if (forAlbums) albumRequests_.done();
    if (forSongs) songRequests_.done();
    const auto* holder = answer->dataAs<CCmdSearch>();
    // The same field carries the message id on success and a result code on failure, so anything
    // but kMessage, or a payload that is no search result, is treated as a failure.
    const int32_t code = answer->actionCmdId();
    if (code != CActionSearch::kMessage || !holder) {
        hideTypeActivity();
        hideContentActivity();
        // Time-outs and connection trouble have their own texts. Other failures are worded by
        // progress: with no albums yet the album list must have failed, otherwise the songs did.
        if (code == kResultTimeout) handleRequestFailure("连接超时，请稍候重试。");
        else if (code == kResultNoSession || code == kResultNetError) handleRequestFailure("网络连接异常，请检查网络后重试。");
        else handleRequestFailure(_albumArray.empty() ? kAlbumFailure : kSongFailure);
        return;
    }
    if (holder->searchType() == CActionSearch::kSingerAlbums) {
        hideTypeActivity();
        if (holder->items().empty()) {
            // _bRequestingAlbumList is still true here, so the panel's reload asks for the albums
            // again.
            handleRequestFailure(kAlbumFailure);
            return;
        }
        for (const auto& item : holder->items()) {
            if (!item) continue;
            auto task = AlbumTask::create();
            // In an album answer the song name field holds the album's name.
            task->setAlbumName(item->songName().value_or(std::string()));
            task->setAlbumCount(item->albumCount());
            // The record travels with the task because requestSongList later takes gt and gl from
            // it.
            task->setObjectData(recordOf(*item));
            _albumArray.push_back(task);
        }
        if (_typeTable) _typeTable->reloadData();
        // Calling the handler directly is what requests the first album's songs; the selection
        // below marks the row. If every item was null there are no albums, and the range check in
        // requestSongList ends it. Without a loaded view both table pointers are null and compare
        // equal, so the request still goes out.
        didSelectRowAtIndexPath(_typeTable.get(), {0, 0});
        if (_typeTable) _typeTable->selectRowAtIndexPath({0, 0}, true, TableViewScrollPosition::Top);
    } else if (holder->searchType() == CActionSearch::kAlbumSongs) {
        // An answer for an album that is no longer the chosen one is dropped.
        if (holder->gl().value_or(std::string()) != currGL) return;
        hideTypeActivity();
        _albumSongListArray.clear();
        if (holder->items().empty()) {
            // The list was just emptied, so the panel's reload gets past the check in
            // requestSongList that skips an album already listed.
            handleRequestFailure(kSongFailure);
        } else {
            for (const auto& item : holder->items())
                if (item) _albumSongListArray.push_back(recordOf(*item));
            if (_contentTable) {
                _contentTable->setHidden(false);
                _contentTable->reloadData();
            }
        }
        hideContentActivity();
        // The new records do not know what is playing; this marks the current song, if it is among
        // them, and reloads the table.
        handlePlayingChange();
    }
}

void SingerAlbumSongListVC::handleRequestFailure(const std::string& text) {
    hideContentActivity();
    if (_contentErrorView) {
        _contentErrorView->setErrorInfo(text);
        std::weak_ptr<SingerAlbumSongListVC> weak = me();
        // The choice between albums and songs is made when reload is tapped, not when the failure
        // is shown, so it follows the latest request. The weak pointer avoids a cycle, as the
        // dialog owns the panel.
        _contentErrorView->setDelegate(weak, [weak] {
            auto d = weak.lock();
            if (!d) return;
            if (d->_bRequestingAlbumList) d->requestAlbumList();
            else d->reloadSelectSongList();
        });
        _contentErrorView->setHidden(false);
    }
    // The panel lies over the song table's area, so the table gives way to it until an answer with
    // songs shows it again.
    if (_contentTable) _contentTable->setHidden(true);
}

void SingerAlbumSongListVC::handlePlayingChange() {
    if (_albumSongListArray.empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    const LvMediaInfoPtr current = engine->getPlayItem();
    // Other lists may play songs that are also in this album. A song is marked only if the engine
    // plays a list of this type under this title, the two values playSong handed over; a title
    // changed since then no longer matches.
    const bool ours = engine->playListType() == kAlbumListType && engine->getListTitle() == getTitle() &&
                      engine->isPlaying() && current;
    // Writes the flag on each song, not just the current one, so the mark leaves the song that
    // played before.
    for (const auto& song : _albumSongListArray) song->setIsPlaying(ours && song->isEqual(current));
    if (_contentTable) _contentTable->reloadData();
}

void SingerAlbumSongListVC::handleDownloadItem() {
    // songCell asks the download manager anew for each row it fills, so a reload is enough to
    // refresh the download buttons.
    if (_contentTable) _contentTable->reloadData();
}

// ---- Covers ----

void SingerAlbumSongListVC::showCover(const std::shared_ptr<AlbumTask>& task, ImageView* cover, int row) {
    if (!task || !cover) return;
    if (task->image()) {
        cover->setImage(Image::withData(*task->image()));
        return;
    }
    // Set before anything is requested: a reused cell may still show another album's cover, and
    // the new one may come late or not at all.
    cover->setImage(Image::named("singer_album_pic_bg.png"));
    // Covers are asked for only while the list stands still.
    if (_typeTable && (_typeTable->isDragging() || _typeTable->isDecelerating())) return;
    // The task gets a weak delegate, so a pending cover does not keep the dialog alive. Rows
    // passed over during a scroll are picked up by loadAlbumForOnScreen when it ends.
    task->setDelegate(std::weak_ptr<ImageTaskDelegate>(me()));
    task->setIndex(row);
    task->requestImage();
}

void SingerAlbumSongListVC::loadAlbumForOnScreen() {
    if (!_typeTable) return;
    for (int row = 0; row < int(_albumArray.size()); ++row) {
        const IndexPath ip{0, row};
        auto cell = _typeTable->cellForRowAtIndexPath(ip);
        // Rows with no cell at the moment are out of sight and are left for later.
        if (!cell) continue;
        const auto& task = _albumArray[size_t(row)];
        // Has to be current before the request, because imageRequestCallback finds the cell
        // through this path.
        task->setIndexPath(ip);
        showCover(task, dynamic_cast<ImageView*>(cell->contentView()->viewWithTag(kCoverTag)), row);
    }
}

void SingerAlbumSongListVC::imageRequestCallback(ImageTask* task, const std::shared_ptr<ImageData>& image) {
    auto* album = dynamic_cast<AlbumTask*>(task);
    if (!album || !image || !album->indexPath() || !_typeTable) return;
    // The cell is looked up on arrival, since the one that asked may have been reused for another
    // row by then. With no cell nothing is painted; showCover checks the task's image when the row
    // is filled again.
    auto cell = _typeTable->cellForRowAtIndexPath(*album->indexPath());
    if (!cell) return;
    if (auto* cover = dynamic_cast<ImageView*>(cell->contentView()->viewWithTag(kCoverTag)))
        cover->setImage(Image::withData(*image));
}

void SingerAlbumSongListVC::stopRequestQueue() {
    for (const auto& task : _albumArray) {
        task->cancelRequest();
        // Without a delegate a cover that still finishes has no dialog to report to.
        task->setDelegate({});
        task->cancelRequest();
    }
}

void SingerAlbumSongListVC::scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {
    // When the list glides on after the finger lifts, decelerate is true and the work is left to
    // scrollViewDidEndDecelerating, so a scroll loads its covers once, at rest.
    if (&scrollView == _typeTable.get() && !decelerate) loadAlbumForOnScreen();
}

void SingerAlbumSongListVC::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (&scrollView == _typeTable.get()) loadAlbumForOnScreen();
}

// ---- Rows ----

int SingerAlbumSongListVC::numberOfRowsInSection(TableView* table, int) {
    // A table that is not the album table is taken for the song table, here and in the other row
    // methods.
    return table == _typeTable.get() ? int(_albumArray.size()) : int(_albumSongListArray.size());
}

std::optional<double> SingerAlbumSongListVC::heightForRowAtIndexPath(TableView* table, const IndexPath&) {
    return table == _typeTable.get() ? kAlbumRowHeight : kSongRowHeight;
}

TableViewCellPtr SingerAlbumSongListVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    return table == _typeTable.get() ? albumCell(table, ip) : songCell(table, ip);
}

TableViewCellPtr SingerAlbumSongListVC::albumCell(TableView* table, const IndexPath& ip) {
    auto cell = table->dequeueReusableCellWithIdentifier(kAlbumCellIdentifier);
    // Subviews are built once per cell and found again by tag when it is reused, so the tags must
    // stay distinct. The labels start with empty frames because each fill sets them below.
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kAlbumCellIdentifier);
        cell->setBackgroundColor(Color::clear());
        auto cover = View::make<ImageView>(Rect{15, 9, 56, 56});
        cover->setTag(kCoverTag);
        cell->contentView()->addSubview(cover);
        auto name = clearLabel({}, Color::rgb255(58, 75, 91), 16);
        name->setTag(kNameTag);
        cell->contentView()->addSubview(name);
        auto count = clearLabel({}, Color::rgb255(56, 92, 121), 14);
        count->setTag(kCountTag);
        cell->contentView()->addSubview(count);
        auto selected = View::make<ImageView>(Rect{0, 0, 252, kAlbumRowHeight});
        selected->setImage(Image::named("singer_album_select.png"));
        cell->setSelectedBackgroundView(selected);
    }
    // Text starts at x = 86, so it ends at 246 in portrait and 232 in landscape, inside the 252
    // wide table.
    const double w = orientation::isPortrait(_orientation) ? 160 : 146;
    auto* name = dynamic_cast<Label*>(cell->contentView()->viewWithTag(kNameTag));
    auto* count = dynamic_cast<Label*>(cell->contentView()->viewWithTag(kCountTag));
    if (name) name->setFrame({86, 15, w, 20});
    if (count) count->setFrame({86, 42, w, 20});
    if (ip.row >= 0 && ip.row < int(_albumArray.size())) {
        const auto& task = _albumArray[size_t(ip.row)];
        // Kept up to date on each fill, so a cover that arrives later finds this row.
        task->setIndexPath(ip);
        if (name) name->setText(task->albumName());
        if (count) count->setText(std::to_string(task->albumCount()) + "首歌曲");
        showCover(task, dynamic_cast<ImageView*>(cell->contentView()->viewWithTag(kCoverTag)), ip.row);
    }
    // Selection is restored from _selectedAlbumIndex, since a reused cell may carry the state of
    // another row.
    cell->setSelected(ip.row == _selectedAlbumIndex, false);
    return cell;
}

TableViewCellPtr SingerAlbumSongListVC::songCell(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MusicInfoCell>(table->dequeueReusableCellWithIdentifier(kSongCellIdentifier));
    if (!cell) cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, kSongCellIdentifier, false);
    // Puts a reused cell back to a neutral state first; a row without a song would otherwise keep
    // the icon and record of its predecessor.
    cell->setIconViewHidden(false);
    cell->setHasDownloadButton(true);
    cell->setExtrData({});
    // Rows count from 0, so the first row gets kEvenRow and the second kOddRow.
    cell->setCellBackgroundColor(ip.row % 2 ? kOddRow : kEvenRow);
    cell->reLayout(_orientation);
    if (auto song = songAt(ip.row)) {
        cell->setDownloadButtonEnable(
            MusicDownloadManager::getInstance().canDownloadAble(song->musicId().value_or(""), song->hqType1()));
        cell->setDemandButtonHidden(!song->hasCopyRight());
        cell->setHQ(song->hqType1() > 0);
        cell->setIndex(ip.row);
        // Both callbacks hold the dialog weakly and pass on a row number, which downloadAction and
        // demandAction look up through songAt when tapped, not when the cell was filled.
        std::weak_ptr<SingerAlbumSongListVC> weak = me();
        cell->setDelegate(
            weak,
            [weak](int row) {
                if (auto d = weak.lock()) d->downloadAction(row);
            },
            [weak](int row) {
                if (auto d = weak.lock()) d->demandAction(row);
            });
        cell->setMusicName(song->songName(), song->singerName(), std::nullopt, "");
        cell->setExtrData(song);
        if (song->isPlaying()) cell->setIconView(Image::named("list_play.png"), false);
        else cell->setIconViewHidden(true);
    }
    // Filling a row also clears its selection, so a played song is shown by its icon and not by a
    // lasting highlight.
    table->deselectRowAtIndexPath(ip, true);
    return cell;
}

void SingerAlbumSongListVC::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (table == _typeTable.get()) requestSongList(ip.row);
    else playSong(ip.row);
}

LvMediaInfoPtr SingerAlbumSongListVC::songAt(int row) const {
    // Gives null for a row outside the list, which lets the play, download and demand actions
    // cover a stale row with a single check.
    return row >= 0 && row < int(_albumSongListArray.size()) ? _albumSongListArray[size_t(row)] : nullptr;
}

void SingerAlbumSongListVC::playSong(int row) {
    if (!songAt(row)) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    // The whole album becomes the play list, so the row doubles as the index into it; the list
    // must be set before playIndex. Type and title are what handlePlayingChange compares later.
    engine->setPlayList(_albumSongListArray, kAlbumListType, getTitle(), std::string(kAlbumDirId));
    engine->playIndex(row);
}

void SingerAlbumSongListVC::downloadAction(int row) {
    auto song = songAt(row);
    if (!song) return;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->downloadSong(song);
}

void SingerAlbumSongListVC::demandAction(int row) {
    auto song = songAt(row);
    if (!song) return;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showDemandNC(song);
}

void SingerAlbumSongListVC::onClose() {
    // Observing ends and the covers are cancelled before the dialog leaves, so no notice or late
    // cover updates it on the way out.
    unregisterMyNotification();
    stopRequestQueue();
    exitAndPopToRoot();
}
