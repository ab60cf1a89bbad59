#pragma once
// The docked player panel at the bottom of the main screen: album picture, song names, elapsed
// and remaining time with a progress slider, transport, the four play-mode segments, the system
// volume, the one-line lyric strip and the small list, dedication and download buttons. It has
// no playback logic of its own: it reads the play engine on each of its notifications and on the
// data hub's heart beat, asks the lyric and cover managers for each new song and opens the
// current-list pop-up. While a user is logged in it asks, about every 300 s, how many
// dedications came in. The main screen forwards its appear and rotation calls here. Main thread
// only.
#include <memory>
#include <vector>

#include "account/OrderSongDelegate.h"
#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "player/AlbumManager.h"
#include "player/LrcManager.h"
#include "playerui/PLPopoverViewController.h"
#include "playerui/PlayerControls.h"
#include "playerui/SingleLineLyric.h"
#include "shell/ImageWallView.h"
#include "shell/SegmentedControls.h"
#include "shell/UIPopupBoxViewController.h"

class PanelViewController : public PlayerControlsViewController,
                            public ImageWallViewObserver,
                            public UIPopoverBoxControllerDelegate,
                            public AlbumDelegate,
                            public LrcDelegate,
                            public OrderSongDelegate,
                            public UserLoginDelegate {
public:
    static constexpr int kBackgroundTag = 100020;
    // Heart beats between two new-dedications requests.
    static constexpr int32_t kDemandSongBeats = 600;

    PanelViewController();
    ~PanelViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return 30; }
    // Lays out when no layout was made yet or the orientation class changes; then the radio rule.
    void reLayout(int orientation, double duration);

    // The main screen; not retained.
    std::weak_ptr<kit::ViewController> iParent() const { return iParent_; }
    void setIParent(std::weak_ptr<kit::ViewController> p) { iParent_ = std::move(p); }

    // The seek, then the strip catches up with the new position.
    void onProgressToValue(kit::Slider*) override;
    // The shared choice, with its tip.
    void onModelChanged(CustomSegmentedControl* control);
    // The dedication flow for the playing song; logged out on the my-music tab, that tab's login
    // form takes the keyboard instead.
    void onOrderSongPressed(kit::Button*);
    // The playing song to the application delegate's download entry.
    void onDownloadMedia(kit::Button*);
    // Opens the current list in the pop-up box above the panel; the box is kept for the panel's
    // life, the list is built afresh each time.
    void onShowPlayList(kit::Button*);
    void onClearLyricButton(kit::Button*) { enterFullScreen(); }
    void imageWallObserver() override { enterFullScreen(); }
    void enterFullScreen();
    void showPlayModelTip(const std::string& pictureName, const std::string& text);

    void setCurrPlayInfo();
    // The radio rule: a radio list disables the play modes, the list and the previous button.
    void handlePlayListChanged();
    // Re-selects the stored play mode on the control; no picture or engine change.
    void synPlayMode();
    void closeCurrPlayListWindow();
    void popoverBoxControllerDidDismissPopover(UIPopupBoxViewController* box) override;
    // The lyric and the cover of the engine's song.
    void requestLyric();
    void requestAlbum();
    // Replies of the cover and lyric managers; those for another song than the engine's are dropped.
    void handleAlbumState(int32_t) override {}
    void handleResut(int32_t state, const std::optional<std::string>& musicId,
                     const std::shared_ptr<kit::ImageData>& album) override;
    void handleLrcState(int32_t state, const std::optional<std::string>& musicId) override;
    void handleResut(int32_t, const std::optional<std::string>&, const LyricCandidateList*) override {}
    void handleResut(int32_t state, const std::optional<std::string>& musicId, const LyricLineList* lyric,
                     int32_t offset) override;
    void changeAlbumImage(const kit::ImagePtr& image);
    // The cover cross-fade (nothing starts it yet): the picture waits as currentShowImage while
    // the album picture fades to full in 0.5 s; then onFinishedFading shows it in another 0.5 s
    // and lets it go.
    void albumPicFIFO(const kit::ImagePtr& picture);
    void onFinishedFading();
    const kit::ImagePtr& currentShowImage() const { return currentShowImage_; }
    void setCurrentShowImage(kit::ImagePtr image) { currentShowImage_ = std::move(image); }
    // The full-screen switch straight from a gesture on the album picture (nothing attaches it
    // yet), without the empty-list check of enterFullScreen.
    void handlerAlbumInGesture(kit::GestureRecognizer* gesture);
    static constexpr double kFadeDuration = 0.5;
    // The heart beat: unless the slider is held, time texts and slider follow the engine and the
    // new-dedications countdown runs.
    void onUpdateCurrentTime();
    // The new-dedications answer: a count of 0 or more is stored and announced.
    void handleResut(const OrderSongInfoPtr& info) override;
    // Any login result makes the next beat ask for new dedications.
    void handleUserLoginResult(const kit::Notification&, int32_t) override { demandSongCountDown_ = 0; }
    int32_t demandSongCountDown() const { return demandSongCountDown_; }
    void handleDownloadItem();
    void handlePlaybackStateChanged();
    // A new song: its names, then its lyric and cover requests.
    void handleNowPlayingItemChanged();

    // The views, for the main screen's tests and the full screen.
    kit::Label* musicNameLabel() const { return musicNameLabel_.get(); }
    kit::Label* singerNameLabel() const { return singerNameLabel_.get(); }
    kit::Label* albumNameLabel() const { return albumNameLabel_.get(); }
    kit::Button* curPlayListButton() const { return curPlayListButton_.get(); }
    kit::Button* downloadButton() const { return downloadButton_.get(); }
    kit::Button* orderSongButton() const { return orderSongButton_.get(); }
    ImageWallView* musicImageView() const { return musicImageView_.get(); }
    kit::ImageView* hqImageView() const { return hqImageView_.get(); }
    SingleLineLyric* iSingleLineLyric() const { return iSingleLineLyric_.get(); }
    kit::Button* clearLyricButton() const { return clearLyricButton_.get(); }
    PLPopoverViewController* playlistViewController() const { return playlistViewController_.get(); }
    UIPopupBoxViewController* spopoverController() const { return spopoverController_.get(); }

private:
    std::shared_ptr<PanelViewController> me() {
        return std::static_pointer_cast<PanelViewController>(selfPtr());
    }
    void registerNotifications();
    void removeNotifications();
    // Whether a manager's reply is for another song than the engine's, when it holds one.
    static bool forAnotherSong(const std::optional<std::string>& musicId);
    // The strip's tick holds it: stopped before the strip goes.
    void dropLyricStrip();

    std::shared_ptr<kit::ImageView> musicImageBg_;
    kit::ImagePtr currentShowImage_;
    std::shared_ptr<ImageWallView> musicImageView_;
    std::shared_ptr<kit::ImageView> hqImageView_;
    std::shared_ptr<kit::Label> musicNameLabel_, singerNameLabel_, albumNameLabel_;
    std::shared_ptr<kit::ImageView> btnBGImage_;
    kit::ButtonPtr orderSongButton_, curPlayListButton_, downloadButton_, clearLyricButton_;
    std::shared_ptr<kit::ImageView> volumeIcon_;
    std::shared_ptr<PLPopoverViewController> playlistViewController_;
    std::shared_ptr<UIPopupBoxViewController> spopoverController_;
    std::shared_ptr<SingleLineLyric> iSingleLineLyric_;
    std::weak_ptr<kit::ViewController> iParent_;
    int32_t demandSongCountDown_ = 0;
    int orientation_ = 0;
    std::vector<kit::Observation> observations_;
    // The managers keep their listeners weakly, so the panel registers once it is shared.
    bool registeredWithManagers_ = false;
};
