#pragma once
// The song page of one local list: all the device's songs (list type 1, in index sections with
// an index at the right edge from 30 songs on), one of the user's own lists (3), the songs of one
// device singer (4) or of one device album (5). A tap plays the whole list from that song; the
// playing song is marked while its list plays; a song the device could not play shows red here
// and in every user list. On a user list the page also removes songs (edit mode or a swipe, " 移出
// ") and adds them through the song picker. It is opened from a tile of the local-music tab
// (folderItem) or from a tile model of the singer and album pages (kvfolder), and pushed on the
// tab's stack.
// Main thread only: the notifications it observes are posted on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "LvModel/SongDetail.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "library/CFolderItem.h"
#include "library/LirvoPickerNavController.h"
#include "shell/Rotate3dAnimationView.h"

// Told of the page's closing and of a scan it started; nothing in this program sets one.
class MediaDetailDelegate {
public:
    virtual ~MediaDetailDelegate() = default;
    virtual void closeCallBack() {}
    virtual void setSyncState(bool /*syncing*/) {}
};

class MediaDetailViewController : public Rotate3dAnimationView,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public ELirvoPickerNavControllerDelegate {
public:
    static constexpr int kBackgroundTag = 10002;
    static constexpr int kCloseButtonTag = 100100;
    // From this many device songs on, the page shows index sections.
    static constexpr size_t kSectionedFrom = 30;
    static constexpr double kRowHeight = 40, kHeaderHeight = 26;
    static constexpr const char* kSyncingTip = "正在同步，请稍候...";
    static constexpr const char* kCellIdentifier = "MusicInfoList";

    MediaDetailViewController();
    ~MediaDetailViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // Reloads the rows from the list of the page's type.
    void loadSongsArray();
    void loadLocalSongsArray();
    void loadUserSongsArray();
    void loadSingerCategoryArray();
    void loadAlbumCategoryArray();

    // Buttons.
    void onClose();
    void onEdit();
    void onDone();
    void onAdd();
    // Presents the song picker for the list of that name.
    void showPicker(const std::string& listName);
    // The song picker's answers: the picked songs are added to the list (saved, and to the
    // playing queue when the list plays); a cancel changes nothing.
    void didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked, const std::string& key) override;
    void lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) override;
    // Starts a scan of the device library (no control calls it).
    void onSyncMedia();

    // Notifications.
    void iPodMusicSyncFinish(const kit::Notification& n);
    void handle_PlayingChangeNotify(const kit::Notification& n);
    void playFailedNotify(const kit::Notification& n);

    // Table contents.
    int numberOfSectionsInTableView(kit::TableView*) override;
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    std::optional<std::string> titleForHeaderInSection(kit::TableView*, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(kit::TableView*) override;
    int sectionForSectionIndexTitleAtIndex(kit::TableView*, const std::string& title, int index) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeaderInSection(kit::TableView*, int section) override;
    kit::ViewPtr viewForHeaderInSection(kit::TableView*, int section) override;
    void didSelectRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    // Editing: user lists only.
    bool answersCommitEditing(kit::TableView*) override { return true; }
    void commitEditingStyle(kit::TableView*, kit::TableViewCellEditingStyle style, const kit::IndexPath& ip) override;
    std::optional<kit::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override;
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(kit::TableView*,
                                                                                const kit::IndexPath&) override {
        return std::string(" 移出 ");
    }
    void willBeginEditingRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override;

    // Properties.
    std::shared_ptr<MediaDetailDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MediaDetailDelegate> d) { delegate_ = std::move(d); }
    const kit::Rect& originalRect() const { return originalRect_; }
    void setOriginalRect(const kit::Rect& r) { originalRect_ = r; }
    int32_t listType() const { return listType_; }
    void setListType(int32_t t) { listType_ = t; }
    kit::ImageView* bgImageView() const { return bgImageView_.get(); }
    const CFolderItemPtr& folderItem() const { return folderItem_; }
    void setFolderItem(CFolderItemPtr item) { folderItem_ = std::move(item); }
    const KvFolderPtr& kvfolder() const { return kvfolder_; }
    void setKvfolder(KvFolderPtr folder) { kvfolder_ = std::move(folder); }
    const std::vector<SongDetailWithImagePtr>& songsArray() const { return songsArray_; }
    const std::vector<std::vector<SongDetailWithImagePtr>>& sectionsArray() const { return sectionsArray_; }
    kit::ImageView* iImage() const { return iImage_.get(); }
    std::shared_ptr<kit::ViewController> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<kit::ViewController> p) { parent_ = std::move(p); }

    // Views, for the opener and the tests.
    kit::TableView* listTable() const { return table_.get(); }
    kit::Label* listTitle() const { return listTitle_.get(); }
    kit::Label* listInfo() const { return listInfo_.get(); }
    kit::Label* tipLabel() const { return tipLabel_.get(); }
    kit::Button* editButton() const { return editButton_.get(); }
    kit::Button* doneButton() const { return doneButton_.get(); }
    kit::Button* addButton() const { return addButton_.get(); }
    bool isSyncronizing() const { return isSyncronizing_; }
    // Whether the rows stand in index sections.
    bool isSectioned() const { return sectioned_; }

protected:
    void animationStop() override;

private:
    std::shared_ptr<MediaDetailViewController> me() {
        return std::static_pointer_cast<MediaDetailViewController>(selfPtr());
    }
    void RegisteNotification();
    void UnregisteNotification();
    // The type of the tile or tile model the page came from.
    int32_t tileType() const;
    // The list's name: the tile model's caption, else the tile's name.
    std::string listName() const;
    kit::ImagePtr listPicture() const;
    // Rows from the items, in order, each with its index in the list.
    void makeRows(const std::vector<IPodMusicInfoItemPtr>& items);
    void showList(const std::string& title, size_t count, kit::ImagePtr picture);
    void buildSections();
    // The playing mark of the rows, by the engine's current song while the page's list plays.
    void applyPlayingMark();
    SongDetailWithImagePtr rowAt(const kit::IndexPath& ip) const;
    void showSyncing(bool syncing);

    std::weak_ptr<MediaDetailDelegate> delegate_;
    kit::Rect originalRect_;
    int32_t listType_ = 0;
    CFolderItemPtr folderItem_;
    KvFolderPtr kvfolder_;
    std::vector<SongDetailWithImagePtr> songsArray_;
    std::vector<std::vector<SongDetailWithImagePtr>> sectionsArray_;
    bool sectioned_ = false;
    bool isSyncronizing_ = false;
    std::weak_ptr<kit::ViewController> parent_;
    int _orientation = 0;

    std::shared_ptr<kit::ImageView> bgImageView_, iImage_;
    std::shared_ptr<kit::Label> listTitle_, listInfo_, tipLabel_;
    std::shared_ptr<kit::TableView> table_;
    std::shared_ptr<kit::Button> closeButton_, editButton_, doneButton_, addButton_;
    std::vector<kit::Observation> observations_;
};
