#pragma once
// A grid page of the local song lists: one tile for the device's songs, one for the downloads and
// one per user list, between an empty row above and one below. A tile opens its songs (the song
// page, or the download lists) or plays its whole list from the first song; in edit mode the user
// lists show their delete marks. The user lists' covers come from the cover cache or the facade.
// No screen creates it: it is a sibling of the singer and album pages, pushing its pages through
// its parent.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class DownLoadListViewController;
class MediaDetailViewController;

class SongCategoryVC : public kit::ViewController,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate,
                       public FolderCellViewDelegate,
                       public Rotate3dAnimationDelegate {
public:
    static constexpr double kTopRowHeight = 53, kBottomRowHeight = 85;
    static constexpr double kCoverDelay = 0.1;
    static constexpr double kDeleteAnimation = 0.5;
    static constexpr int32_t kPictureMessage = 63;
    static constexpr const char* kEmptyCellIdentifier = "EmptyCell";

    ~SongCategoryVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // A new set of tiles: the device songs, the downloads and the user lists; the grid reloads.
    void loadSongListData();
    // Shows or hides the delete marks of the user lists.
    void setEditState(bool editing);
    // Whether there is a user list to edit.
    bool isCanEdit() const { return itemsArray_.size() > 2; }
    // A new user list's tile at the end (only once tiles exist), asking for its cover.
    void addUserItemWithName(const std::string& name, int32_t songNum);
    void requestNewCreateItemAlbum();
    void calculateSelected();

    // Covers of the user lists: the cover cache, or else the facade.
    void requestVisibleFolderImages();
    void requestPicInItemSync(const KvFolderPtr& tile);
    void handleRequestImages(const kit::Notification& n);

    // The tile rows.
    void handleFolderOpened(const KvFolderPtr& tile) override;
    void handleFolderSelected(const KvFolderPtr& tile) override;
    void handleFolderDeleted(const KvFolderPtr& tile) override;
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& page) override;

    // The table.
    int numberOfRowsInSection(kit::TableView*, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    void scrollViewDidEndDragging(kit::ScrollView&, bool decelerate) override {
        if (!decelerate) requestVisibleFolderImages();
    }
    void scrollViewDidEndDecelerating(kit::ScrollView&) override { requestVisibleFolderImages(); }

    // The section screen that pushes the pages; not retained.
    std::shared_ptr<SectionScreen> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<SectionScreen> p) { parent_ = std::move(p); }

    // State, for the tests.
    const std::vector<KvFolderPtr>& itemsArray() const { return itemsArray_; }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    const std::shared_ptr<MediaDetailViewController>& mediaDetailVC() const { return _mediaDetailVC; }
    const std::shared_ptr<DownLoadListViewController>& dlListView() const { return _dlListView; }
    bool isHasOpenPage() const { return _isHasOpenPage; }
    bool isHasOpenDown() const { return _isHasOpenDown; }
    int itemCountPerLine() const { return itemCountPerLine_; }

private:
    std::shared_ptr<SongCategoryVC> me() { return std::static_pointer_cast<SongCategoryVC>(selfPtr()); }
    void reloadGrid();

    std::vector<KvFolderPtr> itemsArray_;
    std::shared_ptr<kit::TableView> _contentTable;
    std::shared_ptr<MediaDetailViewController> _mediaDetailVC;
    std::shared_ptr<DownLoadListViewController> _dlListView;
    bool _isHasOpenPage = false;
    bool _isHasOpenDown = false;
    int itemCountPerLine_ = 5;
    int _orientation = 0;
    std::weak_ptr<SectionScreen> parent_;
    std::vector<kit::Observation> observations_;
};
