#pragma once
// The scrolling grid of list tiles on the local-music tab: "本地歌曲", "下载歌曲" and one tile per
// user list, in the order of the list names, 5 to a row in landscape and 4 in portrait, rows 236
// points apart. It keeps its tiles in place when the device turns, shows their delete buttons in
// edit mode, deletes a user list when its tile's delete button is pressed, asks for the covers of
// the visible user-list tiles (by the names of each list's first song) and lights the tile of
// the playing list whenever it makes or places one. CFolderTabBar is the dark strip behind the
// tab's segmented control and buttons.
//
// The grid also has builders for other kinds of grid (2 device singers, 3 device albums, 4 the
// charts with fixed pictures, 5 hot singers with pull-to-refresh views, 6 the account's server
// lists headed by "我的点歌") and dragging a tile to another place; the tab makes only kind 1 and
// nothing starts a drag.
// Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "library/CFolderItem.h"
#include "player/IPodMusicInfoItem.h"

class RefreshHeaderView;
class RefreshBottomView;

class CFolderView : public kit::ScrollView, public kit::ScrollViewDelegate {
public:
    static constexpr double kRowHeight = 236;
    // Below the last row, so that the last tiles clear the grid's bottom edge.
    static constexpr double kContentFooter = 85;
    static constexpr double kMoveDuration = 0.5;
    // A dragged tile takes the place of a tile whose centre comes closer than the square root of this.
    static constexpr double kSwapDistanceSquared = 1500;
    static constexpr int32_t kPictureMessage = 63;

    // Kinds of grid.
    enum Kind : int32_t { kLists = 1, kSingers = 2, kAlbums = 3, kCharts = 4, kHotSingers = 5, kServerLists = 6 };

    // Its own scroll delegate; observes "Notification_Delete_Folder" and "AlbumNotification".
    static std::shared_ptr<CFolderView> initWithFrame(const kit::Rect& frame, int32_t type);
    explicit CFolderView(const kit::Rect& frame);
    ~CFolderView() override;
    void RemoveNotification();

    // The fixed tiles (the tab asks for 2): "本地歌曲" with the device's song count, "下载歌曲"
    // with the count of finished and unfinished downloads.
    void InitFolderItems(int count);
    // One tile per user list, then the content size.
    void AddSelfCreatItem();
    // One user-list tile at the next position, faded in.
    void AddUserItemWithName(const std::string& name, int32_t songNum);
    void SetScrollBounds();
    void reLayout(int orientation, double duration);
    // Shows (editing) or hides the delete buttons of the user-list tiles.
    void OnEditBtn(bool editing);
    // Asks for the covers of the visible user-list tiles not asked before.
    void requestCurrentCellAlbum();
    // Asks for the cover of the last tile.
    void RequestNewCreateItemAlbum();
    // Whether the tile of that name and type is the playing folder; the tile is then announced
    // ("Notification_Set_Playing_Folder_Item").
    bool isPlayingFolderItem(const std::string& name, int32_t type, const CFolderItemPtr& item);
    void removeSubviews();
    void resetFolderView();

    // Builders of the other kinds (nothing in this program makes such a grid).
    void InitSingerFolderItems(const std::map<std::string, std::vector<IPodMusicInfoItemPtr>>& singers);
    void InitAlbumFolderItems(const std::map<std::string, std::vector<IPodMusicInfoItemPtr>>& albums);
    // Chart names with the name of each chart's fixed picture.
    void InitBillboardItems(const std::vector<std::pair<std::string, std::string>>& charts);
    void InitHotSingerItems(const std::vector<LvMediaInfoPtr>& singers);
    // The dedications tile "我的点歌" first, then the server lists' names with their song counts.
    void InitServerListItems(const std::vector<std::pair<std::string, int32_t>>& lists);

    // Dragging a tile: it follows the finger and takes the place of the first tile it comes near.
    void beginDragItem(const CFolderItemPtr& item);
    void dragItemTo(const CFolderItemPtr& item, kit::Point center);
    void endDragItem(const CFolderItemPtr& item);

    // ScrollViewDelegate: covers are asked for when the grid comes to rest.
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    // Where the tile at a position lies for a number of tiles per row.
    static kit::Point origin(int position, int perRow);
    // The content height for a number of tiles, tiles per row and grid height.
    static double contentHeight(size_t tiles, int perRow, double gridHeight);

    int32_t iType() const { return iType_; }
    const std::vector<CFolderItemPtr>& iItemArray() const { return iItemArray_; }
    void setIItemArray(std::vector<CFolderItemPtr> items) { iItemArray_ = std::move(items); }
    int iLineItemNum() const { return iLineItemNum_; }
    const std::array<int, 4>& iCurrentCellRow() const { return iCurrentCellRow_; }
    bool iOnDelNotification() const { return iOnDelNotification_; }
    void setIOnDelNotification(bool v) { iOnDelNotification_ = v; }
    const kit::ImagePtr& iDefaultImage() const { return iDefaultImage_; }
    // The tile of a user list, or nullptr.
    CFolderItemPtr itemNamed(const std::string& name) const;

private:
    std::shared_ptr<CFolderView> me() { return std::static_pointer_cast<CFolderView>(self()); }
    bool portrait() const { return iLineItemNum_ == 4; }
    // Rows looked at for covers: 4 in portrait, 3 in landscape.
    int rowsLookedAt() const { return portrait() ? 4 : 3; }
    // Makes a tile at the next position, in place, added to the view and the array.
    CFolderItemPtr appendTile(int32_t itemType, const std::string& name, const std::string& count);
    // Lights the tile when it is the playing folder.
    void markIfPlaying(const CFolderItemPtr& item, int32_t type);
    void relayoutSelfCreatItem();
    void UpdateCurrentRowIndex(int firstRow);
    // The first song of the user list the tile names, or nullptr.
    IPodMusicInfoItemPtr firstSongOf(const CFolderItem& item) const;
    void requestCover(const CFolderItem& item);
    void OnDeleteNotifcation(const kit::Notification& n);
    void ResponseToRequestPic(const kit::Notification& n);
    // The tiles of the rows in view.
    std::vector<CFolderItemPtr> visibleItems() const;
    void moveToSlot(const CFolderItemPtr& item, int position);

    int32_t iType_ = kLists;
    std::vector<CFolderItemPtr> iItemArray_;
    int iLineItemNum_ = 5;
    std::array<int, 4> iCurrentCellRow_{-1, -1, -1, -1};
    bool iOnDelNotification_ = false;
    int tPositionIndex_ = 0;
    int _orientation = 0;
    kit::ImagePtr iDefaultImage_;
    std::shared_ptr<RefreshHeaderView> refreshHeader_;
    std::shared_ptr<RefreshBottomView> refreshFooter_;
    int dragOrigin_ = -1;
    kit::Observation deleteObservation_, albumObservation_;
};

// The dark strip behind the tab's segmented control and buttons.
class CFolderTabBar : public kit::View {
public:
    static constexpr int kBackgroundTag = 100110;
    explicit CFolderTabBar(const kit::Rect& frame);
    void reLayout(int orientation);

    bool iEditing() const { return iEditing_; }
    void setIEditing(bool v) { iEditing_ = v; }
    const std::weak_ptr<kit::View>& iSongCategoryNaviPanel() const { return iSongCategoryNaviPanel_; }
    void setISongCategoryNaviPanel(std::weak_ptr<kit::View> v) { iSongCategoryNaviPanel_ = std::move(v); }

private:
    std::shared_ptr<kit::ImageView> background_;
    int orientation_ = 0;
    bool iEditing_ = false;
    std::weak_ptr<kit::View> iSongCategoryNaviPanel_;
};
