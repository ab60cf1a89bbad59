#pragma once
// The music-video list's rows: two tiles each, a tile showing one video's cover with the play
// mark, its name, singer, and duration with size. A touch that ends on the cover opens the video
// through the list (MVCellViewDelegate). Main thread only.
#include <memory>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "online/KvMV.h"
#include "shell/TileRowCell.h"

class MVCellViewDelegate {
public:
    virtual ~MVCellViewDelegate() = default;
    virtual void handleMVOpened(const std::shared_ptr<MVItem>& /*item*/) {}
};

class MVCellView : public kit::View {
public:
    explicit MVCellView(const kit::Rect& frame);

    void setMVCellViewWithData(KvMVPtr item, int interfaceOrientation, std::weak_ptr<MVCellViewDelegate> delegate);
    // The row's way in: the tile keeps the orientation it was last given.
    void setFolderViewWithData(KvMVPtr item, std::weak_ptr<MVCellViewDelegate> delegate) {
        setMVCellViewWithData(std::move(item), orientation_, std::move(delegate));
    }
    void renderViews();
    void redrawImage(const std::shared_ptr<kit::ImageData>& image);
    const KvMVPtr& mvItem() const { return mvItem_; }
    void setMvItem(KvMVPtr item) { mvItem_ = std::move(item); }
    const KvMVPtr& folder() const { return mvItem_; }
    void setOrientation(int o) { orientation_ = o; }
    // Where a tile would lie in a grid laid out flat; nothing uses it.
    static kit::Rect calculateRealRectWithIndex(int index, double offset, int orientation);

    kit::ImageView* defaultView() const { return defaultView_.get(); }
    kit::ImageView* iconView() const { return iconView_.get(); }
    kit::ImageView* selectView() const { return selectView_.get(); }
    kit::Label* line1Lbl() const { return line1Lbl_.get(); }
    kit::Label* line2Lbl() const { return line2Lbl_.get(); }
    kit::Label* line3Lbl() const { return line3Lbl_.get(); }

    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;

private:
    std::shared_ptr<kit::ImageView> defaultView_, iconView_, selectView_;
    std::shared_ptr<kit::Label> line1Lbl_, line2Lbl_, line3Lbl_;
    KvMVPtr mvItem_;
    std::weak_ptr<MVCellViewDelegate> delegateVC_;
    int orientation_ = 0;
};

class MVCell : public TileRowCell<MVCellView, KvMV, MVCellViewDelegate> {
public:
    static constexpr const char* kReuseIdentifier = "MVList";
    static constexpr double kRowHeight = 115;

    MVCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);
    void setCellWithData(const std::vector<KvMVPtr>* items, int line, int interfaceOrientation,
                         std::weak_ptr<MVCellViewDelegate> delegate);
    std::vector<KvMVPtr> getFolderArray() const { return models(); }
    // The tile showing the video redraws its cover.
    void setNeedDisplay(const KvMVPtr& item);
};
