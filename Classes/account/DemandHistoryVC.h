#pragma once
// The dedication history: the songs the user dedicated and received, as chat bubbles under one
// line per day, newest day first. Pages of 30 come from the dedication manager (the first when
// the dialog appears without rows, the next when the list is pulled past its end); a tap on a
// song bar plays the whole history from that song, or pauses and resumes it; edit mode and a
// swipe delete records on the server, and a deletion the server refuses brings the list back
// from its first page. Faces are asked for the first 30 records of each page and for the rows
// in sight when scrolling stops.
// Main thread only: answers come through the manager and the notifications "IconNotification",
// "ASStatusChangedNotification" and "OrderSongNotification", all on the main run loop.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KvDRecordCell.h"
#include "account/KvDemandRecord.h"
#include "account/OrderSongDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "online/NetSongListViewDataSource.h"
#include "online/SongListDialog.h"
#include "shell/RefreshBottomView.h"

class DemandHistoryVC : public SongListDialog,
                        public kit::TableViewDataSource,
                        public kit::TableViewDelegate,
                        public OrderSongDelegate,
                        public KvDRecordTouchDelegate,
                        public RefreshBottomDelegate {
public:
    static constexpr int kFooterTag = 103;
    static constexpr int32_t kPageSize = 30;

    // Made and registered with the dedication manager.
    static std::shared_ptr<DemandHistoryVC> create();
    ~DemandHistoryVC() override;

    // The day order: the later day first. Days compare by year, month and day as numbers when
    // all three parse, so "2012-10-1" comes before "2012-9-30"; keys that do not parse follow,
    // in descending literal order. Answers <0, 0 or >0 as `a` comes before, with or after `b`.
    static int timecompare(const std::string& a, const std::string& b);
    // The day of a date: its first three "-"-separated parts, or "00-00-00".
    static std::string dayKey(const std::optional<std::string>& date);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    void handleResut(const OrderSongInfoPtr& info) override;
    void handlePlayMedia(const LvMediaInfoPtr& media) override;
    void refreshBottomDidTriggerRefresh(RefreshBottomView* footer) override;
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return _isHaveRequest; }

    void configureSections(const std::vector<OrderSongRecordPtr>& records);
    void calCellHeight();
    void handle_SP_PlaybackStateChanged();
    // Answers YES only when it set a picture at once.
    bool requestHeaderIconByDRecord(const KvDemandRecordPtr& row);
    // Asks faces for the rows in sight (when a drag or a glide stops).
    void loadImagesForOnscreenRows();
    // The list's scrolling: the footer follows it; faces are asked when it stops.
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;
    void disableNextPageView(bool disable);
    void resizeBottomRefreshViewPos();
    void onEdit();
    void onDone();

    // Table contents.
    int numberOfSectionsInTableView(kit::TableView*) override;
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    kit::ViewPtr viewForHeaderInSection(kit::TableView*, int section) override;
    std::optional<double> heightForHeaderInSection(kit::TableView* table, int) override;
    // Editing.
    bool answersCommitEditing(kit::TableView*) override { return true; }
    void commitEditingStyle(kit::TableView* table, kit::TableViewCellEditingStyle style, const kit::IndexPath& ip) override;
    std::optional<kit::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override {
        return kit::TableViewCellEditingStyle::Delete;
    }
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override {
        return std::string(" 删除 ");
    }
    void willBeginEditingRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    void didEndEditingRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;

    // State, for the opener and the tests.
    const std::map<std::string, std::vector<KvDemandRecordPtr>>& groups() const { return groups_; }
    // The day keys in day order.
    std::vector<std::string> dayKeys() const;
    bool isHaveRequest() const { return _isHaveRequest; }
    bool isEditBegin() const { return _isEditBegin; }
    bool hasMore() const { return hasMore_; }
    int32_t howManyCells() const { return howManyCells_; }
    const std::optional<kit::IndexPath>& deleteIndexPath() const { return _deleteIndexPath; }
    RefreshBottomView* refreshNextPageView() const { return _refreshNextPageView.get(); }
    kit::Button* editButton() const { return editButton_.get(); }
    kit::Button* doneButton() const { return doneButton_.get(); }
    // Not retained; set by the opener, nothing calls it.
    void setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource> d) { _songListDataDelegate = std::move(d); }

private:
    DemandHistoryVC() = default;
    std::shared_ptr<DemandHistoryVC> me() { return std::static_pointer_cast<DemandHistoryVC>(selfPtr()); }
    // The row at a path, or nullptr outside the days.
    KvDemandRecordPtr rowAt(const kit::IndexPath& ip) const;
    void requestPage(int32_t from, int32_t to, bool isNew);
    // A deletion the server did not take: the list comes back from its first page.
    void reloadFromFirstPage();
    void responseHeaderIcon(const kit::Notification& n);
    void requestDeleteOrderSongCallBack(const kit::Notification& n);

    bool _isHaveRequest = false;
    bool _isEditBegin = false;
    std::shared_ptr<kit::Button> editButton_, doneButton_;
    std::shared_ptr<RefreshBottomView> _refreshNextPageView;
    std::weak_ptr<NetSongListViewDataSource> _songListDataDelegate;
    int _orientation = 0;
    std::optional<kit::IndexPath> _deleteIndexPath;
    std::map<std::string, std::vector<KvDemandRecordPtr>> groups_;
    bool hasMore_ = false;
    int32_t howManyCells_ = 0;
    std::vector<kit::Observation> observations_;
};
