/*
 * Shows a paged song list and keeps its rows, footer, panels and play marks in step with the
 * opener's answers and the player's state. A pull on the footer sets _reloading and asks the
 * opener for a page; the answer is appended, clears the flag and either moves the footer below the
 * new rows or removes it. Tapping a row hands the whole list to the play engine under this
 * dialog's title, and the same title later tells handlePlayingChangeNotify whether the playing
 * song belongs here. Songs and total outlive the view, so pages may arrive before it is loaded.
 */
#include "online/NetSongListViewController.h"

#include <cstdio>

#include "kit/ui/GestureRecognizer.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MusicInfoCell.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
// A row of a list opened from a server-list tile plays under this list id.
constexpr const char* kServerListDirId = "201";
// The type given to the engine when no folder is set. It has to be among those marksPlayingRow
// accepts, or a song started here would get no mark.
constexpr int32_t kDialogListType = 6;
const Color kOddRow = Color::rgb255(228, 228, 228);
const Color kEvenRow = Color::rgb255(232, 232, 232);

// The list types whose rows show which song plays: charts, online singers, server lists, the
// search results and the lists of the home page.
bool marksPlayingRow(int32_t listType) {
    switch (listType) {
        case 6: case 7: case 8: case 10: case 12: case 13: return true;
        default: return false;
    }
}

// The player's states that count as playing: started, playing, buffering, paused by the system.
bool playerIsPlaying(int32_t state) { return state == 2 || state == 4 || state == 5 || state == 6; }

}  // namespace

std::shared_ptr<NetSongListViewController> NetSongListViewController::create() {
    auto dialog = std::shared_ptr<NetSongListViewController>(new NetSongListViewController());
    // The observer holds the dialog weakly; a strong pointer stored inside the dialog's own
    // observation would keep it alive for good.
    std::weak_ptr<NetSongListViewController> weak = dialog;
    dialog->playerObservation_ = NotificationCenter::defaultCenter().addObserver(
        kASStatusChangedNotification, [weak](const Notification&) {
            if (auto d = weak.lock()) d->handlePlayingChangeNotify();
        });
    return dialog;
}

NetSongListViewController::~NetSongListViewController() { playerObservation_ = {}; }

// ---- Building ----

void NetSongListViewController::loadView() {
    // The base goes first because it supplies _contentTable, which the next lines use.
    SongListDialog::loadView();
    _contentTable->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _contentTable->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    // The dialog starts out waiting for its first page, so a pull on the footer asks for nothing
    // until that answer arrives.
    _reloading = true;
    _contentTable->setHidden(true);
    addLoadPanels(_connectErrorView, _contentTipView);
    // Zero makes the first reLayout count as a turn, so the footer and panels get placed.
    _orientation = 0;
}

void NetSongListViewController::viewDidLoad() {
    SongListDialog::viewDidLoad();
    if (!_refreshBottomView) {
        const Rect table = _contentTable->frame();
        // The footer is a subview of the table, so its position is in the table's content
        // coordinates and it scrolls with the rows.
        _refreshBottomView = std::make_shared<RefreshBottomView>(Rect{0, table.height() + 30, table.width(), 100});
        _refreshBottomView->setActivityIndicatorViewStyleWhite(2);
        _refreshBottomView->setDelegate(std::weak_ptr<RefreshBottomDelegate>(me()));
        _refreshBottomView->setArrowImage(Image::named("list_refurbish_arrow_up.png"));
        _refreshBottomView->setState(RefreshStatusView::kStateLoading);
        _refreshBottomView->clearBackgroundImage();
        _contentTable->addSubview(_refreshBottomView);
    }
    // Run again for the new view: it fills in the count and drops the footer just made if the rows
    // already reach the total. It comes before the folder's texts, so a folder's second line
    // replaces the count.
    setSongSum(sum_);
    if (_kvFolder) {
        if (!_kvFolder->line1String().empty()) setSongListName(_kvFolder->line1String());
        if (_kvFolder->iconImage()) setListIcon(_kvFolder->iconImage());
        if (!_kvFolder->line2String().empty()) setListInfo(_kvFolder->line2String());
    }
    // Songs may have been appended before the view existed; loadView hid the table, so it is shown
    // again here.
    if (!songArray_.empty()) _contentTable->setHidden(false);
    _contentTable->reloadData();
}

void NetSongListViewController::viewDidUnload() {
    _refreshBottomView.reset();
    _connectErrorView.reset();
    _contentTipView.reset();
    dirID_.clear();
    SongListDialog::viewDidUnload();
}

// ---- Layout ----

void NetSongListViewController::viewWillAppear(bool animated) {
    SongListDialog::viewWillAppear(animated);
    reLayout(interfaceOrientation(), 0);
}

void NetSongListViewController::willRotateToInterfaceOrientation(int o, double duration) {
    SongListDialog::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void NetSongListViewController::reLayout(int o, double duration) {
    // Worked out first, because _orientation is overwritten below and the answer is needed twice.
    const bool turned = orientationClassChanges(_orientation, o);
    reLayoutSL(o, duration);
    if (_contentTable && turned) {
        const bool portrait = orientation::isPortrait(o);
        const Size content = _contentTable->contentSize();
        if (_refreshBottomView)
            _refreshBottomView->setFrame({portrait ? -100.0 : 0.0, content.height + 30, content.width, 100});
        placePanels(portrait);
    }
    // Stored before the rows are refreshed, since cellForRowAtIndexPath lays each cell out by
    // _orientation.
    _orientation = o;
    // The rows are laid out for the orientation they are shown in.
    if (turned) refreshSongList();
}

void NetSongListViewController::placePanels(bool portrait) {
    placeLoadPanels(portrait, _connectErrorView.get(), _contentTipView.get());
}

// ---- Pages ----

void NetSongListViewController::setSongSum(int32_t sum) {
    sum_ = sum;
    // Room enough for the longest value: 11 characters for a negative 32-bit number, 12 bytes for
    // the four UTF-8 characters and the closing zero make 24.
    char info[32];
    std::snprintf(info, sizeof info, "%d首歌曲", sum);
    setListInfo(info);
    // The total may arrive after the rows, so the footer is checked here as well as in
    // appendSongListArray. A total of 0 never counts as reached.
    if (allLoaded()) dropFooter();
}

void NetSongListViewController::appendSongListArray(const std::optional<std::vector<LvMediaInfoPtr>>& songs) {
    stopActivity();
    if (_connectErrorView) _connectErrorView->setHidden(true);
    if (_contentTable) _contentTable->setHidden(false);
    // Null entries are left out because handlePlayingChangeNotify calls into each row's song
    // without a check.
    if (songs)
        for (const auto& song : *songs)
            if (song) songArray_.push_back(song);
    refreshSongList();
    finishLoadViewData();
    // The new rows may include the song now playing, and no player notification need follow to
    // mark it.
    handlePlayingChangeNotify();
    // With a total of 45 and pages of 20, the footer moves down at 20 and 40 rows and goes at 45.
    // It is moved after the refresh because it follows the table's content.
    if (allLoaded()) dropFooter();
    else resizeBottomRefreshViewPos();
}

void NetSongListViewController::dropFooter() {
    if (!_refreshBottomView) return;
    // Removing the view from the table is not enough: the null pointer is what turns the later
    // footer calls into no-ops.
    _refreshBottomView->removeFromSuperview();
    _refreshBottomView.reset();
}

void NetSongListViewController::endLoading() {
    finishLoadViewData();
    stopActivity();
}

void NetSongListViewController::requestFailure(const std::string& text) {
    endLoading();
    // The reload closure is handed to the panel's side, so it keeps only a weak pointer and does
    // nothing once the dialog is gone.
    std::weak_ptr<NetSongListViewController> weak = me();
    showLoadFailure(text, !songArray_.empty(), _connectErrorView.get(), _contentTipView.get(), [weak] {
        if (auto d = weak.lock()) d->requestFirstPage();
    });
}

void NetSongListViewController::requestNoMusicList(const std::string& text) {
    // The wait ends before the early return, so an empty answer to a later page still allows
    // another pull.
    endLoading();
    if (!songArray_.empty() || !_contentTipView) return;
    _contentTipView->setText(text);
    _contentTipView->setHidden(false);
    if (_connectErrorView) _connectErrorView->setHidden(true);
    if (_contentTable) _contentTable->setHidden(true);
}

void NetSongListViewController::requestFirstPage() {
    setActivity(true, kLoadingTip);
    auto source = songListDataDelegate_.lock();
    if (!source) return;
    if (_connectErrorView) _connectErrorView->setHidden(true);
    // The answer comes back through appendSongListArray, requestFailure or requestNoMusicList,
    // each of which takes the indicator down.
    source->refreshPage();
}

void NetSongListViewController::finishLoadViewData() {
    // Cleared before the footer is told, because the footer can ask
    // refreshBottomDataSourceIsLoading and must hear that the wait is over.
    _reloading = false;
    if (_refreshBottomView && _contentTable) _refreshBottomView->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
}

void NetSongListViewController::resizeBottomRefreshViewPos() {
    if (!_refreshBottomView || !_contentTable) return;
    _refreshBottomView->followContentOf(*_contentTable);
}

void NetSongListViewController::refreshBottomDidTriggerRefresh(RefreshBottomView*) {
    auto source = songListDataDelegate_.lock();
    if (!source) return;
    // An unknown total of 0 always allows another request. With a total of 45, 40 rows ask for a
    // page, while 45 rows fall through to hide the footer and end its pull.
    if (sum_ == 0 || int32_t(songArray_.size()) < sum_) {
        if (_refreshBottomView) _refreshBottomView->setHidden(false);
        // One page at a time: the flag stays until the page, a failure or an empty answer.
        if (_reloading) return;
        // Set before the request, so an answer given during the call clears it and is not
        // overwritten afterwards.
        _reloading = true;
        source->requestNextPage();
        return;
    }
    if (_refreshBottomView) _refreshBottomView->setHidden(true);
    finishLoadViewData();
}

void NetSongListViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (_refreshBottomView) _refreshBottomView->refreshScrollViewDidScroll(scrollView);
}

void NetSongListViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (_refreshBottomView) _refreshBottomView->refreshScrollViewDidEndDragging(scrollView);
}

// ---- Rows ----

LvMediaInfoPtr NetSongListViewController::songAt(int row) const {
    // Row -1 and a row equal to the size both give null, which callers treat as nothing to do. The
    // sign is checked before the cast to size_t, where a negative row would turn huge.
    return row >= 0 && row < int(songArray_.size()) ? songArray_[size_t(row)] : nullptr;
}

TableViewCellPtr NetSongListViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // The cast gives null both when no cell is free and when the free one is of another class;
    // either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<MusicInfoCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<MusicInfoCell>(TableViewCellStyle::Default, kCellIdentifier, false);
        // A long press on a row only keeps the row from being played.
        cell->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([](GestureRecognizer&) {}));
    }
    // A reused cell still carries its former row's look and song, so these are reset before the
    // row's own song is applied.
    cell->setIconViewHidden(false);
    cell->setHasDownloadButton(true);
    cell->setExtrData({});
    cell->setCellBackgroundColor(ip.row % 2 ? kOddRow : kEvenRow);
    cell->reLayout(_orientation);
    if (auto song = songAt(ip.row)) {
        // Searching backwards from position 0 tests only the start of the id: "-12" passes below,
        // "1-2" does not.
        const std::string id = song->musicId().value_or("");
        cell->setDownloadButtonEnable(MusicDownloadManager::getInstance().canDownloadAble(id, song->hqType1()));
        cell->setDemandButtonHidden(!song->hasCopyRight());
        cell->setHQ(song->hqType1() > 0);
        // The search service's songs carry ids that begin with "-".
        cell->setPELTO(id.rfind('-', 0) == 0);
        cell->setIndex(ip.row);
        // The buttons report a row number, and the song is looked up when the tap comes. The weak
        // pointer keeps the cells, which the dialog's table holds, from holding the dialog in
        // turn.
        std::weak_ptr<NetSongListViewController> weak = me();
        cell->setDelegate(
            weak,
            [weak](int row) {
                if (auto d = weak.lock()) d->downloadAction(row);
            },
            [weak](int row) {
                if (auto d = weak.lock()) d->demandAction(row);
            });
        cell->setMusicName(song->songName(), song->singerName(), song->albumName(), "");
        cell->setExtrData(song);
        // The flag is set on the song by handlePlayingChangeNotify; the cell only shows it.
        if (song->isPlaying()) cell->setIconView(Image::named("list_play.png"), false);
        else cell->setIconViewHidden(true);
    }
    table->deselectRowAtIndexPath(ip, true);
    return cell;
}

void NetSongListViewController::didSelectRowAtIndexPath(TableView*, const IndexPath& ip) {
    if (!songAt(ip.row)) return;
    // Without a folder the list plays as type 6 under dirID_. A folder gives its own type, and a
    // server-list folder also replaces the id with "201".
    int32_t type = kDialogListType;
    std::string listId = dirID_;
    if (_kvFolder) {
        type = _kvFolder->itemType();
        if (type == kKvFolderServerList) listId = kServerListDirId;
    }
    auto engine = LvPlayEngine::sharePlayEngine();
    // The list is set before the index, which counts within it. The title passed here must stay
    // equal to getSongListName for the playing row to be marked.
    engine->setPlayList(songArray_, type, getSongListName(), listId);
    engine->playIndex(ip.row);
    if (_kvFolder) _kvFolder->setIsSelected(true);
    else NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
}

void NetSongListViewController::handlePlayingChangeNotify() {
    if (songArray_.empty()) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    LvMediaInfoPtr current = engine->getPlayItem();
    // The list type, the title and the player's state must all fit, and a song must be current. If
    // one fails, the loop below clears the marks, so a row does not stay marked after another list
    // starts.
    const bool ours = marksPlayingRow(engine->playListType()) && engine->getListTitle() == getSongListName() &&
                      playerIsPlaying(engine->getPlaybackState()) && current;
    // The comparison runs only when ours is true, so a null current song is never passed to
    // isEqual.
    for (const auto& song : songArray_) song->setIsPlaying(ours && song->isEqual(current));
    refreshSongList();
}

void NetSongListViewController::downloadAction(int row) {
    auto song = songAt(row);
    if (!song) return;
    // The list id is put on the song before the hand-over, so the download carries the list it
    // came from.
    song->setDirID(dirID_);
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->downloadSong(song);
}

void NetSongListViewController::demandAction(int row) {
    auto song = songAt(row);
    if (!song) return;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showDemandNC(song);
}

// ---- Offered ----

void NetSongListViewController::setSongListArray(const std::vector<LvMediaInfoPtr>& songs) {
    // Replaces the rows where appendSongListArray adds to them, and leaves sum_ as it was, so
    // later pulls still measure against that total.
    songArray_ = songs;
    if (_contentTable) _contentTable->setHidden(false);
    finishLoadViewData();
    refreshSongList();
    resizeBottomRefreshViewPos();
}

void NetSongListViewController::setBottomViewUpdateTip(const std::string& tip) {
    // Once the footer has been dropped there is nothing to carry the tip, and it is ignored.
    if (_refreshBottomView) _refreshBottomView->setUpdateTip(tip);
}

void NetSongListViewController::selectRowAtIndexPath(const IndexPath& ip) {
    if (_contentTable) _contentTable->selectRowAtIndexPath(ip, true, TableViewScrollPosition::Middle);
}
