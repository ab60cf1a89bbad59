#pragma once
// The older voice dialog and its two-button panel. Nothing in the application opens either: the
// application delegate's showAudioSearchController presents the dialog for a caller that wants
// it. The dialog shows every voice picture at once, has no engine and no statuses, and hands a
// result (as given, empty texts included) to its delegate; its try-again and done buttons do
// nothing, since there is no engine to ask.
// Main thread only; the listener methods may come on any thread and do nothing but hand a result
// to the main loop.
#include <memory>
#include <vector>

#include "PeltoAudio/Audio/AudioEngine.h"
#include "kit/ui/ViewController.h"
#include "search/VoiceDialogViews.h"
#include "search/VoiceInputVCDelegate.h"

class AudioSearchView;

// Both calls are optional.
class AudioSearchViewDelegate {
public:
    virtual ~AudioSearchViewDelegate() = default;
    virtual void leftBtnPressedInAudioSearchView(AudioSearchView* /*view*/) {}
    virtual void rightBtnPressedInAudioSearchView(AudioSearchView* /*view*/) {}
};

// A 350 x 274 panel with a left ("注销") and a right ("取消") button.
class AudioSearchView : public kit::View {
public:
    static std::shared_ptr<AudioSearchView> create(const kit::Rect& frame);
    explicit AudioSearchView(const kit::Rect& frame);

    void setViewState(int state) { state_ = state; }
    int state() const { return state_; }
    void setDelegate(std::weak_ptr<AudioSearchViewDelegate> d) { delegate_ = std::move(d); }
    kit::Button* leftBtn() const { return leftBtn_.get(); }
    kit::Button* rightBtn() const { return rightBtn_.get(); }

private:
    std::shared_ptr<kit::Button> makeButton(const kit::Rect& frame, const char* title, const char* highlighted);
    std::weak_ptr<AudioSearchViewDelegate> delegate_;
    std::shared_ptr<kit::ImageView> bgImageView_;
    std::shared_ptr<kit::Button> leftBtn_, rightBtn_;
    int state_ = 0;
};

// The dialog's result handler: answers whether it takes results (the dialog then closes).
class AudioSearchDelegate {
public:
    virtual ~AudioSearchDelegate() = default;
    virtual bool processAudioSearchResult(const std::vector<AudioResultPtr>& /*results*/) { return false; }
};

class AudioSearchController : public kit::ViewController,
                              public AudioSearchViewDelegate,
                              public AudioStatusListener,
                              public VoiceInputVCDelegate {
public:
    static std::shared_ptr<AudioSearchController> create() { return std::make_shared<AudioSearchController>(); }

    void loadView() override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    void setDelegate(std::weak_ptr<AudioSearchDelegate> d) { delegate_ = std::move(d); }
    const VoiceDialogViews& views() const { return views_; }
    int orientation() const { return orientation_; }

    // AudioSearchViewDelegate.
    void leftBtnPressedInAudioSearchView(AudioSearchView* view) override;
    void rightBtnPressedInAudioSearchView(AudioSearchView* view) override;
    // AudioStatusListener: only a result does something.
    void onRecordEvent(int) override {}
    void onWaveData(const std::vector<uint8_t>&, int) override {}
    void onResult(const std::vector<AudioResultPtr>* results, bool final) override;
    // VoiceInputVCDelegate: nothing.
    void voiceInputCanceled(VoiceInputVC*) override {}
    void voiceInputError(VoiceInputVC*, const std::string&) override {}
    void voiceInputDone(VoiceInputVC*, const std::vector<AudioResultPtr>&) override {}

private:
    void close();
    std::weak_ptr<AudioSearchDelegate> delegate_;
    VoiceDialogViews views_;
    int orientation_ = 0;
};
