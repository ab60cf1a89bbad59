#pragma once
// The online tab's page bar: five titles ("新歌推荐", "热门榜单", "热门歌手", "音乐电台", "MV") at
// x = 22 + 99 i, separated by four gap pictures, over a highlight picture that slides under the
// selected title in 0.3 s. A touch selects the first title whose rectangle holds it; touches on
// the selected title, between titles or while the highlight slides do nothing.
// Main thread only; the slide's end arrives on the main run loop.
#include <array>
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "shell/KvTabBar.h"

class KvNetTabBar;

class KvNetTabBarDelegate {
public:
    virtual ~KvNetTabBarDelegate() = default;
    virtual void tabBarDidSelectItem(KvNetTabBar* /*tabBar*/, int /*index*/) {}
};

// A title of the page bar: bold 16, the white copy at y = 5 over the dark one at y = 7.
class KvNetTabBarItem : public KvTabBarItem {
public:
    explicit KvNetTabBarItem(const kit::Rect& frame) : KvTabBarItem(frame, 16, 5) {}
};

class KvNetTabBar : public kit::View {
public:
    static constexpr int kItemCount = 5;
    static constexpr double kFirstX = 22, kPitch = 99, kItemY = 5, kItemWidth = 97, kItemHeight = 30;
    static constexpr int kHighlightTag = 100141;
    static constexpr double kSlideDuration = 0.3;

    explicit KvNetTabBar(const kit::Rect& frame);

    // Moves the selection and slides the highlight; the bar takes no touches until the slide
    // ends. Selecting the selected item does nothing.
    void setSelectItem(int index);
    int selectItem() const { return selectedIndex_; }
    bool isLocked() const { return isLocked_; }
    // Not retained.
    std::weak_ptr<KvNetTabBarDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KvNetTabBarDelegate> d) { delegate_ = std::move(d); }
    // (x of the item's frame + 48, -1); nothing in the system asks for it.
    kit::Point itemArrowPosition(int index) const;

    KvNetTabBarItem* item(int i) const { return i >= 0 && i < kItemCount ? items_[size_t(i)].get() : nullptr; }
    const kit::Rect& itemRect(int i) const { return rcItems_[size_t(i)]; }
    kit::ImageView* highlight() const { return highlight_.get(); }

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;

private:
    void afterMove();

    std::array<std::shared_ptr<KvNetTabBarItem>, kItemCount> items_;
    std::array<kit::Rect, kItemCount> rcItems_;
    std::shared_ptr<kit::ImageView> highlight_;
    int selectedIndex_ = 0;
    bool isLocked_ = false;
    std::weak_ptr<KvNetTabBarDelegate> delegate_;
};
