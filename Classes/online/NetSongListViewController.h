#pragma once
// The paged online song list dialog: one online list (a chart, a singer's songs, an advert's
// list, a server list, a search result) shown page by page. It fetches nothing itself: its
// opener, the data source, sends each page's request and feeds the answer in (setDirID,
// setSongSum, appendSongListArray, or requestFailure / requestNoMusicList). A pull past the last
// row asks the opener for the next page until the rows reach the server's total; then the footer
// goes for good. A row plays the whole list from that song; its buttons download or dedicate the
// song. The row of the song the player plays under this list's title is marked.
// Main thread only: the answers and "ASStatusChangedNotification" arrive on the main run loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "online/NetSongListViewDataSource.h"
#include "online/SongListDialog.h"
#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"
#include "shell/RefreshBottomView.h"

class NetSongListViewController : public SongListDialog,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public RefreshBottomDelegate {
public:
    static constexpr const char* kLoadingTip = "正在获取歌曲列表";
    static constexpr const char* kCellIdentifier = "MusicInfoList";
    static constexpr double kRowHeight = 45;

    // The dialog with no rows, listening to the player's state (the platform's init).
    static std::shared_ptr<NetSongListViewController> create();
    ~NetSongListViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // The base's layout, then (on the first layout or a turn across classes) the footer and the
    // two panels.
    void reLayout(int orientation, double duration);

    // ---- What the opener feeds in ----
    // The server's total (0 while unknown): shown as "%d首歌曲"; once the rows reach a total above
    // 0 the footer goes.
    void setSongSum(int32_t sum);
    int32_t getSongSum() const { return sum_; }
    // A page of songs (nil adds nothing but still ends the loading).
    void appendSongListArray(const std::optional<std::vector<LvMediaInfoPtr>>& songs);
    // The page failed: a toast over the rows, or the error panel (whose reload asks again) when
    // there are none.
    void requestFailure(const std::string& text);
    // The list is empty: the tip panel when there are no rows, else nothing.
    void requestNoMusicList(const std::string& text);
    const std::string& dirID() const { return dirID_; }
    void setDirID(std::string id) { dirID_ = std::move(id); }
    // Not retained.
    std::weak_ptr<NetSongListViewDataSource> songListDataDelegate() const { return songListDataDelegate_; }
    void setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource> d) { songListDataDelegate_ = std::move(d); }

    // The error panel's reload: the indicator again, and the opener asked for the page again.
    void requestFirstPage();
    void finishLoadViewData();
    // Keeps the footer 40 points below the rows once they are taller than where it stands.
    void resizeBottomRefreshViewPos();
    // Marks the row of the song the player plays under this list, or none.
    void handlePlayingChangeNotify();
    // The row buttons (the row number); a number past the rows does nothing.
    void downloadAction(int row);
    void demandAction(int row);

    // Offered, called by no screen.
    void setSongListArray(const std::vector<LvMediaInfoPtr>& songs);
    void setBottomViewUpdateTip(const std::string& tip);
    void selectRowAtIndexPath(const kit::IndexPath& ip);
    int getArraySize() const { return int(songArray_.size()); }

    // The footer.
    void refreshBottomDidTriggerRefresh(RefreshBottomView* footer) override;
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return _reloading; }
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;

    // The rows.
    int numberOfRowsInSection(kit::TableView*, int) override { return int(songArray_.size()); }
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;

    // State, for the openers and the tests.
    const std::vector<LvMediaInfoPtr>& songArray() const { return songArray_; }
    bool isReloading() const { return _reloading; }
    RefreshBottomView* refreshBottomView() const { return _refreshBottomView.get(); }
    ConnectErrorView* connectErrorView() const { return _connectErrorView.get(); }
    ContentTipView* contentTipView() const { return _contentTipView.get(); }

private:
    NetSongListViewController() = default;
    std::shared_ptr<NetSongListViewController> me() {
        return std::static_pointer_cast<NetSongListViewController>(selfPtr());
    }
    // The end of a page's wait: loading over, the indicator and its tip gone.
    void endLoading();
    bool allLoaded() const { return sum_ > 0 && int32_t(songArray_.size()) >= sum_; }
    void dropFooter();
    void placePanels(bool portrait);
    LvMediaInfoPtr songAt(int row) const;

    std::vector<LvMediaInfoPtr> songArray_;
    int32_t sum_ = 0;
    std::string dirID_;
    std::weak_ptr<NetSongListViewDataSource> songListDataDelegate_;
    std::shared_ptr<RefreshBottomView> _refreshBottomView;
    bool _reloading = false;
    std::shared_ptr<ConnectErrorView> _connectErrorView;
    std::shared_ptr<ContentTipView> _contentTipView;
    int _orientation = 0;
    kit::Observation playerObservation_;
};
