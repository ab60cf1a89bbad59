#pragma once
// What the local-music tab's singer and album pages share: a grid of tiles, one per key of one
// grouping of the device library (a singer, or an album of one singer), in index order. A tile's
// picture opens the key's songs on a song page pushed by the tab; its play mark plays them from
// the first. Covers are looked up by the names of the key's first song, for the tiles in sight
// only, on the page's own queue; at most 100 tiles keep one. The tab keeps both pages for its
// whole life, lays them out and tells them of turns and appearances.
//
// Threads: loadData runs on the tab's build thread and reads only the copy of the grouping it is
// given; it leaves its tiles in the page's build slot (guarded by buildLock_, which is held for
// nothing but the hand-over). Everything else runs on the main thread, which alone reads the
// shown tiles: takeBuiltTiles() moves the built ones in there. Cover loads run on the page's queue
// (at most 6 at once) and report on the main thread; the page detaches them when its view or
// itself goes, so a late one reaches nobody.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/OperationQueue.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "library/LocalGrid.h"
#include "player/ImageLoaderOperation.h"
#include "player/LvIPodMediaMgr.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"

class MediaDetailViewController;
class MyListViewController;

class LocalCategoryVC : public kit::ViewController,
                        public kit::TableViewDataSource,
                        public kit::TableViewDelegate,
                        public FolderCellViewDelegate,
                        public Rotate3dAnimationDelegate,
                        public ImageLoaderOperationDelegate {
public:
    static constexpr double kRowHeight = localgrid::kRowHeight;
    static constexpr size_t kMaxCovers = 100;
    static constexpr int kMaxCoverLoads = 6;
    static constexpr double kCoverDelay = 0.1;
    static constexpr int32_t kPictureMessage = 63;
    // Album keys are the album's name, this, and the singer's name.
    static constexpr const char* kAlbumKeySeparator = "+_+";

    ~LocalCategoryVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // Builds the tiles from a copy of the page's grouping; called on the build thread. An empty
    // grouping builds nothing, so the page keeps the tiles it shows.
    void loadData(const LvIPodMediaMgr::SongGroups& grouping);
    // Main thread, after a build: the built tiles (if any) become the shown ones, with no covers
    // yet, and the grid reloads.
    void takeBuiltTiles();

    // The playing mark: the tiles of the engine's list type and title are marked.
    void calculateSelected();
    // Cancels every load, then queues one for each tile in sight without a cover.
    void requestVisibleFolderImages();
    void resetOperationQueue();
    // Asks the facade for the tile's cover by the names of its first song.
    void requestPicInItemSync(const KvFolderPtr& tile);
    void handleRequestImages(const kit::Notification& n);
    void imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<kit::ImageData>& image,
                              int32_t errorCode) override;

    // The tile rows.
    void handleFolderOpened(const KvFolderPtr& tile) override;
    void handleFolderSelected(const KvFolderPtr& tile) override;
    void handleFolderDeleted(const KvFolderPtr&) override {}
    // The song page opened from here.
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) override;

    // The table.
    int numberOfRowsInSection(kit::TableView*, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    void scrollViewDidScroll(kit::ScrollView&) override { requestVisibleFolderImages(); }

    // The local-music tab, which pushes the song pages; not retained.
    std::shared_ptr<MyListViewController> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<MyListViewController> tab) { parent_ = std::move(tab); }

    // State, for the tab and the tests.
    int32_t itemType() const { return itemType_; }
    const std::vector<KvFolderPtr>& itemsArray() const { return itemsArray_; }
    const std::vector<KvFolderPtr>& imageLimitArray() const { return _imageLimitArray; }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    const std::shared_ptr<MediaDetailViewController>& mediaDetailVC() const { return _mediaDetailVC; }
    bool isHasOpenPage() const { return _isHasOpenPage; }
    int itemCountPerLine() const { return itemCountPerLine_; }
    kit::OperationQueue* queue() const { return queue_.get(); }
    // The rows in sight.
    std::vector<std::shared_ptr<KvFolderCell>> visibleRows() const;

protected:
    // itemType 4 (singers, list id "102") or 5 (albums, list id "103").
    LocalCategoryVC(int32_t itemType, const char* listId) : itemType_(itemType), listId_(listId) {}

private:
    bool isAlbumPage() const { return itemType_ == kKvFolderDeviceAlbum; }
    std::shared_ptr<LocalCategoryVC> me() { return std::static_pointer_cast<LocalCategoryVC>(selfPtr()); }
    // The songs under the tile's key in the library's grouping now.
    LvIPodMediaMgr::SongArray songsOf(const KvFolder& tile) const;
    // The key a cover found by these names belongs to.
    std::string keyOfNames(const std::optional<std::string>& artist, const std::optional<std::string>& album) const;
    // The tile takes the cover (when it is still shown) and the visible tiles of that key redraw.
    void applyCover(const KvFolderPtr& tile, const std::string& key, const kit::ImagePtr& cover);
    void detachOperations();

    const int32_t itemType_;
    const char* const listId_;
    std::vector<KvFolderPtr> itemsArray_;
    std::vector<KvFolderPtr> _imageLimitArray;
    std::shared_ptr<kit::TableView> _contentTable;
    std::shared_ptr<MediaDetailViewController> _mediaDetailVC;
    bool _isHasOpenPage = false;
    int itemCountPerLine_ = 5;
    int _orientation = 0;
    std::weak_ptr<MyListViewController> parent_;
    std::unique_ptr<kit::OperationQueue> queue_;
    std::vector<kit::Observation> observations_;

    std::mutex buildLock_;
    std::optional<std::vector<KvFolderPtr>> built_;  // guarded by buildLock_
};
