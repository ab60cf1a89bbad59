/*
 * Builds a two-button panel and a voice dialog that report to delegates held weakly. Panel taps go
 * straight to the panel's delegate. In the dialog, loadView creates the pictures and ties both
 * cancel buttons to close, while onResult moves each result to the main loop, where the delegate's
 * answer decides whether the dialog closes.
 */
#include "search/AudioSearchController.h"

#include "kit/core/RunLoop.h"
#include "shell/DialogWidgets.h"
#include "shell/OrientationLayout.h"

using namespace kit;

// ---- The panel ----

AudioSearchView::AudioSearchView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    // The picture and the buttons have fixed places inside the panel, whatever size its frame has.
    bgImageView_ = View::make<ImageView>(Rect{0, 0, 350, 274});
    bgImageView_->setImage(Image::named("download_bg.png"));
    addSubview(bgImageView_);
    leftBtn_ = makeButton({31, 216, 142, 45}, "注销", "dlg_btn_signout_hl.png");
    rightBtn_ = makeButton({186, 216, 142, 45}, "取消", "dlg_btn_hl.png");
}

std::shared_ptr<Button> AudioSearchView::makeButton(const Rect& frame, const char* title, const char* highlighted) {
    auto b = dialog::makeButton(frame, title, "dlg_btn.png", highlighted, 16, "");
    addSubview(b);
    return b;
}

std::shared_ptr<AudioSearchView> AudioSearchView::create(const Rect& frame) {
    // The actions are added here and not in the constructor, because a weak pointer to the panel
    // needs its shared owner to exist. A strong capture would make the panel and its buttons keep
    // each other alive.
    auto v = View::make<AudioSearchView>(frame);
    std::weak_ptr<AudioSearchView> weak = v;
    v->leftBtn_->addAction(
        [weak](Control*) {
            // The locked pointer keeps the panel alive while its delegate runs; without a panel or
            // a delegate the tap does nothing.
            auto me = weak.lock();
            if (auto d = me ? me->delegate_.lock() : nullptr) d->leftBtnPressedInAudioSearchView(me.get());
        },
        control_event::TouchUpInside);
    v->rightBtn_->addAction(
        [weak](Control*) {
            auto me = weak.lock();
            if (auto d = me ? me->delegate_.lock() : nullptr) d->rightBtnPressedInAudioSearchView(me.get());
        },
        control_event::TouchUpInside);
    return v;
}

// ---- The dialog ----

void AudioSearchController::loadView() {
    auto root = makeClearView({0, 0, 267, 281});
    setView(root);
    // No status is ever set: every view shows.
    views_ = VoiceDialogViews::build(*root, VoiceDialogViews::Style::Untitled, "dcAudioSearchController");
    std::weak_ptr<AudioSearchController> weak = std::static_pointer_cast<AudioSearchController>(selfPtr());
    for (auto* b : {views_.buttonRecognizeCancel.get(), views_.buttonSpeakCancel.get()})
        b->addAction(
            [weak](Control*) {
                if (auto me = weak.lock()) me->close();
            },
            control_event::TouchUpInside);
}

// Drops the dialog's own references to its widgets; loadView builds a new set.
void AudioSearchController::viewDidUnload() { views_ = VoiceDialogViews(); }

void AudioSearchController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

// Only the number is recorded; no view is moved.
void AudioSearchController::reLayout(int o, double) { orientation_ = o; }

void AudioSearchController::close() { dismissViewControllerAnimated(true); }

void AudioSearchController::leftBtnPressedInAudioSearchView(AudioSearchView*) {}

void AudioSearchController::rightBtnPressedInAudioSearchView(AudioSearchView*) { close(); }

void AudioSearchController::onResult(const std::vector<AudioResultPtr>* results, bool) {
    // The list is copied because the main loop uses it after this call has returned. A null list
    // becomes an empty one, and the delegate is still asked.
    std::vector<AudioResultPtr> all = results ? *results : std::vector<AudioResultPtr>{};
    std::weak_ptr<AudioSearchController> weak = std::static_pointer_cast<AudioSearchController>(selfPtr());
    kit::runOnMain([weak, all] {
        auto me = weak.lock();
        auto d = me ? me->delegate_.lock() : nullptr;
        // A delegate that answers false leaves the dialog open for another result; a dialog or
        // delegate gone by now drops this one.
        if (d && d->processAudioSearchResult(all)) me->close();
    });
}
