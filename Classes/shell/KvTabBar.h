#pragma once
// The main screen's own tab strip: 38 points high, four drawn items (a selection picture and a
// title with a dark copy two points below as its shadow), three gap pictures and the small mark
// that tells of new dedications on the my-music item. Selection by touch is immediate.
// Main thread only.
#include <array>
#include <iterator>
#include <memory>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

class KvTabBar;

class KvTabBarDelegate {
public:
    virtual ~KvTabBarDelegate() = default;
    virtual void tabBarDidSelectItem(KvTabBar* tabBar, int index) = 0;
};

// One title of a tab strip (the main bar's and, through KvNetTabBarItem, the online tab's page
// bar): while selected, its select picture over its bounds; then the title in a bold system
// font, centred and cut at the tail, drawn twice, in RGB (25, 73, 98) two points lower and in
// white above it, so the dark copy reads as its shadow.
class KvTabBarItem : public kit::View {
public:
    // The main bar's titles: size 18, the white copy at y = 7.
    explicit KvTabBarItem(const kit::Rect& frame, double fontSize = 18, double titleY = 7)
        : kit::View(frame), fontSize_(fontSize), titleY_(titleY) {}
    const std::string& titleStr() const { return titleStr_; }
    void setTitleStr(std::string t) {
        titleStr_ = std::move(t);
        setNeedsDisplay();
    }
    const kit::ImagePtr& selectImage() const { return selectImage_; }
    void setSelectImage(kit::ImagePtr p) { selectImage_ = std::move(p); }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool s) {
        isSelected_ = s;
        setNeedsDisplay();
    }

    void draw(cairo_t* cr, const kit::Rect& rect) override;
    // The title the item draws is what a user reads on it.
    std::string visibleText() const override { return titleStr_; }

private:
    double fontSize_, titleY_;
    std::string titleStr_;
    kit::ImagePtr selectImage_;
    bool isSelected_ = false;
};

// The index of the first of the items' rectangles that holds the point (bar coordinates), or -1:
// how both tab strips find the touched title.
template <class Rects>
int tabItemAt(const Rects& rects, kit::Point p) {
    for (size_t i = 0; i < std::size(rects); ++i)
        if (rects[i].contains(p)) return int(i);
    return -1;
}

class KvTabBar : public kit::View {
public:
    static constexpr double kHeight = 38;
    static constexpr double kItemWidth = 104, kItemPitch = 107;
    static constexpr int kBackgroundTag = 100030, kFirstGapTag = 100032;

    explicit KvTabBar(const kit::Rect& frame);

    void layoutSubviewsToInterfaceOrientation(int orientation, bool animated);
    // Index 0 to 3.
    void setSelectItem(int index);
    int selectItem() const { return selectedIndex_; }
    void showNewSongTip();
    void hideNewSongTip();
    kit::Point itemArrowPosition(int index) const;

    std::weak_ptr<KvTabBarDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KvTabBarDelegate> d) { delegate_ = std::move(d); }
    bool showIndicator() const { return showIndicator_; }
    void setShowIndicator(bool s) { showIndicator_ = s; }

    KvTabBarItem* item(int i) const { return i >= 0 && i < 4 ? items_[i].get() : nullptr; }
    const kit::Rect& itemRect(int i) const { return rcItems_[i]; }
    kit::ImageView* newSongBg() const { return newSongBg_.get(); }

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void draw(cairo_t*, const kit::Rect&) override {}

private:
    std::array<std::shared_ptr<KvTabBarItem>, 4> items_;
    std::array<kit::Rect, 4> rcItems_;
    int selectedIndex_ = 0;
    std::weak_ptr<KvTabBarDelegate> delegate_;
    bool showIndicator_ = false;
    std::shared_ptr<kit::ImageView> newSongBg_;
};
