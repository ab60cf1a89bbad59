#pragma once
// The list dialog of one music-video collection. It fetches nothing itself: its opener, the data
// source, asks for each page of 30 and feeds the answer in (setDirID, setMVSum,
// appendMVListArray, or requestFailure); the dialog keeps the videos in load order, shows the
// collection's total as its info line, and reports a failed page as a toast over loaded videos or
// in its error panel, whose reload asks the opener again. Rows of two tiles; a pull past the end
// asks for the next page until every video is loaded; the visible tiles' covers load through a
// queue of picture operations, and a touched cover plays its video.
// Main thread only: the opener's answers and the picture operations' reports arrive on the main
// run loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/Parser/MVItem.h"
#include "kit/core/OperationQueue.h"
#include "online/KvMV.h"
#include "online/MVCell.h"
#include "online/MVListViewDataSource.h"
#include "online/SongListDialog.h"
#include "player/ImageLoaderOperation.h"
#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"
#include "shell/RefreshBottomView.h"

class MVListVC : public SongListDialog,
                 public kit::TableViewDataSource,
                 public kit::TableViewDelegate,
                 public RefreshBottomDelegate,
                 public ImageLoaderOperationDelegate,
                 public MVCellViewDelegate {
public:
    static constexpr int kMaxPictureLoads = 6;
    static constexpr const char* kLoadingTip = "正在获取MV列表";
    static constexpr const char* kReloadTip = "正在获取歌曲列表";

    static std::shared_ptr<MVListVC> create();
    ~MVListVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // The base's layout, then (on the first layout or a turn across classes) the two panels.
    void reLayout(int orientation, double duration);

    // ---- What the opener feeds in ----
    const std::string& dirID() const { return dirID_; }
    void setDirID(std::string id) { dirID_ = std::move(id); }
    // The collection's total as the server gave it (0 while unknown), shown as "%d首MV".
    void setMVSum(int32_t sum);
    int32_t getMVSum() const { return sum_; }
    // A page of videos: the waiting ends and each becomes a tile, in order.
    void appendMVListArray(const std::vector<std::shared_ptr<MVItem>>& items);
    // The page failed: a toast over loaded videos, else the error panel with the text.
    void requestFailure(const std::string& text);
    // Not retained.
    std::weak_ptr<MVListViewDataSource> mvListDataDelegate() const { return mvListDataDelegate_; }
    void setMvListDataDelegate(std::weak_ptr<MVListViewDataSource> d) { mvListDataDelegate_ = std::move(d); }

    // The error panel's reload: the indicator again, and the opener asked for the page again.
    void requestFirstPage();
    // The awaited page is in (or failed): the footer goes back to rest.
    void finishLoadViewData();

    // ---- Rows, the footer, covers, touches ----
    int numberOfRowsInSection(kit::TableView* table, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override {
        return MVCell::kRowHeight;
    }
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
    void refreshBottomDidTriggerRefresh(RefreshBottomView* footer) override;
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return _reloading; }
    void imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<kit::ImageData>& image,
                              int32_t errorCode) override;
    void handleMVOpened(const std::shared_ptr<MVItem>& item) override;
    void requestVisibleFolderImages();
    void resetOperationQueue();
    void resizeBottomRefreshViewPos();

    // Offered and unused: replace every tile, the empty-list tip, a footer tip, a row selection
    // and the long press.
    void setMVListArray(std::vector<KvMVPtr> items);
    void requestNoMVList(const std::string& text);
    void setBottomViewUpdateTip(const std::string& tip);
    void selectRowAtIndexPath(const kit::IndexPath& ip);
    void handleLongPress(int gestureState) { (void)gestureState; }

    RefreshBottomView* refreshBottomView() const { return _refreshBottomView.get(); }
    kit::Label* listInfo() const { return _listInfo.get(); }
    kit::OperationQueue* queue() const { return queue_.get(); }

    const std::vector<KvMVPtr>& songArray() const { return songArray_; }
    int getArraySize() const { return int(songArray_.size()); }
    bool isReloading() const { return _reloading; }
    ConnectErrorView* connectErrorView() const { return _connectErrorView.get(); }
    ContentTipView* contentTipView() const { return _contentTipView.get(); }

private:
    MVListVC() = default;
    void dropFooter();
    void detachOperations();
    std::shared_ptr<MVListVC> me() { return std::static_pointer_cast<MVListVC>(selfPtr()); }

    std::vector<KvMVPtr> songArray_;
    int32_t sum_ = 0;
    std::string dirID_;
    std::shared_ptr<ConnectErrorView> _connectErrorView;
    std::shared_ptr<ContentTipView> _contentTipView;
    std::shared_ptr<RefreshBottomView> _refreshBottomView;
    std::unique_ptr<kit::OperationQueue> queue_;
    bool _reloading = false;
    std::weak_ptr<MVListViewDataSource> mvListDataDelegate_;
    int _orientation = 0;
};
