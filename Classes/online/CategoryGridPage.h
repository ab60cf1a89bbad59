#pragma once
// What the online tab's fetched tile pages (the hot singers and the radio channels) share: the
// page's view under the page bar, the grid table, the pull-down header that reloads the page, the
// spinner with its tip while the first answer is awaited, the grid's row count for the tiles per
// row of the orientation, and laying out again only when a turn crosses between portrait and
// landscape. Each page fills the rows with its own tile row and reacts to the header on its own.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "shell/OrientationLayout.h"
#include "shell/RefreshHeaderView.h"
#include "shell/SectionScreen.h"

class CategoryGridPage : public SectionPage,
                         public kit::TableViewDataSource,
                         public kit::TableViewDelegate,
                         public RefreshHeaderDelegate {
public:
    // What differs between the pages' grids.
    struct GridShape {
        kit::Rect loadedTable;     // the table's frame before the first layout
        Place table;               // the table's frame in each orientation
        int landscapePerRow;       // tiles per row in landscape (4 in portrait)
        double rowHeight;
        const char* activityTip;   // shown beside the spinner
    };

    void loadView() override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // The page's views for the orientation, when nothing was laid out yet or the turn crosses
    // classes, then the grid again; always stores the orientation.
    virtual void reLayout(int orientation, double duration);

    // The spinner turns and its tip shows; stopActvityTip hides both.
    void startActivityTip();
    void stopActvityTip();
    // A reload from the header ended: the header goes back to rest.
    virtual void finishLoadViewData();

    // The toast of a failed list of tiles (72 to 75); nullptr for any other code.
    static const char* listFailureText(int32_t code);
    // The text of a failed list of songs: 72, 73 and 74 have their own, any other code the
    // general one.
    static const char* songsFailureText(int32_t code);

    bool refreshHeaderDataSourceIsLoading(RefreshHeaderView*) override { return _loadingPrePage; }

    int numberOfRowsInSection(kit::TableView*, int) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override {
        return shape_.rowHeight;
    }

    int itemCountPerLine() const { return itemCountPerLine_; }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    RefreshHeaderView* refreshPrePageView() const { return _refreshPrePageView.get(); }
    kit::ActivityIndicatorView* activityView() const { return _activityView.get(); }
    kit::Label* activityTip() const { return _activityTip.get(); }
    bool isLoadingPrePage() const { return _loadingPrePage; }

protected:
    explicit CategoryGridPage(const GridShape& shape) : shape_(shape) {}
    // How many tiles the grid shows.
    virtual size_t tileCount() const = 0;
    // The page's own views for the orientation, after the shared ones (the footer of the
    // singers page).
    virtual void placeOwnViews(bool /*portrait*/) {}
    void reloadGrid();
    // Whether the player plays the list of that type under that title.
    static bool playsList(int32_t type, const std::string& title);
    // Marks each tile whose list the player plays and unmarks the others; answers whether a mark
    // is or was shown, so that the grid must be drawn again.
    template <class Tile>
    static bool markPlayingTiles(const std::vector<std::shared_ptr<Tile>>& tiles) {
        bool shown = false;
        for (const auto& tile : tiles) {
            const bool playing = playsList(tile->itemType(), tile->line1String());
            shown = shown || playing || tile->isSelected();
            tile->setIsSelected(playing);
        }
        return shown;
    }
    // The rows in sight, of the page's own row class.
    template <class Row>
    std::vector<std::shared_ptr<Row>> visibleRows() const {
        std::vector<std::shared_ptr<Row>> rows;
        if (!_contentTable) return rows;
        for (const auto& cell : _contentTable->visibleCells())
            if (auto row = std::dynamic_pointer_cast<Row>(cell)) rows.push_back(row);
        return rows;
    }

    std::shared_ptr<kit::TableView> _contentTable;
    std::shared_ptr<RefreshHeaderView> _refreshPrePageView;
    bool _loadingPrePage = false;
    std::shared_ptr<kit::ActivityIndicatorView> _activityView;
    std::shared_ptr<kit::Label> _activityTip;
    int itemCountPerLine_ = 0;
    int _orientation = 0;

private:
    GridShape shape_;
};
