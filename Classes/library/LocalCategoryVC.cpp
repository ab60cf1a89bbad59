/*
 * Turns one grouping of the device's songs into a sorted grid of tiles and fills in their covers
 * as they come into view. loadData leaves finished tiles in built_, and takeBuiltTiles moves them
 * to itemsArray_, which the rows, marks and covers then read. A tile holds only its key and
 * display data, so songsOf goes back to the library by key for playing and cover lookups. Covers
 * arrive by two routes, the page's own queue and the facade's notification, and both end in
 * applyCover. The queue exists from viewDidLoad to viewDidUnload, and cover requests outside that
 * span do nothing on it.
 */
#include "library/LocalCategoryVC.h"

#include <algorithm>
#include <array>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/IndexedCollation.h"
#include "kit/core/Timer.h"
#include "kit/ui/Window.h"
#include "library/LocalGrid.h"
#include "library/MediaDetailViewController.h"
#include "library/MyListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/TileRowCell.h"

using namespace kit;

namespace {
// Cover loads by names: found pictures are also kept in the device library's tables.
constexpr int32_t kPictureMusicType = 1;
constexpr int32_t kDeviceLibraryPicture = 1;

std::string orEmpty(const std::optional<std::string>& t) { return t.value_or(std::string()); }
}  // namespace

// The loads are detached before the queue is reset because detachOperations reaches them through
// queue_ and returns at once when it is null.
LocalCategoryVC::~LocalCategoryVC() {
    observations_.clear();
    detachOperations();
    queue_.reset();
}

// ---- Building and layout ----

void LocalCategoryVC::loadView() {
    setView(makeClearView(localgrid::kLoadedView));
    _contentTable = makeTileGridTable(localgrid::kLoadedTable, me());
    view()->addSubview(_contentTable);
    itemCountPerLine_ = 5;
    _orientation = 0;
}

void LocalCategoryVC::viewDidLoad() {
    // The handler holds the page weakly, so being registered does not keep the page alive, and a
    // notification that comes after its end is dropped.
    std::weak_ptr<LocalCategoryVC> weak = me();
    observations_.clear();
    observations_.push_back(NotificationCenter::defaultCenter().addObserver(kAlbumNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->handleRequestImages(n);
    }));
    queue_ = std::make_unique<OperationQueue>(kMaxCoverLoads);
}

void LocalCategoryVC::viewDidUnload() {
    // The shown tiles go with the view, but built_ is left alone, so a build that was not yet
    // taken can still be taken later.
    itemsArray_.clear();
    _imageLimitArray.clear();
    if (_contentTable) {
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    _contentTable.reset();
    observations_.clear();
    detachOperations();
    queue_.reset();
}

void LocalCategoryVC::viewWillAppear(bool) {
    reLayout(Display::shared().statusBarOrientation(), 0);
    calculateSelected();
    std::weak_ptr<LocalCategoryVC> weak = me();
    performAfter(me(), kCoverDelay, [weak] {
        if (auto page = weak.lock()) page->requestVisibleFolderImages();
    });
}

// Gives up the covers of tiles that are out of sight while the page is hidden; those in sight keep
// theirs, so the same rows are complete on return. Each tile that loses its cover also leaves
// _imageLimitArray, otherwise it would still count towards kMaxCovers.
void LocalCategoryVC::viewDidDisappear(bool) {
    std::vector<KvFolderPtr> shown;
    for (const auto& row : visibleRows())
        for (const auto& tile : row->getFolderArray()) shown.push_back(tile);
    for (const auto& tile : itemsArray_) {
        if (tile->itemType() != itemType_ || std::find(shown.begin(), shown.end(), tile) != shown.end()) continue;
        tile->setIconImage(nullptr);
        std::erase(_imageLimitArray, tile);
    }
}

void LocalCategoryVC::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void LocalCategoryVC::reLayout(int o, double) {
    if (!_contentTable) return;
    // Zero means not laid out yet. loadView sets it back to zero, so a newly made view is laid out
    // even if the orientation is the same as before; after that only a change of orientation class
    // alters the tiles per line.
    if (_orientation == 0 || orientationClassChanges(_orientation, o))
        itemCountPerLine_ = localgrid::layOut(*view(), *_contentTable, orientation::isPortrait(o));
    // The rows are filled for the orientation they are laid out in.
    _orientation = o;
    _contentTable->reloadData();
}

// ---- The tiles ----

void LocalCategoryVC::loadData(const LvIPodMediaMgr::SongGroups& grouping) {
    if (grouping.empty()) return;
    std::vector<KvFolderPtr> tiles;
    tiles.reserve(grouping.size());
    int32_t index = 0;
    for (const auto& [key, songs] : grouping) {
        auto tile = std::make_shared<KvFolder>();
        // The index follows the order of the grouping, not the order on screen, since the sorting
        // comes later.
        tile->setItemIndex(index++);
        tile->setIdentification(key);
        // An album key is cut at its first separator: "Blue+_+Ann" shows "Blue". A key without a
        // separator is shown whole, because find then returns npos and substr takes everything.
        tile->setLine1String(isAlbumPage() ? key.substr(0, key.find(kAlbumKeySeparator)) : key);
        tile->setLine2String(std::to_string(songs.size()) + "首歌曲");
        tile->setItemCount(int32_t(songs.size()));
        tile->setIsShowSelected(true);
        tile->setItemType(itemType_);
        tiles.push_back(std::move(tile));
    }
    const auto& collation = IndexedCollation::current();
    // Sorting comes before the split into sections. Tiles are appended to their section in sorted
    // order, so joining the sections gives section order first and name order within each one.
    tiles = collation.sortedArrayFromArray(tiles, [](const KvFolderPtr& t) { return t->getLine1Name(); });
    std::array<std::vector<KvFolderPtr>, IndexedCollation::kSectionCount> sections;
    for (const auto& tile : tiles) {
        tile->setSectionNum(collation.sectionForString(tile->getLine1NameFirst()));
        // The section number indexes a fixed array without a check, so it must lie between 0 and
        // kSectionCount - 1.
        sections[size_t(tile->sectionNum())].push_back(tile);
    }
    std::vector<KvFolderPtr> ordered;
    ordered.reserve(tiles.size());
    for (const auto& section : sections) ordered.insert(ordered.end(), section.begin(), section.end());
    std::lock_guard lock(buildLock_);
    // A build that ends before the last one was taken replaces it, so only the newest tiles are
    // handed over.
    built_ = std::move(ordered);
}

void LocalCategoryVC::takeBuiltTiles() {
    std::optional<std::vector<KvFolderPtr>> built;
    {
        std::lock_guard lock(buildLock_);
        // The swap leaves built_ without a value, so a second call with no new build returns below
        // and keeps the shown tiles and their covers.
        built.swap(built_);
    }
    if (!built) return;
    itemsArray_ = std::move(*built);
    _imageLimitArray.clear();
    _imageLimitArray.reserve(10);
    if (_contentTable) _contentTable->reloadData();
}

// Reads the library as it is now, not as it was at the build. A key that has gone since gives an
// empty array, which the cover requests check for before they take the first song.
LvIPodMediaMgr::SongArray LocalCategoryVC::songsOf(const KvFolder& tile) const {
    const auto& groups = isAlbumPage() ? LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicAlbumDict()
                                       : LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicSingerDict();
    auto it = groups.find(tile.identification());
    return it == groups.end() ? LvIPodMediaMgr::SongArray{} : it->second;
}

void LocalCategoryVC::calculateSelected() {
    if (localgrid::markPlayingTiles(itemsArray_) && _contentTable) _contentTable->reloadData();
}

int LocalCategoryVC::numberOfRowsInSection(TableView*, int) { return localgrid::tileRows(itemsArray_.size(), itemCountPerLine_); }

TableViewCellPtr LocalCategoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
    // The cell gets the address of itemsArray_ itself, not a copy. The address stays valid when
    // takeBuiltTiles assigns new tiles, but the contents change, hence the reload there.
    cell->setCellWithData(&itemsArray_, ip.row, _orientation, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

std::vector<std::shared_ptr<KvFolderCell>> LocalCategoryVC::visibleRows() const {
    return localgrid::visibleRows(_contentTable.get());
}

// ---- Taps ----

void LocalCategoryVC::handleFolderOpened(const KvFolderPtr& tile) {
    // One song page at a time: a second tap is ignored until onExitRotate3dAnimationEnd reports
    // the end of the page opened here.
    if (!tile || !_contentTable || _isHasOpenPage) return;
    _isHasOpenPage = true;
    _mediaDetailVC.reset();
    _mediaDetailVC = std::make_shared<MediaDetailViewController>();
    _mediaDetailVC->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    _mediaDetailVC->setKvfolder(tile);
    _mediaDetailVC->setListType(itemType_);
    if (auto tab = parent()) tab->showSongList(_mediaDetailVC, tile);
}

void LocalCategoryVC::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) {
    // Only the current page may clear the flag; an exit reported by another page must not release
    // the one that is open.
    if (!page || page != _mediaDetailVC) return;
    _isHasOpenPage = false;
    _mediaDetailVC.reset();
}

void LocalCategoryVC::handleFolderSelected(const KvFolderPtr& tile) {
    if (!tile) return;
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
    const auto list = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(songsOf(*tile)).value_or(std::vector<LvMediaInfoPtr>{});
    auto engine = LvPlayEngine::sharePlayEngine();
    // The list's title is the album name alone on the album page, so "Blue+_+Ann" plays under
    // "Blue"; on the singer page it is the whole key.
    engine->setPlayList(list, itemType_, isAlbumPage() ? tile->line1String() : tile->identification(), std::string(listId_));
    engine->playIndex(0);
    // Must follow setPlayList, as the marks are worked out from the engine's current list.
    calculateSelected();
}

// ---- Covers ----

void LocalCategoryVC::resetOperationQueue() {
    if (queue_) queue_->cancelAllOperations();
}

void LocalCategoryVC::detachOperations() {
    if (!queue_) return;
    for (const auto& op : queue_->operations())
        if (auto load = std::dynamic_pointer_cast<ImageLoaderOperation>(op)) load->setDelegate({});
}

void LocalCategoryVC::requestVisibleFolderImages() {
    if (!queue_) return;
    // Scrolling calls this again and again, so loads for rows that have left the screen are
    // dropped instead of delaying the new ones. A tile still in sight without a cover is simply
    // queued anew.
    resetOperationQueue();
    auto& session = CSessionMgr::SharedInstance();
    std::weak_ptr<ImageLoaderOperationDelegate> weak = me();
    for (const auto& row : visibleRows()) {
        for (const auto& tile : row->getFolderArray()) {
            if (tile->itemType() != itemType_ || tile->iconImage()) continue;
            const auto songs = songsOf(*tile);
            if (songs.empty()) continue;
            const auto& first = *songs.front();
            auto op = ImageLoaderOperation::initWithSessionID(session.GetSessionNo(), session.GetUserID(),
                                                              session.GetPicDownloadIP());
            op->keyTitle = first.songName();
            op->keyArtist = first.singerName();
            op->keyAlbum = first.albumName();
            op->musicType = kPictureMusicType;
            op->findCache = true;
            op->objType = itemType_;
            // The load carries its tile, and imageLoaderOperation casts it back to KvFolder
            // without a check, so nothing else may be put here.
            op->obj = tile;
            op->setDelegate(weak);
            queue_->addOperation(op);
        }
    }
}

// Must build keys exactly as the library's grouping does, or covers find no tile. Artist "Ann" and
// album "Blue" give "Blue+_+Ann" on the album page and "Ann" on the singer page; a missing name
// counts as empty, giving "+_+Ann" without an album.
std::string LocalCategoryVC::keyOfNames(const std::optional<std::string>& artist,
                                        const std::optional<std::string>& album) const {
    return isAlbumPage() ? orEmpty(album) + kAlbumKeySeparator + orEmpty(artist) : orEmpty(artist);
}

void LocalCategoryVC::imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<ImageData>& image,
                                           int32_t) {
    // Without an image the tile stays as it is, so a tile with no cover is asked for again by the
    // next requestVisibleFolderImages.
    if (!operation || !image) return;
    applyCover(std::static_pointer_cast<KvFolder>(operation->obj), keyOfNames(operation->keyArtist, operation->keyAlbum),
               Image::withData(*image));
}

void LocalCategoryVC::requestPicInItemSync(const KvFolderPtr& tile) {
    if (!tile) return;
    const auto songs = songsOf(*tile);
    if (songs.empty()) return;
    const auto& first = *songs.front();
    FacadePictureRequest record;
    record.kind = kDeviceLibraryPicture;
    record.songName = first.songName();
    record.singerName = first.singerName();
    record.albumName = first.albumName();
    record.listType = itemType_;
    record.attached = tile;
    const FacadeRequest request = record;
    LvFacade::sendMessage(kPictureMessage, me(), &request);
}

void LocalCategoryVC::handleRequestImages(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // Answers to other requesters and other commands come under the same notification name, so
    // both are filtered out here.
    if (!answer || !answer->isForDelegate(selfPtr()) || answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* holder = answer->dataAs<CCmdAlbum>();
    if (!holder || !holder->picture()) return;
    KvFolderPtr named;
    // The pointer form of any_cast gives null instead of throwing when something else is attached.
    // The attached pointer is only compared by address with the shown tiles, so a tile from an
    // earlier build matches none and the search by key below takes over.
    if (const auto* attached = std::any_cast<std::shared_ptr<void>>(&holder->attachedObject()))
        for (const auto& tile : itemsArray_)
            if (tile.get() == attached->get()) named = tile;
    const std::string key = keyOfNames(holder->singerName(), holder->albumName());
    if (!named)
        for (const auto& tile : itemsArray_)
            if (tile->identification() == key) named = tile;
    applyCover(named, key, Image::withData(*holder->picture()));
}

void LocalCategoryVC::applyCover(const KvFolderPtr& tile, const std::string& key, const ImagePtr& cover) {
    // A tile of a grid since rebuilt keeps no cover.
    if (tile && std::find(itemsArray_.begin(), itemsArray_.end(), tile) != itemsArray_.end()) {
        tile->setIconImage(cover);
        // Removing before appending keeps one entry per tile and moves a renewed cover to the end,
        // so the front is the cover set longest ago. With 100 tiles listed, a new one makes 101,
        // and the front tile gives up its cover.
        std::erase(_imageLimitArray, tile);
        _imageLimitArray.push_back(tile);
        if (_imageLimitArray.size() > kMaxCovers) {
            _imageLimitArray.front()->setIconImage(nullptr);
            _imageLimitArray.erase(_imageLimitArray.begin());
        }
    }
    for (const auto& row : visibleRows())
        for (const auto& t : row->getFolderArray())
            if (t->identification() == key && t->iconImage()) {
                // The break leaves only this row's tiles; the remaining visible rows are still
                // searched for the key.
                row->redrawImage(t);
                break;
            }
}
