#pragma once
// What the two tile rows share: a table row holding a fixed number of tile views side by side,
// which shows its slice of a grid's whole model array each time the grid fills it. The row keeps
// no data of its own beyond what its tiles show.
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

// Whether a touch on the tile has become a drag of the list the tile lies in. The tiles hand
// their touches on to that list so that it scrolls under the finger; a touch it took as a drag
// opens nothing when it ends.
inline bool dragsEnclosingList(const kit::View& tile) {
    for (const kit::View* v = tile.superview(); v; v = v->superview())
        if (auto* list = dynamic_cast<const kit::ScrollView*>(v)) return list->isDragging();
    return false;
}

// A tile grid's table: plain and clear, without separators or row selection (its tiles take the
// touches), fed and steered by its page.
template <class Page>
std::shared_ptr<kit::TableView> makeTileGridTable(const kit::Rect& frame, const std::shared_ptr<Page>& page) {
    auto table = kit::View::make<kit::TableView>(frame, kit::TableViewStyle::Plain);
    table->setBackgroundColor(kit::Color::clear());
    table->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    table->setAllowsSelection(false);
    table->setDataSource(std::weak_ptr<kit::TableViewDataSource>(page));
    table->setDelegate(std::weak_ptr<kit::TableViewDelegate>(page));
    return table;
}

// TileView offers setFolderViewWithData(model, delegate), folder() and redrawImage(image).
template <class TileView, class Model, class Delegate>
class TileRowCell : public kit::TableViewCell {
public:
    using ModelPtr = std::shared_ptr<Model>;
    // The grids dequeue their rows by this identifier.
    static constexpr const char* kReuseIdentifier = "FolderCell";

    // Fills the row `line` from the grid's models for the interface orientation. A nil array
    // changes nothing; a row past the end shows no tile but still keeps the delegate.
    void setCellWithData(const std::vector<ModelPtr>* models, int line, int interfaceOrientation,
                         std::weak_ptr<Delegate> delegate) {
        if (!models) return;
        for (auto& v : tileViews_) v->setHidden(true);
        orientation_ = interfaceOrientation;
        int perRow = kit::orientation::isPortrait(interfaceOrientation) ? portraitTiles_ : landscapeTiles_;
        size_t first = size_t(std::max(0, line)) * size_t(perRow);
        if (first < models->size()) {
            for (int i = 0; i < perRow && i < int(tileViews_.size()); ++i) {
                ModelPtr model = first + i < models->size() ? (*models)[first + i] : nullptr;
                tileViews_[i]->setFrame(tileFrame_(i, perRow));
                tileViews_[i]->setFolderViewWithData(model, delegate);
            }
        }
        delegateVC_ = std::move(delegate);
        setNeedsDisplay();
    }

    // The models the row's tiles show, in tile order.
    std::vector<ModelPtr> models() const {
        std::vector<ModelPtr> out;
        for (auto& v : tileViews_)
            if (v->folder()) out.push_back(v->folder());
        return out;
    }
    // Shows the model's new picture on the first tile that shows this very model.
    void redrawImage(const ModelPtr& model) {
        for (auto& v : tileViews_)
            if (model && v->folder() == model) return v->redrawImage(model->iconImage());
    }

    const std::vector<std::shared_ptr<TileView>>& tileViews() const { return tileViews_; }
    int orientation() const { return orientation_; }
    std::weak_ptr<Delegate> delegateVC() const { return delegateVC_; }

protected:
    // `count` tile views with empty frames; `tileFrame(i, perRow)` places tile i.
    TileRowCell(const std::string& reuseIdentifier, int count, int portraitTiles, int landscapeTiles,
                std::function<kit::Rect(int, int)> tileFrame)
        : TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier),
          portraitTiles_(portraitTiles),
          landscapeTiles_(landscapeTiles),
          tileFrame_(std::move(tileFrame)) {
        for (int i = 0; i < count; ++i) {
            auto v = kit::View::make<TileView>(kit::Rect{});
            tileViews_.push_back(v);
            contentView()->addSubview(v);
        }
    }

private:
    int portraitTiles_, landscapeTiles_;
    std::function<kit::Rect(int, int)> tileFrame_;
    std::weak_ptr<Delegate> delegateVC_;
    int orientation_ = 0;
    std::vector<std::shared_ptr<TileView>> tileViews_;
};
