/*
 * Shows the music charts as a grid of tiles and fetches a chart's songs for two purposes: page by
 * page for a dialog, or the first page alone to play at once. Each purpose has its own requester,
 * but both answers arrive on one notification, where responseBillRequest sorts them. The dialog's
 * progress lives in _openedItem and _requestPageIndex, the quick play's in _playedItem and
 * _isFastPlay. Which tile looks selected is worked out from the play engine's list type and title,
 * so the list handed to the engine must carry the tile's own values.
 */
#include "online/HotAlbumCategoryVC.h"

#include <algorithm>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "online/NetSongListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kBillNotification = "Bill_NormalNotification";
constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
constexpr const char* kChartDirPrefix = "302";

// A successful answer carries the message number of its request, so these ranges must cover the
// last column of charts(): five charts use 26 to 30 and ten use 36 to 45. A chart with a number
// outside them would have its songs ignored.
bool isChartMessage(int32_t code) { return (code >= 26 && code <= 30) || (code >= 36 && code <= 45); }

// The text a failed chart request shows; nullptr for a code that is no failure.
const char* failureText(int32_t code) {
    // For a code without a text, responseBillRequest returns and leaves the tiles, the dialog and
    // the quick play as they are.
    switch (code) {
        case kResultTimeout: return "请求超时!";
        case kResultNoSession:
        case kResultNetError: return "网络连接异常，请检查网络后重试。";
        case kResultEmpty: return "没有列表数据，请稍候重试。";
        default: return nullptr;
    }
}

const HotAlbumCategoryVC::Chart* chartOf(const KvFolderPtr& tile) {
    if (!tile) return nullptr;
    const int32_t index = tile->itemIndex();
    // The index is checked while still signed, since a negative one would turn into a huge
    // position once cast to size_t.
    if (index < 0 || index >= HotAlbumCategoryVC::kChartCount) return nullptr;
    return &HotAlbumCategoryVC::charts()[size_t(index)];
}

// Landscape comes first, portrait second. The table below is centred in this view: 18 + 988 + 18
// makes 1024, and 12 + 744 + 12 makes 768.
const Place kViewPlace{{0, 40, 1024, 506}, {0, 40, 768, 766}};
const Place kTablePlace{{18, 0, 988, 506}, {12, 0, 744, 766}};

}  // namespace

const std::array<HotAlbumCategoryVC::Chart, HotAlbumCategoryVC::kChartCount>& HotAlbumCategoryVC::charts() {
    // Columns: title, picture, chart id, facade message. A tile finds its row by its item index,
    // which loadBillData takes from the position here. Titles must stay unique, because the
    // playing chart is recognised by its title.
    static const std::array<Chart, kChartCount> table{{
        {"新歌榜", "new_top", "09005", 26},
        {"总榜", "all_top", "09000", 27},
        {"华语榜", "china_top", "09001", 28},
        {"日韩榜", "jpkr_top", "09002", 29},
        {"欧美榜", "europe_top", "09003", 30},
        {"iTunes榜", "itunes_top", "10123", 36},
        {"香港商业电台榜", "hk903_top", "10112", 37},
        {"香港电台榜", "hkradio_top", "10113", 38},
        {"美国公告牌", "us_billboard_top", "10108", 39},
        {"英国UK榜", "england_uk_top", "10107", 40},
        {"Channel[V]", "channelv_top", "10102", 41},
        {"香港新城榜", "hknewtown_top", "10104", 42},
        {"幽浮劲碟榜", "ufo_top", "10117", 43},
        {"日本公信榜", "jp_top", "10105", 44},
        {"韩国MNET榜", "kr_ment_top", "10106", 45},
    }};
    return table;
}

std::string HotAlbumCategoryVC::chartDirID(const KvFolderPtr& tile) {
    // The prefix and the chart's id are joined, so the first chart gives "30209005"; a tile that
    // belongs to no chart gives an empty string.
    const Chart* chart = chartOf(tile);
    return chart ? std::string(kChartDirPrefix) + chart->id : std::string();
}

FacadeListRequest HotAlbumCategoryVC::pageRequest(int32_t page, int32_t itemType) {
    FacadeListRequest record;
    // Both indexes are inclusive, and the end is cut at kLastIndex so the last page may be
    // shorter. For a page that begins beyond kLastIndex the cut leaves the start greater than the
    // end, which sendPage takes as the sign that nothing is left.
    record.startIndex = kPageSize * page;
    record.endIndex = std::min(kPageSize * page + kPageSize - 1, kLastIndex);
    record.callerTag = itemType;
    return record;
}

HotAlbumCategoryVC::~HotAlbumCategoryVC() { billObservation_ = {}; }

// ---- Building and layout ----

void HotAlbumCategoryVC::loadView() {
    auto v = makeClearView({0, 0, 1024, 882});
    setView(v);
    _contentTable = makeTileGridTable(Rect{18, 0, 988, 627}, me());
    v->addSubview(_contentTable);
    itemCountPerLine_ = 5;
    _orientation = 0;
}

void HotAlbumCategoryVC::viewDidLoad() {
    std::weak_ptr<HotAlbumCategoryVC> weak = me();
    billObservation_ = NotificationCenter::defaultCenter().addObserver(kBillNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->responseBillRequest(n);
    });
    loadBillData();
}

void HotAlbumCategoryVC::viewDidUnload() {
    billObservation_ = {};
    _itemsArray.clear();
    if (_contentTable) {
        // The table is detached before it is released, so it can't call back into this page if
        // something else still holds it.
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    _contentTable.reset();
}

void HotAlbumCategoryVC::viewWillAppear(bool) {
    // Playback may have changed while the page was hidden, so the selection is worked out again at
    // each appearance.
    calculateSelected();
    reLayout(interfaceOrientation(), 0);
}

void HotAlbumCategoryVC::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void HotAlbumCategoryVC::reLayout(int o, double) {
    // A turn within one class, such as portrait to upside-down portrait, keeps the frames and rows
    // and just stores the orientation. Otherwise the column count has to be set before the reload,
    // because the row count is derived from it.
    if (_contentTable && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kViewPlace.of(portrait));
        _contentTable->setFrame(kTablePlace.of(portrait));
        itemCountPerLine_ = portrait ? 4 : 5;
        // The rows are filled for the orientation they are laid out in.
        _orientation = o;
        _contentTable->reloadData();
    }
    _orientation = o;
}

void HotAlbumCategoryVC::reloadGrid() {
    if (_contentTable) _contentTable->reloadData();
}

// ---- Tiles ----

void HotAlbumCategoryVC::loadBillData() {
    auto engine = LvPlayEngine::sharePlayEngine();
    const int32_t playingType = engine->playListType();
    const std::optional<std::string> playingTitle = engine->getListTitle();
    _itemsArray.clear();
    for (int i = 0; i < kChartCount; ++i) {
        const Chart& chart = charts()[size_t(i)];
        auto tile = std::make_shared<KvFolder>();
        tile->setItemIndex(i);
        tile->setIdentification(chart.name);
        tile->setLine1String(chart.name);
        tile->setIconImage(pictureByPath(chart.picture));
        tile->setItemType(kKvFolderChart);
        tile->setIsShowSelected(true);
        // A chart already playing when the tiles are built becomes _playedItem, so choosing
        // another tile can clear its mark.
        if (playingType == kKvFolderChart && playingTitle == tile->line1String()) {
            tile->setIsSelected(true);
            _playedItem = tile;
        }
        _itemsArray.push_back(tile);
    }
    calculateSelected();
    reloadGrid();
}

void HotAlbumCategoryVC::calculateSelected() {
    auto engine = LvPlayEngine::sharePlayEngine();
    const int32_t playingType = engine->playListType();
    const std::optional<std::string> playingTitle = engine->getListTitle();
    bool shown = false;
    for (const auto& tile : _itemsArray) {
        // Type and title must both match, as another kind of list could have the same title. The
        // old mark is read before it is overwritten: the grid is reloaded if a tile is playing or
        // was marked, so a mark that disappears is redrawn too.
        const bool playing = tile->itemType() == playingType && playingTitle == tile->line1String();
        shown = shown || playing || tile->isSelected();
        tile->setIsSelected(playing);
    }
    if (shown) reloadGrid();
}

int HotAlbumCategoryVC::numberOfRowsInSection(TableView*, int) {
    // Rounds up so a partly filled last row counts: 15 tiles give (15 + 4) / 5 = 3 rows in
    // landscape and (15 + 3) / 4 = 4 in portrait. The lower bound of one prevents a division by
    // zero.
    const int perLine = std::max(1, itemCountPerLine_);
    return (int(_itemsArray.size()) + perLine - 1) / perLine;
}

TableViewCellPtr HotAlbumCategoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
    cell->setCellWithData(&_itemsArray, ip.row, _orientation, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

// ---- Requests ----

bool HotAlbumCategoryVC::sendPage(FacadeRequester& purpose, const KvFolderPtr& tile, int32_t page) {
    // False means nothing was sent and dirID_ is unchanged. No answer will follow, so each caller
    // has to end its own waiting state.
    const Chart* chart = chartOf(tile);
    if (!chart) return false;
    const FacadeListRequest record = pageRequest(page, tile->itemType());
    // Past the hundredth song there is no page to ask for.
    if (record.startIndex > record.endIndex) return false;
    dirID_ = chartDirID(tile);
    purpose.send(chart->message, FacadeRequest(record));
    return true;
}

void HotAlbumCategoryVC::requestBillFolder(const KvFolderPtr& tile) {
    // Without this the dialog would go on showing its loading state after the last page, waiting
    // for an answer that isn't coming.
    if (!sendPage(dialogPages_, tile, _requestPageIndex) && _mediaDetailVC) _mediaDetailVC->finishLoadViewData();
}

void HotAlbumCategoryVC::requestNextPage() {
    if (_mediaDetailVC && _openedItem) requestBillFolder(_openedItem);
}

void HotAlbumCategoryVC::responseBillRequest(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer) return;
    // An answer that neither requester recognises was asked for elsewhere and is dropped before
    // its code is looked at.
    const bool forDialog = dialogPages_.isFor(*answer);
    const bool forQuickPlay = quickPlay_.isFor(*answer);
    if (!forDialog && !forQuickPlay) return;
    const int32_t code = answer->actionCmdId();
    if (isChartMessage(code)) {
        const auto* holder = answer->dataAs<CCmdNormalList>();
        auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder);
        if (forDialog) {
            dialogPages_.done();
            if (_mediaDetailVC) {
                _mediaDetailVC->setDirID(chartDirID(_openedItem));
                // The dialog stops at the hundredth song, whatever the server's total.
                _mediaDetailVC->setSongSum(std::min(holder ? holder->total() : 0, kMaxSongs));
                _mediaDetailVC->appendSongListArray(songs);
                // The page number advances only after a page has arrived, so asking again after a
                // failure repeats the same page.
                ++_requestPageIndex;
            }
        } else {
            quickPlay_.done();
            if (_isFastPlay && _playedItem) {
                auto engine = LvPlayEngine::sharePlayEngine();
                // The type and title given here are the ones calculateSelected compares with the
                // engine's, so that call has to come after setPlayList to mark this tile. A
                // missing song array is passed as an empty list.
                engine->setPlayList(songs.value_or(std::vector<LvMediaInfoPtr>{}), _playedItem->itemType(),
                                    _playedItem->line1String(), chartDirID(_playedItem));
                engine->play();
                calculateSelected();
            }
            _isFastPlay = false;
        }
        return;
    }
    const char* text = failureText(code);
    if (!text) return;
    if (_playedItem) {
        _playedItem->setIsSelected(false);
        reloadGrid();
    }
    if (forDialog) {
        dialogPages_.done();
        if (_mediaDetailVC) _mediaDetailVC->requestFailure(text);
    } else {
        quickPlay_.done();
        if (_isFastPlay) ToastView::popToastWithText(std::string(text));
        _isFastPlay = false;
    }
}

// ---- Taps on the tiles ----

void HotAlbumCategoryVC::handleFolderOpened(const KvFolderPtr& tile) {
    if (!_contentTable || !tile) return;
    _openedItem = tile;
    if (_isOpenNetList) return;
    _mediaDetailVC = NetSongListViewController::create();
    // The dialog gets weak pointers to this page, which itself owns the dialog; strong ones could
    // keep both alive in a cycle.
    _mediaDetailVC->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    _mediaDetailVC->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
    _mediaDetailVC->setKvFolder(tile);
    if (auto screen = parent().lock()) screen->showSongList(_mediaDetailVC, tile);
    _mediaDetailVC->setActivity(true, NetSongListViewController::kLoadingTip);
    _isOpenNetList = true;
    _mediaDetailVC->setSongListName(tile->line1String());
    _mediaDetailVC->setListIcon(tile->iconImage());
    // Comes last, since a page that can't be sent ends the dialog's loading state, which must have
    // been started by then.
    requestBillFolder(tile);
}

void HotAlbumCategoryVC::handleFolderSelected(const KvFolderPtr& tile) {
    if (!tile) return;
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
    tile->setIsSelected(true);
    reloadGrid();
    if (_playedItem && _playedItem != tile) _playedItem->setIsSelected(false);
    _playedItem = tile;
    // Set before sending because the answer starts playback only while this flag is up; it falls
    // again after an answer, a failure or a request that couldn't be sent.
    _isFastPlay = true;
    // The quick play always starts at the chart's first page, whatever page an open dialog is on.
    if (!sendPage(quickPlay_, tile, 0)) _isFastPlay = false;
}

// ---- The dialog's animation ends ----

void HotAlbumCategoryVC::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    // The end of some other dialog's animation must not reset the state of the one now open.
    if (!dialog || dialog != _mediaDetailVC) return;
    // A page still on its way belongs to no dialog any more.
    dialogPages_.drop();
    _isOpenNetList = false;
    // The next dialog starts at its chart's first page again, even if this one had loaded several.
    _requestPageIndex = 0;
    _openedItem.reset();
    _mediaDetailVC.reset();
}
