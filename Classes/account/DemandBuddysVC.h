#pragma once
// The buddy list, first screen of the dedication flow: the user's buddy groups as sections that
// open and close under their headers ("最近点歌", the buddies dedicated to before, first when
// the server says the user has sent dedications). A group's buddies load when it is opened; face
// pictures are fetched lazily (the first rows when a group arrives, the rows in sight when
// scrolling stops, each buddy once at a time). Choosing a buddy hands it to the container, which
// pushes the message page.
//
// Main thread only: the dedication manager answers through handleResut and face pictures come
// through "IconNotification", both on the main run loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/DemandSongVCDelegate.h"
#include "account/KvGroup.h"
#include "account/OrderSongDelegate.h"
#include "account/SectionHeaderView.h"
#include "account/SectionInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "shell/ConnectErrorView.h"
#include "shell/IndicatorView.h"

class DemandBuddysVC : public kit::ViewController,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate,
                       public SectionHeaderViewDelegate,
                       public OrderSongDelegate {
public:
    // The group id of the recent buddies.
    static constexpr const char* kRecentGroupId = "resent";
    static constexpr int kNoOpenSection = 2147483647;
    // Face pictures asked when a group's buddies arrive: the first 50, the first 20 of the recent group.
    static constexpr size_t kFirstFaces = 50, kFirstRecentFaces = 20;

    // The list for a song: the close button, the song's name as title, registered with the
    // dedication manager.
    static std::shared_ptr<DemandBuddysVC> create(const LvMediaInfoPtr& media);
    // The same without a song or title; nothing uses it.
    static std::shared_ptr<DemandBuddysVC> create();
    ~DemandBuddysVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;

    void requestGroups();
    void requestAvailable();
    void handleResut(const OrderSongInfoPtr& info) override;
    // A text in the error panel while the list is empty, else a toast; nil does nothing.
    void showErrorTip(const std::optional<std::string>& text);
    void refreshGroups();
    void refreshGroupById(const KvGroupPtr& group);
    void updateGroups(const std::vector<kit::IndexPath>& rows);
    void requestHeaderIconByBuddy(const KvBuddyPtr& buddy);
    void responseHeaderIcon(const kit::Notification& n);
    void close();

    // Table.
    int numberOfSectionsInTableView(kit::TableView*) override;
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return 60.0; }
    std::optional<double> heightForHeaderInSection(kit::TableView*, int) override { return 42.0; }
    kit::ViewPtr viewForHeaderInSection(kit::TableView* table, int section) override;
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    // Scrolling that stops asks the faces of the buddy rows in sight.
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    void sectionHeaderViewSectionOpened(SectionHeaderView* header, int section) override;
    void sectionHeaderViewSectionClosed(SectionHeaderView* header, int section) override;

    std::shared_ptr<DemandSongVCDelegate> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<DemandSongVCDelegate> p) { parent_ = std::move(p); }
    const std::vector<KvGroupPtr>& groups() const { return groups_; }
    void setGroups(std::vector<KvGroupPtr> g) { groups_ = std::move(g); }
    const LvMediaInfoPtr& musicInfo() const { return musicInfo_; }
    void setMusicInfo(LvMediaInfoPtr m) { musicInfo_ = std::move(m); }
    const std::vector<SectionInfoPtr>& sectionInfoArray() const { return sectionInfoArray_; }
    int openSectionIndex() const { return openSectionIndex_; }
    void setOpenSectionIndex(int i) { openSectionIndex_ = i; }
    int uniformRowHeight() const { return rowHeight_; }
    void setUniformRowHeight(int h) { rowHeight_ = h; }
    double initialPinchHeight() const { return initialPinchHeight_; }
    void setInitialPinchHeight(double h) { initialPinchHeight_ = h; }
    const std::optional<kit::IndexPath>& pinchedIndexPath() const { return pinchedIndexPath_; }
    void setPinchedIndexPath(std::optional<kit::IndexPath> ip) { pinchedIndexPath_ = ip; }

    kit::TableView* buddyTableView() const { return _buddyTableView.get(); }
    IndicatorView* activityView() const { return _activityView.get(); }
    ConnectErrorView* connectErrorView() const { return _connectErrorView.get(); }
    bool isHaveRequest() const { return _isHaveRequest; }
    bool isHaveClickSelected() const { return _isHaveClickSelected; }

private:
    DemandBuddysVC() = default;
    std::shared_ptr<DemandBuddysVC> me() { return std::static_pointer_cast<DemandBuddysVC>(selfPtr()); }
    void makeCloseButton();
    // Shows the indicator with the tip of a request on its way, unless the list shows groups.
    void showRequestWaiting();
    // A group for an answered messenger group: a row per buddy, the first `faces` faces asked.
    KvGroupPtr groupOfAnswer(const KivoGroupPtr& answered, size_t faces);
    // Replaces the group with that id at its place; answers whether one was there.
    bool replaceGroup(const std::string& groupId, const KvGroupPtr& group);
    void askVisibleFaces();
    void toast(const std::string& text);

    std::shared_ptr<kit::TableView> _buddyTableView;
    std::weak_ptr<DemandSongVCDelegate> parent_;
    std::shared_ptr<IndicatorView> _activityView;
    bool _isHaveRequest = false;
    bool _isHaveClickSelected = false;
    std::shared_ptr<ConnectErrorView> _connectErrorView;
    std::vector<KvGroupPtr> groups_;
    LvMediaInfoPtr musicInfo_;
    std::vector<SectionInfoPtr> sectionInfoArray_;
    std::optional<kit::IndexPath> pinchedIndexPath_;
    int rowHeight_ = 0;
    int openSectionIndex_ = kNoOpenSection;
    double initialPinchHeight_ = 0;
    kit::Observation iconObservation_;
};
