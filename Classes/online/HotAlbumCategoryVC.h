#pragma once
// The online tab's charts page, "热门榜单": a grid of the fifteen built-in charts. A tile's cover
// opens the chart in a paged song-list dialog on the tab's stack, 30 songs a page and at most the
// first 100; its play mark plays the chart's first page at once (list type 6 under the chart's
// name, list id "302" + the chart id). The dialog's pages and a quick play are two purposes with
// requesters of their own, so each answer reaches only the purpose it was asked for.
// Main thread only: the answers ("Bill_NormalNotification") arrive on the main run loop.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "online/NetSongListViewDataSource.h"
#include "protocol/FacadeRequester.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class NetSongListViewController;

class HotAlbumCategoryVC : public SectionPage,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate,
                           public FolderCellViewDelegate,
                           public NetSongListViewDataSource,
                           public Rotate3dAnimationDelegate {
public:
    static constexpr int32_t kPageSize = 30;
    // A chart dialog shows at most the first 100 songs: no page ends past index 99.
    static constexpr int32_t kLastIndex = 99;
    static constexpr int32_t kMaxSongs = kLastIndex + 1;
    static constexpr double kRowHeight = 236;

    struct Chart {
        const char* name;
        const char* picture;
        const char* id;
        int32_t message;
    };
    static constexpr int kChartCount = 15;
    static const std::array<Chart, kChartCount>& charts();
    // "302" followed by the chart id of the tile's row; "" for a tile outside the table.
    static std::string chartDirID(const KvFolderPtr& tile);
    // The list request of one page of a chart.
    static FacadeListRequest pageRequest(int32_t page, int32_t itemType);

    ~HotAlbumCategoryVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // 5 tiles a row in landscape, 4 in portrait, when nothing was laid out yet or the turn
    // crosses classes; always stores the orientation.
    void reLayout(int orientation, double duration);

    // Builds the fifteen tiles; the one the player plays is marked and becomes the played tile.
    void loadBillData();
    // Marks the tile whose chart the player plays; reloads the grid when a mark is or was shown.
    void calculateSelected();
    // Asks for the open dialog's next page of the tile's chart.
    void requestBillFolder(const KvFolderPtr& tile);
    void responseBillRequest(const kit::Notification& n);

    void handleFolderOpened(const KvFolderPtr& tile) override;
    void handleFolderSelected(const KvFolderPtr& tile) override;
    void handleFolderDeleted(const KvFolderPtr&) override {}

    void requestNextPage() override;
    void refreshPage() override { requestNextPage(); }

    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;

    int numberOfRowsInSection(kit::TableView*, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }

    const std::vector<KvFolderPtr>& itemsArray() const { return _itemsArray; }
    const std::string& dirID() const { return dirID_; }
    const KvFolderPtr& openedItem() const { return _openedItem; }
    const KvFolderPtr& playedItem() const { return _playedItem; }
    const std::shared_ptr<NetSongListViewController>& mediaDetailVC() const { return _mediaDetailVC; }
    bool isOpenNetList() const { return _isOpenNetList; }
    bool isFastPlay() const { return _isFastPlay; }
    int32_t requestPageIndex() const { return _requestPageIndex; }
    int itemCountPerLine() const { return itemCountPerLine_; }
    kit::TableView* contentTable() const { return _contentTable.get(); }

private:
    std::shared_ptr<HotAlbumCategoryVC> me() { return std::static_pointer_cast<HotAlbumCategoryVC>(selfPtr()); }
    // Sends one page of the tile's chart under the purpose's requester; nothing for a tile outside
    // the table. Answers whether a request went out.
    bool sendPage(FacadeRequester& purpose, const KvFolderPtr& tile, int32_t page);
    void reloadGrid();

    std::vector<KvFolderPtr> _itemsArray;
    std::shared_ptr<kit::TableView> _contentTable;
    int itemCountPerLine_ = 5;
    std::shared_ptr<NetSongListViewController> _mediaDetailVC;
    bool _isOpenNetList = false;
    KvFolderPtr _openedItem;
    int32_t _requestPageIndex = 0;
    bool _isFastPlay = false;
    KvFolderPtr _playedItem;
    std::string dirID_;
    int _orientation = 0;
    // The open dialog's pages and the quick play, each answered only to itself.
    FacadeRequester dialogPages_;
    FacadeRequester quickPlay_;
    kit::Observation billObservation_;
};
