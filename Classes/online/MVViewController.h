/*
 * Joins a shared movie player, one MVItem and a set of control views under a single controller. A
 * caller gets the controller from initWithURL, hands over the item and the remove delegate through
 * setters, and has playMovieStream and playMovieFile to call with an address. Input then comes
 * back through two groups of public methods, one for the controls and one for notices. Both groups
 * belong to the same object and share its private play state, and the class declares no lock, so
 * the main-thread rule is what keeps that state consistent.
 */
#pragma once
// The music-video player: a full-screen controller that plays one music video on the kit's
// movie player under its own controls (back, back 30 s, play and pause, scaling, progress over
// the buffered range, volume), shows a turning ring until the movie can play, records the play
// in the statistics and dismisses itself when the movie ends, fails or the user goes back.
// Main thread only: the movie player's notices and the heart beats arrive there.
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "kit/ui/ViewController.h"

namespace kit {
// Forward declarations are enough here because these types appear only behind shared pointers or
// references. Code that calls into them needs their full headers.
class MoviePlayer;
class MusicPlayerController;
class GestureRecognizer;
}  // namespace kit
class MVItem;

// Poster and observers must use this same constant, since a differing text would name another
// notification. Being inline, it can sit in a header included by many sources without clashing
// definitions.
inline constexpr const char* kPlayMVErrorNotification = "Play_MV_Error_Notification";

// The controller holds its implementer through a weak pointer, so whoever implements this must be
// owned by a shared pointer elsewhere and may be gone by the time it is needed.
class MVRemoveProtocol {
public:
    // Virtual, so deleting an implementer through this interface runs its own destructor too.
    virtual ~MVRemoveProtocol() = default;
    virtual void removemvVC() = 0;
};

// The buffered range: a bar that slides in from the left inside a view that clips it.
class BufferView : public kit::View {
public:
    explicit BufferView(const kit::Rect& frame);
    void reLayout(int orientation);
    void setPos(float pos);
    // Borrowed pointer: the view keeps ownership, so don't delete it or keep it beyond the view's
    // life.
    kit::ImageView* bufferImageView() const { return bufferImageView_.get(); }

private:
    std::shared_ptr<kit::ImageView> bufferImageView_;
};

class MVViewController : public kit::ViewController {
public:
    // Stores the address and takes the application's music player (for the volume).
    static std::shared_ptr<MVViewController> initWithURL(const std::string& url);
    ~MVViewController() override;

    void setItem(std::shared_ptr<MVItem> item) { item_ = std::move(item); }
    // Returns a reference to the member, which changes with the next setItem. Copy the shared
    // pointer to hold on to the present item. It is null until setItem has been given one.
    const std::shared_ptr<MVItem>& item() const { return item_; }
    void setRemoveDelegate(std::weak_ptr<MVRemoveProtocol> d) { removeDelegate_ = std::move(d); }
    // Null as long as no player has been assigned, so test it before use.
    const std::shared_ptr<kit::MoviePlayer>& moviePlayerController() const { return player_; }
    const std::string& url() const { return url_; }
    const std::string& startTime() const { return startTime_; }
    double currentPlayTime() const { return currentPlayTime_; }
    bool canDismiss() const { return canDismiss_; }

    void playMovieStream(const std::string& url);
    void playMovieFile(const std::string& url);
    // The movie bundled with the application.
    static std::string localMovieURL();
    void pauseMV();
    void resumeMV();

    // Controls.
    void onBack();
    void onPlayOrPause();
    void onPre30();
    void onSwitchScale(kit::Button* button);
    void onProgressBegin();
    void onProgressMove();
    void onProgressToValue();
    void onVolumeChanged();
    void handleSingleTap(kit::GestureRecognizer& tap);

    // Notices.
    void moviePlayBackDidFinish(const kit::Notification& n);
    void loadStateDidChange(const kit::Notification& n);
    void moviePlayBackStateDidChange(const kit::Notification& n);
    // Accepts the notice and does nothing, so no state of the controller depends on it.
    void mediaIsPreparedToPlayDidChange(const kit::Notification&) {}
    void onUpdateCurrentTime();
    void onUpdateRotate();
    // The notice side of the volume, as opposed to onVolumeChanged, which belongs to the controls.
    // A change to one path should be checked against the other.
    void handle_VolumeChanged();

    void fixStatusBar();
    void displayError(const std::string& description);
    // Runs the same private step that applies the user's settings, so a change to
    // applyUserSettings also takes effect on each call made here.
    void viewWillEnterForeground() { applyUserSettings(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return 30; }
    bool canBecomeFirstResponder() const override { return true; }
    void reLayout(int orientation, double duration);

    // Views, for tests and tours.
    kit::View* controlPanel() const { return controlPanel_.get(); }
    // Like the other view getters, this lends a raw pointer without ownership. It is null while
    // the member behind it is unset, and it dangles once the last owner of the view lets go.
    kit::View* touchView() const { return touchView_.get(); }
    kit::View* controlTouchView() const { return controlTouchView_.get(); }
    kit::View* playView() const { return playView_.get(); }
    kit::Button* backButton() const { return backButton_.get(); }
    kit::Button* playButton() const { return playButton_.get(); }
    kit::Button* pauseButton() const { return pauseButton_.get(); }
    kit::Button* next30Button() const { return next30Button_.get(); }
    kit::Button* nextButton() const { return nextButton_.get(); }
    kit::Button* scaleButton(int n) const;
    kit::Slider* progressSlider() const { return progressSlider_.get(); }
    kit::Slider* volumeSlider() const { return volumeSlider_.get(); }
    kit::Label* progressTimeLabel() const { return progressTimeLabel_.get(); }
    kit::Label* durationTimeLabel() const { return durationTimeLabel_.get(); }
    kit::Label* titleLbl() const { return titleLbl_.get(); }
    kit::ImageView* bufferBackground() const { return bufferBackground_.get(); }
    kit::ImageView* centerIcon() const { return centerIcon_.get(); }
    kit::Label* bufferTipLabel() const { return bufferTipLabel_.get(); }
    BufferView* bufferView() const { return bufferView_.get(); }
    int hideCountDown() const { return hideCountDown_; }

private:
    // Private, so outside code can neither declare a controller by value nor use make_shared, and
    // has to come through initWithURL, which returns it already owned by a shared pointer.
    MVViewController() = default;
    void startMovie(const std::string& url, int sourceType);
    void installObservers();
    void removeObservers();
    void applyUserSettings();
    void hideBubberViews();
    void rotateBufferIcon();
    void removeMovieViewFromViewHierarchy();
    void stopPlayer();
    void setPanelShown(bool shown);
    void addPlayRecord();
    void addErrorRecord();
    void showTimes(double position, double duration);
    kit::ButtonPtr makeButton(const std::string& picture, const std::string& pressed, const char* label);
    std::shared_ptr<kit::ImageView> makeLoadingRing(const kit::Rect& frame);

    std::string url_;
    std::shared_ptr<MVItem> item_;
    std::string startTime_;
    double currentPlayTime_ = 0;
    // Starts true, so a controller that has not yet done anything reports that it can be
    // dismissed.
    bool canDismiss_ = true;
    bool isPressProgress_ = false;
    int hideCountDown_ = 0;
    int orientation_ = 0;
    bool firstCalledIn4_3_ = true;
    double ringAngle_ = 0;
    std::shared_ptr<kit::MoviePlayer> player_;
    std::shared_ptr<kit::MusicPlayerController> musicPlayer_;
    // Weak, so the controller does not keep its delegate alive and the two cannot hold each other
    // in a cycle. It has to be locked and tested before each use.
    std::weak_ptr<MVRemoveProtocol> removeDelegate_;

    kit::ViewPtr playView_, touchView_, controlPanel_, controlTouchView_;
    std::shared_ptr<kit::ImageView> topBar_, playbackControlBG_, volumeIcon_;
    std::shared_ptr<kit::ImageView> bufferBackground_, centerIcon_;
    std::shared_ptr<kit::Label> titleLbl_, bufferTipLabel_, progressTimeLabel_, durationTimeLabel_;
    kit::ButtonPtr backButton_, playButton_, pauseButton_, next30Button_, nextButton_;
    kit::ButtonPtr scaleSwitchButton1_, scaleSwitchButton2_, scaleSwitchButton3_;
    std::shared_ptr<BufferView> bufferView_;
    kit::SliderPtr progressSlider_, volumeSlider_;

    // Kept apart from the volume registration, so the movie's registrations can be dropped as a
    // group without touching that one. Members are destroyed in reverse order of declaration, so
    // both go before the views and the player above them.
    std::vector<kit::Observation> movieObservations_;
    kit::Observation volumeObservation_;
};
