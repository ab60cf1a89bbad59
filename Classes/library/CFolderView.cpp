/*
 * Arranges tiles in a scrolling grid, four or five to a row, and keeps iItemArray_ as the one
 * source of order: a tile's place follows from its index there. The fill methods append tiles and
 * then set the scroll height; turning the screen, deleting and dragging place them again. When
 * scrolling stops, covers are requested for rows that came into view, and replies are matched to
 * visible tiles by the names of their list's first song. User lists and the name of the playing
 * list are read from AppData. The strip at the end only fits its background to the orientation.
 */
#include "library/CFolderView.h"

#include <algorithm>
#include <cmath>

#include "Utils/Parser/CCmdAlbum.h"
#include "kit/ui/Window.h"
#include "player/LvIPodMediaMgr.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/RefreshBottomView.h"
#include "shell/RefreshHeaderView.h"

using namespace kit;

namespace {

// The device's screen keeps its portrait bounds whichever way it is turned.
constexpr double kDeviceScreenWidth = 768;
constexpr int kLandscapePerRow = 5, kPortraitPerRow = 4;
// A row fits its screen: in landscape the fifth tile starts at 18 + 4 * 202 = 826 and ends at 1006
// of 1024; in portrait the fourth starts at 12 + 3 * 188 = 576 and ends at 756 of 768.
constexpr double kLandscapeMargin = 18, kLandscapeStep = 202;
constexpr double kPortraitMargin = 12, kPortraitStep = 188;
constexpr const char* kSyncingText = "正在同步，请稍候...";
// Splits an album key into the tile's name and the text kept in iStrData.
constexpr const char* kAlbumKeySeparator = "+_+";

// For 0 this must give CFolderItem::kEmptyListText, which playFolder compares with the label to
// refuse an empty list.
std::string songCount(size_t n) { return std::to_string(n) + "首歌曲"; }

// The item type of the tile at a position of the lists grid.
int32_t listItemType(size_t position) { return position == 0 ? 1 : position == 1 ? 2 : 3; }

}  // namespace

// The delegate and the observers need a weak pointer to the grid, which does not exist inside the
// constructor, so a grid has to be made here to receive deletions and covers. Being weak, they do
// not keep the grid alive.
std::shared_ptr<CFolderView> CFolderView::initWithFrame(const Rect& frame, int32_t type) {
    auto grid = std::make_shared<CFolderView>(frame);
    grid->iType_ = type;
    grid->setDelegate(std::weak_ptr<ScrollViewDelegate>(grid));
    std::weak_ptr<CFolderView> weak = grid;
    auto& center = NotificationCenter::defaultCenter();
    grid->deleteObservation_ = center.addObserver(kNotificationDeleteFolder, [weak](const Notification& n) {
        if (auto g = weak.lock()) g->OnDeleteNotifcation(n);
    });
    grid->albumObservation_ = center.addObserver(kAlbumNotification, [weak](const Notification& n) {
        if (auto g = weak.lock()) g->ResponseToRequestPic(n);
    });
    return grid;
}

CFolderView::CFolderView(const Rect& frame) : ScrollView(frame) {
    // 768 is below 1000, so a new grid starts with four tiles to a row; reLayout sets the number
    // for the real orientation.
    iLineItemNum_ = kDeviceScreenWidth < 1000 ? kPortraitPerRow : kLandscapePerRow;
    iItemArray_.reserve(10);
    setScrollsToTop(false);
    iDefaultImage_ = pictureByPath("ipad_music_zhuanji_Default");
}

CFolderView::~CFolderView() { RemoveNotification(); }

// Ends both observations; the destructor calls it as well, so a grid may be cut off earlier than
// it is destroyed.
void CFolderView::RemoveNotification() {
    deleteObservation_.remove();
    albumObservation_.remove();
}

// ---- Layout rule ----

Point CFolderView::origin(int position, int perRow) {
    // The margins follow from the row length alone: 4 takes the portrait values, any other number
    // the landscape ones. Position 6 is column 2, row 1 in portrait, x = 12 + 2 * 188 = 388; in
    // landscape it is column 1, row 1, x = 18 + 202 = 220.
    const bool portrait = perRow == kPortraitPerRow;
    const int column = position % perRow, row = position / perRow;
    return {(portrait ? kPortraitMargin : kLandscapeMargin) + column * (portrait ? kPortraitStep : kLandscapeStep),
            row * kRowHeight};
}

double CFolderView::contentHeight(size_t tiles, int perRow, double gridHeight) {
    // Rounds up, so a part-filled row counts in full: 9 tiles at 4 a row give (9 + 3) / 4 = 3
    // rows.
    const size_t rows = (tiles + size_t(perRow) - 1) / size_t(perRow);
    // At least one point more than the grid's own height, so that even a few tiles or none leave
    // something to scroll.
    return std::max(double(rows) * kRowHeight + kContentFooter, gridHeight + 1);
}

void CFolderView::SetScrollBounds() {
    // Depends on the number of tiles and the row length, so it has to run after either changes.
    setContentSize({0, contentHeight(iItemArray_.size(), iLineItemNum_, bounds().height())});
}

// ---- Tiles ----

CFolderItemPtr CFolderView::appendTile(int32_t itemType, const std::string& name, const std::string& count) {
    // The size before the push is the new tile's index, so array index and position index agree
    // from the start. Callers set the scroll bounds themselves, once, after their last tile.
    const int position = int(iItemArray_.size());
    Point at = origin(position, iLineItemNum_);
    auto item = std::make_shared<CFolderItem>(Rect{at.x, at.y, CFolderItem::kWidth, CFolderItem::kHeight}, itemType);
    item->iItemNameLabel()->setText(name);
    item->iSongNumLabel()->setText(count);
    // The tag keeps the position the tile was made at; moveToSlot and relayoutSelfCreatItem update
    // only the position index.
    item->setTag(position);
    item->setIPositionIndex(position);
    item->setIsAccessibilityElement(true);
    addSubview(item);
    iItemArray_.push_back(item);
    return item;
}

void CFolderView::markIfPlaying(const CFolderItemPtr& item, int32_t type) {
    // Compares by the tile's name, so the name label must be filled before this is called.
    if (isPlayingFolderItem(item->name(), type, item)) item->SetPlayButtonHL();
}

void CFolderView::InitFolderItems(int count) {
    // Takes out only the tiles, unlike resetFolderView, which clears every subview and the scroll
    // position too.
    for (auto& item : iItemArray_) item->removeFromSuperview();
    iItemArray_.clear();
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    for (int i = 0; i < count; ++i) {
        const int32_t type = listItemType(size_t(i));
        std::string name, countText;
        if (type == 1) {
            name = "本地歌曲";
            const size_t songs = library->iPodMusicArray().size();
            // The syncing text stands in only while there is nothing to count; once songs are
            // there, their number is shown even during a sync.
            countText = songs == 0 && library->isSyncronizing() ? kSyncingText : songCount(songs);
        } else if (type == 2) {
            name = "下载歌曲";
            countText = songCount(MusicDownloadManager::getInstance().getTaskCount());
        }
        markIfPlaying(appendTile(type, name, countText), type);
    }
    SetScrollBounds();
}

// Appends behind the tiles already there and clears nothing, so the fixed tiles have to be made
// first.
void CFolderView::AddSelfCreatItem() {
    auto& hub = AppData::getInstance();
    const auto& names = hub.iUserFolderNameKeys();
    const auto& lists = hub.customListDictionary();
    if (!names || !lists) return;
    // The name list decides the order and the dictionary only supplies counts; a name with no list
    // behind it still gets a tile, with 0 songs.
    for (const auto& name : *names) {
        auto it = lists->find(name);
        AddUserItemWithName(name, it != lists->end() && it->second ? int32_t(it->second->size()) : 0);
    }
    SetScrollBounds();
}

void CFolderView::AddUserItemWithName(const std::string& name, int32_t songNum) {
    // A negative count is raised to 0 first, since size_t would turn it into a huge number. The
    // scroll bounds are left to the caller.
    auto item = appendTile(3, name, songCount(size_t(std::max(0, songNum))));
    item->setAlpha(0);
    item->FadeIn();
    markIfPlaying(item, 3);
}

CFolderItemPtr CFolderView::itemNamed(const std::string& name) const {
    // Only user lists are searched, so a list that shares its name with a fixed tile is still told
    // apart from it.
    for (const auto& item : iItemArray_)
        if (item->iItemType() == 3 && item->name() == name) return item;
    return nullptr;
}

bool CFolderView::isPlayingFolderItem(const std::string& name, int32_t type, const CFolderItemPtr& item) {
    const auto& hub = AppData::getInstance();
    // Name and type must both match, because a user list may carry the name of a fixed one. A
    // match does more than answer: it also announces the tile as the playing one.
    if (hub.iFolderName() != name || hub.itemType() != type) return false;
    NotificationCenter::defaultCenter().post(kNotificationSetPlayingFolderItem, std::any(item));
    return true;
}

void CFolderView::removeSubviews() {
    // Walks a copy, because each removal changes the subview list itself.
    for (auto& v : std::vector<ViewPtr>(subviews())) v->removeFromSuperview();
}

void CFolderView::resetFolderView() {
    removeSubviews();
    iItemArray_.clear();
    // -1 matches no row, so the next request treats every row in view as new.
    iCurrentCellRow_ = {-1, -1, -1, -1};
    setContentOffset({0, 0});
    SetScrollBounds();
}

// ---- Layout ----

void CFolderView::reLayout(int o, double) {
    if (orientationClassChanges(_orientation, o)) {
        // The new row length must be in place before the two calls below, which both compute from
        // it.
        iLineItemNum_ = orientation::isPortrait(o) ? kPortraitPerRow : kLandscapePerRow;
        relayoutSelfCreatItem();
        SetScrollBounds();
    }
    _orientation = o;
}

void CFolderView::relayoutSelfCreatItem() {
    // The array still owns the tiles, so they survive leaving the grid and are added again in
    // array order.
    for (auto& item : iItemArray_) item->removeFromSuperview();
    tPositionIndex_ = 0;
    for (size_t i = 0; i < iItemArray_.size(); ++i) {
        const auto& item = iItemArray_[i];
        Point at = origin(int(i), iLineItemNum_);
        item->setFrame({at.x, at.y, CFolderItem::kWidth, CFolderItem::kHeight});
        item->setIsAccessibilityElement(true);
        item->setIPositionIndex(tPositionIndex_++);
        addSubview(item);
        // In the lists grid the type comes from the position, so it relies on the device's songs
        // being first and the downloads second; other grids use the type stored in the tile.
        markIfPlaying(item, iType_ == kLists ? listItemType(i) : item->iItemType());
    }
}

// Changes the frame and position index but not iItemArray_; the caller has to bring the array into
// the same order.
void CFolderView::moveToSlot(const CFolderItemPtr& item, int position) {
    Point at = origin(position, iLineItemNum_);
    item->setFrame({at.x, at.y, CFolderItem::kWidth, CFolderItem::kHeight});
    item->setIPositionIndex(position);
}

// ---- Edit mode and deleting ----

void CFolderView::OnEditBtn(bool editing) {
    // Goes to every tile alike; HideDeleteBtn itself leaves out the two fixed ones.
    for (auto& item : iItemArray_) item->HideDeleteBtn(!editing);
}

void CFolderView::OnDeleteNotifcation(const Notification& n) {
    // Every grid hears every deletion: this flag and the search below leave only a grid that takes
    // deletions and holds the tile.
    if (!iOnDelNotification_) return;
    auto item = n.objectAs<CFolderItem>();
    auto it = item ? std::find(iItemArray_.begin(), iItemArray_.end(), item) : iItemArray_.end();
    if (it == iItemArray_.end()) return;
    auto& hub = AppData::getInstance();
    const std::string name = item->name();
    // List and name are removed together before saving, so the stored data does not keep one
    // without the other.
    if (auto lists = hub.customListDictionary()) lists->erase(name);
    if (auto names = hub.iUserFolderNameKeys()) names->erase(std::remove(names->begin(), names->end(), name), names->end());
    hub.saveUserLists();

    const size_t deleted = size_t(it - iItemArray_.begin());
    std::weak_ptr<CFolderView> weak = me();
    View::animate(
        kMoveDuration,
        [&] {
            // Uses indices from before the erase, so the erase has to stay after it. Deleting
            // index 2 of 5 moves tile 3 to slot 2 and tile 4 to slot 3.
            for (size_t i = deleted + 1; i < iItemArray_.size(); ++i) moveToSlot(iItemArray_[i], int(i) - 1);
        },
        [weak](bool) {
            // The height is set when the move has ended, so the grid does not shrink under tiles
            // still on their way; by then the array is one shorter.
            if (auto g = weak.lock()) g->SetScrollBounds();
        });
    iItemArray_.erase(iItemArray_.begin() + std::ptrdiff_t(deleted));
}

// ---- Covers ----

IPodMusicInfoItemPtr CFolderView::firstSongOf(const CFolderItem& item) const {
    const auto& lists = AppData::getInstance().customListDictionary();
    if (!lists) return nullptr;
    auto it = lists->find(item.name());
    if (it == lists->end() || !it->second || it->second->empty()) return nullptr;
    return it->second->front();
}

// Only sends the names; the answer arrives later as a notification in ResponseToRequestPic.
void CFolderView::requestCover(const CFolderItem& item) {
    auto first = firstSongOf(item);
    if (!first) return;
    FacadePictureRequest record;
    record.kind = 1;
    record.songName = first->songName();
    record.singerName = first->singerName();
    record.albumName = first->albumName();
    record.listType = item.iItemType();
    FacadeRequest request = record;
    LvFacade::sendMessage(kPictureMessage, me(), &request);
}

void CFolderView::requestCurrentCellAlbum() {
    // An offset above the top, as when the grid is pulled down, gives a negative row and is raised
    // to 0.
    const int firstRow = std::max(0, int(std::floor(contentOffset().y / kRowHeight)));
    const int rows = rowsLookedAt();
    const auto& old = iCurrentCellRow_;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        // Rows looked at last time are skipped. With three rows in view, moving from row 0 to row
        // 1 compares rows 1, 2 and 3 with the old 0, 1 and 2, so only row 3 is asked for:
        // positions 12 to 15 at four a row.
        if (std::find(old.begin(), old.begin() + rows, row) != old.begin() + rows) continue;
        for (int p = row * iLineItemNum_; p < (row + 1) * iLineItemNum_ && p < int(iItemArray_.size()); ++p) {
            const auto& item = iItemArray_[size_t(p)];
            if (!item->iHasImage()) requestCover(*item);
        }
    }
    // Has to come last, because the loop above still compares with the rows of the previous stop.
    UpdateCurrentRowIndex(firstRow);
}

void CFolderView::UpdateCurrentRowIndex(int firstRow) {
    const int rows = rowsLookedAt();
    for (int i = 0; i < rows; ++i) {
        const int row = iCurrentCellRow_[size_t(i)];
        if (row < 0 || (row >= firstRow && row < firstRow + rows)) continue;
        // A row that left the view asks again when it comes back.
        for (int p = row * iLineItemNum_; p < (row + 1) * iLineItemNum_ && p < int(iItemArray_.size()); ++p) {
            const auto& item = iItemArray_[size_t(p)];
            // The fixed tiles are left out, as their pictures are set by type in the tile's
            // constructor.
            if (item->iItemType() != 1 && item->iItemType() != 2) item->setIHasImage(false);
        }
    }
    for (int i = 0; i < 4; ++i) iCurrentCellRow_[size_t(i)] = firstRow + i;
}

void CFolderView::RequestNewCreateItemAlbum() {
    // Looks only at the last tile, so it has to be called right after the new list's tile was
    // appended.
    if (iItemArray_.empty()) return;
    const auto& last = iItemArray_.back();
    if (!last->iHasImage()) requestCover(*last);
}

std::vector<CFolderItemPtr> CFolderView::visibleItems() const {
    const int firstRow = std::max(0, int(std::floor(contentOffset().y / kRowHeight)));
    const size_t from = size_t(firstRow * iLineItemNum_);
    const size_t to = std::min(iItemArray_.size(), size_t((firstRow + rowsLookedAt()) * iLineItemNum_));
    // When the first row lies beyond the last tile, from is not below to, and an empty result is
    // returned instead of an invalid range.
    return from < to ? std::vector<CFolderItemPtr>(iItemArray_.begin() + std::ptrdiff_t(from),
                                                   iItemArray_.begin() + std::ptrdiff_t(to))
                     : std::vector<CFolderItemPtr>{};
}

void CFolderView::ResponseToRequestPic(const Notification& n) {
    auto reply = n.objectAs<MsgResponseData>();
    // Replies to other senders arrive through the same notification, so the delegate and command
    // are checked before the data is used.
    if (!reply || !reply->isForDelegate(me()) || reply->cmdId() != 3) return;
    auto* holder = reply->dataAs<CCmdAlbum>();
    if (!holder || !holder->picture()) return;
    ImagePtr picture = Image::withData(*holder->picture());
    // A missing name and an empty one count as equal, since either side may leave a name out.
    const auto same = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return a.value_or("") == b.value_or("");
    };
    // The reply is matched by names, not by tile, so one picture can fill several lists that begin
    // with the same song. A tile that has scrolled away gets nothing and stays without the flag,
    // so its row asks again on its return.
    for (const auto& item : visibleItems()) {
        if (item->iHasImage()) continue;
        auto first = firstSongOf(*item);
        if (!first || !same(first->songName(), holder->songName()) || !same(first->singerName(), holder->singerName()) ||
            !same(first->albumName(), holder->albumName()))
            continue;
        item->iImage()->setAlpha(0);
        item->iImage()->setImage(picture);
        item->AlbumFadeIn();
        item->setIHasImage(true);
    }
}

void CFolderView::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
    // While the grid still glides nothing is requested; scrollViewDidEndDecelerating does it at
    // rest, so rows that merely fly past cost no requests.
    if (!willDecelerate) requestCurrentCellAlbum();
}

void CFolderView::scrollViewDidEndDecelerating(ScrollView&) { requestCurrentCellAlbum(); }

// ---- Other kinds of grid ----

void CFolderView::InitSingerFolderItems(const std::map<std::string, std::vector<IPodMusicInfoItemPtr>>& singers) {
    resetFolderView();
    for (const auto& [singer, songs] : singers) appendTile(4, singer, songCount(songs.size()));
    SetScrollBounds();
}

void CFolderView::InitAlbumFolderItems(const std::map<std::string, std::vector<IPodMusicInfoItemPtr>>& albums) {
    resetFolderView();
    for (const auto& [key, songs] : albums) {
        // "A+_+B" is cut at 1: the tile is named "A" and keeps "B" in iStrData. Without a
        // separator, find returns npos and substr takes the whole key as the name.
        const size_t cut = key.find(kAlbumKeySeparator);
        auto item = appendTile(5, key.substr(0, cut), songCount(songs.size()));
        if (cut != std::string::npos) item->setIStrData(key.substr(cut + std::string(kAlbumKeySeparator).size()));
    }
    SetScrollBounds();
}

void CFolderView::InitBillboardItems(const std::vector<std::pair<std::string, std::string>>& charts) {
    resetFolderView();
    for (const auto& [name, picture] : charts) {
        auto item = appendTile(6, name, "");
        item->iImage()->setImage(Image::named(picture));
        // Marks the tile as having its picture, so that the cover request passes it by.
        item->setIHasImage(true);
    }
    SetScrollBounds();
}

void CFolderView::InitHotSingerItems(const std::vector<LvMediaInfoPtr>& singers) {
    resetFolderView();
    for (const auto& singer : singers) {
        // A skipped entry leaves no gap, because appendTile takes the position from the array and
        // not from this loop.
        if (!singer) continue;
        // Here the record's song name serves as the tile's caption and its singer name as the line
        // below, where other grids show a count.
        auto item = appendTile(7, singer->songName(), singer->singerName());
        item->setIAlbumURL(singer->iAlbumURL());
        item->setIGT(singer->iGT());
        item->setICid(singer->iCid());
    }
    const double w = bounds().width();
    // One full grid height above the content, so it appears only when the grid is pulled down.
    refreshHeader_ = std::make_shared<RefreshHeaderView>(Rect{0, -bounds().height(), w, bounds().height()});
    addSubview(refreshHeader_);
    SetScrollBounds();
    // Placed at the end of the content, so SetScrollBounds has to run first.
    refreshFooter_ = std::make_shared<RefreshBottomView>(Rect{0, contentSize().height, w, 50});
    addSubview(refreshFooter_);
}

void CFolderView::InitServerListItems(const std::vector<std::pair<std::string, int32_t>>& lists) {
    resetFolderView();
    // Always the first tile, even when the server lists are empty.
    appendTile(11, "我的点歌", "");
    for (const auto& [name, count] : lists) appendTile(8, name, songCount(size_t(std::max(0, count))));
    SetScrollBounds();
}

// ---- Dragging ----

void CFolderView::beginDragItem(const CFolderItemPtr& item) {
    // -1 means no drag is going on; with a null item the two methods below therefore do nothing.
    dragOrigin_ = item ? item->iPositionIndex() : -1;
    if (item) bringSubviewToFront(item.get());
}

void CFolderView::dragItemTo(const CFolderItemPtr& item, Point center) {
    if (!item || dragOrigin_ < 0) return;
    item->setCenter(center);
    for (const auto& other : iItemArray_) {
        if (other == item) continue;
        const Point c = other->center();
        const double dx = c.x - center.x, dy = c.y - center.y;
        // Compares squared distances, which saves the square root: 30 across and 40 down give 900
        // + 1600 = 2500.
        if (dx * dx + dy * dy >= kSwapDistanceSquared) continue;
        const int from = item->iPositionIndex(), to = other->iPositionIndex();
        std::swap(iItemArray_[size_t(from)], iItemArray_[size_t(to)]);
        item->setIPositionIndex(to);
        View::animate(kMoveDuration, [&] { moveToSlot(other, from); });
        break;
    }
}

void CFolderView::endDragItem(const CFolderItemPtr& item) {
    if (!item || dragOrigin_ < 0) return;
    // Settles the tile from under the finger into the slot of its position index.
    View::animate(kMoveDuration, [&] { moveToSlot(item, item->iPositionIndex()); });
    dragOrigin_ = -1;
}

// ---- The strip ----

CFolderTabBar::CFolderTabBar(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // Starts with the landscape width and picture; reLayout exchanges both for portrait.
    background_ = View::make<ImageView>(Rect{0, 0, 1024, 42});
    background_->setTag(kBackgroundTag);
    background_->setImage(pictureByPath("ipad_music_black_bg"));
    addSubview(background_);
}

void CFolderTabBar::reLayout(int o) {
    if (orientationClassChanges(orientation_, o)) {
        const bool portrait = orientation::isPortrait(o);
        background_->setFrame({0, 0, portrait ? 768.0 : 1024.0, 42});
        background_->setImage(pictureByPath(portrait ? "ipad_music_black_bg_sp" : "ipad_music_black_bg"));
    }
    // Stored on every call, so the next one compares with the latest orientation even if nothing
    // was redrawn.
    orientation_ = o;
}
