#pragma once
// Radio-channel tiles and their rows: each tile shows one KvRadioFolder (the channel's picture and
// name; the chosen channel on its own background with the on-air mark), and tells the radio page
// through RadioCellViewDelegate when a channel is tapped. A row holds six tiles (four used in
// portrait) of 157 x 125.
#include <memory>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "shell/TileRowCell.h"

using KvRadioFolderPtr = std::shared_ptr<KvRadioFolder>;

// The radio page; the call is optional.
class RadioCellViewDelegate {
public:
    virtual ~RadioCellViewDelegate() = default;
    virtual void handleFolderOpened(const KvRadioFolderPtr& /*folder*/) {}
};

class KvRadioCellView : public kit::View {
public:
    // Where a touch must end to open the channel, in the tile's own coordinates.
    static inline const kit::Rect kOpenZone{0, 15, 157, 115};

    explicit KvRadioCellView(const kit::Rect& frame);

    // Keeps the model (nil for an empty slot) and the delegate (not retained), then shows them.
    void setFolderViewWithData(KvRadioFolderPtr folder, std::weak_ptr<RadioCellViewDelegate> delegate);
    const KvRadioFolderPtr& folder() const { return folder_; }
    void setFolder(KvRadioFolderPtr folder) { folder_ = std::move(folder); }
    void redrawImage(kit::ImagePtr image) { iconView_->setImage(std::move(image)); }

    kit::ImageView* defaultView() const { return defaultView_.get(); }
    kit::ImageView* iconView() const { return iconView_.get(); }
    kit::Label* line1Lbl() const { return line1Lbl_.get(); }
    kit::ImageView* selectView() const { return selectView_.get(); }

    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesCancelled(const kit::TouchSet& touches, const kit::Event& event) override { View::touchesCancelled(touches, event); }

private:
    void renderViews();

    std::weak_ptr<RadioCellViewDelegate> delegateVC_;
    std::shared_ptr<kit::ImageView> defaultView_, iconView_, selectView_;
    std::shared_ptr<kit::Label> line1Lbl_;
    KvRadioFolderPtr folder_;
};

class KvRadioCell : public TileRowCell<KvRadioCellView, KvRadioFolder, RadioCellViewDelegate> {
public:
    KvRadioCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    const std::vector<std::shared_ptr<KvRadioCellView>>& radioViews() const { return tileViews(); }
    std::vector<KvRadioFolderPtr> getRadioArray() const { return models(); }
};
