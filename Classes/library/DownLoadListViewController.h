#pragma once
// The download lists: the finished downloads ("已下载", shown first) and the unfinished ones
// ("下载中"), switched by two tab buttons. Every row is read from the download manager when the
// table asks; the dialog keeps no copy of the lists. A tap on a finished song plays all finished
// songs from that row as the list "下载歌曲"; a tap on an unfinished one starts or pauses it; a
// swipe or edit mode deletes a download with its file (a finished one also leaves the list the
// engine plays). The info line counts both lists.
// Main thread only: the download and player notifications arrive on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "library/DownloadLabel.h"
#include "online/SongListDialog.h"
#include "player/DownloadTask.h"

class MusicInfoCell;

class DownLoadListViewController : public SongListDialog,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
public:
    static constexpr double kRowHeight = 45;
    static constexpr const char* kListTitle = "下载歌曲";
    static constexpr const char* kListId = "105";
    static constexpr int32_t kListType = 2;

    DownLoadListViewController();
    ~DownLoadListViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // 0 the finished downloads, 1 the unfinished ones; restyles the tabs, does not reload.
    void setDownloadListType(int32_t type);
    int32_t getDownloadListType() const { return dlListType_; }
    void showFinishTask();
    void showUnfinishTask();
    void onEdit();
    void onDone();
    // The list's name, whatever the title shows.
    std::string getSongListName() const { return kListTitle; }
    // The badges and the info line "%d首" of both lists.
    void refreshNewTaskLable();

    // The record of a downloaded song (nil for no task); the one the engine plays from the list
    // also carries the address and size.
    static LvMediaInfoPtr getMediaInfoWithDownloadTask(const DownloadTaskPtr& task);
    static LvMediaInfoPtr getPlayableMediaInfo(const DownloadTaskPtr& task);
    // The finished downloads as the list the engine plays, in their stored order.
    static std::vector<LvMediaInfoPtr> finishedDownloadsList();
    void updateDownloadCell(MusicInfoCell& cell, const DownloadTaskPtr& task);

    // Notifications.
    void refreshDownloadingList(const kit::Notification& n);
    void refreshDownloadList_finishEvent(const kit::Notification& n);
    void refreshDownloadList_deleteEvent(const kit::Notification& n);
    void handlePlayingChangeNotify(const kit::Notification& n);

    // Table contents.
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    bool answersCommitEditing(kit::TableView*) override { return true; }
    void commitEditingStyle(kit::TableView*, kit::TableViewCellEditingStyle style, const kit::IndexPath& ip) override;
    std::optional<kit::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override {
        return kit::TableViewCellEditingStyle::Delete;
    }
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(kit::TableView*,
                                                                                const kit::IndexPath&) override {
        return std::string(" 删除 ");
    }
    void willBeginEditingRowAtIndexPath(kit::TableView* table, const kit::IndexPath&) override;

    DownloadLabel* dlFinishButton() const { return dlFinishButton_.get(); }
    DownloadLabel* dlUnFinishButton() const { return dlUnFinishButton_.get(); }
    kit::Button* editButton() const { return editButton_.get(); }
    kit::Button* doneButton() const { return doneButton_.get(); }
    kit::Label* listInfo() const { return _listInfo.get(); }

private:
    std::shared_ptr<DownLoadListViewController> me() {
        return std::static_pointer_cast<DownLoadListViewController>(selfPtr());
    }
    void registerNotification();
    void unRegisterNotification();
    // The list shown now.
    const std::vector<DownloadTaskPtr>& shownTasks() const;

    int32_t dlListType_ = 0;
    std::shared_ptr<DownloadLabel> dlFinishButton_, dlUnFinishButton_;
    std::shared_ptr<kit::Button> editButton_, doneButton_;
    int _orientation = 0;
    std::vector<kit::Observation> observations_;
};
