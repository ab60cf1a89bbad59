/*
 * Shows the cached billboard songs as pages of tiles and turns taps into playback or downloads.
 * BillboardPage builds each BillBoardView from the tasks in NetHomePageCacheManager, and the view
 * lays its tiles out in three columns, or two in portrait. Touches travel the other way: a tile
 * calls its page view, which passes the songs to its delegate, the BillboardPage. The links back
 * up are weak, so the tiles don't keep their page view alive, nor the page view the board.
 */
#include "online/BillboardPage.h"

#include "kit/core/NotificationCenter.h"
#include "online/NetHomePageCacheManager.h"
#include "player/LvPlayEngine.h"
#include "player/MusicDownloadManager.h"
#include "shell/LirvoPadAppDelegate.h"

using namespace kit;

namespace {

constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";

// In each pair the parts add up to the frame, so one rectangle can't change alone: 47 + 930 + 47 =
// 1024 and 324 + 28 = 352 in the first, 47 + 666 + 47 = 760 and 486 + 28 = 514 in the second.
const BoardLayout kBillboardLayout{
    {0, 270, 1024, 352},
    {{0, 224, 1024, 352}, {4, 230, 760, 514}},
    {{47, 0, 930, 324}, {47, 0, 666, 486}},
    {{0, 0, 47, 324}, {0, 0, 47, 486}},
    {{977, 0, 47, 324}, {713, 0, 47, 486}},
    {{0, 324, 1024, 28}, {0, 486, 760, 28}},
};

std::shared_ptr<Label> tileLabel(const Rect& frame, double size, const Color& color) {
    auto l = View::make<Label>(frame);
    l->setFont(Font::system(size));
    l->setTextColor(color);
    l->setTextAlignment(TextAlignment::Left);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    l->setBackgroundColor(Color::clear());
    return l;
}

}  // namespace

// ---- BillBoardItemView ----

BillBoardItemView::BillBoardItemView(const Rect& frame) : Button(ButtonType::Custom, frame) {
    auto coverFrame = View::make<ImageView>(Rect{10, 3, 74, 74});
    coverFrame->setImage(Image::named("net_album_default.png"));
    // The pictures take no touches, so a tap on them counts as a tap on the tile, which is itself
    // a button.
    coverFrame->setUserInteractionEnabled(false);
    addSubview(coverFrame);
    // Centred in the 74 point frame with a border of 6 on each side: 10 + 6 = 16 and 3 + 6 = 9.
    coverView_ = View::make<ImageView>(Rect{16, 9, 62, 62});
    coverView_->setUserInteractionEnabled(false);
    addSubview(coverView_);
    hqView_ = View::make<ImageView>(Rect{226, 8, 31, 31});
    hqView_->setImage(Image::named("panel_music_hq.png"));
    hqView_->setHidden(true);
    hqView_->setUserInteractionEnabled(false);
    addSubview(hqView_);
    line1Label_ = tileLabel({89, 15, 161, 20}, 17, Color::rgb255(43, 43, 43));
    addSubview(line1Label_);
    line2Label_ = tileLabel({89, 47, 161, 20}, 14, Color::rgb255(71, 71, 72));
    addSubview(line2Label_);
    dlButton_ = View::make<Button>(ButtonType::Custom, Rect{260, 20, 46, 46});
    dlButton_->setBackgroundImage(Image::named("full_download.png"), control_state::Normal);
    dlButton_->setBackgroundImage(Image::named("full_download_hl.png"), control_state::Highlighted);
    dlButton_->setBackgroundImage(Image::named("full_download_hl.png"), control_state::Selected);
    dlButton_->setBackgroundImage(Image::named("full_download_disable.png"), control_state::Disabled);
    // Stays disabled until showTexts has a song and asks the download manager whether it can be
    // downloaded.
    dlButton_->setEnabled(false);
    // The tile is not shared yet: the button reaches it through its own view tree.
    dlButton_->addAction(
        [](Control* button) {
            if (auto* tile = dynamic_cast<BillBoardItemView*>(button ? button->superview() : nullptr)) tile->onDownloadButton();
        },
        control_event::TouchUpInside);
    addSubview(dlButton_);
}

// The tile hands its cover task back when it goes, as the task may outlive it in the shared cache
// list.
BillBoardItemView::~BillBoardItemView() { board_covers::release(extraData_); }

void BillBoardItemView::setImage(const std::shared_ptr<ImageData>& picture) {
    coverView_->setImage(picture ? Image::withData(*picture) : nullptr);
    // Clearing the cover also clears the mark that it has arrived; the mark is set in
    // imageRequestCallback, not here.
    if (!picture) gotImage_ = false;
}

void BillBoardItemView::setDownloadDelegate(std::weak_ptr<void> target, std::function<void(BillBoardItemView*)> operation) {
    dlDelegate_ = std::move(target);
    dlOperation_ = std::move(operation);
}

void BillBoardItemView::onDownloadButton() {
    // The target serves just as a sign of life: the operation is skipped once it is gone, and gets
    // the tile, not the target.
    if (dlOperation_ && dlDelegate_.lock()) dlOperation_(this);
}

void BillBoardItemView::imageRequestCallback(ImageTask*, const std::shared_ptr<ImageData>& image) {
    // An answer without a picture leaves the cover and gotImage_ as they were.
    if (!image) return;
    setImage(image);
    gotImage_ = true;
}

// ---- BillBoardView ----

std::shared_ptr<BillBoardView> BillBoardView::create(const Rect& frame, std::weak_ptr<BillBoardViewDelegate> delegate) {
    auto page = View::make<BillBoardView>(frame);
    page->delegate_ = std::move(delegate);
    auto ground = View::make<ImageView>(Rect{0, 0, frame.width(), frame.height()});
    ground->setImage(pictureByPath("net_favsong_bg"));
    ground->setTag(kBackgroundTag);
    ground->setUserInteractionEnabled(false);
    page->addSubview(ground);
    // The page view owns its tiles and they own these callbacks, so a strong reference would form
    // a cycle.
    std::weak_ptr<BillBoardView> weak = page;
    for (int i = 0; i < kTileCount; ++i) {
        auto tile = View::make<BillBoardItemView>(
            Rect{(i % 3) * BillBoardItemView::kWidthLandscape, (i / 3) * BillBoardItemView::kHeight,
                 BillBoardItemView::kWidthLandscape, BillBoardItemView::kHeight});
        tile->setDownloadDelegate(weak, [weak](BillBoardItemView* t) {
            if (auto me = weak.lock()) me->downloadMusic(t);
        });
        page->addTile(tile, i, [weak](BillBoardItemView* t) {
            if (auto me = weak.lock()) me->onTouchItemAction(t);
        });
    }
    return page;
}

void BillBoardView::showTexts(BillBoardItemView& tile) {
    // The tile must already have its task, and the task its song; both are used here without a
    // check.
    const LvMediaInfoPtr& song = tile.extraData()->objectData();
    tile.setLine1Text(song->songName());
    tile.setLine2Text(song->singerName());
    tile.setEnableDownload(MusicDownloadManager::getInstance().canDownloadAble(song->musicId().value_or(""), song->hqType1()));
    tile.setHQ(false);
}

void BillBoardView::reLayout(int o) {
    const bool portrait = orientation::isPortrait(o);
    if (View* ground = viewWithTag(kBackgroundTag)) {
        // Takes the view's own bounds, so the page view must have its new frame before this is
        // called.
        ground->setFrame(bounds());
        if (auto* picture = dynamic_cast<ImageView*>(ground))
            picture->setImage(pictureByPath(portrait ? "net_favsong_bg_sp" : "net_favsong_bg"));
    }
    const int columns = portrait ? 2 : 3;
    const double width = portrait ? BillBoardItemView::kWidthPortrait : BillBoardItemView::kWidthLandscape;
    // Tiles keep their order and just change places: tile 5 is at column 2, row 1 in landscape and
    // at column 1, row 2 in portrait.
    for (int i = 0; i < int(tiles_.size()); ++i)
        tiles_[size_t(i)]->setFrame(
            {(i % columns) * width, (i / columns) * BillBoardItemView::kHeight, width, BillBoardItemView::kHeight});
    _orientation = o;
}

void BillBoardView::onTouchItemAction(BillBoardItemView* tile) {
    auto listener = delegate_.lock();
    if (!listener || !tile) return;
    // The play list is made of this page's songs, not the whole billboard; tiles without a song
    // are left out.
    std::vector<LvMediaInfoPtr> songs;
    for (const auto& t : tiles_)
        if (t->extraData() && t->extraData()->objectData()) songs.push_back(t->extraData()->objectData());
    listener->onTouchBillBoardItem(songs, tile->index());
}

void BillBoardView::downloadMusic(BillBoardItemView* tile) {
    auto listener = delegate_.lock();
    if (!listener || !tile || !tile->extraData() || !tile->extraData()->objectData()) return;
    listener->onDownLoadBillBoardItem(tile->extraData()->objectData());
}

// ---- BillboardPage ----

BillboardPage::BillboardPage() : PagedBoard(kBillboardLayout, BillBoardView::kTileCount) {}

// The count comes from the same cache that makePage takes its tasks from, so the two stay in step.
int BillboardPage::cachedCount() const { return NetHomePageCacheManager::shareInstance()->getCacheListSize(); }

std::shared_ptr<BoardPageView> BillboardPage::makePage(int index, const Rect& frame) {
    // The board passes itself as the delegate, and the page view holds it weakly.
    auto page = BillBoardView::create(frame, std::static_pointer_cast<BillboardPage>(selfPtr()));
    page->addSongList(board_covers::pageTasks(NetHomePageCacheManager::shareInstance()->getCacheList(), index, BillBoardView::kTileCount));
    return page;
}

void BillboardPage::onTouchBillBoardItem(const std::vector<LvMediaInfoPtr>& songs, int index) {
    auto engine = LvPlayEngine::sharePlayEngine();
    // The list goes in before playIndex, since the index counts within the songs just set.
    engine->setPlayList(songs, kListType, kListTitle, NetHomePageCacheManager::shareInstance()->dirid());
    engine->playIndex(index);
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, selfPtr());
}

void BillboardPage::onDownLoadBillBoardItem(const LvMediaInfoPtr& song) {
    if (!song) return;
    // The song is stamped with the billboard's list id before the download starts, so the download
    // receives it with the id in place.
    song->setDirID(NetHomePageCacheManager::shareInstance()->dirid());
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->downloadSong(song);
}
