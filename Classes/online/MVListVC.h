#pragma once
// The list dialog of one music-video collection. It fetches nothing itself: its opener, the data
// source, asks for each page of 30 and feeds the answer in (setDirID, setMVSum,
// appendMVListArray, or requestFailure); the dialog keeps the videos in load order, shows the
// collection's total as its info line, and reports a failed page as a toast over loaded videos or
// in its error panel, whose reload asks the opener again.
// Main thread only: the opener's answers arrive on the main run loop.
#include <memory>
#include <string>
#include <vector>

#include "Utils/Parser/MVItem.h"
#include "online/KvMV.h"
#include "online/MVListViewDataSource.h"
#include "online/SongListDialog.h"
#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"

class MVListVC : public SongListDialog {
public:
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
    void finishLoadViewData() { _reloading = false; }

    const std::vector<KvMVPtr>& songArray() const { return songArray_; }
    int getArraySize() const { return int(songArray_.size()); }
    bool isReloading() const { return _reloading; }
    ConnectErrorView* connectErrorView() const { return _connectErrorView.get(); }
    ContentTipView* contentTipView() const { return _contentTipView.get(); }

private:
    MVListVC() = default;
    std::shared_ptr<MVListVC> me() { return std::static_pointer_cast<MVListVC>(selfPtr()); }

    std::vector<KvMVPtr> songArray_;
    int32_t sum_ = 0;
    std::string dirID_;
    std::shared_ptr<ConnectErrorView> _connectErrorView;
    std::shared_ptr<ContentTipView> _contentTipView;
    bool _reloading = false;
    std::weak_ptr<MVListViewDataSource> mvListDataDelegate_;
    int _orientation = 0;
};
