#pragma once
// The full-screen player's scrolling lyric: one label per line, the current line large and
// white at a fixed height (y 245 of the view), the lines moving up as the song plays; or, in
// place of lines, a state text (searching, no lyric found with a search button). It reads the
// play engine on its own 0.1 s tick. After the user scrolls it, it comes back to the current
// line 2 s after the content comes to rest. The tick and the pending return hold the view: its
// owner calls stopTimer() before letting it go.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "player/LyricEntry.h"
#include "playerui/LyricLines.h"

// The label of one lyric line, and of the state text.
class LyricLabel : public kit::Label {
public:
    LyricLabel();

    void SetCurrentTextRect(const kit::Rect& r) {
        iCurTextRect_ = r;
        setNeedsDisplay();
    }
    const kit::Rect& iCurTextRect() const { return iCurTextRect_; }
    bool iCurrentLyric() const { return iCurrentLyric_; }
    void setICurrentLyric(bool v) { iCurrentLyric_ = v; }
    int32_t iIndex() const { return iIndex_; }
    void setIIndex(int32_t v) { iIndex_ = v; }

private:
    kit::Rect iCurTextRect_{0, 0, 668, 40};
    bool iCurrentLyric_ = false;
    int32_t iIndex_ = 0;
};

class LyricViewNew : public kit::ScrollView, public kit::ScrollViewDelegate {
public:
    enum State : int32_t { kNothing = 0, kSearching = 1, kCandidates = 2, kLyricShown = 3, kNoLyric = 4 };
    static constexpr const char* kSearchingText = "正在搜索歌词，请稍候...";
    static constexpr const char* kNoLyricText = "很抱歉，没有找到这首歌的歌词!";
    static constexpr const char* kSearchLyricByUser = "SearchLyricByUser";
    static constexpr double kTick = 0.1;
    // How long after the user's scrolling ends the view returns to the current line.
    static constexpr double kRecentreDelay = 2.0;
    static constexpr double kLineHeight = 40;
    // Where the first line sits with the content at rest: the current line's height.
    static constexpr double kFirstLineY = 245;
    // Room a line keeps on the right before it is split in two.
    static constexpr double kSplitMargin = 60;
    // The first ticks spent showing a lyric reset the look of every other line.
    static constexpr int32_t kFontResets = 10;
    // With line 0 current and the view further down than this, a tick jumps back to the top.
    static constexpr double kAdjustDistance = 500;

    // The view with its state text and search button, its tick already running.
    static std::shared_ptr<LyricViewNew> create(const kit::Rect& frame);
    explicit LyricViewNew(const kit::Rect& frame);
    ~LyricViewNew() override;

    // Re-places the labels, the state text and the search button when the orientation class
    // changes.
    void reLayout(int orientation);
    void setLyricState(int32_t state);
    int32_t lyricState() const { return lyricState_; }
    // Copies the lines, with the offset of the lyric they belong to, splitting a line wider
    // than the view less 60 points (in the 26-point font) once; lays them out, scrolls and shows.
    void setLyricArray(const std::vector<LyricEntry>* lines, int32_t offset);
    void retCurrentEntry();
    void cleanLyric();
    void checkLyric(kit::Timer& timer);
    void showLyric();
    void currentLine();
    void layoutLyric();
    void scrollUpLine(bool animated);
    void scrollToCurrentLyric(kit::Timer* timer);
    void setLyricNormalFont();
    void searchLyric(kit::Button* button);
    void startTimer();
    void stopTimer();
    void myBecomeActive(const kit::Notification* n);
    void myResignActive(const kit::Notification* n);
    void setStateLabel();
    void removeSubviews();
    // Opacity to 1 or 0 over 0.3 s; offered for callers that want them.
    void fadeIn();
    void fadeOut();

    // Re-centring after the user scrolls.
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    // The two halves of a line too wide for the view: cut near the middle (in UTF-16 units),
    // before a word of letters that crosses it, without the spaces between the halves.
    static std::pair<std::string, std::string> splitLine(const std::string& text);

    const LyricLines& lines() const { return iLyrics_; }
    const std::vector<std::shared_ptr<LyricLabel>>& labels() const { return iLableArray_; }
    int32_t iCurEntry() const { return iCurEntry_; }
    int32_t iPreEntry() const { return iPreEntry_; }
    bool iAdjust() const { return iAdjust_; }
    int32_t iCheckFontCnt() const { return iCheckFontCnt_; }
    bool isTicking() const { return iTimer_ != nullptr; }
    bool isRecentring() const { return iDelayTimer_ != nullptr; }
    const std::shared_ptr<LyricLabel>& stateLabel() const { return iStateLabel_; }
    const std::shared_ptr<kit::Button>& searchButton() const { return iSearchLyricBtnClear_; }
    const kit::Font& normalFont() const { return iFont1_; }
    const kit::Font& currentFont() const { return iFont2_; }
    const kit::Color& normalTextColor() const { return iNormalTextColor_; }
    const kit::Color& currentTextColor() const { return iCurrentTextColor_; }

private:
    void observeActivity();
    void styleNormal(LyricLabel& label);
    void styleCurrent(LyricLabel& label);
    // Whether i names a label, and whether labels i and j carry the same line.
    bool hasLabel(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(iLableArray_.size()); }
    bool sameLine(int64_t i, int64_t j) const;
    void cancelRecentring();
    void startRecentring();
    void showStateText(const char* text, bool searchButton);
    double width() const { return frame().size.width; }

    std::shared_ptr<kit::Timer> iDelayTimer_;
    std::shared_ptr<kit::Timer> iTimer_;
    LyricLines iLyrics_;
    std::vector<std::shared_ptr<LyricLabel>> iLableArray_;
    int32_t iCurEntry_ = 0;
    int32_t iPreEntry_ = -1;
    kit::Font iFont1_;
    kit::Font iFont2_;
    kit::Color iNormalTextColor_;
    kit::Color iCurrentTextColor_;
    std::shared_ptr<LyricLabel> iStateLabel_;
    std::shared_ptr<kit::Button> iSearchLyricBtnClear_;
    bool iAdjust_ = false;
    int32_t iCheckFontCnt_ = 0;
    int32_t lyricState_ = kNothing;
    int orientation_ = 0;
    kit::Observation becomeActiveObservation_;
    kit::Observation resignActiveObservation_;
};
