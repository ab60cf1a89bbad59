#pragma once
// The player panel's one-line lyric strip: the current line in a larger dark font with the next
// line below it, sliding up by one row whenever the playing song reaches another line; or, in
// place of lines, a state text (searching, no lyric). It looks at the play engine when its
// picture may change: kTick after it is woken (given lines or a state, the player's state
// changed, a seek), and while the song plays, once more when the next line is due: one look a
// line, not a tick. Its pending look holds the strip: its owner calls stopTimer() before letting
// it go. With nothing due (no lines, the last line, the player paused or idle) it dozes: no
// timer runs until it is woken.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "player/LyricEntry.h"
#include "playerui/LyricLines.h"

// One row of the strip.
class LyricSingleLabel : public kit::Label {
public:
    // Its role in the strip's rotation of rows.
    enum Role : int32_t { kLeaving = -1, kCurrent = 0, kNext = 1, kWaiting = 2 };

    LyricSingleLabel();

    void SetCurrentTextRect(const kit::Rect& r) { iCurTextRect_ = r; }
    const kit::Rect& iCurTextRect() const { return iCurTextRect_; }
    bool iCurrentLyric() const { return iCurrentLyric_; }
    void setICurrentLyric(bool v) { iCurrentLyric_ = v; }
    int32_t iIndex() const { return iIndex_; }
    void setIIndex(int32_t v) { iIndex_ = v; }

private:
    kit::Rect iCurTextRect_{0, 0, 1024, 60};
    bool iCurrentLyric_ = false;
    int32_t iIndex_ = kCurrent;
};

class SingleLineLyric : public kit::ScrollView, public kit::ScrollViewDelegate {
public:
    enum State : int32_t { kNothing = 0, kSearching = 1, kLinesShown = 2, kNoLyric = 3 };
    static constexpr const char* kSearchingText = "正在搜索歌词，请稍候...";
    static constexpr const char* kNoLyricText = "很抱歉，没有找到这首歌的歌词!";
    static constexpr double kTick = 0.1;
    static constexpr double kSlideDuration = 0.5;
    static constexpr double kRowHeight = 20;
    static constexpr double kPortraitWidth = 356, kLandscapeWidth = 503;

    // The strip with its rows, its first look already due.
    static std::shared_ptr<SingleLineLyric> create(const kit::Rect& frame);
    explicit SingleLineLyric(const kit::Rect& frame);
    ~SingleLineLyric() override;

    // Re-sizes the rows and the state text when the orientation class changes.
    void reLayout(int orientation);
    void setSingleLyricState(int32_t state);
    int32_t singleLyricState() const { return singleLyricState_; }
    // Takes copies of the lines, with the offset of the lyric they belong to, and shows the
    // first three.
    void setLyricArray(const std::vector<LyricEntry>* lines, int32_t offset);
    void adjustCurrentLyric();
    void cleanLyric();
    void checkLyric(kit::Timer& timer);
    void showLyric();
    void currentLine();
    void resetLyricLabel();
    void slideOut(const std::shared_ptr<LyricSingleLabel>& leaving, const std::shared_ptr<LyricSingleLabel>& incoming,
                  const std::shared_ptr<LyricSingleLabel>& next);
    void afterSlideOut();
    void setLyricLabelText(LyricSingleLabel& row);
    void setStateLabel();
    void removeSubviews();
    void startTimer();
    void stopTimer();
    void myBecomeActive(const kit::Notification* n);
    void myResignActive(const kit::Notification* n);

    // Offered for callers that want them; the panel uses none.
    void fadeIn();
    void fadeOut();
    void scrollToCurrentLyric(bool animated);

    const LyricLines& lines() const { return iLyrics_; }
    int32_t iCurEntry() const { return iCurEntry_; }
    int32_t iPreEntry() const { return iPreEntry_; }
    // Whether it looks when due or dozes (see above), and its pending look (for tests).
    bool isTicking() const { return iTimer_ != nullptr || dozing_; }
    bool isDozing() const { return dozing_; }
    const std::shared_ptr<kit::Timer>& pendingLook() const { return iTimer_; }
    const std::shared_ptr<LyricSingleLabel>& stateLabel() const { return iStateLabel_; }
    // The three rows, in the order the rotation visits them.
    std::vector<std::shared_ptr<LyricSingleLabel>> rows() const { return {iCurrentLyric_, iCurrentLyric2_, iCurrentLyric3_}; }
    const std::shared_ptr<kit::Label>& iLeftLabel() const { return iLeftLabel_; }
    void setILeftLabel(std::shared_ptr<kit::Label> l) { iLeftLabel_ = std::move(l); }

private:
    // The row width for the orientation last laid out.
    double rowWidth() const;
    std::shared_ptr<LyricSingleLabel> makeRow(const kit::Rect& frame, const kit::Font& font, const kit::Color& color);
    void place(LyricSingleLabel& row, size_t line, double y, double width, int32_t role);
    void styleCurrent(LyricSingleLabel& row);
    void styleOther(LyricSingleLabel& row);
    void observeActivity();
    // Stops the timer until wake() while nothing can change.
    void doze();
    // Looks again within kTick, unless stopped by the owner.
    void wake();
    // A look in `delay` seconds, unless one is due sooner.
    void lookIn(double delay);
    // After a look: the next one when the next line is due, or a doze.
    void scheduleNextLook();
    // One look at the engine and the state.
    void lookAtEngine();

    LyricLines iLyrics_;
    std::shared_ptr<kit::Timer> iTimer_;
    int32_t iPreEntry_ = 0;
    int32_t iCurEntry_ = 0;
    kit::Font iFont1_;
    kit::Font iFont2_;
    kit::Color iNormalTextColor_;
    kit::Color iCurrentTextColor_;
    std::shared_ptr<LyricSingleLabel> iStateLabel_;
    std::shared_ptr<LyricSingleLabel> iCurrentLyric_;
    std::shared_ptr<LyricSingleLabel> iCurrentLyric2_;
    std::shared_ptr<LyricSingleLabel> iCurrentLyric3_;
    int32_t singleLyricState_ = kNothing;
    int orientation_ = 0;
    // The line sweep is declared but never started; a slide still stops it when present.
    std::shared_ptr<kit::Label> iLeftLabel_;
    std::shared_ptr<kit::Timer> iSweepTimer_;
    // Whether the application is active, as the activity notifications last told.
    bool active_ = true;
    kit::Observation becomeActiveObservation_;
    kit::Observation resignActiveObservation_;
    bool dozing_ = false;
    kit::Observation playerStateObservation_;
};
