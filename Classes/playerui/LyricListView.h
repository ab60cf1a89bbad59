#pragma once
// The lyric chooser: a panel that slides in from below the screen with up to three candidate
// lyrics (song and singer, a "使用" button each) and a "取消" button; the owner handles both
// buttons and slides the panel out again. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class LyricListView;

// The chooser's owner. Each button's call answers whether the owner took it; an owner that
// does not (the defaults) leaves the chooser to slide out by itself.
class LyricListViewDelegate {
public:
    virtual ~LyricListViewDelegate() = default;
    virtual bool cancelBtnPressedInLyricListView(LyricListView& /*view*/) { return false; }
    virtual bool useBtnPressedInLyricListView(LyricListView& /*view*/) { return false; }
};

class LyricListView : public kit::View {
public:
    static constexpr int kRows = 3;
    // The tags of row k start at kFirstRowTag + 3 k: song label, singer label, "使用" button.
    static constexpr int kFirstRowTag = 100;
    static constexpr double kSlideDuration = 0.5;
    // Where the panel waits, below the visible area.
    static constexpr double kBelowScreenY = 769;
    static constexpr const char* kUnknownSong = "未知歌曲";
    static constexpr const char* kUnknownSinger = "未知歌手";

    // The panel with its background, title, "取消" and three empty rows. The candidate list
    // is not read.
    static std::shared_ptr<LyricListView> initLyricListWithFrame(const kit::Rect& frame,
                                                                 std::weak_ptr<LyricListViewDelegate> delegate,
                                                                 const void* lyricInfoArray = nullptr);
    // The bare view.
    explicit LyricListView(const kit::Rect& frame = {});

    // Fills row 0..2 and shows its "使用" button; the cache id is kept in the order given (a
    // missing one keeps its place, so a row's position still finds its own id).
    void setLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                       const std::optional<std::string>& cacheId, int row);
    void clearLyricLabel();
    // The cache id of the row chosen last; nil past the kept ids or for a row without one.
    std::optional<std::string> selectedLyrciCachedID() const;
    void slideIn();
    void slideOut();
    void selectBtnPressed(kit::Button* button);
    void rightBtnPressed(kit::Button* button);
    void layoutLables(int baseTag);

    std::shared_ptr<LyricListViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LyricListViewDelegate> d) { delegate_ = std::move(d); }
    int32_t iType() const { return iType_; }
    void setIType(int32_t t) { iType_ = t; }
    int orientation() const { return orientation_; }
    void setOrientation(int o) { orientation_ = o; }
    bool isShowing() const { return iIsShowing_; }
    int32_t iIndex() const { return iIndex_; }
    const std::vector<std::optional<std::string>>& lyricCacheIdArray() const { return _lyricCacheIdArray; }
    const std::shared_ptr<kit::Button>& rightBtn() const { return rightBtn_; }
    kit::Label* songLabel(int row) const;
    kit::Label* singerLabel(int row) const;
    kit::Button* useButton(int row) const;

private:
    void build();
    void beforeSlideIn();
    void afterSlideOut();

    std::weak_ptr<LyricListViewDelegate> delegate_;
    int32_t iType_ = 0;
    std::shared_ptr<kit::Button> rightBtn_;
    std::shared_ptr<kit::ImageView> bgImage_;
    int32_t iIndex_ = 0;
    std::vector<std::optional<std::string>> _lyricCacheIdArray;
    bool iIsShowing_ = false;
    int orientation_ = 0;
};
