#pragma once
// The feedback page, pushed inside the settings sheet: a box for the user's words (a
// placeholder until editing begins) and "完成", enabled from 10 characters on (UTF-16 units;
// the placeholder never counts). Sending hands the words to the facade as message 66 and
// closes the whole sheet at once; the request tells the user how it ended. Main thread only.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "shell/SettingsDelegate.h"

class FeedbackVC : public kit::ViewController, public kit::TextViewDelegate {
public:
    static constexpr int kTextTag = 34456, kSendTag = 34458;
    static constexpr size_t kMinLength = 10;
    static constexpr const char* kPlaceholder = "我们的成长离不开您的支持。(不少于10个字)";
    static constexpr const char* kHeading = "感谢您抽出时间，给我们留下宝贵的意见！";

    // The page with its title and both bar buttons.
    static std::shared_ptr<FeedbackVC> create();

    void loadView() override;

    void onSent(kit::Control* sender);
    void close();
    void back();

    bool textViewShouldChangeTextInRange(kit::TextView*, kit::TextRange, const std::string&) override { return true; }
    void textViewDidChange(kit::TextView* textView) override;
    bool textViewShouldBeginEditing(kit::TextView* textView) override;
    void textViewDidBeginEditing(kit::TextView*) override {}
    void textViewDidEndEditing(kit::TextView* textView) override;
    void textViewDidChangeSelection(kit::TextView*) override {}

    std::shared_ptr<SettingsDelegate> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<SettingsDelegate> p) { parent_ = std::move(p); }
    bool showPlaceHolder() const { return showPlaceHolder_; }
    void setShowPlaceHolder(bool v) { showPlaceHolder_ = v; }

    // Found by tag; nullptr before the view loads.
    kit::TextView* textView();
    kit::Button* sendButton();

private:
    FeedbackVC() = default;
    std::shared_ptr<FeedbackVC> me() { return std::static_pointer_cast<FeedbackVC>(selfPtr()); }

    std::weak_ptr<SettingsDelegate> parent_;
    bool showPlaceHolder_ = false;
};
