/*
 * Builds the shared player controls and ties them to the play engine in both directions. A screen
 * first builds the controls, then gives them frames through placeControls, which uses them without
 * a null check. Touches go out to the engine, the stored play mode and the system volume, while
 * showPlaybackState and refreshProgress bring the engine's state and position back.
 * isPressProgress_ sits between the two directions: while the slider is held, refreshes leave it
 * to the finger.
 */
#include "playerui/PlayerControls.h"

#include <algorithm>
#include <exception>

#include "LvUtils/LirvoPersist.h"
#include "LvUtils/LvUtil.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"

namespace cs = kit::control_state;
namespace ce = kit::control_event;

// The index is what gets stored and what the segmented control reports. engineMode is a different
// number and the two must not be mixed: index 0 is engine mode 2, index 2 is engine mode 1.
// Reordering the rows would change the meaning of a mode already stored. The picture names are
// bases that get ".png", "_hl.png" or "_dis.png" appended.
const PlayModeSegment PlayerControlsViewController::kSegments[4] = {
    {"full_playmode_none", 2, "tips_order_play.png", "顺序播放"},
    {"full_playmode_cycle", 3, "tips_circle_play.png", "循环列表"},
    {"full_playmode_cycleone", 1, "tips_single_play.png", "单曲循环"},
    {"full_playmode_shuffle", 4, "tips_random_play.png", "随机播放"},
};

int PlayerControlsViewController::storedSegment() {
    int32_t s = LirvoPersist::sharePersist()->getPlayMode();
    return s >= 0 && s <= 3 ? s : 0;
}

PlayerControlsViewController::PlayerControlsViewController(std::string accessibilityClass)
    : accessibilityClass_(std::move(accessibilityClass)) {
    // musicPlayer_ stays null when there is no manager, so the volume code tests it before use.
    if (auto mgr = LvIPodMediaMgr::shareLvIPodMediaMgr()) musicPlayer_ = mgr->musicPlayer();
}

// ---- building ----

void PlayerControlsViewController::setButtonPictures(kit::Button* b, const std::string& normal,
                                                     const std::string& highlighted) {
    b->setBackgroundImage(picture(normal), cs::Normal);
    b->setBackgroundImage(picture(highlighted), cs::Highlighted);
}

void PlayerControlsViewController::setTrackPictures(kit::Slider* s, const std::string& played, const std::string& rest,
                                                    int cap) {
    if (auto img = picture(played)) s->setMinimumTrackImage(img->stretchable(cap, 0), cs::Normal);
    s->setMaximumTrackImage(picture(rest), cs::Normal);
}

std::shared_ptr<kit::Label> PlayerControlsViewController::makeLabel(double fontSize, const kit::Color& color,
                                                                    double shadowAlpha) {
    auto l = std::make_shared<kit::Label>();
    l->setBackgroundColor(kit::Color::clear());
    l->setTextColor(color);
    l->setShadowColor(kit::Color::white(1.0, shadowAlpha));
    l->setShadowOffset({0, 1});
    l->setAdjustsFontSizeToFitWidth(true);
    l->setNumberOfLines(0);
    l->setFont(kit::Font::system(fontSize));
    return l;
}

kit::ButtonPtr PlayerControlsViewController::makeLabelledButton(const std::string& ivar, const char* normal,
                                                                const char* highlighted, const char* disabled) {
    auto b = kit::Button::create();
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel("dc" + accessibilityClass_ + ivar);
    // `highlighted` must not be null when `normal` is given, because both become std::string. A
    // null `normal` leaves the button without these pictures.
    if (normal) setButtonPictures(b.get(), normal, highlighted);
    if (disabled) b->setBackgroundImage(picture(disabled), cs::Disabled);
    return b;
}

void PlayerControlsViewController::buildTimeLabels(kit::View& v) {
    const auto timeColor = kit::Color::rgb255(60, 60, 60);
    progressTimeLabel_ = makeLabel(16, timeColor, 0.5);
    progressTimeLabel_->setTextAlignment(kit::TextAlignment::Right);
    durationTimeLabel_ = makeLabel(16, timeColor, 0.5);
    for (auto& l : {progressTimeLabel_, durationTimeLabel_}) {
        l->setText("00:00");
        v.addSubview(l);
    }
}

void PlayerControlsViewController::buildProgressSlider(kit::View& v, const char* thumb) {
    using Self = PlayerControlsViewController;
    auto me = std::static_pointer_cast<Self>(selfPtr());
    progressSlider_ = std::make_shared<kit::Slider>();
    progressSlider_->setThumbImage(picture(thumb), cs::Normal);
    progressSlider_->setBackgroundColor(kit::Color::clear());
    // Press, drag and release form one gesture: the press sets isPressProgress_, dragging only
    // previews the times, and the release seeks and clears the flag. The release is taken inside
    // and outside the slider, because a finger can drift off it; a missed one would leave the flag
    // set and stop refreshProgress from updating.
    progressSlider_->addTarget(me, &Self::onProgressBegin, ce::TouchDown);
    progressSlider_->addTarget(me, &Self::onProgressMove, ce::ValueChanged);
    progressSlider_->addTarget(me, &Self::onProgressToValue, ce::TouchUpInside | ce::TouchUpOutside);
    v.addSubview(progressSlider_);
}

void PlayerControlsViewController::buildTransportButtons(kit::View& v) {
    using Self = PlayerControlsViewController;
    preButton_ = makeButton("preButton", "full_playpre_btn", "full_playpre_btn_hl", nullptr, &Self::onPlayPre);
    // Pause and play are two buttons with one action: the engine's state decides what a touch
    // does, and showPlay which of them is seen.
    pauseButton_ = makeButton("pauseButton", "full_pause_btn", "full_pause_btn_hl", nullptr, &Self::onPlayOrPause);
    playButton_ = makeButton("playButton", "full_play_btn", "full_play_btn_hl", nullptr, &Self::onPlayOrPause);
    nextButton_ = makeButton("nextButton", "full_playnext_btn", "full_playnext_btn_hl", nullptr, &Self::onPlayNext);
    for (auto& b : {preButton_, pauseButton_, playButton_, nextButton_}) v.addSubview(b);
}

void PlayerControlsViewController::buildVolumeSlider(kit::View& v, bool highlightedThumb) {
    using Self = PlayerControlsViewController;
    volumeSlider_ = std::make_shared<kit::Slider>();
    volumeSlider_->setThumbImage(picture("full_volume_hover"), cs::Normal);
    if (highlightedThumb) volumeSlider_->setThumbImage(picture("full_volume_hover"), cs::Highlighted);
    volumeSlider_->setBackgroundColor(kit::Color::clear());
    volumeSlider_->addTarget(std::static_pointer_cast<Self>(selfPtr()), &Self::onVolumeChanged, ce::ValueChanged);
    if (musicPlayer_) volumeSlider_->setValue(musicPlayer_->volume());
    v.addSubview(volumeSlider_);
}

void PlayerControlsViewController::placeControls(const ControlsLayout& l, bool portrait) {
    // In portrait "full_volume_max" becomes "full_volume_max_sp.png", otherwise
    // "full_volume_max.png".
    const std::string twin = portrait ? "_sp.png" : ".png";
    progressTimeLabel_->setFrame(l.elapsed);
    durationTimeLabel_->setFrame(l.remaining);
    progressSlider_->setFrame(l.progress);
    setTrackPictures(progressSlider_.get(), l.progressPlayed + twin, l.progressRest + twin, 12);
    playModeControl_->setFrame(l.modes);
    preButton_->setFrame(l.pre);
    playButton_->setFrame(l.play);
    // Same frame as the play button: the two lie on top of each other and showPlay hides one.
    pauseButton_->setFrame(l.play);
    nextButton_->setFrame(l.next);
    volumeSlider_->setFrame(l.volume);
    setTrackPictures(volumeSlider_.get(), "full_volume_max" + twin, "full_volume_min" + twin, 18);
}

// Gives the previous button its enabled look whatever list is playing, so with a radio list
// applyRadioRule has to run afterwards.
void PlayerControlsViewController::setTransportPictures() {
    setButtonPictures(preButton_.get(), "full_playpre_btn", "full_playpre_btn_hl");
    setButtonPictures(pauseButton_.get(), "full_pause_btn", "full_pause_btn_hl");
    setButtonPictures(playButton_.get(), "full_play_btn", "full_play_btn_hl");
    setButtonPictures(nextButton_.get(), "full_playnext_btn", "full_playnext_btn_hl");
}

void PlayerControlsViewController::observeVolume(std::vector<kit::Observation>& into) {
    if (!musicPlayer_) return;
    // The callback holds the screen weakly, so the registration doesn't keep it alive. It tests
    // the slider because dropControls may have run since.
    std::weak_ptr<PlayerControlsViewController> weak = std::static_pointer_cast<PlayerControlsViewController>(selfPtr());
    into.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMusicPlayerControllerVolumeDidChangeNotification, musicPlayer_.get(), [weak](const kit::Notification&) {
            auto self = weak.lock();
            if (self && self->volumeSlider_ && self->musicPlayer_)
                self->volumeSlider_->setValue(self->musicPlayer_->volume(), true);
        }));
}

// The controls go together, because other methods test one pointer for the whole set:
// showPlaybackState looks at playButton_, refreshProgress at progressSlider_ and applyRadioRule at
// playModeControl_.
void PlayerControlsViewController::dropControls() {
    progressTimeLabel_.reset();
    durationTimeLabel_.reset();
    progressSlider_.reset();
    playModeControl_.reset();
    preButton_.reset();
    playButton_.reset();
    pauseButton_.reset();
    nextButton_.reset();
    volumeSlider_.reset();
}

// ---- transport ----

void PlayerControlsViewController::onPlayPre(kit::Button*) { LvPlayEngine::sharePlayEngine()->playPre(); }

void PlayerControlsViewController::onPlayNext(kit::Button*) { LvPlayEngine::sharePlayEngine()->playNext(); }

void PlayerControlsViewController::onPlayOrPause(kit::Button*) {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->isPlaying())
        engine->pause();
    else if (engine->getPlaybackState() == kStatePaused)
        engine->resume();
    else
        engine->play();
}

void PlayerControlsViewController::showPlay(bool play) {
    playButton_->setHidden(!play);
    pauseButton_->setHidden(play);
}

int32_t PlayerControlsViewController::showPlaybackState() {
    const int32_t state = LvPlayEngine::sharePlayEngine()->getPlaybackState();
    if (!playButton_) return state;
    switch (state) {
        case kStateInitialized:
            progressSlider_->setUserInteractionEnabled(false);
            showPlay(true);
            break;
        case kStateStarting:
            progressSlider_->setUserInteractionEnabled(true);
            // A starting song clears the times of the one before. kStatePlaying leaves them alone,
            // because a resumed song goes on from its middle.
            resetTimes();
            showPlay(false);
            break;
        case kStatePlaying:
            showPlay(false);
            progressSlider_->setUserInteractionEnabled(true);
            break;
        case kStateStopped:
            resetTimes();
            progressSlider_->setUserInteractionEnabled(false);
            showPlay(true);
            break;
        // The slider keeps its present setting, so a song paused while playing can still be moved.
        case kStatePaused: showPlay(true); break;
        default: showPlay(false); break;
    }
    return state;
}

// ---- progress ----

void PlayerControlsViewController::resetTimes() {
    progressTimeLabel_->setText(LvUtil::formainterval(0));
    durationTimeLabel_->setText(LvUtil::formainterval(0));
    progressSlider_->setValue(0);
}

void PlayerControlsViewController::showTimes(double elapsed, double duration) {
    progressTimeLabel_->setText(LvUtil::formainterval(elapsed));
    // Remaining time is passed on as a negative number: 60 of 200 gives -140. Once elapsed passes
    // the duration it stays at 0.
    double left = elapsed - duration;
    durationTimeLabel_->setText(LvUtil::formainterval(left <= 0 ? left : 0));
}

void PlayerControlsViewController::onProgressBegin(kit::Slider*) { isPressProgress_ = true; }

void PlayerControlsViewController::onProgressMove(kit::Slider*) {
    isPressProgress_ = true;
    // The slider's value is a fraction of the song: 0.25 of 240 shows 60 elapsed and -180 left.
    // The engine isn't moved until the release.
    double d = LvPlayEngine::sharePlayEngine()->durationTime();
    showTimes(progressSlider_->value() * d, d);
}

void PlayerControlsViewController::onProgressToValue(kit::Slider*) {
    auto engine = LvPlayEngine::sharePlayEngine();
    int32_t state = engine->getPlaybackState();
    if (state == kStatePlaying || state == kStatePaused) engine->seekToTime(progressSlider_->value() * engine->durationTime());
    // Cleared whether or not a seek was sent, otherwise a release in another state would block
    // refreshProgress.
    isPressProgress_ = false;
}

void PlayerControlsViewController::refreshProgress() {
    if (isPressProgress_ || !progressSlider_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    int32_t state = engine->getPlaybackState();
    if (state == kStateInitialized || state == kStateStopped) return;
    try {
        double p = engine->progressTime(), d = engine->durationTime();
        showTimes(p, d);
        // A duration of 0 would mean dividing by zero, so the slider then keeps its place. The
        // clamp handles a position slightly past the end: 201 of 200 gives 1.0.
        if (d > 0) progressSlider_->setValue(static_cast<float>(std::clamp(p / d, 0.0, 1.0)));
    } catch (const std::exception&) {
        // A failed refresh leaves the texts as they were; the next beat tries again.
    }
}

// ---- volume ----

void PlayerControlsViewController::onVolumeChanged(kit::Slider*) {
    if (musicPlayer_ && volumeSlider_) musicPlayer_->setVolume(volumeSlider_->value());
}

// ---- play modes ----

void PlayerControlsViewController::setModePictures(int segment) {
    // All four are rewritten, which takes the highlight off the former segment and replaces the
    // disabled pictures after a radio list. Segment 2 gets "full_playmode_cycleone_hl.png".
    for (int i = 0; i < 4; ++i)
        playModeControl_->setImage(picture(std::string(kSegments[i].picture) + (i == segment ? "_hl.png" : ".png")),
                                   static_cast<unsigned>(i));
}

int PlayerControlsViewController::choosePlayMode(CustomSegmentedControl* control) {
    // No control counts as segment 0. An index outside the four returns before anything is stored
    // or sent. Choosing 2 stores 2 but sends the engine mode 1.
    int segment = control ? control->selectedSegmentIndex() : 0;
    if (segment < 0 || segment > 3) return -1;
    LirvoPersist::sharePersist()->savePlayMode(segment);
    setModePictures(segment);
    playModeControl_->calFocus();
    LvPlayEngine::sharePlayEngine()->setPlayMode(kSegments[segment].engineMode);
    return segment;
}

void PlayerControlsViewController::applyRadioRule() {
    if (!playModeControl_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->playListType() != kRadioListType) {
        setButtonPictures(preButton_.get(), "full_playpre_btn", "full_playpre_btn_hl");
        preButton_->setEnabled(true);
        playModeControl_->setEnabled(true);
        // The radio branch neither stores nor sends a mode, so the user's choice is still in
        // storage and is read back from there.
        int segment = storedSegment();
        setModePictures(segment);
        playModeControl_->calFocus();
        engine->setPlayMode(kSegments[segment].engineMode);
        return;
    }
    for (unsigned i = 0; i < 4; ++i)
        playModeControl_->setImage(picture(std::string(kSegments[i].picture) + "_dis.png"), i);
    playModeControl_->setEnabled(false);
    playModeControl_->calFocus();
    // The disabled picture goes into the normal and highlighted slots, which is why the other
    // branch has to put the usual pictures back.
    setButtonPictures(preButton_.get(), "full_playpre_btn_dis", "full_playpre_btn_dis");
    preButton_->setEnabled(false);
}
