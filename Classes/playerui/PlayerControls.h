#pragma once
// What the docked player panel and the full-screen control bar share: elapsed and remaining
// time with a progress slider, the previous, play/pause and next buttons, the four play-mode
// segments and the system volume, and how each of them drives the play engine. The two screens
// build these controls in their own frames and pictures; the behaviour is one. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "kit/ui/ViewController.h"
#include "shell/SegmentedControls.h"

// One play-mode segment: its picture names, the engine's own mode number and the tip.
struct PlayModeSegment {
    const char* picture;
    int32_t engineMode;
    const char* tipPicture;
    const char* tipText;
};

// Where the shared controls lie in one orientation, and the base name of the progress slider's
// played and remaining tracks ("_sp" is added in portrait).
struct ControlsLayout {
    kit::Rect elapsed, remaining, progress, modes, pre, play, next, volume;
    const char* progressPlayed;
    const char* progressRest;
};

class PlayerControlsViewController : public kit::ViewController {
public:
    static constexpr int32_t kRadioListType = 9;
    static const PlayModeSegment kSegments[4];
    // The stored segment; one outside 0 to 3 (never stored, or not one the screens store) counts as 0.
    static int storedSegment();

    // `accessibilityClass` names the screen in the controls' accessibility labels.
    explicit PlayerControlsViewController(std::string accessibilityClass);

    void onPlayPre(kit::Button*);
    void onPlayNext(kit::Button*);
    // Pause while playing (buffering counts), resume while paused, otherwise play the queue's song.
    void onPlayOrPause(kit::Button*);
    void onProgressBegin(kit::Slider*);
    void onProgressMove(kit::Slider*);
    // Seeks to the released position in the playing and paused states only.
    virtual void onProgressToValue(kit::Slider*);
    void onVolumeChanged(kit::Slider*);

    // The radio rule of the transport: a radio list disables the play modes and the previous
    // button; any other list enables them and shows and sends the stored play mode.
    void applyRadioRule();

    kit::Label* progressTimeLabel() const { return progressTimeLabel_.get(); }
    kit::Label* durationTimeLabel() const { return durationTimeLabel_.get(); }
    kit::Slider* progressSlider() const { return progressSlider_.get(); }
    kit::Slider* volumeSlider() const { return volumeSlider_.get(); }
    kit::Button* playButton() const { return playButton_.get(); }
    kit::Button* pauseButton() const { return pauseButton_.get(); }
    kit::Button* preButton() const { return preButton_.get(); }
    kit::Button* nextButton() const { return nextButton_.get(); }
    CustomSegmentedControl* playModeControl() const { return playModeControl_.get(); }
    bool isPressProgress() const { return isPressProgress_; }

protected:
    static kit::ImagePtr picture(const std::string& name) { return kit::Image::named(name); }
    static void setButtonPictures(kit::Button* b, const std::string& normal, const std::string& highlighted);
    static void setTrackPictures(kit::Slider* s, const std::string& played, const std::string& rest, int cap);
    static std::shared_ptr<kit::Label> makeLabel(double fontSize, const kit::Color& color, double shadowAlpha);

    // A button labelled "dc<class><ivar>" whose touch-up-inside sends `action` to this screen.
    template <class T>
    kit::ButtonPtr makeButton(const std::string& ivar, const char* normal, const char* highlighted,
                              const char* disabled, void (T::*action)(kit::Button*)) {
        auto b = makeLabelledButton(ivar, normal, highlighted, disabled);
        b->addTarget(std::static_pointer_cast<T>(selfPtr()), action, kit::control_event::TouchUpInside);
        return b;
    }
    // The shared controls, each added to `v`.
    void buildTimeLabels(kit::View& v);
    void buildProgressSlider(kit::View& v, const char* thumb);
    // Chosen segments reach `action` of the screen.
    template <class T>
    void buildPlayModeControl(kit::View& v, void (T::*action)(CustomSegmentedControl*)) {
        playModeControl_ = std::make_shared<CustomSegmentedControl>();
        playModeControl_->setBackgroundColor(kit::Color::clear());
        for (unsigned i = 0; i < 4; ++i)
            playModeControl_->setImage(picture(std::string(kSegments[i].picture) + ".png"), i);
        playModeControl_->addTarget(std::static_pointer_cast<T>(selfPtr()), action);
        v.addSubview(playModeControl_);
    }
    // Previous, pause, play and next, in this order.
    void buildTransportButtons(kit::View& v);
    // Volume slider at the system volume, with the given thumb for the normal and highlighted states.
    void buildVolumeSlider(kit::View& v, bool highlightedThumb);
    // Places the shared controls and gives the sliders their tracks for the orientation.
    void placeControls(const ControlsLayout& layout, bool portrait);
    // The transport pictures for their normal and highlighted states.
    void setTransportPictures();
    // Both time labels and the slider back to the start.
    void resetTimes();
    void showTimes(double elapsed, double duration);
    // Play shown and pause hidden, or the other way round.
    void showPlay(bool play);
    // The player-state table both screens share; answers the state for the screen's own effects.
    int32_t showPlaybackState();
    // Unless the slider is held: the time texts and the slider follow the engine, except while
    // nothing is loaded or playing stopped. A failed refresh leaves them for the next beat.
    void refreshProgress();
    // Stores the chosen segment, shows its pictures and sends the engine its mode; answers the
    // segment, or -1 for none.
    int choosePlayMode(CustomSegmentedControl* control);
    // Shows the segment's pictures: highlighted for the chosen one, plain for the others.
    void setModePictures(int segment);
    // The slider follows the system volume while the screen lives.
    void observeVolume(std::vector<kit::Observation>& into);
    // Forgets the shared views (on a view unload).
    void dropControls();

    std::shared_ptr<kit::Label> progressTimeLabel_, durationTimeLabel_;
    std::shared_ptr<kit::Slider> progressSlider_;
    std::shared_ptr<CustomSegmentedControl> playModeControl_;
    kit::ButtonPtr preButton_, playButton_, pauseButton_, nextButton_;
    std::shared_ptr<kit::Slider> volumeSlider_;
    std::shared_ptr<kit::MusicPlayerController> musicPlayer_;
    bool isPressProgress_ = false;

private:
    kit::ButtonPtr makeLabelledButton(const std::string& ivar, const char* normal, const char* highlighted,
                                      const char* disabled);
    std::string accessibilityClass_;
};
