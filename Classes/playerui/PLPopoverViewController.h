#pragma once
// The current-list pop-up: the play engine's list under its title, the playing song marked, a
// tapped row played. It is built anew each time the panel opens it; the rows stay as built while
// it is open and only the playing marks follow the player's state.
#include <memory>
#include <vector>

#include "LvModel/SongDetail.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

class UIPopupBoxViewController;
class LvMediaInfo;

class PLPopoverViewController : public kit::ViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate {
public:
    PLPopoverViewController() = default;
    explicit PLPopoverViewController(const kit::Rect& frame) : viewRect_(frame) {}
    ~PLPopoverViewController() override;

    std::weak_ptr<UIPopupBoxViewController> popupBox() const { return popupBox_; }
    void setPopupBox(std::weak_ptr<UIPopupBoxViewController> box) { popupBox_ = std::move(box); }
    const std::vector<SongDetailWithImagePtr>& songsArray() const { return songsArray_; }
    void setSongsArray(std::vector<SongDetailWithImagePtr> songs) { songsArray_ = std::move(songs); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    void registeNotification();
    void unregisteNotification();
    void handle_PlayingChangeNotify(const kit::Notification& n);

    int numberOfSectionsInTableView(kit::TableView* table) override;
    int numberOfRowsInSection(kit::TableView* table, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;

    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::TableView* contentTable() const { return contentTable_.get(); }

    // Whether a row is the engine's song: by id, and for downloaded rows also by quality.
    static bool matches(const SongDetailWithImage& row, const LvMediaInfo& playing);

private:
    std::weak_ptr<UIPopupBoxViewController> popupBox_;
    kit::Rect viewRect_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::TableView> contentTable_;
    std::vector<SongDetailWithImagePtr> songsArray_;
    kit::Observation stateObservation_;
};
