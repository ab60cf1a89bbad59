#pragma once
// The dedication message page, pushed in the flow's container for the chosen buddy: whom the
// song goes to, a message box of at most 100 characters (a placeholder until the user edits it),
// the characters left, the send button and a tip about the dedications left this month. Sending
// hands song, buddy and message to the dedication manager and closes the whole flow at once.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"
#include "account/DemandSongVCDelegate.h"
#include "account/KivoBuddy.h"
#include "account/OrderSongDelegate.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"

class DemandSongVC : public kit::ViewController, public kit::TextViewDelegate, public OrderSongDelegate {
public:
    // The subviews' tags.
    static constexpr int kMessageTag = 34456, kCounterTag = 34457, kSendTag = 34458;
    static constexpr size_t kMaxLength = 100;
    static constexpr const char* kPlaceholder = "曲短情长，写下你想说的话吧。";

    // The page for a buddy and a song: both bar buttons, the song's name as title, registered
    // with the dedication manager.
    static std::shared_ptr<DemandSongVC> create(const KivoBuddyPtr& buddy, const LvMediaInfoPtr& media);
    // Only the close button; nothing uses it.
    static std::shared_ptr<DemandSongVC> create();
    ~DemandSongVC() override;

    void loadView() override;
    void viewDidLoad() override;

    void close();
    void back();
    void onSent(kit::Control* sender);
    // The page waits for no answer.
    void handleResut(const OrderSongInfoPtr&) override {}

    bool textViewShouldChangeTextInRange(kit::TextView*, kit::TextRange, const std::string&) override { return true; }
    void textViewDidChange(kit::TextView* textView) override;
    bool textViewShouldBeginEditing(kit::TextView* textView) override;
    void textViewDidBeginEditing(kit::TextView*) override {}
    void textViewDidEndEditing(kit::TextView* textView) override;
    void textViewDidChangeSelection(kit::TextView*) override {}

    std::shared_ptr<DemandSongVCDelegate> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<DemandSongVCDelegate> p) { parent_ = std::move(p); }
    kit::Label* tipContent() const { return tipContent_.get(); }
    bool showPlaceHolder() const { return showPlaceHolder_; }
    void setShowPlaceHolder(bool v) { showPlaceHolder_ = v; }
    const KivoBuddyPtr& sentBuddy() const { return sentBuddy_; }
    void setSentBuddy(KivoBuddyPtr b) { sentBuddy_ = std::move(b); }
    const std::optional<std::string>& moodBeSent() const { return moodBeSent_; }
    void setMoodBeSent(std::optional<std::string> m) { moodBeSent_ = std::move(m); }
    const LvMediaInfoPtr& musicInfo() const { return musicInfo_; }
    void setMusicInfo(LvMediaInfoPtr m) { musicInfo_ = std::move(m); }

    // The subviews found by tag (nullptr before the view loads).
    kit::TextView* messageBox();
    kit::Label* counterLabel();
    kit::Button* sendButton();

private:
    DemandSongVC() = default;
    std::shared_ptr<DemandSongVC> me() { return std::static_pointer_cast<DemandSongVC>(selfPtr()); }

    std::weak_ptr<DemandSongVCDelegate> parent_;
    std::shared_ptr<kit::Label> tipContent_;
    bool showPlaceHolder_ = false;
    KivoBuddyPtr sentBuddy_;
    std::optional<std::string> moodBeSent_;
    LvMediaInfoPtr musicInfo_;
};

// A text view whose text turns white while highlighted and black otherwise; nothing creates one.
class HighlightingTextView : public kit::TextView {
public:
    using kit::TextView::TextView;
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        if (highlighted == highlighted_) return;
        highlighted_ = highlighted;
        setTextColor(highlighted ? kit::Color::white() : kit::Color::black());
    }

private:
    bool highlighted_ = false;
};
