/*
 * Builds the panel's views, places them for the current orientation and keeps them in step with
 * the play engine. loadView makes the views mostly without final frames, viewDidLoad starts the
 * observers and reads the engine once, and reLayout gives each view its landscape or portrait
 * frame. After that, control comes in through notifications, button taps and manager replies, and
 * these handlers read the engine's current song afresh instead of keeping a copy. Lyric and cover
 * replies arrive later than their requests, so they are matched by song id before they are shown.
 * Views go away in viewDidUnload while the lyric and cover registrations last until destruction,
 * which is why many handlers first test a view for null.
 */
#include "playerui/PanelViewController.h"

#include <algorithm>
#include <exception>

#include "LvUtils/LirvoPersist.h"
#include "LvUtils/LvUtil.h"
#include "kit/core/ImageData.h"
#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"
#include "playerui/DownloadOffer.h"
#include "playerui/FullViewController.h"
#include "protocol/AppData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

namespace {

using kit::Rect;
namespace cs = kit::control_state;
namespace ce = kit::control_event;

// Each Place gives the landscape frame first and the portrait frame second. The panel is 172 high
// in both and ends at 576 + 172 = 748 in landscape and 834 + 172 = 1006 in portrait. The frames
// below are relative to the panel.
const Place kPanel{{0, 576, 1024, 172}, {0, 834, 768, 172}};
// Starts 12 points above the panel and is 12 points taller, so both end at the same bottom edge:
// -12 + 184 = 172.
const Place kBackground{{0, -12, 1024, 184}, {0, -12, 768, 184}};
const Place kImageBg{{21, 16, 72, 78}, {19, 18, 72, 78}};
// Lies inside the picture frame above it, 6 points from its left and 4 from its top in both
// orientations. Move the two together.
const Place kImage{{27, 20, 60, 61}, {25, 22, 60, 61}};
// Long names shrink their font to fit these widths.
const Place kSong{{105, 21, 150, 20}, {92, 21, 120, 20}};
const Place kSinger{{105, 45, 150, 18}, {92, 45, 120, 18}};
const Place kAlbum{{105, 66, 150, 18}, {92, 66, 120, 18}};
const Place kBtnBg{{826, 20, 182, 36}, {593, 20, 162, 36}};
const Place kOrderSong{{835, 15, 46, 46}, {599, 15, 46, 46}};
const Place kList{{894, 15, 46, 46}, {650, 15, 46, 46}};
const Place kDownload{{955, 15, 46, 46}, {703, 15, 46, 46}};
const Place kVolumeIcon{{765, 125, 19, 14}, {540, 123, 19, 14}};
const Place kLyric{{268, 20, 503, 43}, {230, 20, 356, 43}};
// Covers the whole lyric strip and reaches 10 points above it, with the same bottom edge: 10 + 53
// = 20 + 43 = 63. A change to the strip's frame needs the same change here, or taps on the strip
// miss the button.
const Place kLyricButton{{268, 10, 503, 53}, {230, 10, 356, 53}};
// In portrait the volume slider ends 8 points inside the screen (200 wide, not 213, which would
// run 5 points past the screen's edge), so its thumb at full volume shows whole.
const ControlsLayout kControlsLandscape{{247, 66, 64, 20},  {727, 66, 65, 20},  {313, 64, 408, 23},
                                        {0, 106, 244, 42},  {400, 95, 66, 66},  {479, 89, 66, 77},
                                        {554, 95, 66, 66},  {785, 112, 233, 41}, "panel_progress_max",
                                        "panel_progress_min"};
const ControlsLayout kControlsPortrait{{196, 66, 64, 20},  {557, 66, 65, 20},  {264, 64, 289, 23},
                                       {6, 106, 244, 42},  {272, 92, 66, 66},  {351, 86, 66, 77},
                                       {426, 92, 66, 66},  {560, 110, 200, 41}, "panel_progress_max",
                                       "panel_progress_min"};
// The current-list pop-up: its size and where its arrow points in each orientation.
constexpr kit::Size kPlayListSize{370, 560};
constexpr kit::Point kPlayListAnchorPortrait{395, 895}, kPlayListAnchorLandscape{631, 640};
constexpr unsigned kArrowBelowContent = 2;

}  // namespace

PanelViewController::PanelViewController() : PlayerControlsViewController("PanelViewController") {}

// The managers get plain pointers because a shared pointer to this object can no longer be made
// during destruction. The casts pick the same base that loadView registered. A panel whose view
// was never loaded has nothing to unregister with these two.
PanelViewController::~PanelViewController() {
    if (registeredWithManagers_) {
        AlbumManager::shareAlbumManager()->unregisterService(static_cast<AlbumDelegate*>(this));
        LrcManager::sharedInstance()->unregisterService(static_cast<LrcDelegate*>(this));
    }
    removeNotifications();
    dropLyricStrip();
}

void PanelViewController::dropLyricStrip() {
    // Makes a second call harmless: viewDidUnload may already have dropped the strip when the
    // destructor runs.
    if (!iSingleLineLyric_) return;
    iSingleLineLyric_->stopTimer();
    iSingleLineLyric_.reset();
}

void PanelViewController::loadView() {
    // The view can be loaded again after an unload, but these registrations outlast the unload, so
    // the flag keeps the panel from being registered twice.
    if (!registeredWithManagers_) {
        registeredWithManagers_ = true;
        AlbumManager::shareAlbumManager()->registerService(std::shared_ptr<AlbumDelegate>(me()));
        LrcManager::sharedInstance()->registerService(std::shared_ptr<LrcDelegate>(me()));
    }
    auto v = makeClearView(kPanel.land);
    setView(v);
    auto bg = std::make_shared<kit::ImageView>(kBackground.land);
    // No field holds the background; reLayout finds it again by this tag to change its frame and
    // picture.
    bg->setTag(kBackgroundTag);
    bg->setUserInteractionEnabled(true);
    v->addSubview(bg);

    musicImageBg_ = std::make_shared<kit::ImageView>();
    musicImageBg_->setImage(picture("panel_icon_bg"));
    v->addSubview(musicImageBg_);
    musicImageView_ = std::make_shared<ImageWallView>();
    musicImageView_->setUserInteractionEnabled(true);
    musicImageView_->setIOberver(std::static_pointer_cast<ImageWallViewObserver>(me()));
    v->addSubview(musicImageView_);
    // A child of the cover, so its frame counts from the cover's corner: 29 + 31 = 60 puts it
    // against the right edge of the 60-wide cover. It moves with the cover and needs no entry in
    // reLayout.
    hqImageView_ = std::make_shared<kit::ImageView>(Rect{29, 29, 31, 31});
    hqImageView_->setImage(picture("panel_music_hq"));
    hqImageView_->setHidden(true);
    musicImageView_->addSubview(hqImageView_);

    const auto nameColor = kit::Color::rgb255(75, 75, 72);
    musicNameLabel_ = makeLabel(16, nameColor, 0.6);
    singerNameLabel_ = makeLabel(17, nameColor, 0.6);
    albumNameLabel_ = makeLabel(14, nameColor, 0.6);
    for (auto& l : {musicNameLabel_, singerNameLabel_, albumNameLabel_}) v->addSubview(l);

    buildTimeLabels(*v);
    buildProgressSlider(*v, "panel_progress_hover");
    progressSlider_->setUserInteractionEnabled(false);

    // Added before the three buttons so that it is drawn behind them.
    btnBGImage_ = std::make_shared<kit::ImageView>();
    v->addSubview(btnBGImage_);
    orderSongButton_ = makeButton("orderSongButton", "full_diange", "full_diange_hl", "full_diange_dis",
                                  &PanelViewController::onOrderSongPressed);
    curPlayListButton_ =
        makeButton("curPlayListButton", "panel_pl_btn", "panel_pl_btn_hl", nullptr, &PanelViewController::onShowPlayList);
    downloadButton_ = makeButton("downloadButton", "full_download", "full_download_hl", "full_download_disable",
                                 &PanelViewController::onDownloadMedia);
    for (auto& b : {orderSongButton_, curPlayListButton_, downloadButton_}) v->addSubview(b);

    // This frame only serves until the first reLayout, which replaces it with the one from kLyric.
    iSingleLineLyric_ = SingleLineLyric::create({268, 15, 503, 45});
    v->addSubview(iSingleLineLyric_);
    // Has no pictures and a clear background, so the strip shows through. It must be added after
    // the strip to lie on top and receive the taps.
    clearLyricButton_ = makeButton("clearLyricButton", nullptr, nullptr, nullptr, &PanelViewController::onClearLyricButton);
    clearLyricButton_->setBackgroundColor(kit::Color::clear());
    v->addSubview(clearLyricButton_);

    buildPlayModeControl(*v, &PanelViewController::onModelChanged);
    buildTransportButtons(*v);

    volumeIcon_ = std::make_shared<kit::ImageView>();
    volumeIcon_->setImage(picture("full_volume_icon"));
    v->addSubview(volumeIcon_);
    buildVolumeSlider(*v, false);
    // Marks the new views as not laid out yet. Without it, a reload in the same orientation would
    // leave them without their frames, because reLayout would see no change.
    orientation_ = 0;
}

void PanelViewController::viewDidLoad() {
    // Observing starts before the first read of the engine, so a change from here on reaches the
    // handlers.
    registerNotifications();
    setCurrPlayInfo();
    handlePlaybackStateChanged();
    auto engine = LvPlayEngine::sharePlayEngine();
    // A song that started before the panel was loaded sent its change notification too early for
    // this panel, so its badge, lyric and cover are fetched here.
    if (engine->isPlaying() || engine->getPlaybackState() == kStatePaused) {
        auto song = engine->getPlayItem();
        hqImageView_->setHidden(!(song && song->hqType1() > 0));
        requestLyric();
        requestAlbum();
    }
    handlePlayListChanged();
}

void PanelViewController::viewDidUnload() {
    // Goes first, so that no observer runs while the views are being released. Lyric and cover
    // replies can still arrive afterwards; their handlers check for the missing views.
    removeNotifications();
    musicImageBg_.reset();
    musicImageView_.reset();
    hqImageView_.reset();
    musicNameLabel_.reset();
    singerNameLabel_.reset();
    albumNameLabel_.reset();
    dropControls();
    btnBGImage_.reset();
    orderSongButton_.reset();
    curPlayListButton_.reset();
    downloadButton_.reset();
    clearLyricButton_.reset();
    volumeIcon_.reset();
    dropLyricStrip();
}

void PanelViewController::registerNotifications() {
    auto& nc = kit::NotificationCenter::defaultCenter();
    // The observers hold the panel weakly, so a registration does not keep it alive, and a
    // notification that comes after its end does nothing.
    std::weak_ptr<PanelViewController> weak = me();
    // Wraps a handler without parameters as an observer and keeps the observation in
    // observations_. Handlers that need the notification's contents cannot be added through it.
    auto on = [&](const char* name, void (PanelViewController::*handler)(), const void* sender = nullptr) {
        observations_.push_back(nc.addObserver(name, sender, [weak, handler](const kit::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    on(kPlayItemChanged, &PanelViewController::handleNowPlayingItemChanged);
    on(kASStatusChangedNotification, &PanelViewController::handlePlaybackStateChanged);
    on(kHeartBeatChangedNotification, &PanelViewController::onUpdateCurrentTime);
    on(kPlayListChanged, &PanelViewController::handlePlayListChanged);
    on("dlTaskAdd", &PanelViewController::handleDownloadItem);
    on("dlTaskRomve", &PanelViewController::handleDownloadItem);
    // A zero countdown makes the next heart beat ask for new dedications at once, the same effect
    // as handleUserLoginResult.
    observations_.push_back(nc.addObserver("LoginSuccessInFavo", [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->demandSongCountDown_ = 0;
    }));
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(me()));
    UserManager::shareUserManager().registerLoginService(std::weak_ptr<UserLoginDelegate>(me()));
    // The volume observer goes into the same vector, so removeNotifications drops it with the
    // others.
    observeVolume(observations_);
}

void PanelViewController::removeNotifications() {
    // Runs on unload and again in the destructor, so it must work when nothing is registered any
    // more. The plain this pointer is used below because the destructor cannot make a shared one.
    observations_.clear();
    OrderSongManager::sharedInstance().unregisterService(this);
    UserManager::shareUserManager().unregisterLoginService(this);
}

void PanelViewController::viewWillAppear(bool) {
    // Also catches a rotation that happened while the panel was not showing, since the orientation
    // is read anew at each appearance.
    reLayout(interfaceOrientation(), 0);
    if (iSingleLineLyric_) iSingleLineLyric_->myBecomeActive(nullptr);
}

void PanelViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void PanelViewController::reLayout(int o, double) {
    // Needs the views from loadView. Turning from one landscape side to the other keeps all
    // frames; only a change between portrait and landscape, or the first layout, goes in here. The
    // duration is not used, so frames are set directly.
    if (orientationClassChanges(orientation_, o)) {
        const bool p = kit::orientation::isPortrait(o);
        view()->setFrame(kPanel.of(p));
        if (auto* bg = dynamic_cast<kit::ImageView*>(view()->viewWithTag(kBackgroundTag))) {
            bg->setFrame(kBackground.of(p));
            bg->setImage(pictureByPath(p ? "panel_bg_sp" : "panel_bg"));
        }
        musicImageBg_->setFrame(kImageBg.of(p));
        musicImageView_->setFrame(kImage.of(p));
        musicNameLabel_->setFrame(kSong.of(p));
        singerNameLabel_->setFrame(kSinger.of(p));
        albumNameLabel_->setFrame(kAlbum.of(p));
        placeControls(p ? kControlsPortrait : kControlsLandscape, p);
        btnBGImage_->setFrame(kBtnBg.of(p));
        btnBGImage_->setImage(picture(p ? "panel_btn_bg_sp" : "panel_btn_bg"));
        orderSongButton_->setFrame(kOrderSong.of(p));
        curPlayListButton_->setFrame(kList.of(p));
        downloadButton_->setFrame(kDownload.of(p));
        volumeIcon_->setFrame(kVolumeIcon.of(p));
        iSingleLineLyric_->setFrame(kLyric.of(p));
        clearLyricButton_->setFrame(kLyricButton.of(p));
        // Comes after the strip has its new frame, so that its own layout can work from the new
        // size.
        iSingleLineLyric_->reLayout(o);
    }
    orientation_ = o;
    // Runs even when the frames stay, so each appearance or rotation also refreshes the song texts
    // and the radio rule.
    handlePlayListChanged();
}

// ---- progress ----

void PanelViewController::onProgressToValue(kit::Slider* slider) {
    PlayerControlsViewController::onProgressToValue(slider);
    if (iSingleLineLyric_) iSingleLineLyric_->adjustCurrentLyric();
}

void PanelViewController::onUpdateCurrentTime() {
    // While the slider is held, the beat must not pull it back to the playing position. The
    // dedications countdown pauses for the same time.
    if (isPressProgress_) return;
    refreshProgress();
    // The countdown runs logged out too, so a login waits for no more than one round.
    if (demandSongCountDown_ > 0) {
        // After a request the count is 600: the next 600 beats only count it down to 0 and return,
        // and the beat after those asks again. A fresh panel starts at 0 and so asks on its first
        // beat.
        --demandSongCountDown_;
        return;
    }
    if (UserManager::shareUserManager().getLoginUser()) OrderSongManager::sharedInstance().requestNewOrders();
    demandSongCountDown_ = kDemandSongBeats;
}

void PanelViewController::handleResut(const OrderSongInfoPtr& info) {
    constexpr int32_t kKindNewOrders = 3;
    // Answers to other kinds of request arrive through the same delegate call, so the type is
    // checked as well as success. A count of 0 passes and clears an older number; a negative count
    // is dropped.
    if (!info || info->responseState() != OrderSongInfo::kStateSuccess || info->requestType() != kKindNewOrders ||
        info->newOrders() < 0)
        return;
    // Stored before the post, so an observer that reads the user manager already finds the new
    // count.
    UserManager::shareUserManager().setOrderSongNum(info->newOrders());
    kit::NotificationCenter::defaultCenter().post("OrderRequestGetOrders", static_cast<int>(info->newOrders()));
}

// ---- play modes ----

void PanelViewController::showPlayModelTip(const std::string& pictureName, const std::string& text) {
    ToastView::popToastWithIcon(picture(pictureName), text);
}

void PanelViewController::onModelChanged(CustomSegmentedControl* control) {
    int segment = choosePlayMode(control);
    // The result is used as an index into kSegments; a negative one means there is no choice to
    // announce, and no tip is shown.
    if (segment >= 0) showPlayModelTip(kSegments[segment].tipPicture, kSegments[segment].tipText);
}

void PanelViewController::handlePlayListChanged() {
    setCurrPlayInfo();
    // Without the control the views are not loaded, and the button code below would use null
    // pointers. setCurrPlayInfo makes its own check, so it can come first.
    if (!playModeControl_) return;
    const bool radio = LvPlayEngine::sharePlayEngine()->playListType() == kRadioListType;
    // For a radio list both the normal and the pressed picture are the grey one; for another list
    // the usual pair is put back.
    setButtonPictures(curPlayListButton_.get(), radio ? "panel_pl_btn_dis" : "panel_pl_btn",
                      radio ? "panel_pl_btn_dis" : "panel_pl_btn_hl");
    curPlayListButton_->setEnabled(!radio);
    curPlayListButton_->setAlpha(1.0);
    applyRadioRule();
}

void PanelViewController::synPlayMode() {
    // A disabled control, as under the radio rule, keeps its selection, and the stored mode is
    // left alone.
    if (!playModeControl_ || !playModeControl_->isEnabled()) return;
    auto persist = LirvoPersist::sharePersist();
    int32_t s = persist->getPlayMode();
    // A negative value counts as nothing stored: mode 0 is both saved and selected. Values 0 to 3
    // are segment numbers and are selected as they are; 4 or more leaves the selection unchanged.
    if (s < 0) {
        persist->savePlayMode(0);
        playModeControl_->setSelectedSegmentIndex(0);
    } else if (s <= 3) {
        playModeControl_->setSelectedSegmentIndex(s);
    }
}

// ---- the song ----

void PanelViewController::setCurrPlayInfo() {
    if (!musicNameLabel_) return;
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    // With no song, texts and cover are emptied and the download and dedication buttons switched
    // off. The list button is not touched, since its state depends on the kind of list and is set
    // in handlePlayListChanged.
    if (!song) {
        musicNameLabel_->setText("");
        singerNameLabel_->setText("");
        albumNameLabel_->setText("");
        changeAlbumImage(nullptr);
        downloadButton_->setEnabled(false);
        orderSongButton_->setEnabled(false);
        if (iSingleLineLyric_) iSingleLineLyric_->setSingleLyricState(SingleLineLyric::kNothing);
        return;
    }
    for (auto& b : {downloadButton_, curPlayListButton_, orderSongButton_}) b->setAlpha(1.0);
    // With a song the cover is not changed here; it is cleared when playback starts and filled by
    // the reply to requestAlbum.
    downloadButton_->setEnabled(offersDownload(*song));
    orderSongButton_->setEnabled(song->hasCopyRight());
    // A song without a name shows none rather than the previous song's.
    musicNameLabel_->setText(song->songName());
    // An empty singer or album name gets a placeholder text meaning unknown, unlike an empty song
    // name.
    singerNameLabel_->setText(song->singerName().empty() ? "未知歌手" : song->singerName());
    albumNameLabel_->setText(song->albumName().empty() ? "未知专辑" : song->albumName());
}

void PanelViewController::handleDownloadItem() {
    if (!downloadButton_) return;
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    // For other music types the button stays as setCurrPlayInfo left it.
    if (!song || song->musicType() != 0) return;
    downloadButton_->setAlpha(1.0);
    // A change of the download lists never makes a song without rights downloadable.
    downloadButton_->setEnabled(offersDownload(*song));
}

void PanelViewController::changeAlbumImage(const kit::ImagePtr& image) {
    if (musicImageView_) musicImageView_->setImage(image);
}

void PanelViewController::albumPicFIFO(const kit::ImagePtr& picture) {
    setCurrentShowImage(picture);
    std::weak_ptr<PanelViewController> weak = me();
    // The animation holds the picture view itself, so an unload in between cannot take it away,
    // while the completion holds the panel only weakly.
    auto album = musicImageView_;
    kit::View::animate(
        kFadeDuration, [album] { if (album) album->setAlpha(1.0); },
        [weak](bool) {
            // The completion ignores its flag, so the second stage follows however the first one
            // ended.
            if (auto self = weak.lock()) self->onFinishedFading();
        });
}

void PanelViewController::onFinishedFading() {
    auto album = musicImageView_;
    // Copied because the member is emptied at the end of this method, while the animation block
    // needs the picture for itself.
    auto picture = currentShowImage_;
    kit::View::animate(kFadeDuration, [album, picture] {
        if (!album) return;
        album->setImage(picture);
        album->setAlpha(1.0);
    });
    currentShowImage_.reset();
}

void PanelViewController::handlerAlbumInGesture(kit::GestureRecognizer*) {
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->switchToViewController(FullViewController::kViewTag);
}

void PanelViewController::handlePlaybackStateChanged() {
    if (!playButton_) return;
    // showPlaybackState, from the base class, returns the state that the panel then adds its own
    // part to. States without a case need nothing more here.
    switch (showPlaybackState()) {
        case kStateStarting: {
            // Takes the previous song's cover away, so it does not stand beside the new names
            // until the new cover arrives.
            changeAlbumImage(nullptr);
            auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
            hqImageView_->setHidden(!(song && song->hqType1() > 0));
            break;
        }
        case kStatePlaying:
            // Playback may go on from another position than the strip last showed, so the line is
            // matched to the time again.
            if (iSingleLineLyric_) iSingleLineLyric_->adjustCurrentLyric();
            break;
        default: break;
    }
}

// ---- dedication ----

void PanelViewController::onDownloadMedia(kit::Button*) {
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    auto app = LirvoPadAppDelegate::shareInstance();
    if (song && app) app->downloadSong(song);
}

void PanelViewController::onOrderSongPressed(kit::Button*) {
    // A parent that is gone or of another type gives null, which counts as the my-music tab not
    // showing; the dedication flow then opens even when logged out.
    auto main = std::dynamic_pointer_cast<MainViewController>(iParent_.lock());
    const bool myMusicShowing = main && main->currentTabIndex() == 1;
    if (UserManager::shareUserManager().isLogin() || !myMusicShowing) {
        auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
        auto app = LirvoPadAppDelegate::shareInstance();
        if (song && app) app->showDemandNC(song);
    } else {
        // main cannot be null here: this branch is reached only when myMusicShowing is true, which
        // requires it.
        main->showFavoriteKeyBoard();
    }
}

// ---- full screen ----

void PanelViewController::enterFullScreen() {
    // The test is on the list, not on the current song or state, so a paused or stopped engine
    // that still has a list may enter full screen.
    if (LvPlayEngine::sharePlayEngine()->getPlayMusicInfoList().empty()) {
        ToastView::popToastWithText(std::string("请先播放歌曲再进入全屏模式。"));
        return;
    }
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->switchToViewController(FullViewController::kViewTag);
}

// ---- lyric and cover ----

void PanelViewController::handleNowPlayingItemChanged() {
    setCurrPlayInfo();
    requestLyric();
    requestAlbum();
}

void PanelViewController::requestLyric() {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    // Set before the request, so that a quick reply puts its own state over this one and not the
    // reverse.
    if (iSingleLineLyric_) iSingleLineLyric_->setSingleLyricState(SingleLineLyric::kSearching);
    LrcManager::sharedInstance()->requestLrc(engine->getPlayItem());
}

void PanelViewController::requestAlbum() {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    AlbumManager::shareAlbumManager()->requestAlbum(engine->getPlayItem());
}

// Answers true only if the engine has a song with an id and that id differs: song "12" with a
// reply for "15" gives true. An engine in its initialized state, no song or a song without an id
// gives false, so the lyric reply is let through. Callers rule out an empty musicId beforehand.
bool PanelViewController::forAnotherSong(const std::optional<std::string>& musicId) {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return false;
    auto song = engine->getPlayItem();
    return song && song->musicId() && song->musicId() != musicId;
}

void PanelViewController::handleResut(int32_t, const std::optional<std::string>& musicId,
                                      const std::shared_ptr<kit::ImageData>& album) {
    // A reply without a picture leaves the present cover as it is.
    if (!musicId || !album) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    auto song = engine->getPlayItem();
    // Stricter than forAnotherSong: the cover is shown only when the engine has a song with
    // exactly this id. The order matters, because the ids are read only after both are known to
    // exist.
    if (!song || !song->musicId() || *song->musicId() != *musicId) return;
    changeAlbumImage(kit::Image::withData(*album));
}

void PanelViewController::handleLrcState(int32_t state, const std::optional<std::string>& musicId) {
    // Only the state for no lyric found changes the strip; other states leave it on searching
    // until the lines arrive.
    if (state != LyricTask::kNone || !musicId || forAnotherSong(musicId)) return;
    if (iSingleLineLyric_) iSingleLineLyric_->setSingleLyricState(SingleLineLyric::kNoLyric);
}

void PanelViewController::handleResut(int32_t, const std::optional<std::string>& musicId, const LyricLineList* lyric,
                                      int32_t offset) {
    if (!musicId || forAnotherSong(musicId) || !iSingleLineLyric_) return;
    // The lines go in before the state that shows them, and the position is matched last, when the
    // strip has the new lines and their offset.
    iSingleLineLyric_->setLyricArray(lyric, offset);
    // A null list and an empty one are treated alike, as no lyric.
    const bool none = !lyric || lyric->empty();
    iSingleLineLyric_->setSingleLyricState(none ? SingleLineLyric::kNoLyric : SingleLineLyric::kLinesShown);
    iSingleLineLyric_->setAlpha(1.0);
    iSingleLineLyric_->adjustCurrentLyric();
}

// ---- the current-list pop-up ----

void PanelViewController::onShowPlayList(kit::Button*) {
    // Null after each dismissal, so a closed list is built again, while a tap with the list still
    // open reuses it.
    if (!playlistViewController_)
        playlistViewController_ = std::make_shared<PLPopoverViewController>(Rect{{0, 0}, kPlayListSize});
    if (spopoverController_) {
        spopoverController_->setContentViewController(playlistViewController_);
        // The box holds the list strongly and the list holds the box weakly, so the two do not
        // keep each other alive.
        playlistViewController_->setPopupBox(spopoverController_);
    } else {
        spopoverController_ = std::make_shared<UIPopupBoxViewController>(playlistViewController_);
        playlistViewController_->setPopupBox(spopoverController_);
        // The delegate call on dismissal is what releases the list; without it the next opening
        // would show the old rows.
        spopoverController_->setDelegate(std::shared_ptr<UIPopoverBoxControllerDelegate>(me()));
        spopoverController_->setArrow("popup_top_arrow.png");
        // The V point is used for portrait and the H point for landscape. Both are set once, as
        // the box outlives rotations.
        spopoverController_->setVPoint(kPlayListAnchorPortrait);
        spopoverController_->setHPoint(kPlayListAnchorLandscape);
        spopoverController_->setPopoverContentSize(kPlayListSize, true);
    }
    if (isViewLoaded()) spopoverController_->presentPopoverFromRect(view().get(), kArrowBelowContent, true);
}

void PanelViewController::closeCurrPlayListWindow() {
    if (spopoverController_) spopoverController_->dismissPopoverAnimated(false);
}

void PanelViewController::popoverBoxControllerDidDismissPopover(UIPopupBoxViewController*) {
    // Only the list goes; the box stays with its delegate, arrow and anchor points for the next
    // opening.
    playlistViewController_.reset();
    if (!isViewLoaded()) return;
    // Gives the key status back to the panel's window once the box has closed. A panel that is not
    // in a window has none to restore.
    if (auto* w = view()->window()) w->makeKeyAndVisible();
}
