/*
 * Turns engine callbacks into what the dialog shows. startVoiceInput makes or reuses the engine
 * and shows the preparing status; after that, events and results hop to the main loop and end in
 * setVoiceInputStatus or handleResults. An engine that started is kept after a recognition error,
 * so speaking again restarts the same one; closeEngine is where it is given up. playingFlag_
 * records that loadView paused the music, and two more flags hold back quick repeated taps on the
 * done and again buttons.
 */
#include "search/VoiceInputVC.h"

#include <cstdio>

#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "player/LvPlayEngine.h"
#include "protocol/ProtocolSettings.h"
#include "shell/OrientationLayout.h"

using namespace kit;

std::atomic<int> VoiceInputVC::lastPower_{0};

namespace {
constexpr int kConnectTimeoutMs = 20000;
constexpr double kButtonRest = 0.2;
constexpr const char* kCannotStart = "无法启动语音输入";
}  // namespace

// The constructor is private and out of reach for std::make_shared, hence the plain new.
std::shared_ptr<VoiceInputVC> VoiceInputVC::initWithDelegate(std::weak_ptr<VoiceInputVCDelegate> delegate) {
    auto vc = std::shared_ptr<VoiceInputVC>(new VoiceInputVC());
    vc->delegate_ = std::move(delegate);
    return vc;
}

VoiceInputVC::~VoiceInputVC() {
    // Gone with an engine still working (every modal screen dismissed on leaving the
    // foreground): the input ends; the music stays as it is.
    closeEngine();
}

void VoiceInputVC::resetForTesting() { lastPower_ = 0; }

// Takes one byte per channel and ignores bits above the lowest 24: 0x2F80ED gives 47, 128, 237.
Color VoiceInputVC::colorWithHex(unsigned hex) {
    return Color::rgb255((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff);
}

std::string VoiceInputVC::serverAddress() {
    std::string host = ProtocolSettings::host(ProtocolSettings::Host::Voice);
    int port = AudioEngine::kDefaultPort;
    // "name:port"; a bare IPv6 address has more than one colon and no port.
    const size_t colon = host.find(':');
    // "name:9000" yields port 9000 and the host "name". For "name:abc" or "name:70000" the suffix
    // is cut off too, but the default port stays, because atoi gives 0 or a number out of range.
    if (colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        const int named = std::atoi(host.c_str() + colon + 1);
        if (named > 0 && named < 65536) port = named;
        host.resize(colon);
    }
    return "http://" + host + ":" + std::to_string(port) + "/music";
}

void VoiceInputVC::loadView() {
    // The flag is set only if something was playing, so music the user had already paused is not
    // started when the dialog closes.
    if (auto engine = LvPlayEngine::sharePlayEngine(); engine && engine->isPlaying()) {
        engine->pause();
        playingFlag_ = true;
    }
    auto root = makeClearView({0, 0, kWidth, kHeight});
    setView(root);
    views_ = VoiceDialogViews::build(*root, VoiceDialogViews::Style::Titled, "dcVoiceInputVC");
    // The dialog owns the views and they own these actions; a shared pointer in the capture would
    // be a cycle that keeps the dialog alive.
    std::weak_ptr<VoiceInputVC> weak = me();
    auto wire = [&](Button& b, void (VoiceInputVC::*action)()) {
        b.addAction(
            [weak, action](Control*) {
                if (auto vc = weak.lock()) ((*vc).*action)();
            },
            control_event::TouchUpInside);
    };
    wire(*views_.buttonRecognizeCancel, &VoiceInputVC::onTouchUpInsideRecognizeCancel);
    wire(*views_.buttonSpeakCancel, &VoiceInputVC::onTouchUpInsideSpeakCancel);
    wire(*views_.buttonSpeakDone, &VoiceInputVC::onTouchUpInsideSpeakDone);
    wire(*views_.buttonSpeakAgain, &VoiceInputVC::onTouchUpInsideSpeakAgain);
}

void VoiceInputVC::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void VoiceInputVC::reLayout(int o, double) { orientation_ = o; }

void VoiceInputVC::startVoiceInput() {
    view();  // the views exist before any status is shown
    prepareAudioEngineInBackground();
    setVoiceInputStatus(kPreparing, std::string());
}

void VoiceInputVC::prepareAudioEngineInBackground() {
    // On a further attempt the existing engine is started again with the settings it got here.
    if (!audioEngine_) {
        audioEngine_ = AudioEngine::getInstance(me(), serverAddress(), nullptr);
        if (audioEngine_) {
            audioEngine_->setEngineType(0, 0);
            audioEngine_->setConnectTimeout(kConnectTimeoutMs);
        }
    }
    // A null engine and a refused start take the same path. Dropping the engine makes the next
    // attempt create a new one.
    if (audioEngine_ && audioEngine_->start()) return;
    closeEngine();
    if (auto d = delegate_.lock()) d->voiceInputError(this, kCannotStart);
    // As if the engine had said so: it arrives after the preparing status set by the caller.
    onMain([](VoiceInputVC& vc) { vc.handleEvent(kAudioErrorUnknown); });
}

// Does nothing without an engine, so the destructor may call it after cancel already has. The
// pointer is cleared last, once the engine has been stopped and destroyed.
void VoiceInputVC::closeEngine() {
    if (!audioEngine_) return;
    audioEngine_->stopAndCancel();
    audioEngine_->destroy();
    audioEngine_.reset();
}

// Sets the visibility of every status-dependent view on each call, so any status can follow any
// other. The description is used for kError alone.
void VoiceInputVC::setVoiceInputStatus(int status, const std::string& description) {
    view();
    eVoiceInputStatus_ = status;
    if (status == kRecognizing) views_.viewRecogizing->startAnimate();
    else views_.viewRecogizing->stopAnimate();
    // Exactly one cancel button is visible: buttonRecognizeCancel in statuses 0 and 2,
    // buttonSpeakCancel in 1 and 3, where the done or the again button is shown as well.
    const bool wideCancel = status == kPreparing || status == kRecognizing;
    views_.viewPreparing->setHidden(status != kPreparing);
    views_.viewWaves->setHidden(status != kSpeaking);
    views_.imageViewSpeaker->setHidden(status != kSpeaking);
    views_.labelExample->setHidden(status != kSpeaking);
    views_.buttonSpeakDone->setHidden(status != kSpeaking);
    views_.viewRecogizing->setHidden(status != kRecognizing);
    views_.imageViewRecognzing->setHidden(status != kRecognizing);
    views_.imageViewError->setHidden(status != kError);
    views_.labelErrorDescription->setHidden(status != kError);
    views_.buttonSpeakAgain->setHidden(status != kError);
    views_.buttonRecognizeCancel->setHidden(!wideCancel);
    views_.buttonSpeakCancel->setHidden(wideCancel);
    if (status == kError) views_.labelErrorDescription->setText(description);
    views_.viewWaves->reset();
}

std::pair<int, std::string> VoiceInputVC::statusForEvent(int event) {
    switch (event) {
        case kAudioEventRecordStart: return {kSpeaking, ""};
        case kAudioEventRecordStop: return {kRecognizing, ""};
        case kAudioErrorUnknown: return {kError, "未知的错误"};
        case kAudioErrorTooLoud: return {kError, "声音太大"};
        case kAudioErrorTooQuiet: return {kError, "声音太小"};
        case kAudioErrorNoSpeech: return {kError, "没有说话"};
        case kAudioErrorNoMatch: return {kError, "未发现匹配项"};
        case kAudioErrorNetwork: return {kError, "网络超时"};
        case kAudioErrorNetworkUnknown: return {kError, "未知的网络错误"};
        // Codes not listed become an error showing their number. Speech start and end would land
        // here too, which is why handleEvent drops them first.
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "未知的错误(%d)", event);
            return {kError, text};
        }
    }
}

// Callable from engine threads. The lock is taken on the main loop and holds the dialog until the
// call returns; if the dialog has gone, the call is dropped.
void VoiceInputVC::onMain(std::function<void(VoiceInputVC&)> call) {
    std::weak_ptr<VoiceInputVC> weak = std::static_pointer_cast<VoiceInputVC>(selfPtr());
    kit::runOnMain([weak, call = std::move(call)] {
        if (auto vc = weak.lock()) call(*vc);
    });
}

void VoiceInputVC::onRecordEvent(int event) {
    onMain([event](VoiceInputVC& vc) { vc.handleEvent(event); });
}

void VoiceInputVC::handleEvent(int event) {
    // Speech beginning or ending changes nothing on screen.
    if (event == kAudioEventSpeechStart || event == kAudioEventSpeechEnd) return;
    // An event can arrive within the 0.2 s after a tap on done, which cleared this flag; setting
    // it here lets the again button respond as soon as an error shows.
    tryAgainBtncanResponse_ = true;
    const auto [status, text] = statusForEvent(event);
    setVoiceInputStatus(status, text);
}

void VoiceInputVC::onWaveData(const std::vector<uint8_t>&, int power) {
    // The exchange stores and compares in one atomic step. Starting from 0, the powers 3, 3, 5
    // post two updates, for the first 3 and for the 5.
    if (lastPower_.exchange(power) == power) return;
    onMain([power](VoiceInputVC& vc) {
        if (vc.views_.viewWaves) vc.views_.viewWaves->setRealTimePower(power);
    });
}

std::vector<AudioResultPtr> VoiceInputVC::filterBlankResults(const std::vector<AudioResultPtr>& results) {
    std::vector<AudioResultPtr> kept;
    for (auto& r : results)
        if (r && !r->resString().empty()) kept.push_back(r);
    return kept;
}

void VoiceInputVC::onResult(const std::vector<AudioResultPtr>* results, bool) {
    // A null list counts as an empty one. The filtered copy belongs to the posted call, so the
    // caller's vector need not outlive this method.
    auto kept = filterBlankResults(results ? *results : std::vector<AudioResultPtr>{});
    onMain([kept = std::move(kept)](VoiceInputVC& vc) { vc.handleResults(kept); });
}

void VoiceInputVC::handleResults(const std::vector<AudioResultPtr>& results) {
    // Nothing usable was heard: the dialog stays open with the no-match text, and the music
    // remains paused for another try.
    if (results.empty()) {
        setVoiceInputStatus(kError, statusForEvent(kAudioErrorNoMatch).second);
        return;
    }
    resumeMusic();
    // Dismissal may release the last owner; this reference keeps the dialog valid while the
    // delegate is handed `this`.
    auto keep = me();
    dismissViewControllerAnimated(true);
    if (auto d = delegate_.lock()) d->voiceInputDone(this, results);
}

void VoiceInputVC::resumeMusic() {
    // Clearing the flag before resuming makes a second call harmless.
    if (!playingFlag_) return;
    playingFlag_ = false;
    if (auto engine = LvPlayEngine::sharePlayEngine()) engine->resume();
}

void VoiceInputVC::enableButtonsLater() {
    // The wait does not keep a closed dialog alive: one that outlived its dismissal would stop
    // the shared engine under the next dialog when it finally went.
    std::weak_ptr<VoiceInputVC> weak = me();
    kit::Timer::schedule(kButtonRest, false, [weak](kit::Timer&) {
        if (auto vc = weak.lock()) vc->doneBtncanResponse_ = vc->tryAgainBtncanResponse_ = true;
    });
}

void VoiceInputVC::onTouchUpInsideSpeakDone() {
    // Cleared before this button's own check, so even an ignored tap on done holds back the again
    // button.
    tryAgainBtncanResponse_ = false;
    if (!doneBtncanResponse_) return;
    doneBtncanResponse_ = false;
    // No status is set here; recognizing appears once the engine reports kAudioEventRecordStop.
    if (audioEngine_) audioEngine_->stopAndRecognize();
    enableButtonsLater();
}

void VoiceInputVC::onTouchUpInsideSpeakAgain() {
    doneBtncanResponse_ = false;
    if (!tryAgainBtncanResponse_) return;
    startVoiceInput();
    enableButtonsLater();
}

// The engine is closed before the music resumes, so recording has been told to stop by the time
// playback returns. `keep` holds the dialog through the delegate call and the dismissal, either of
// which may drop the last other reference.
void VoiceInputVC::cancel() {
    auto keep = me();
    closeEngine();
    if (auto d = delegate_.lock()) d->voiceInputCanceled(this);
    resumeMusic();
    dismissViewControllerAnimated(true);
}

void VoiceInputVC::onTouchUpInsideSpeakCancel() { cancel(); }

void VoiceInputVC::onTouchUpInsideRecognizeCancel() { cancel(); }
