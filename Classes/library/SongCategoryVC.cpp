/*
 * Keeps a grid of song-list tiles and turns taps on them into pushed pages or playback.
 * loadSongListData fills itemsArray_, and the table callbacks, the selection marks and the cover
 * requests all work from that one array, so a changed tile shows after a reload or a redraw of its
 * row. Covers make a round trip: a visible tile asks, the picture comes back as a notification,
 * and handleRequestImages finds its tiles by the name of their first song. Each pushed page raises
 * a flag that the end of its closing animation clears again.
 */
#include "library/SongCategoryVC.h"

#include <algorithm>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/Timer.h"
#include "kit/ui/Window.h"
#include "library/DownLoadListViewController.h"
#include "library/LocalGrid.h"
#include "library/MediaDetailViewController.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "player/MusicData.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/TileRowCell.h"

using namespace kit;

namespace {
constexpr const char* kDeviceSongs = "本地歌曲";
constexpr const char* kDownloads = "下载歌曲";
constexpr const char* kDeviceSongsIcon = "ipad_music_zhuanji_bendi.png";
constexpr const char* kDownloadsIcon = "ipad_music_zhuanji_huancun.png";
constexpr const char* kSyncing = "正在同步，请稍候...";

std::string songCount(size_t n) { return std::to_string(n) + "首歌曲"; }

// The index is the tile's place in itemsArray_, so callers pass the array's size as it is just
// before they append the tile.
KvFolderPtr makeTile(const std::string& caption, int32_t type, const std::string& counted, int32_t index) {
    auto tile = std::make_shared<KvFolder>();
    tile->setLine1String(caption);
    tile->setItemType(type);
    tile->setLine2String(counted);
    tile->setIsShowSelected(true);
    tile->setItemIndex(index);
    return tile;
}

UserListPtr userList(const std::string& name) { return AppData::getInstance().getUserListCache(name); }
}  // namespace

SongCategoryVC::~SongCategoryVC() { observations_.clear(); }

// ---- Building and layout ----

void SongCategoryVC::loadView() {
    setView(makeClearView(localgrid::kLoadedView));
    _contentTable = makeTileGridTable(localgrid::kLoadedTable, me());
    view()->addSubview(_contentTable);
    itemCountPerLine_ = 5;
    // Zero means not laid out yet and makes the first reLayout do its work whatever the
    // orientation.
    _orientation = 0;
}

void SongCategoryVC::viewDidLoad() {
    // The observer holds the page weakly: the page owns the observation, so a strong reference
    // here would keep both alive for good.
    std::weak_ptr<SongCategoryVC> weak = me();
    // Clearing first keeps a second load of the view from leaving two observers that handle each
    // picture twice.
    observations_.clear();
    observations_.push_back(NotificationCenter::defaultCenter().addObserver(kAlbumNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->handleRequestImages(n);
    }));
}

void SongCategoryVC::viewDidUnload() {
    itemsArray_.clear();
    if (_contentTable) {
        // The table is detached from the page before it is released, so a table still held
        // elsewhere no longer asks this page for rows.
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    _contentTable.reset();
    observations_.clear();
}

void SongCategoryVC::viewWillAppear(bool) {
    // The layout comes first because it sets the number of tiles per line, on which the rows
    // depend. The covers wait for kCoverDelay, 0.1 seconds, since they are requested for the rows
    // visible by then.
    reLayout(Display::shared().statusBarOrientation(), 0);
    calculateSelected();
    std::weak_ptr<SongCategoryVC> weak = me();
    performAfter(me(), kCoverDelay, [weak] {
        if (auto page = weak.lock()) page->requestVisibleFolderImages();
    });
}

void SongCategoryVC::viewDidDisappear(bool) {
    // Drops the user lists' covers while the page is hidden. The cleared icon is also what lets
    // requestPicInItemSync ask again at the next appearance, as it skips tiles that have one. The
    // two fixed tiles keep their icons, which are set nowhere but in loadSongListData.
    for (const auto& tile : itemsArray_)
        if (tile->itemType() == kKvFolderUserList) tile->setIconImage(nullptr);
    reloadGrid();
}

void SongCategoryVC::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void SongCategoryVC::reLayout(int o, double) {
    if (!_contentTable) return;
    // A turn within the same orientation class needs no new layout; just the stored value changes.
    if (_orientation == 0 || orientationClassChanges(_orientation, o)) {
        itemCountPerLine_ = localgrid::layOut(*view(), *_contentTable, orientation::isPortrait(o));
        // Stored before the reload because cellForRowAtIndexPath hands _orientation to the cells
        // it builds.
        _orientation = o;
        _contentTable->reloadData();
    }
    _orientation = o;
}

void SongCategoryVC::reloadGrid() {
    if (_contentTable) _contentTable->reloadData();
}

// ---- The tiles ----

void SongCategoryVC::loadSongListData() {
    // The new set is built aside and moved into itemsArray_ at the end, so the old tiles stay in
    // place until the new ones are complete.
    std::vector<KvFolderPtr> tiles;
    tiles.reserve(10);
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    const size_t deviceSongs = library->iPodMusicArray().size();
    // The syncing text stands in for the count just while there are no songs yet: with 12 songs
    // the tile reads "12首歌曲" even during a sync, and with none after it "0首歌曲".
    auto device = makeTile(kDeviceSongs, kKvFolderDeviceSongs,
                           deviceSongs == 0 && library->isSyncronizing() ? kSyncing : songCount(deviceSongs), 0);
    device->setIconImage(Image::named(kDeviceSongsIcon));
    tiles.push_back(device);
    // The device songs and the downloads are the two fixed tiles, at 0 and 1. isCanEdit relies on
    // this when it takes more than two tiles as a sign of a user list.
    auto downloads = makeTile(kDownloads, kKvFolderDownloads, songCount(MusicDownloadManager::getInstance().getTaskCount()), 1);
    downloads->setIconImage(Image::named(kDownloadsIcon));
    tiles.push_back(downloads);
    auto& hub = AppData::getInstance();
    if (hub.customListDictionary() && !hub.customListDictionary()->empty() && hub.iUserFolderNameKeys())
        for (const auto& name : *hub.iUserFolderNameKeys()) {
            auto list = userList(name);
            // The size is read before the tile is added, so the first user list gets index 2. A
            // name without a cached list still gets a tile, counting 0 songs.
            tiles.push_back(makeTile(name, kKvFolderUserList, songCount(list ? list->size() : 0), int32_t(tiles.size())));
        }
    itemsArray_ = std::move(tiles);
    reloadGrid();
}

void SongCategoryVC::setEditState(bool editing) {
    for (const auto& tile : itemsArray_)
        if (tile->itemType() == kKvFolderUserList) tile->setIsShowDeleteBtn(editing);
    reloadGrid();
}

void SongCategoryVC::addUserItemWithName(const std::string& name, int32_t songNum) {
    // Without tiles the fixed two are missing too, and a user list added now would land at index
    // 0. The next loadSongListData picks up the lists anyway.
    if (itemsArray_.empty()) return;
    // A negative count is shown as 0; without the clamp the cast to size_t would turn it into a
    // huge number.
    itemsArray_.push_back(makeTile(name, kKvFolderUserList, songCount(size_t(std::max(0, songNum))), int32_t(itemsArray_.size())));
    reloadGrid();
    requestNewCreateItemAlbum();
}

void SongCategoryVC::requestNewCreateItemAlbum() {
    // The newest tile is the last one. If that is a fixed tile, requestPicInItemSync turns it away
    // by its type.
    if (!itemsArray_.empty()) requestPicInItemSync(itemsArray_.back());
}

void SongCategoryVC::calculateSelected() {
    if (localgrid::markPlayingTiles(itemsArray_)) reloadGrid();
}

// ---- The grid ----

int SongCategoryVC::numberOfRowsInSection(TableView*, int) {
    // The two extra rows are the empty ones above and below the tiles. With two rows of tiles the
    // table has four: 0 and 3 are empty, 1 and 2 hold tiles.
    return localgrid::tileRows(itemsArray_.size(), itemCountPerLine_) + 2;
}

std::optional<double> SongCategoryVC::heightForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (ip.row == 0) return kTopRowHeight;
    if (ip.row == numberOfRowsInSection(table, ip.section) - 1) return kBottomRowHeight;
    return localgrid::kRowHeight;
}

TableViewCellPtr SongCategoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    // This test must match the one in heightForRowAtIndexPath, or an empty row would get the
    // height of a tile row or the other way round.
    if (ip.row == 0 || ip.row == numberOfRowsInSection(table, ip.section) - 1) {
        auto cell = table->dequeueReusableCellWithIdentifier(kEmptyCellIdentifier);
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kEmptyCellIdentifier);
        cell->setBackgroundColor(Color::clear());
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
    // The empty top row shifts the tiles down by one, so table row 1 shows tile row 0.
    cell->setCellWithData(&itemsArray_, ip.row - 1, _orientation, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

// ---- Taps ----

void SongCategoryVC::handleFolderOpened(const KvFolderPtr& tile) {
    if (!tile) return;
    auto screen = parent();
    if (tile->itemType() == kKvFolderDownloads) {
        // A second tap while the page is open or still closing is ignored;
        // onExitRotate3dAnimationEnd lifts the block.
        if (_isHasOpenDown) return;
        auto& downloads = MusicDownloadManager::getInstance();
        // Opening the downloads marks the new ones as seen: the counter is reset first, and the
        // tile then takes its number from the reset counter.
        downloads.setNewTaskNum(0);
        tile->setIsShowDemandCount(true);
        tile->setDemandCount(downloads.newTaskNum());
        _isHasOpenDown = true;
        _dlListView = std::make_shared<DownLoadListViewController>();
        _dlListView->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
        _dlListView->setKvFolder(tile);
        if (screen) screen->showSongList(_dlListView, tile);
        _dlListView->setSongListName(tile->line1String());
        _dlListView->setListIcon(Image::named(kDownloadsIcon));
        _dlListView->refreshSongList();
    } else if (tile->itemType() == kKvFolderDeviceSongs || tile->itemType() == kKvFolderUserList) {
        if (_isHasOpenPage) return;
        _isHasOpenPage = true;
        _mediaDetailVC = std::make_shared<MediaDetailViewController>();
        _mediaDetailVC->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
        _mediaDetailVC->setKvfolder(tile);
        _mediaDetailVC->setListType(tile->itemType());
        if (screen) screen->showSongList(_mediaDetailVC, tile);
    }
}

void SongCategoryVC::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) {
    if (!page) return;
    // The page that has closed is told by identity, so the end of one page's animation leaves the
    // other page and its flag alone.
    if (page == _dlListView) {
        _isHasOpenDown = false;
        _dlListView.reset();
    } else if (page == _mediaDetailVC) {
        _isHasOpenPage = false;
        _mediaDetailVC.reset();
    }
}

void SongCategoryVC::handleFolderSelected(const KvFolderPtr& tile) {
    if (!tile) return;
    tile->setIsSelected(true);
    reloadGrid();
    // Stays unset when there is nothing to play, and the engine then keeps its current list. Each
    // case that can fill it also sets the id, so the id is not null when the string is made from
    // it.
    std::optional<std::vector<LvMediaInfoPtr>> list;
    const char* id = nullptr;
    switch (tile->itemType()) {
        case kKvFolderUserList:
            if (auto songs = userList(tile->line1String())) list = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(*songs);
            id = "107";
            break;
        case kKvFolderDeviceSongs: {
            const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
            if (!songs.empty()) list = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(songs);
            id = "101";
            break;
        }
        case kKvFolderDownloads:
            if (!MusicDownloadManager::getInstance().getFinishTasks().empty())
                list = DownLoadListViewController::finishedDownloadsList();
            id = "105";
            break;
        default: break;
    }
    if (list) {
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->setPlayList(*list, tile->itemType(), tile->line1String(), std::string(id));
        engine->playIndex(0);
    }
    // The tile was marked at once as feedback for the tap; the marks are now worked out anew by
    // markPlayingTiles, also when nothing was started.
    calculateSelected();
}

void SongCategoryVC::handleFolderDeleted(const KvFolderPtr& tile) {
    // The two fixed tiles can't be deleted, which keeps them at 0 and 1.
    if (!tile || tile->itemType() != kKvFolderUserList) return;
    auto& hub = AppData::getInstance();
    // The list leaves the cache before the save, so that the saved lists no longer contain it.
    hub.removeUserListFromCacheByKey(tile->line1String());
    hub.saveUserLists();
    std::erase(itemsArray_, tile);
    // The reload sits between begin and commit so that it falls within the 0.5 second animation.
    View::beginAnimations();
    View::setAnimationDuration(kDeleteAnimation);
    reloadGrid();
    View::commitAnimations();
}

// ---- Covers ----

void SongCategoryVC::requestVisibleFolderImages() {
    for (const auto& row : localgrid::visibleRows(_contentTable.get()))
        for (const auto& tile : row->getFolderArray()) requestPicInItemSync(tile);
}

void SongCategoryVC::requestPicInItemSync(const KvFolderPtr& tile) {
    // Tiles that have an icon are skipped, so this can run after every scroll without asking again
    // for covers already shown.
    if (!tile || tile->itemType() != kKvFolderUserList || tile->iconImage()) return;
    auto list = userList(tile->line1String());
    if (!list || list->empty()) return;
    const auto& first = *list->front();
    // The cache key joins song, singer and album without a separator, a missing part counting as
    // empty: "A", "B" and no album give "AB".
    const std::string key = first.songName().value_or("") + first.singerName().value_or("") + first.albumName().value_or("");
    if (auto cached = MusicData::getInstance().findItemByKey(key); cached && cached->songImage) {
        tile->setIconImage(Image::withData(*cached->songImage));
        return;
    }
    // The answer is matched by song name, so the tile must carry the name of its first song before
    // the request goes out.
    tile->setIdentification(first.songName().value_or(""));
    FacadePictureRequest record;
    record.kind = 1;
    record.songName = first.songName();
    record.singerName = first.singerName();
    record.albumName = first.albumName();
    record.listType = kKvFolderUserList;
    const FacadeRequest request = record;
    LvFacade::sendMessage(kPictureMessage, me(), &request);
}

void SongCategoryVC::handleRequestImages(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // The notification reaches every observer of album pictures; this keeps the answers addressed
    // to this page and made for the album image command.
    if (!answer || !answer->isForDelegate(selfPtr()) || answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* holder = answer->dataAs<CCmdAlbum>();
    if (!holder || !holder->picture()) return;
    const std::string song = holder->songName().value_or("");
    auto cover = Image::withData(*holder->picture());
    // Goes through all tiles, not just the visible ones: lists that start with the same song share
    // one answer, and a tile scrolled away has its cover when its row is built again.
    for (const auto& tile : itemsArray_)
        if (tile->identification() == song) tile->setIconImage(cover);
    // Rows on screen are redrawn tile by tile, which spares a reload of the whole grid.
    for (const auto& row : localgrid::visibleRows(_contentTable.get()))
        for (const auto& tile : row->getFolderArray())
            if (tile->identification() == song) row->redrawImage(tile);
}
