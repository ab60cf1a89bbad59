#pragma once
// List tiles and their rows: each tile shows one KvFolder (a server list, the dedication inbox, a
// local singer or album, a chart, an online singer) with its cover, two caption lines, the
// selection mark, the delete mark and the badge of unread dedications; the grid that owns the
// models sets their flags and hears taps through FolderCellViewDelegate. A row holds five tiles
// (four used in portrait) of 180 x 236.
#include <memory>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "shell/TileRowCell.h"

// The grid of list tiles; every call is optional.
class FolderCellViewDelegate {
public:
    virtual ~FolderCellViewDelegate() = default;
    virtual void handleFolderOpened(const KvFolderPtr& /*folder*/) {}
    virtual void handleFolderSelected(const KvFolderPtr& /*folder*/) {}
    virtual void handleFolderDeleted(const KvFolderPtr& /*folder*/) {}
};

class KvFolderCellView : public kit::View {
public:
    // Touch zones in the tile's own coordinates.
    static inline const kit::Rect kDeleteZone{146, 0, 34, 34};
    static inline const kit::Rect kSelectZone{128, 127, 40, 40};
    static inline const kit::Rect kOpenZone{12, 11, 156, 156};

    explicit KvFolderCellView(const kit::Rect& frame);

    // Keeps the model (nil for an empty slot) and the delegate (not retained), then shows them.
    void setFolderViewWithData(KvFolderPtr folder, std::weak_ptr<FolderCellViewDelegate> delegate);
    const KvFolderPtr& folder() const { return folder_; }
    void setFolder(KvFolderPtr folder) { folder_ = std::move(folder); }
    void redrawImage(kit::ImagePtr image) { iconView_->setImage(std::move(image)); }
    // The delete mark's action.
    void onDel();

    kit::ImageView* defaultView() const { return defaultView_.get(); }
    kit::ImageView* iconView() const { return iconView_.get(); }
    kit::Label* line1Lbl() const { return line1Lbl_.get(); }
    kit::Label* line2Lbl() const { return line2Lbl_.get(); }
    kit::ImageView* selectView() const { return selectView_.get(); }
    kit::Button* delBtn() const { return delBtn_.get(); }
    kit::ImageView* tipView() const { return tipView_.get(); }
    kit::Label* tipLbl() const { return tipLbl_.get(); }

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesCancelled(const kit::TouchSet& touches, const kit::Event& event) override;

private:
    void renderViews();

    std::weak_ptr<FolderCellViewDelegate> delegateVC_;
    std::shared_ptr<kit::ImageView> defaultView_, iconView_, selectView_, tipView_;
    std::shared_ptr<kit::Label> line1Lbl_, line2Lbl_, tipLbl_;
    std::shared_ptr<kit::Button> delBtn_;
    KvFolderPtr folder_;
};

class KvFolderCell : public TileRowCell<KvFolderCellView, KvFolder, FolderCellViewDelegate> {
public:
    KvFolderCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    const std::vector<std::shared_ptr<KvFolderCellView>>& folderViews() const { return tileViews(); }
    std::vector<KvFolderPtr> getFolderArray() const { return models(); }
};
