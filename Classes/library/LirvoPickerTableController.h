#pragma once
// The song picker's page: the songs of one source at a time ("本地歌曲", the device's songs with
// the finished downloads, or "下载歌曲", the finished downloads), switched by "来源" through a
// small chooser in a popover. A tap chooses a song for good; songs the list already holds show
// as chosen and are never handed on. "完成" hands the new choices of both sources, the shown
// source first and each song once, to the container with the list's name. Entering the
// background closes an open chooser. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/SongDetail.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "player/IPodMusicInfoItem.h"
#include "shell/PopTableController.h"

class LirvoPickerNavController;

class LirvoPickerTableController : public kit::ViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate,
                                   public PopTableViewDelegate {
public:
    static constexpr double kRowHeight = 42;
    static constexpr const char* kCellIdentifier = "pickerCell";
    static constexpr kit::Size kChooserSize{200, 100};
    enum Source : int { kLocal = 0, kDownloads = 1 };

    // A page for the list of that name.
    static std::shared_ptr<LirvoPickerTableController> initWithTitle(const std::string& listName);
    ~LirvoPickerTableController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // Actions: "来源", "完成" (sender: whether a control sent it), the chooser's row.
    void selectMusicList();
    void finishAddMusic(bool sender = true);
    void selectedNumber(int index) override;
    // Rebuilds the rows of the shown source.
    void refreshMusicList();

    // Table contents.
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;

    // Properties.
    const std::vector<SongDetailWithImagePtr>& songArray() const { return songArray_; }
    const std::string& listName() const { return listName_; }
    void setListName(std::string name) { listName_ = std::move(name); }
    std::shared_ptr<LirvoPickerNavController> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<LirvoPickerNavController> p) { parent_ = std::move(p); }
    const std::vector<IPodMusicInfoItemPtr>& defaultIPodArray() const { return defaultIPodArray_; }
    // The songs the list already holds.
    void setDefaultIPodArray(std::vector<IPodMusicInfoItemPtr> songs) { defaultIPodArray_ = std::move(songs); }
    void setHasOwnedItems(std::vector<IPodMusicInfoItemPtr> songs) { setDefaultIPodArray(std::move(songs)); }
    int currSourceListType() const { return currSourceListType_; }

    // Views, for the tests.
    kit::TableView* contentTable() const { return _contentTable.get(); }
    kit::Label* titleLbl() const { return titleLbl_.get(); }
    kit::ImageView* navbar() const { return navbar_.get(); }
    kit::Button* leftButtonView() const { return leftButtonView_.get(); }
    kit::Button* rightButtonView() const { return rightButtonView_.get(); }
    const std::shared_ptr<kit::PopoverController>& popController() const { return popController_; }

private:
    std::shared_ptr<LirvoPickerTableController> me() {
        return std::static_pointer_cast<LirvoPickerTableController>(selfPtr());
    }
    // The songs of the rows that are chosen and not in the list, in row order.
    std::vector<IPodMusicInfoItemPtr> newChoices() const;
    std::shared_ptr<kit::Button> makeButton(const char* title, const char* picture, const char* label,
                                            std::function<void(LirvoPickerTableController&)> action);
    void closeChooser(bool animated);

    std::vector<SongDetailWithImagePtr> songArray_;
    std::string listName_;
    std::weak_ptr<LirvoPickerNavController> parent_;
    std::shared_ptr<kit::TableView> _contentTable;
    std::shared_ptr<kit::ImageView> navbar_;
    std::shared_ptr<kit::Label> titleLbl_;
    std::shared_ptr<kit::PopoverController> popController_;
    std::shared_ptr<kit::Button> leftButtonView_, rightButtonView_;
    int currSourceListType_ = kLocal;
    std::vector<IPodMusicInfoItemPtr> defaultIPodArray_;
    std::vector<IPodMusicInfoItemPtr> dlHistroySelectArray_;
    std::vector<IPodMusicInfoItemPtr> localHistroySelectArray_;
    int _orientation = 0;
    kit::Observation backgroundObservation_;
};
