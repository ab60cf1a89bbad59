#pragma once
// The voice input dialog: a small modal sheet that pauses the music playing, drives the voice
// engine through one recognition and shows it in four statuses (0 preparing, 1 speaking,
// 2 recognizing, 3 error). A result with text closes it and hands the texts to its delegate;
// a cancel button closes it; music it paused resumes in both cases, never after an error alone.
//
// Threads: buttons, statuses and every delegate call run on the main thread. The engine calls
// the listener methods on its recording or network threads: there only empty results are
// dropped and an unchanged power is compared (an atomic); everything else is posted to the main
// loop in arrival order and runs only while the dialog lives.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/AudioEngine.h"
#include "kit/ui/ViewController.h"
#include "search/VoiceDialogViews.h"
#include "search/VoiceInputVCDelegate.h"

class VoiceInputVC : public kit::ViewController, public AudioStatusListener {
public:
    static constexpr double kWidth = 267, kHeight = 281;
    enum Status { kPreparing = 0, kSpeaking = 1, kRecognizing = 2, kError = 3 };

    static std::shared_ptr<VoiceInputVC> initWithDelegate(std::weak_ptr<VoiceInputVCDelegate> delegate);
    ~VoiceInputVC() override;

    void loadView() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // Prepares the engine (synchronously), then status 0.
    void startVoiceInput();
    void setVoiceInputStatus(int status, const std::string& description);

    void onTouchUpInsideSpeakDone();
    void onTouchUpInsideSpeakAgain();
    void onTouchUpInsideSpeakCancel();
    void onTouchUpInsideRecognizeCancel();

    // AudioStatusListener (any thread).
    void onRecordEvent(int event) override;
    void onWaveData(const std::vector<uint8_t>& wave, int power) override;
    void onResult(const std::vector<AudioResultPtr>* results, bool final) override;

    // What an engine event shows: its status and text.
    static std::pair<int, std::string> statusForEvent(int event);
    // The results whose text is not empty, in their order.
    static std::vector<AudioResultPtr> filterBlankResults(const std::vector<AudioResultPtr>& results);
    // 0xRRGGBB to an opaque colour.
    static kit::Color colorWithHex(unsigned hex);
    // The voice server's address: the voice host, its port or 8080, and "/music".
    static std::string serverAddress();

    int eVoiceInputStatus() const { return eVoiceInputStatus_; }
    bool playingFlag() const { return playingFlag_; }
    const std::shared_ptr<AudioEngine>& audioEngine() const { return audioEngine_; }
    const VoiceDialogViews& views() const { return views_; }
    int orientation() const { return orientation_; }
    // The last power any voice dialog received starts again at 0. For tests.
    static void resetForTesting();

private:
    VoiceInputVC() = default;
    std::shared_ptr<VoiceInputVC> me() { return std::static_pointer_cast<VoiceInputVC>(selfPtr()); }
    void prepareAudioEngineInBackground();
    void handleEvent(int event);
    void handleResults(const std::vector<AudioResultPtr>& results);
    void closeEngine();
    void resumeMusic();
    void cancel();
    void enableButtonsLater();
    // Runs the call on the main loop while the dialog lives.
    void onMain(std::function<void(VoiceInputVC&)> call);

    std::weak_ptr<VoiceInputVCDelegate> delegate_;
    std::shared_ptr<AudioEngine> audioEngine_;
    int eVoiceInputStatus_ = kPreparing;
    bool playingFlag_ = false;
    bool doneBtncanResponse_ = true, tryAgainBtncanResponse_ = true;
    int orientation_ = 0;
    VoiceDialogViews views_;
    static std::atomic<int> lastPower_;
};
