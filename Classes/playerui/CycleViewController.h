#pragma once
// The radio dial at the top of the full-screen player: a strip of channel names that the user
// drags or taps; the name that comes to rest under the cursor is the chosen channel, whose songs
// are asked for 50 at a time and played as a radio list (list type 9).
//
// The strip holds 15 labels of 120 points; label 7 rests under the cursor. Each label shows the
// channel whose index stands at its position in the index list, consecutive labels showing
// consecutive channels around the channel list. After a roll the labels that left one end are
// moved to the other, so the strip always rests with label 7 under the cursor.
//
// Every songs request goes out with a requester object of its own; only the answer to the latest
// one is taken, so a slow answer for a channel left behind never plays under another's name.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

inline constexpr const char* kRadioChannelChangedNotification = "Radio_Channel_Changed_Notification";
inline constexpr const char* kChannelSongNotification = "Channel_Song_Notification";

class CycleViewController : public kit::ViewController {
public:
    static constexpr int kBackgroundTag = 100070;
    static constexpr int kCursorTag = 100071;
    static constexpr double kLabelWidth = 120;
    static constexpr double kLabelHeight = 40;
    static constexpr double kRollDuration = 0.3;
    static constexpr double kSelectDelay = 0.5;
    static constexpr int32_t kPageSize = 50;
    static constexpr int32_t kRadioListType = 9;
    static constexpr int32_t kSongsMessage = 78;

    CycleViewController();
    ~CycleViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Lays out when no layout was made yet or the orientation class changes.
    void reLayout(int orientation, double duration);

    // Takes a copy of the channel list (page 1 follows: the playing channel's first page is
    // already playing) and finds the playing channel from the list title "<name>MHZ".
    void setDataArray(const std::shared_ptr<std::vector<LvMediaInfoPtr>>& array,
                      const std::optional<std::string>& activeString, int32_t activePage);
    // Wraps an index into the channel list; with no channels it comes back unchanged.
    int32_t makeIndexValidinDataArray(int32_t index) const;
    void resetMainViewWithDataArray();
    void setLabel(kit::Label* label, const LvMediaInfoPtr& info);
    void cycleViewClicked();
    void cycleViewClickReleased();
    // Moves the strip in a 0.3 s animation; rollComplete runs at its end when asked.
    void rollToRect(const kit::Rect& rect, bool thenRollComplete);
    void rollComplete();
    void selectCompleted();
    // Asks for the current page of the channel's songs; false when nothing was sent.
    bool RequestFM(int32_t index);
    void responseChannelSongListRequest(const kit::Notification& n);
    void onFMPlayLastSong(const kit::Notification& n);
    void registerNotification();
    void unregisterNotification();
    std::shared_ptr<kit::Label> activeLabel() const;
    int32_t activeIndexOfDataArray() const;
    void handleSingleTap(kit::GestureRecognizer& recognizer);
    void hideMainView() {}

    void touchesBegan(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesMoved(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesEnded(const kit::TouchSet& touches, const kit::Event& event) override;
    void touchesCancelled(const kit::TouchSet& touches, const kit::Event& event) override;

    int32_t hlLabelIndex() const { return _hlLabelIndex; }
    void setHlLabelIndex(int32_t i) { _hlLabelIndex = i; }
    int32_t activeLabelIndex() const { return _activeLabelIndex; }
    void setActiveLabelIndex(int32_t i) { _activeLabelIndex = i; }
    int32_t activeIndex() const { return _activeIndex; }
    void setActiveIndex(int32_t i) { _activeIndex = i; }

    // Read-only views for the screens that host the dial.
    const std::vector<std::shared_ptr<kit::Label>>& labels() const { return _labelArray; }
    const std::vector<int32_t>& dataIndexes() const { return _dataIndexArray; }
    kit::View* cycleView() const { return _cycleView.get(); }
    int32_t requestPage() const { return _requestPage; }
    bool isScrolling() const { return _isScrolling; }
    // The requester of the latest songs request (nil before the first): answers carrying any
    // other are dropped.
    const std::shared_ptr<void>& currentRequester() const { return _requester; }

private:
    std::shared_ptr<CycleViewController> self();
    // A label's frame in the dial's view.
    kit::Rect frameInDial(const kit::Label& label);
    // The resting frame moved so that the highlighted label comes under the cursor.
    kit::Rect restFrameForHighlight() const;
    void setAllLabels(const kit::Color& color, const kit::Font* font);
    void takeSongs(const std::vector<LvMediaInfoPtr>& songs, const std::optional<std::string>& dir);

    std::shared_ptr<std::vector<LvMediaInfoPtr>> _dataArray;
    kit::ViewPtr _cycleView;
    kit::Font _normalFont;
    kit::Font _hlFont;
    kit::Color _normalColor;
    kit::Color _hlColor;
    std::vector<std::shared_ptr<kit::Label>> _labelArray;
    std::vector<int32_t> _dataIndexArray;
    int32_t _hlLabelIndex = 0;
    int32_t _activeLabelIndex = 0;
    int32_t _activeIndex = 0;
    int32_t _requestPage = 0;
    kit::Point _startTapPoint;
    bool _scrollEnable = false;
    kit::Point _cursorPoint;
    kit::Rect _originCycleRect;
    bool _isScrolling = false;
    bool _cancelPrevious = false;
    int32_t _labelCount = 15;
    int32_t _defaultActiveIndex = 7;
    int32_t _orientation = 0;

    uint64_t _rollSerial = 0;
    std::shared_ptr<void> _requester;
    std::vector<kit::Observation> _observations;
};
