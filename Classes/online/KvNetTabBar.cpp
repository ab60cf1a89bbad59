/*
 * Builds the page bar and moves its selection. A touch is resolved against rcItems_, then
 * setSelectItem() swaps the selected state of two items, locks the bar and starts the slide, whose
 * completion unlocks it through afterMove(). Only a touch is reported to the delegate; a selection
 * made by code is not.
 */
#include "online/KvNetTabBar.h"

#include "kit/ui/Image.h"

using namespace kit;

namespace {
const char* const kTitles[KvNetTabBar::kItemCount] = {"新歌推荐", "热门榜单", "热门歌手", "音乐电台", "MV"};
// Each gap starts where an item ends: item 0 covers 22 to 22 + 97 = 119, which leaves 2 points
// before item 1 at 121. A change to kFirstX, kPitch or kItemWidth needs new values here.
constexpr double kGapX[] = {119, 218, 317, 416};
constexpr double kGapY = 7;

// The size comes from the picture and not from the item, so a missing picture gives an empty
// frame. Index 2 puts the highlight at x = 22 + 99 * 2 = 220.
Rect highlightFrame(const ImagePtr& picture, int index) {
    const Size s = picture ? picture->size() : Size{};
    return {KvNetTabBar::kFirstX + KvNetTabBar::kPitch * index, KvNetTabBar::kItemY, s.width, s.height};
}
}  // namespace

KvNetTabBar::KvNetTabBar(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setOpaque(true);
    ImagePtr highlightPicture = Image::named("ipad_music_ol_bt_down.png");
    highlight_ = std::make_shared<ImageView>(highlightPicture);
    highlight_->setFrame(highlightFrame(highlightPicture, 0));
    highlight_->setTag(kHighlightTag);
    addSubview(highlight_);
    for (int i = 0; i < kItemCount; ++i) {
        rcItems_[size_t(i)] = {kFirstX + kPitch * i, kItemY, kItemWidth, kItemHeight};
        auto item = std::make_shared<KvNetTabBarItem>(rcItems_[size_t(i)]);
        item->setBackgroundColor(Color::clear());
        // Touches are the bar's: it finds the item by its rectangles.
        item->setUserInteractionEnabled(false);
        items_[size_t(i)] = item;
        addSubview(item);
    }
    for (double x : kGapX) {
        auto gap = std::make_shared<ImageView>(Image::named("ipad_music_ol_bt_gap.png"));
        const Size s = gap->image() ? gap->image()->size() : Size{};
        gap->setFrame({x, kGapY, s.width, s.height});
        addSubview(gap);
    }
    for (int i = 0; i < kItemCount; ++i) items_[size_t(i)]->setTitleStr(kTitles[i]);
    selectedIndex_ = 0;
}

void KvNetTabBar::setSelectItem(int index) {
    if (index == selectedIndex_ || index < 0 || index >= kItemCount) return;
    if (auto* old = item(selectedIndex_)) old->setIsSelected(false);
    items_[size_t(index)]->setIsSelected(true);
    selectedIndex_ = index;
    // Locked before the animation starts, so even a completion that ran at once would leave the
    // bar unlocked.
    isLocked_ = true;
    // The slide may outlast the bar, so the completion holds it weakly and does nothing once it is
    // gone.
    std::weak_ptr<KvNetTabBar> weak = std::static_pointer_cast<KvNetTabBar>(shared_from_this());
    View::animate(kSlideDuration, [&] { highlight_->setFrame(highlightFrame(highlight_->image(), index)); },
                  [weak](bool) {
                      if (auto me = weak.lock()) me->afterMove();
                  });
}

void KvNetTabBar::afterMove() { isLocked_ = false; }

Point KvNetTabBar::itemArrowPosition(int index) const {
    if (index < 0 || index >= kItemCount) return {};
    return {rcItems_[size_t(index)].x() + 48, -1};
}

void KvNetTabBar::touchesBegan(const TouchSet& touches, const Event&) {
    if (isLocked_ || touches.empty()) return;
    const int i = tabItemAt(rcItems_, touches.front()->locationInView(this));
    if (i < 0 || i == selectedIndex_) return;
    setSelectItem(i);
    // setSelectItem() has already stored the new index, so the delegate reads the same value from
    // selectItem() as it is passed.
    if (auto d = delegate_.lock()) d->tabBarDidSelectItem(this, selectedIndex_);
}
