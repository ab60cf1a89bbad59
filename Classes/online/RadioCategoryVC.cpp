/*
 * Turns channel answers into a grid of tiles and a tapped tile into the player's queue. Requests
 * go out through LvFacade and answers come back as notifications, so viewDidLoad registers the
 * observers before it sends the first request, and the handlers test whether an answer is this
 * page's before using its data. The channel's caption ties the steps together: it is the tile's
 * text, the title of the list given to the engine, and what decides later which tile is marked and
 * whether arriving songs may still play. Pictures are fetched separately, for the rows in sight.
 */
#include "online/RadioCategoryVC.h"

#include <algorithm>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "player/ImageCacheManager.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

constexpr const char* kChannelsNotification = "Radio_Channel_Notification";
constexpr const char* kChannelSongsNotification = "Channel_Song_Notification";
constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
constexpr const char* kChannelSuffix = "MHZ";
constexpr const char* kUnknownListTitle = "未知列表";
// In order, once through: a channel's batch is played to its end, then the dial asks for more.
constexpr int32_t kInOrderNoRepeat = 2;
// A picture request by address.
constexpr int32_t kPictureByAddress = 3;

const CategoryGridPage::GridShape kShape{
    {0, 0, 1024, 627}, {{0, 0, 1024, 506}, {0, 0, 768, 766}}, 6, RadioCategoryVC::kRowHeight, "电台列表获取中..."};

}  // namespace

RadioCategoryVC::RadioCategoryVC() : CategoryGridPage(kShape) {}

RadioCategoryVC::~RadioCategoryVC() { observations_.clear(); }

KvRadioFolderPtr RadioCategoryVC::channelTile(const LvMediaInfoPtr& channel) {
    auto tile = std::make_shared<KvRadioFolder>();
    tile->setItemIndex(0);
    tile->setItemType(kRadioListType);
    // A null record still yields a tile, one with the radio type but no caption, address or
    // request ids.
    if (!channel) return tile;
    // The picture address is stored twice: handleRequestImages finds tiles by identification but
    // picks those to redraw by albumURL, so both must hold the same text.
    tile->setIdentification(channel->iAlbumURL());
    // A channel named 98.5 becomes "98.5MHZ". This exact text is also the engine's list title, so
    // a change here must keep the two equal.
    tile->setLine1String(channel->songName() + kChannelSuffix);
    tile->setAlbumURL(channel->iAlbumURL());
    tile->setGt(channel->iGT());
    tile->setCid(channel->iCid());
    tile->setGl(channel->iGL());
    return tile;
}

// ---- Building and layout ----

void RadioCategoryVC::viewDidLoad() {
    // The callbacks hold a weak pointer: the page owns its observations, and a strong one would
    // keep the page alive through them.
    std::weak_ptr<RadioCategoryVC> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    // Loading again must not leave two observers per name, or each answer would be handled twice.
    observations_.clear();
    observations_.push_back(center.addObserver(kChannelsNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->responseRadioChannelRequest(n);
    }));
    observations_.push_back(center.addObserver(kChannelSongsNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->responseChannelSongListRequest(n);
    }));
    observations_.push_back(center.addObserver(kAlbumNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->handleRequestImages(n);
    }));
    startActivityTip();
    requestRadioChannel();
}

void RadioCategoryVC::viewDidUnload() {
    observations_.clear();
    itemsArray_.clear();
    CategoryGridPage::viewDidUnload();
}

void RadioCategoryVC::viewWillAppear(bool) {
    reLayout(interfaceOrientation(), 0);
    // The player may have moved to another list while the page was out of sight.
    calculateSelected();
    requsetVisibleFolderImages();
}

TableViewCellPtr RadioCategoryVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvRadioCell>(table->dequeueReusableCellWithIdentifier(KvRadioCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KvRadioCell>(TableViewCellStyle::Default, KvRadioCell::kReuseIdentifier);
    cell->setCellWithData(&itemsArray_, ip.row, _orientation, std::weak_ptr<RadioCellViewDelegate>(me()));
    return cell;
}

// ---- The channels ----

void RadioCategoryVC::requestRadioChannel() {
    const FacadeRequest record{FacadeListRequest{}};
    // me() names the requester, which the answer's handler looks for with isForDelegate.
    LvFacade::sendMessage(kChannelsMessage, me(), &record);
}

void RadioCategoryVC::responseRadioChannelRequest(const Notification& n) {
    // Whoever the answer is for, this page's own wait is over.
    stopActvityTip();
    finishLoadViewData();
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr()) || !answer->pData()) return;
    // On success the code equals the request's own message number; other values are looked up as
    // failures below.
    const int32_t code = answer->actionCmdId();
    if (code == kChannelsMessage) {
        auto channels = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(answer->dataAs<CCmdNormalList>())
                            .value_or(std::vector<LvMediaInfoPtr>{});
        // The dial reads the list as the service gave it last, an empty one included.
        AppData::getInstance().setFMRadioArray(std::make_shared<std::vector<LvMediaInfoPtr>>(channels));
        // An empty list leaves the tiles already shown in place.
        if (channels.empty()) return;
        addRadioChannelItem(channels);
        requsetVisibleFolderImages();
        return;
    }
    const char* text = listFailureText(code);
    if (!text) return;
    reloadGrid();
    ToastView::popToastWithText(std::string(text));
}

void RadioCategoryVC::addRadioChannelItem(const std::vector<LvMediaInfoPtr>& channels) {
    itemsArray_.clear();
    for (const auto& channel : channels) {
        // Because null records are skipped, a tile's position can differ from its channel's
        // position in the AppData list.
        if (!channel) continue;
        auto tile = channelTile(channel);
        tile->setIsSelected(playsList(kRadioListType, tile->line1String()));
        itemsArray_.push_back(tile);
    }
    reloadGrid();
}

void RadioCategoryVC::calculateSelected() {
    if (markPlayingTiles(itemsArray_)) reloadGrid();
}

// ---- A channel's songs ----

void RadioCategoryVC::handleFolderOpened(const KvRadioFolderPtr& tile) {
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
    // The tapped tile itself starts: channels may share a picture address, or have none.
    for (const auto& t : itemsArray_) {
        if (!tile || t != tile) {
            t->setIsSelected(false);
            continue;
        }
        t->setIsSelected(true);
        // Kept as the title under which responseChannelSongListRequest queues the songs.
        _curRadioStr = t->line1String();
        auto engine = LvPlayEngine::sharePlayEngine();
        // The empty list is named before the request goes out, because the arriving songs are
        // accepted only if the engine still holds this type and title.
        engine->setPlayList({}, kRadioListType, t->line1String(), std::nullopt);
        // With an empty queue the engine only stops what played.
        engine->play();
        requestRadioFolder(t);
    }
    reloadGrid();
}

void RadioCategoryVC::requestRadioFolder(const KvRadioFolderPtr& tile) {
    if (!tile) return;
    _requestPageIndex = 0;
    FacadeListRequest record;
    record.startIndex = 0;
    // The last index counts from 0 and is capped at 59. With no total known yet the request covers
    // 0 to 59, a total of 40 gives 0 to 39, and a total of 60 or more gives 0 to 59 again.
    record.endIndex = _musicListCount > 0 && _musicListCount <= kBatchLastIndex ? _musicListCount - 1 : kBatchLastIndex;
    record.gl = tile->gl();
    record.gt = tile->gt();
    record.cid = tile->cid();
    channelSongs_.send(kSongsMessage, FacadeRequest(record));
}

void RadioCategoryVC::responseChannelSongListRequest(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    // The dial's own requests carry the dial, and a channel tapped before the latest one has lost
    // its requester: neither is this page's answer.
    if (!answer || !channelSongs_.isFor(*answer) || !answer->pData()) return;
    // Runs before the code is read, so a failed batch ends the wait too.
    channelSongs_.done();
    const int32_t code = answer->actionCmdId();
    if (code != kSongsMessage) {
        // After a failure the tapped channel stays the playing list, still empty, and its tile
        // keeps its mark.
        ToastView::popToastWithText(std::string(songsFailureText(code)));
        return;
    }
    const auto* holder = answer->dataAs<CCmdNormalList>();
    const auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder).value_or(std::vector<LvMediaInfoPtr>{});
    // An empty answer leaves the earlier total, which bounds the next request in
    // requestRadioFolder.
    if (!songs.empty()) _musicListCount = holder->total();
    ++_requestPageIndex;
    const std::string title = _curRadioStr.value_or(kUnknownListTitle);
    auto engine = LvPlayEngine::sharePlayEngine();
    // Songs for a channel that is no longer the playing list are dropped.
    if (engine->playListType() != kRadioListType || engine->getListTitle() != title) return;
    // Replaces the empty queue set at the tap, under the same type and title, so the tile's mark
    // still matches.
    engine->setPlayList(songs, kRadioListType, title, holder->dir());
    engine->setPlayMode(kInOrderNoRepeat);
    engine->play();
    calculateSelected();
}

// ---- Pictures ----

void RadioCategoryVC::requsetVisibleFolderImages() {
    // Limited to the rows in sight, so a long list does not fetch all its pictures at once; the
    // scroll callbacks run this again for the rows that come to rest.
    for (const auto& row : visibleRows<KvRadioCell>()) {
        for (const auto& tile : row->getRadioArray()) {
            // A channel without a picture address has nothing to fetch.
            if (tile->iconImage() || tile->albumURL().empty()) continue;
            FacadePictureRequest record;
            record.kind = kPictureByAddress;
            record.listType = kRadioListType;
            record.pictureUrl = tile->albumURL();
            const FacadeRequest request(record);
            LvFacade::sendMessage(CActionAlbumImage::kMessage, me(), &request);
        }
    }
}

void RadioCategoryVC::handleRequestImages(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr()) || answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* holder = answer->dataAs<CCmdAlbum>();
    // Without a picture the tiles keep no icon, so the next pass over the visible rows asks again.
    if (!holder || !holder->picture()) return;
    const std::string address = holder->picUrl().value_or(std::string());
    const auto picture = Image::withData(*holder->picture());
    // Channels may share an address, so one answer fills every matching tile, including those out
    // of sight, which then have their picture when scrolled in. Only visible rows need the redraw
    // below.
    for (const auto& tile : itemsArray_)
        if (tile->identification() == address) tile->setIconImage(picture);
    for (const auto& row : visibleRows<KvRadioCell>())
        for (const auto& tile : row->getRadioArray())
            if (tile->albumURL() == address && tile->iconImage()) row->redrawImage(tile);
}

// ---- Pulls and scrolls ----

void RadioCategoryVC::refreshHeaderDidTriggerRefresh(RefreshHeaderView*) {
    _loadingPrePage = true;
    requestRadioChannel();
}

void RadioCategoryVC::scrollViewDidScroll(ScrollView& scrollView) {
    if (_refreshPrePageView) _refreshPrePageView->refreshScrollViewDidScroll(scrollView);
}

void RadioCategoryVC::scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {
    if (_refreshPrePageView) _refreshPrePageView->refreshScrollViewDidEndDragging(scrollView);
    // If the list still glides, scrollViewDidEndDecelerating asks instead, once the rows have come
    // to rest.
    if (!decelerate) requsetVisibleFolderImages();
}

void RadioCategoryVC::scrollViewDidEndDecelerating(ScrollView&) {
    // The temporary cache is emptied before the pictures for the rows now in sight are requested.
    ImageCacheManager::sharedInstance()->clearTemporaryCache();
    requsetVisibleFolderImages();
}
