#pragma once
// The online tab's hot singers page, "热门歌手": a grid of singers fetched 60 at a time, at most
// three pages (180 singers), each tile with the singer's picture loaded when it comes into sight.
// A tile's picture opens the singer's songs in a paged song-list dialog on the tab's stack, 30
// songs a page; its play mark plays the singer's first songs at once (list type 7 under the
// singer's name, list id "304000"). Pulled down the grid starts again from the first page; pulled
// up it asks for the next. The dialog's pages and a quick play are two purposes with requesters
// of their own, so each answer reaches only the purpose it was asked for.
//
// Threads: everything here runs on the main thread. The picture operations run on the page's
// own queue (at most 6 at once) and report on the main thread through
// imageLoaderOperation(); the page hands them only its weak self, detaches them when its view or
// itself goes, and changes its tiles only in those reports.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/OperationQueue.h"
#include "online/CategoryGridPage.h"
#include "online/NetSongListViewDataSource.h"
#include "player/ImageLoaderOperation.h"
#include "protocol/FacadeRequester.h"
#include "shell/KvFolderCell.h"
#include "shell/RefreshBottomView.h"
#include "shell/Rotate3dAnimationView.h"

class NetSongListViewController;

class HotSingerCategoryVC : public CategoryGridPage,
                            public FolderCellViewDelegate,
                            public NetSongListViewDataSource,
                            public Rotate3dAnimationDelegate,
                            public RefreshBottomDelegate,
                            public ImageLoaderOperationDelegate {
public:
    static constexpr int32_t kSingerPageSize = 60;
    static constexpr int32_t kSingerPages = 3;
    static constexpr int32_t kSongPageSize = 30;
    // At most this many tiles hold a loaded picture; the one that got its picture first goes.
    static constexpr size_t kMaxPictures = 100;
    static constexpr int kMaxPictureLoads = 6;
    static constexpr double kRowHeight = 236;
    static constexpr double kNoMoreDelay = 0.5;
    static constexpr const char* kSingerListKey = "SINGER-0";
    static constexpr const char* kSingerDirID = "304000";

    HotSingerCategoryVC();
    ~HotSingerCategoryVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- The singers ----
    // Asks for the next page of singers, or (after the third) shows that all are loaded.
    void requestHotSinger();
    void responseHotSingerRequest(const kit::Notification& n);
    // A new grid (new tile and picture lists) with the singers.
    void createHotSingerArray(const std::vector<LvMediaInfoPtr>& singers);
    // Adds the singers' tiles; the one the player plays is marked and becomes the played tile.
    void appendHotSingerArray(const std::vector<LvMediaInfoPtr>& singers);
    // Marks the tile whose singer the player plays; reloads the grid when a mark is or was shown.
    void calculateSelected();
    // The footer ends its loading and shows that everything is loaded.
    void dealWithNoData();
    // YES hides the footer and detaches it from the page, NO shows it with the page as delegate.
    void disableNextPageView(bool disable);
    // Keeps the footer at the end of the rows.
    void resizeNextPageViewPos();
    void finishLoadViewData() override;

    // ---- A singer's songs ----
    // Asks for the open dialog's next page of the tile's songs.
    void requestHotSingerFolder(const KvFolderPtr& tile);
    void responseHotSingerSongListRequest(const kit::Notification& n);

    // ---- Pictures ----
    // Cancels what is queued, then queues a picture load for each tile in sight that has none.
    void requestVisibleFolderImages();
    void resetOperationQueue();
    void imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<kit::ImageData>& image,
                              int32_t errorCode) override;
    // A picture answer of the facade addressed to the page, applied as a loaded picture is.
    void handleRequestImages(const kit::Notification& n);

    // ---- Taps, pulls and the dialog ----
    void handleFolderOpened(const KvFolderPtr& tile) override;
    void handleFolderSelected(const KvFolderPtr& tile) override;
    void handleFolderDeleted(const KvFolderPtr&) override {}
    void refreshHeaderDidTriggerRefresh(RefreshHeaderView* header) override;
    void refreshBottomDidTriggerRefresh(RefreshBottomView* footer) override;
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return _loadingNextPage; }
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    void requestNextPage() override;
    void refreshPage() override { requestNextPage(); }
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;

    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;

    // State, for the tests.
    const std::vector<KvFolderPtr>& itemsArray() const { return itemsArray_; }
    const std::vector<KvFolderPtr>& imageLimitArray() const { return _imageLimitArray; }
    int32_t singerPage() const { return _singerPage; }
    bool isHotSingerRequestIssued() const { return hotSingerRequestIssued_; }
    int32_t songOfSingerPage() const { return _songOfSingerPage; }
    const std::shared_ptr<NetSongListViewController>& mediaDetailVC() const { return _mediaDetailVC; }
    bool isOpenNetList() const { return _isOpenNetList; }
    const KvFolderPtr& openedItem() const { return _openedItem; }
    const KvFolderPtr& playedItem() const { return _playedItem; }
    bool isFastPlay() const { return _isFastPlay; }
    bool isLoadingNextPage() const { return _loadingNextPage; }
    RefreshBottomView* refreshNextPageView() const { return _refreshNextPageView.get(); }
    kit::OperationQueue* queue() const { return queue_.get(); }

protected:
    size_t tileCount() const override { return itemsArray_.size(); }
    void placeOwnViews(bool portrait) override;

private:
    std::shared_ptr<HotSingerCategoryVC> me() { return std::static_pointer_cast<HotSingerCategoryVC>(selfPtr()); }
    // The list request of one page of a singer's songs; the end stops at `total` − 1 when a
    // total above 0 is known.
    static FacadeListRequest songPageRequest(const KvFolder& tile, int32_t page, int32_t total);
    // Takes a loaded picture for the tile (or, without one, every tile of that address).
    void applyPicture(const std::string& address, const KvFolderPtr& tile, const kit::ImagePtr& picture);
    // The tile holds a picture now: last in the picture list, and the oldest holder over the
    // limit loses its picture.
    void notePicture(const KvFolderPtr& tile);
    // Detaches every operation of the queue from the page, so none reports to it.
    void detachOperations();
    // A failed page or quick play: the played tile is unmarked and the purpose told.
    void songsFailed(bool forDialog, const std::string& text);

    std::vector<KvFolderPtr> itemsArray_;
    std::vector<KvFolderPtr> _imageLimitArray;
    std::shared_ptr<RefreshBottomView> _refreshNextPageView;
    bool _loadingNextPage = false;
    int32_t _singerPage = 0;
    bool hotSingerRequestIssued_ = false;
    int32_t _songOfSingerPage = 0;
    std::shared_ptr<NetSongListViewController> _mediaDetailVC;
    bool _isOpenNetList = false;
    KvFolderPtr _openedItem;
    bool _isFastPlay = false;
    KvFolderPtr _playedItem;
    std::unique_ptr<kit::OperationQueue> queue_;
    // The open dialog's pages and the quick play, each answered only to itself.
    FacadeRequester dialogPages_;
    FacadeRequester quickPlay_;
    std::vector<kit::Observation> observations_;
};
