#pragma once
// What the home page's recommended-song board and the music-video page's board share: pages of
// tiles side by side in a paging strip between two arrows, with a page indicator under them. A
// board is built from its cache of cover tasks, whole pages only (the tasks after the last full
// page are not shown); a page joins the strip when it first becomes the current page or a
// neighbour of it. Only the current page holds covers: each page change drops the neighbours'
// covers (their requests cancelled) and asks for the current page's. The arrows wrap around; a
// swipe of the strip, a tap on the indicator and the arrows change the page.
// Main thread only.
#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"
#include "shell/OrientationLayout.h"

// The cover handling every board page does alike for its tiles. A tile offers its task
// (`extraData`), whether it shows a cover (`gotImage`) and `setImage`; the task offers the cover
// task's members.
namespace board_covers {

template <class Tile>
void request(const std::vector<std::shared_ptr<Tile>>& tiles) {
    for (const auto& tile : tiles) {
        auto task = tile->extraData();
        if (!task || tile->gotImage()) continue;
        task->setDelegate(tile);
        if (task->getImage()) tile->showCover(task->getImage());
        else task->requestImage();
    }
}

template <class Tile>
void clear(const std::vector<std::shared_ptr<Tile>>& tiles) {
    for (const auto& tile : tiles) {
        if (auto task = tile->extraData()) {
            task->setDelegate({});
            task->cancelRequest();
        }
        tile->setImage(nullptr);
    }
}

template <class Tile>
void stop(const std::vector<std::shared_ptr<Tile>>& tiles) {
    for (const auto& tile : tiles) {
        auto task = tile->extraData();
        if (!task || !task->isRequestingImage()) continue;
        task->setDelegate({});
        task->cancelRequest();
    }
}

// The tasks of page `index` of `perPage` tiles.
template <class Task>
std::vector<std::shared_ptr<Task>> pageTasks(const std::vector<std::shared_ptr<Task>>& all, int index, int perPage) {
    const size_t first = std::min(all.size(), size_t(index) * size_t(perPage));
    const size_t last = std::min(all.size(), first + size_t(perPage));
    return {all.begin() + long(first), all.begin() + long(last)};
}

// A tile going away lets go of its task.
template <class Task>
void release(const std::shared_ptr<Task>& task) {
    if (!task) return;
    task->setDelegate({});
    task->cancelRequest();
}

}  // namespace board_covers

// One page of a board's tiles.
class BoardPageView : public kit::View {
public:
    using kit::View::View;
    // Every tile shows its task's item again (and hears its task again).
    virtual void refreshItems() = 0;
    // Tiles without a cover ask for it.
    virtual void requestImage() = 0;
    // Every tile drops its cover and its task's request.
    virtual void clearImage() = 0;
    // Running cover requests are dropped; the covers stay.
    virtual void stopRequestImage() = 0;
    // Places the tiles for the orientation.
    virtual void reLayout(int orientation) = 0;
};

// A page of tiles of one kind, each showing the item of its cover task and listening to it.
template <class Tile>
class TilePage : public BoardPageView {
public:
    using TaskPtr = std::decay_t<decltype(std::declval<Tile&>().extraData())>;

    explicit TilePage(const kit::Rect& frame) : BoardPageView(frame) {}
    // The tasks still asking lose their listener and their request.
    ~TilePage() override { board_covers::stop(tiles_); }

    const std::vector<std::shared_ptr<Tile>>& billboardItemArray() const { return tiles_; }
    void refreshItems() override {
        for (const auto& tile : tiles_) showItem(*tile);
    }
    void requestImage() override { board_covers::request(tiles_); }
    void clearImage() override { board_covers::clear(tiles_); }
    void stopRequestImage() override { board_covers::stop(tiles_); }

protected:
    // Tile i shows task i (as many as there are tiles).
    void bindTasks(const std::vector<TaskPtr>& tasks) {
        for (size_t i = 0; i < tasks.size() && i < tiles_.size(); ++i) {
            tiles_[i]->setExtraData(tasks[i]);
            showItem(*tiles_[i]);
        }
    }
    // Shows the tile's item; nothing without one.
    virtual void showTexts(Tile& tile) = 0;
    // Adds tile `index`: highlighted with the board's tile ground, its tap sent to `onTouch`.
    void addTile(const std::shared_ptr<Tile>& tile, int index, std::function<void(Tile*)> onTouch) {
        tile->setBackgroundImage(kit::Image::named("billbord_item_bg_hl.png"), kit::control_state::Highlighted);
        tile->setBackgroundImage(kit::Image::named("billbord_item_bg_hl.png"), kit::control_state::Selected);
        tile->addAction([onTouch](kit::Control* c) { onTouch(dynamic_cast<Tile*>(c)); }, kit::control_event::TouchUpInside);
        tile->setIndex(index);
        tiles_.push_back(tile);
        addSubview(tile);
    }

    std::vector<std::shared_ptr<Tile>> tiles_;

private:
    void showItem(Tile& tile) {
        const auto& task = tile.extraData();
        if (!task || !task->objectData()) return;
        showTexts(tile);
        task->setDelegate(std::static_pointer_cast<Tile>(tile.self()));
    }
};

// Where a board puts its views, in landscape and in portrait.
struct BoardLayout {
    kit::Rect loadedRoot;  // the root view before its first layout
    Place root, strip, leftArrow, rightArrow, indicator;
};

class PagedBoard : public kit::ViewController, public kit::ScrollViewDelegate {
public:
    static constexpr int kLeftArrowTag = 100150;
    static constexpr int kRightArrowTag = 100151;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void viewDidUnload() override;
    // Places the views and the pages when nothing was laid out yet or the turn crosses classes,
    // keeping the current page; always stores the orientation.
    void reLayout(int orientation, double duration);

    // With `rebuild`, or when no page exists yet, the pages are made again from the cache (none
    // when it is empty, the indicator then left as it was) and page 0 shows; otherwise the pages
    // stay and the current page shows again, its tiles refreshed.
    void refreshBillBoardPage(bool rebuild);
    void onLeftBtn();
    void onRightBtn();
    // Shows the indicator's current page: it and its neighbours join the strip and refresh, the
    // strip slides to it, the neighbours drop their covers and it asks for its own.
    void onChangePage();
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    int totalPage() const { return totalPage_; }
    kit::ScrollView* billBoardScrollView() const { return billBoardScrollView_.get(); }
    kit::PageControl* pageControl() const { return pageControl_.get(); }
    const std::vector<std::shared_ptr<BoardPageView>>& billBoardViewArray() const { return billBoardViewArray_; }

protected:
    PagedBoard(const BoardLayout& layout, int tilesPerPage) : layout_(layout), tilesPerPage_(tilesPerPage) {}
    // The number of tasks in the board's cache.
    virtual int cachedCount() const = 0;
    // Page `index` at `frame`, showing tasks index × tiles per page onwards, heard by the board.
    virtual std::shared_ptr<BoardPageView> makePage(int index, const kit::Rect& frame) = 0;
    int tilesPerPage() const { return tilesPerPage_; }

private:
    // Puts a page into the strip when it is not there yet, and refreshes it.
    void loadScrollViewWithPage(int page);
    void clearPageViews();
    bool isPage(int page) const { return page >= 0 && page < totalPage_ && page < int(billBoardViewArray_.size()); }
    kit::Size pageSize() const;
    void placeArrows(bool portrait);

    BoardLayout layout_;
    int tilesPerPage_;
    std::shared_ptr<kit::ScrollView> billBoardScrollView_;
    std::shared_ptr<kit::PageControl> pageControl_;
    std::shared_ptr<kit::Button> leftArrow_, rightArrow_;
    std::vector<std::shared_ptr<BoardPageView>> billBoardViewArray_;
    int totalPage_ = 0;
    int _orientation = 0;
};

