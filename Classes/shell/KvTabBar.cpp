/*
 * Draws a strip of four titles and keeps track of the selected one. The bar takes the touches
 * itself and looks them up in rcItems_, so those rectangles must match the items' frames; the
 * constructor and the orientation layout set both together. A touch on another item moves the
 * selection first and then tells the delegate, while a direct call to setSelectItem() tells no
 * one.
 */
#include "shell/KvTabBar.h"

#include "kit/ui/Text.h"
#include "kit/ui/Window.h"
#include "shell/OrientationLayout.h"

namespace {
const char* const kTitles[4] = {"本地音乐", "我的音乐", "网络乐库", "在线搜索"};
}

void KvTabBarItem::draw(cairo_t* cr, const kit::Rect& rect) {
    kit::View::draw(cr, rect);
    const kit::Rect b = bounds();
    if (isSelected_ && selectImage_) selectImage_->drawInRect(cr, b);
    if (titleStr_.empty()) return;
    kit::text::Style style;
    style.font = kit::Font::boldSystem(fontSize_);
    style.alignment = kit::TextAlignment::Center;
    style.lineBreak = kit::LineBreakMode::TruncateTail;
    style.color = kit::Color::rgb255(25, 73, 98);
    // Both copies share one style, and the dark one goes first so that the white one covers it
    // where they overlap. With titleY_ = 7 they stand at 9 and 7.
    kit::text::draw(cr, titleStr_, {0, titleY_ + 2, b.width(), b.height()}, style);
    style.color = kit::Color::white();
    kit::text::draw(cr, titleStr_, {0, titleY_, b.width(), b.height()}, style);
}

KvTabBar::KvTabBar(const kit::Rect& frame) : kit::View(frame) {
    setBackgroundColor(kit::Color::clear());
    setOpaque(true);
    auto bg = std::make_shared<kit::ImageView>(kit::Rect{0, 0, frame.width(), kHeight});
    bg->setImage(pictureByPath("tab_bar_bg"));
    bg->setTag(kBackgroundTag);
    addSubview(bg);
    for (int i = 0; i < 4; ++i) {
        // The pitch of 107 leaves 3 points between items 104 wide: the first ends at 405 and the
        // second starts at 408.
        rcItems_[i] = {301 + kItemPitch * i, 0, kItemWidth, kHeight};
        items_[i] = std::make_shared<KvTabBarItem>(rcItems_[i]);
        items_[i]->setBackgroundColor(kit::Color::clear());
        // Touches are the bar's: it finds the item by its rectangles.
        items_[i]->setUserInteractionEnabled(false);
        addSubview(items_[i]);
    }
    for (int i = 0; i < 3; ++i) {
        auto gap = std::make_shared<kit::ImageView>(kit::Image::named("tab_bar_gap.png"));
        // The gaps get no position here; the orientation layout finds them by these tags and
        // places them.
        gap->setTag(kFirstGapTag + i);
        addSubview(gap);
    }
    for (int i = 0; i < 4; ++i) {
        items_[i]->setSelectImage(kit::Image::named("tab_item_hl.png"));
        items_[i]->setTitleStr(kTitles[i]);
    }
    newSongBg_ = std::make_shared<kit::ImageView>(kit::Image::named("tab_item_favorite_new.png"));
    newSongBg_->setFrame({480, 2, 18, 18});
    newSongBg_->setBackgroundColor(kit::Color::clear());
    newSongBg_->setHidden(true);
    addSubview(newSongBg_);
    // Only the index is set; no item is drawn as selected until setSelectItem() runs.
    selectedIndex_ = 0;
}

void KvTabBar::layoutSubviewsToInterfaceOrientation(int o, bool animated) {
    const bool portrait = kit::orientation::isPortrait(o);
    auto apply = [this, portrait] {
        if (auto* bg = dynamic_cast<kit::ImageView*>(viewWithTag(kBackgroundTag))) {
            bg->setFrame({0, 0, portrait ? 768.0 : 1024.0, kHeight});
            bg->setImage(pictureByPath(portrait ? "tab_bar_bg_sp" : "tab_bar_bg"));
        }
        const double first = portrait ? 170 : 301;
        for (int i = 0; i < 4; ++i) {
            rcItems_[i] = {first + kItemPitch * i, 0, kItemWidth, kHeight};
            items_[i]->setFrame(rcItems_[i]);
        }
        // One point past the first item's right edge, inside the 3-point space: 170 + 104 + 1 =
        // 275 in portrait, 301 + 104 + 1 = 406 in landscape. The pictures keep their own size and
        // only move.
        const double gapX = portrait ? 275 : 406;
        for (int i = 0; i < 3; ++i)
            if (auto* gap = viewWithTag(kFirstGapTag + i)) {
                kit::Rect f = gap->frame();
                gap->setFrame({gapX + kItemPitch * i, 3, f.width(), f.height()});
            }
        // At the right end of item 1, which ends at 381 in portrait and 512 in landscape.
        newSongBg_->setFrame({portrait ? 365.0 : 495.0, 2, 18, 18});
    };
    animateIf(animated, 0.3, apply);
}

// The old item is cleared before the new one is set, so choosing the same index again leaves it
// selected. An index outside 0 to 3 is stored too and leaves no item highlighted.
void KvTabBar::setSelectItem(int index) {
    if (auto* old = item(selectedIndex_)) old->setIsSelected(false);
    if (auto* now = item(index)) now->setIsSelected(true);
    selectedIndex_ = index;
}

void KvTabBar::showNewSongTip() { newSongBg_->setHidden(false); }
void KvTabBar::hideNewSongTip() { newSongBg_->setHidden(true); }

// The middle of the item, half of its width of 104, one point above the bar: in landscape item 1
// gives (408 + 52, -1) = (460, -1). The result follows the last layout, so it must be asked for
// again after a rotation.
kit::Point KvTabBar::itemArrowPosition(int index) const {
    if (index < 0 || index > 3) return {};
    return {rcItems_[index].x() + 52, -1};
}

void KvTabBar::touchesBegan(const kit::TouchSet& touches, const kit::Event&) {
    if (touches.empty()) return;
    const int i = tabItemAt(rcItems_, touches.front()->locationInView(this));
    // A touch between or beside the items gives -1. Touching the current item does nothing, so the
    // delegate hears only of changes.
    if (i < 0 || i == selectedIndex_) return;
    // Selected before the call, so a delegate that reads selectItem() gets the new index.
    setSelectItem(i);
    if (auto d = delegate_.lock()) d->tabBarDidSelectItem(this, i);
}
