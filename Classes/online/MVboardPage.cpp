/*
 * Shows music videos as pages of tiles and opens the player for the one tapped. MVboardPage takes
 * its count and its tasks from the shared page cache, and for a page index it builds an
 * MVBoardView and gives it that page's slice. The tiles form a grid of three by two in landscape
 * and two by three in portrait, driven by the tables at the top. A tap goes from the tile to its
 * page view, then to the board, which asks the application delegate to present the video. Both
 * upward links are weak, so parents own children and not the reverse.
 */
#include "online/MVboardPage.h"

#include "online/MVPageCacheManager.h"
#include "shell/LirvoPadAppDelegate.h"

using namespace kit;

namespace {

// These numbers depend on kTileSize. The tile area is 3 x 310 = 930 by 2 x 134 = 268 in landscape
// and 2 x 333 = 666 by 3 x 172 = 516 in portrait. With a 47 wide strip on either side the widths
// come to 1024 and 760, and the 24 high strip below brings the heights to 292 and 540. Change the
// tile size and these must follow.
const BoardLayout kMVBoardLayout{
    {0, 270, 1024, 292},
    {{0, 214, 1024, 292}, {4, 220, 760, 540}},
    {{47, 0, 930, 268}, {47, 0, 666, 516}},
    {{0, 0, 47, 268}, {0, 0, 47, 516}},
    {{977, 0, 47, 268}, {713, 0, 47, 516}},
    {{0, 268, 1024, 24}, {0, 516, 760, 24}},
};

// Index 0 is landscape and index 1 portrait.
const Size kTileSize[] = {{310, 134}, {333, 172}};
// Measured within the tile. The places below are measured within this background, because those
// views are its subviews, so moving it carries them along.
const Place kBackgroundPlace{{49, 7, 211, 123}, {42, 16, 248, 139}};
const Place kCoverPlace{{6, 6, 199, 110}, {6, 6, 236, 125}};
// Ends flush with the bottom of the cover: 84 + 32 = 6 + 110 in landscape, 97 + 34 = 6 + 125 in
// portrait. Keep the two in step.
const Place kMaskPlace{{6, 84, 199, 32}, {6, 97, 236, 34}};
const Place kPlayMarkPlace{{5, 81, 40, 40}, {8, 95, 40, 40}};
const Place kNamePlace{{42, 93, 96, 20}, {48, 105, 114, 20}};
const Place kSingerPlace{{146, 93, 60, 20}, {170, 105, 72, 20}};

std::shared_ptr<Label> tileLabel(const Rect& frame, const Color& color) {
    auto l = View::make<Label>(frame);
    l->setFont(Font::system(16));
    l->setTextColor(color);
    l->setTextAlignment(TextAlignment::Left);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    l->setBackgroundColor(Color::clear());
    return l;
}

// Touches are turned off because the lines are laid over the tiles and would otherwise take taps
// meant for them.
ViewPtr line(const Rect& frame, const Color& color) {
    auto v = View::make(frame);
    v->setBackgroundColor(color);
    v->setUserInteractionEnabled(false);
    return v;
}

}  // namespace

// ---- MVBoardItemView ----

MVBoardItemView::MVBoardItemView(const Rect& frame) : Button(ButtonType::Custom, frame) {
    // Built with the landscape places; reLayout switches them. The order of adding is the stacking
    // order: cover, then the pale strip, then the play mark and the labels on top.
    bgView_ = View::make<ImageView>(kBackgroundPlace.land);
    bgView_->setImage(Image::named("mv_bg.png"));
    addSubview(bgView_);
    imageView_ = View::make<ImageView>(kCoverPlace.land);
    bgView_->addSubview(imageView_);
    maskView_ = View::make(kMaskPlace.land);
    maskView_->setBackgroundColor(Color::white().withAlpha(0.6));
    maskView_->setUserInteractionEnabled(false);
    bgView_->addSubview(maskView_);
    playView_ = View::make<ImageView>(kPlayMarkPlace.land);
    playView_->setImage(Image::named("ipad_music_zhuanji_on.png"));
    bgView_->addSubview(playView_);
    line1Label_ = tileLabel(kNamePlace.land, Color::rgb255(43, 43, 43));
    bgView_->addSubview(line1Label_);
    line2Label_ = tileLabel(kSingerPlace.land, Color::rgb255(71, 71, 72));
    bgView_->addSubview(line2Label_);
}

// The body runs before the members are destroyed, so extraData_ is still valid when it is handed
// back.
MVBoardItemView::~MVBoardItemView() { board_covers::release(extraData_); }

// A null picture clears the cover and resets gotImage_. A real picture leaves the flag alone;
// imageMVRequestCallback is what raises it.
void MVBoardItemView::setImage(const std::shared_ptr<ImageData>& picture) {
    imageView_->setImage(picture ? Image::withData(*picture) : nullptr);
    if (!picture) gotImage_ = false;
}

void MVBoardItemView::reLayout(int o) {
    const bool portrait = orientation::isPortrait(o);
    bgView_->setFrame(kBackgroundPlace.of(portrait));
    bgView_->setImage(Image::named(portrait ? "mv_bg_sp.png" : "mv_bg.png"));
    imageView_->setFrame(kCoverPlace.of(portrait));
    maskView_->setFrame(kMaskPlace.of(portrait));
    playView_->setFrame(kPlayMarkPlace.of(portrait));
    line1Label_->setFrame(kNamePlace.of(portrait));
    line2Label_->setFrame(kSingerPlace.of(portrait));
}

void MVBoardItemView::imageMVRequestCallback(ImageMVTask*, const std::shared_ptr<ImageData>& image) {
    // An empty answer must stop here, since passing it on to setImage would wipe a cover already
    // shown and reset its flag.
    if (!image) return;
    setImage(image);
    gotImage_ = true;
}

// ---- MVBoardView ----

std::shared_ptr<MVBoardView> MVBoardView::create(const Rect& frame, std::weak_ptr<MVBoardViewDelegate> delegate) {
    auto page = View::make<MVBoardView>(frame);
    page->delegate_ = std::move(delegate);
    // The tiles belong to the page, so a strong pointer inside their callbacks would form a cycle
    // and the page would never be freed.
    std::weak_ptr<MVBoardView> weak = page;
    // Fills row by row in landscape: i = 4 gives column 1, row 1, so the tile starts at (310,
    // 134).
    for (int i = 0; i < kTileCount; ++i)
        page->addTile(View::make<MVBoardItemView>(Rect{(i % 3) * kTileSize[0].width, (i / 3) * kTileSize[0].height,
                                                       kTileSize[0].width, kTileSize[0].height}),
                      i, [weak](MVBoardItemView* t) {
                          if (auto me = weak.lock()) me->onTouchItemAction(t);
                      });
    page->placeSeparators(false);
    return page;
}

void MVBoardView::showTexts(MVBoardItemView& tile) {
    // The tile must already have its task and item, as both are dereferenced here. A missing text
    // is set as empty, which also clears what the tile showed before.
    const auto& item = tile.extraData()->objectData();
    tile.setLine1Text(item->info1().value_or(""));
    tile.setLine2Text(item->info2().value_or(""));
}

void MVBoardView::reLayout(int o) {
    const bool portrait = orientation::isPortrait(o);
    const int columns = portrait ? 2 : 3;
    const Size tile = kTileSize[portrait ? 1 : 0];
    // The order of tiles stays the same and only the column count changes: i = 4 sits at (310,
    // 134) in landscape but at column 0, row 2, so (0, 344), in portrait.
    for (int i = 0; i < int(tiles_.size()); ++i) {
        const auto& t = tiles_[size_t(i)];
        t->setFrame({(i % columns) * tile.width, (i / columns) * tile.height, tile.width, tile.height});
        t->reLayout(o);
    }
    placeSeparators(portrait);
    _orientation = o;
}

void MVBoardView::placeSeparators(bool portrait) {
    // Clearing the list alone would leave the old lines in the page, and each new layout would add
    // another set over them.
    for (const auto& s : separators_) s->removeFromSuperview();
    separators_.clear();
    const Color dark = Color::black().withAlpha(0.1), light = Color::white().withAlpha(0.3);
    const Size tile = kTileSize[portrait ? 1 : 0];
    const int columns = portrait ? 2 : 3, rows = portrait ? 3 : 2;
    const double width = tile.width * columns, height = tile.height * rows;
    // Between rows: the dark line with the light one below it; between columns: the light one
    // left of the dark one.
    for (int r = 1; r < rows; ++r) {
        separators_.push_back(line({0, r * tile.height, width, 1}, dark));
        separators_.push_back(line({0, r * tile.height + 1, width, 1}, light));
    }
    for (int c = 1; c < columns; ++c) {
        separators_.push_back(line({c * tile.width, 0, 1, height}, dark));
        separators_.push_back(line({c * tile.width - 1, 0, 1, height}, light));
    }
    for (const auto& s : separators_) addSubview(s);
}

void MVBoardView::onTouchItemAction(MVBoardItemView* tile) {
    auto listener = delegate_.lock();
    if (!listener || !tile) return;
    std::vector<std::shared_ptr<MVItem>> items;
    // A tile without a task still adds a null entry, so positions in items match positions in
    // tiles_ and the index passed on points at the right one.
    for (const auto& t : tiles_) items.push_back(t->extraData() ? t->extraData()->objectData() : nullptr);
    listener->onTouchBillBoardItem(items, tile->index());
}

// ---- MVboardPage ----

MVboardPage::MVboardPage() : PagedBoard(kMVBoardLayout, MVBoardView::kTileCount) {}

int MVboardPage::cachedCount() const { return MVPageCacheManager::shareInstance()->getCacheListSize(); }

std::shared_ptr<BoardPageView> MVboardPage::makePage(int index, const Rect& frame) {
    // The board passes itself as the delegate, which the page stores weakly, so a page that
    // outlives the board simply ignores taps.
    auto page = MVBoardView::create(frame, std::static_pointer_cast<MVboardPage>(selfPtr()));
    // Uses the same kTileCount that the constructor gave to PagedBoard, so the slice for an index
    // agrees with the paging.
    page->addMVList(board_covers::pageTasks(MVPageCacheManager::shareInstance()->getCacheList(), index, MVBoardView::kTileCount));
    return page;
}

void MVboardPage::onTouchBillBoardItem(const std::vector<std::shared_ptr<MVItem>>& items, int index) {
    if (index < 0 || index >= int(items.size())) return;
    const auto& item = items[size_t(index)];
    // Null entries stand for tiles without a task, and an item without href6 is not presented, so
    // such taps end here quietly.
    if (!item || !item->href6()) return;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->presentMVVCWithMVItem(item);
}
