#pragma once
// The main screen's own tab strip: 38 points high, four drawn items (a selection picture and a
// title with a dark copy two points below as its shadow), three gap pictures and the small mark
// that tells of new dedications on the my-music item. Selection by touch is immediate.
#include <array>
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

class KvTabBarItem : public kit::View {
public:
    using kit::View::View;
    const std::string& titleStr() const { return titleStr_; }
    void setTitleStr(std::string t) { setDrawn(titleStr_, std::move(t)); }
    const kit::ImagePtr& selectImage() const { return selectImage_; }
    void setSelectImage(kit::ImagePtr p) { setDrawn(selectImage_, std::move(p)); }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool s) { setDrawn(isSelected_, s); }

    void draw(cairo_t* cr, const kit::Rect& rect) override;
    // The title the item draws is what a user reads on it.
    std::string visibleText() const override { return titleStr_; }

private:
    std::string titleStr_;
    kit::ImagePtr selectImage_;
    bool isSelected_ = false;
};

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
