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

constexpr int kRadioListType = 9;

// One play-mode segment: its picture names, the engine's own mode number and the tip.
struct PlayModeSegment {
    const char* picture;
    int32_t engineMode;
    const char* tipPicture;
    const char* tipText;
};
constexpr PlayModeSegment kSegments[4] = {
    {"full_playmode_none", 2, "tips_order_play.png", "顺序播放"},
    {"full_playmode_cycle", 3, "tips_circle_play.png", "循环列表"},
    {"full_playmode_cycleone", 1, "tips_single_play.png", "单曲循环"},
    {"full_playmode_shuffle", 4, "tips_random_play.png", "随机播放"},
};

kit::ImagePtr picture(const std::string& name) { return kit::Image::named(name); }

// Frames of the views that move with the orientation: landscape, portrait.
struct Place {
    Rect land, port;
    const Rect& of(bool portrait) const { return portrait ? port : land; }
};
const Place kPanel{{0, 576, 1024, 172}, {0, 834, 768, 172}};
const Place kBackground{{0, -12, 1024, 184}, {0, -12, 768, 184}};
const Place kImageBg{{21, 16, 72, 78}, {19, 18, 72, 78}};
const Place kImage{{27, 20, 60, 61}, {25, 22, 60, 61}};
// In portrait the names keep the same 12-point gap from the album frame as in landscape.
const Place kSong{{105, 21, 150, 20}, {103, 21, 100, 20}};
const Place kSinger{{105, 45, 150, 18}, {103, 45, 100, 18}};
const Place kAlbum{{105, 66, 150, 18}, {103, 66, 100, 18}};
const Place kElapsed{{247, 66, 64, 20}, {196, 66, 64, 20}};
const Place kRemaining{{727, 66, 65, 20}, {557, 66, 65, 20}};
const Place kProgress{{313, 64, 408, 23}, {264, 64, 289, 23}};
const Place kBtnBg{{826, 20, 182, 36}, {593, 20, 162, 36}};
const Place kOrderSong{{835, 15, 46, 46}, {599, 15, 46, 46}};
const Place kList{{894, 15, 46, 46}, {650, 15, 46, 46}};
const Place kDownload{{955, 15, 46, 46}, {703, 15, 46, 46}};
const Place kPlayMode{{0, 106, 244, 42}, {6, 106, 244, 42}};
const Place kPre{{400, 95, 66, 66}, {272, 92, 66, 66}};
const Place kPlay{{479, 89, 66, 77}, {351, 86, 66, 77}};
const Place kNext{{554, 95, 66, 66}, {426, 92, 66, 66}};
const Place kVolumeIcon{{765, 125, 19, 14}, {540, 123, 19, 14}};
// In portrait the volume slider ends 8 points inside the screen, so its thumb at full volume shows whole.
const Place kVolume{{785, 112, 233, 41}, {560, 110, 200, 41}};
const Place kLyric{{268, 20, 503, 43}, {230, 20, 356, 43}};
const Place kLyricButton{{268, 10, 503, 53}, {230, 10, 356, 53}};
// The current-list pop-up: its size and where its arrow points in each orientation.
constexpr kit::Size kPlayListSize{370, 560};
constexpr kit::Point kPlayListAnchorPortrait{395, 895}, kPlayListAnchorLandscape{631, 640};
constexpr unsigned kArrowBelowContent = 2;

std::shared_ptr<kit::Label> makeLabel(double fontSize, const kit::Color& color, double shadowAlpha) {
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

std::shared_ptr<kit::Slider> makeSlider(const char* thumb) {
    auto s = std::make_shared<kit::Slider>();
    s->setThumbImage(picture(thumb), cs::Normal);
    s->setBackgroundColor(kit::Color::clear());
    return s;
}

void setTrackPictures(kit::Slider* s, const std::string& played, const std::string& rest, int cap) {
    if (auto img = picture(played)) s->setMinimumTrackImage(img->stretchable(cap, 0), cs::Normal);
    s->setMaximumTrackImage(picture(rest), cs::Normal);
}

void setButtonPictures(kit::Button* b, const std::string& normal, const std::string& highlighted) {
    b->setBackgroundImage(picture(normal), cs::Normal);
    b->setBackgroundImage(picture(highlighted), cs::Highlighted);
}

// A segment outside 0 to 3 (never stored, or not one the panel stores) counts as 0.
int storedSegment() {
    int32_t s = LirvoPersist::sharePersist()->getPlayMode();
    return s >= 0 && s <= 3 ? s : 0;
}

}  // namespace

PanelViewController::PanelViewController() {
    if (auto mgr = LvIPodMediaMgr::shareLvIPodMediaMgr()) musicPlayer_ = mgr->musicPlayer();
}

PanelViewController::~PanelViewController() {
    if (registeredWithManagers_) {
        AlbumManager::shareAlbumManager()->unregisterService(static_cast<AlbumDelegate*>(this));
        LrcManager::sharedInstance()->unregisterService(static_cast<LrcDelegate*>(this));
    }
    removeNotifications();
    dropLyricStrip();
}

void PanelViewController::dropLyricStrip() {
    if (!iSingleLineLyric_) return;
    iSingleLineLyric_->stopTimer();
    iSingleLineLyric_.reset();
}

kit::ButtonPtr PanelViewController::makeButton(const std::string& ivar, const char* normal, const char* highlighted,
                                               const char* disabled, void (PanelViewController::*action)(kit::Button*)) {
    auto b = kit::Button::create();
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel("dcPanelViewController" + ivar);
    if (normal) setButtonPictures(b.get(), normal, highlighted);
    if (disabled) b->setBackgroundImage(picture(disabled), cs::Disabled);
    b->addTarget(me(), action, ce::TouchUpInside);
    return b;
}

void PanelViewController::loadView() {
    if (!registeredWithManagers_) {
        registeredWithManagers_ = true;
        AlbumManager::shareAlbumManager()->registerService(std::shared_ptr<AlbumDelegate>(me()));
        LrcManager::sharedInstance()->registerService(std::shared_ptr<LrcDelegate>(me()));
    }
    auto v = makeClearView(kPanel.land);
    setView(v);
    auto bg = std::make_shared<kit::ImageView>(kBackground.land);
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
    hqImageView_ = std::make_shared<kit::ImageView>(Rect{29, 29, 31, 31});
    hqImageView_->setImage(picture("panel_music_hq"));
    hqImageView_->setHidden(true);
    musicImageView_->addSubview(hqImageView_);

    const auto nameColor = kit::Color::rgb255(75, 75, 72);
    musicNameLabel_ = makeLabel(16, nameColor, 0.6);
    singerNameLabel_ = makeLabel(17, nameColor, 0.6);
    albumNameLabel_ = makeLabel(14, nameColor, 0.6);
    for (auto& l : {musicNameLabel_, singerNameLabel_, albumNameLabel_}) v->addSubview(l);

    const auto timeColor = kit::Color::rgb255(60, 60, 60);
    progressTimeLabel_ = makeLabel(16, timeColor, 0.5);
    progressTimeLabel_->setTextAlignment(kit::TextAlignment::Right);
    durationTimeLabel_ = makeLabel(16, timeColor, 0.5);
    for (auto& l : {progressTimeLabel_, durationTimeLabel_}) {
        l->setText("00:00");
        v->addSubview(l);
    }

    progressSlider_ = makeSlider("panel_progress_hover");
    progressSlider_->setUserInteractionEnabled(false);
    progressSlider_->addTarget(me(), &PanelViewController::onProgressBegin, ce::TouchDown);
    progressSlider_->addTarget(me(), &PanelViewController::onProgressMove, ce::ValueChanged);
    progressSlider_->addTarget(me(), &PanelViewController::onProgressToValue, ce::TouchUpInside | ce::TouchUpOutside);
    v->addSubview(progressSlider_);

    btnBGImage_ = std::make_shared<kit::ImageView>();
    v->addSubview(btnBGImage_);
    orderSongButton_ = makeButton("orderSongButton", "full_diange", "full_diange_hl", "full_diange_dis",
                                  &PanelViewController::onOrderSongPressed);
    curPlayListButton_ =
        makeButton("curPlayListButton", "panel_pl_btn", "panel_pl_btn_hl", nullptr, &PanelViewController::onShowPlayList);
    downloadButton_ = makeButton("downloadButton", "full_download", "full_download_hl", "full_download_disable",
                                 &PanelViewController::onDownloadMedia);
    for (auto& b : {orderSongButton_, curPlayListButton_, downloadButton_}) v->addSubview(b);

    iSingleLineLyric_ = SingleLineLyric::create({268, 15, 503, 45});
    v->addSubview(iSingleLineLyric_);
    clearLyricButton_ = makeButton("clearLyricButton", nullptr, nullptr, nullptr, &PanelViewController::onClearLyricButton);
    clearLyricButton_->setBackgroundColor(kit::Color::clear());
    v->addSubview(clearLyricButton_);

    playModeControl_ = std::make_shared<CustomSegmentedControl>();
    playModeControl_->setBackgroundColor(kit::Color::clear());
    for (unsigned i = 0; i < 4; ++i)
        playModeControl_->setImage(picture(std::string(kSegments[i].picture) + ".png"), i);
    playModeControl_->addTarget(me(), &PanelViewController::onModelChanged);
    v->addSubview(playModeControl_);

    preButton_ = makeButton("preButton", "full_playpre_btn", "full_playpre_btn_hl", nullptr, &PanelViewController::onPlayPre);
    pauseButton_ =
        makeButton("pauseButton", "full_pause_btn", "full_pause_btn_hl", nullptr, &PanelViewController::onPlayOrPause);
    playButton_ = makeButton("playButton", "full_play_btn", "full_play_btn_hl", nullptr, &PanelViewController::onPlayOrPause);
    nextButton_ =
        makeButton("nextButton", "full_playnext_btn", "full_playnext_btn_hl", nullptr, &PanelViewController::onPlayNext);
    for (auto& b : {preButton_, pauseButton_, playButton_, nextButton_}) v->addSubview(b);

    volumeIcon_ = std::make_shared<kit::ImageView>();
    volumeIcon_->setImage(picture("full_volume_icon"));
    v->addSubview(volumeIcon_);
    volumeSlider_ = makeSlider("full_volume_hover");
    volumeSlider_->addTarget(me(), &PanelViewController::onVolumeChanged, ce::ValueChanged);
    if (musicPlayer_) volumeSlider_->setValue(musicPlayer_->volume());
    v->addSubview(volumeSlider_);
    orientation_ = 0;
}

void PanelViewController::viewDidLoad() {
    registerNotifications();
    setCurrPlayInfo();
    handlePlaybackStateChanged();
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->isPlaying() || engine->getPlaybackState() == kStatePaused) {
        auto song = engine->getPlayItem();
        hqImageView_->setHidden(!(song && song->hqType1() > 0));
        requestLyric();
        requestAlbum();
    }
    handlePlayListChanged();
}

void PanelViewController::viewDidUnload() {
    removeNotifications();
    musicImageBg_.reset();
    musicImageView_.reset();
    hqImageView_.reset();
    musicNameLabel_.reset();
    singerNameLabel_.reset();
    albumNameLabel_.reset();
    progressTimeLabel_.reset();
    durationTimeLabel_.reset();
    progressSlider_.reset();
    btnBGImage_.reset();
    orderSongButton_.reset();
    curPlayListButton_.reset();
    downloadButton_.reset();
    clearLyricButton_.reset();
    playModeControl_.reset();
    preButton_.reset();
    playButton_.reset();
    pauseButton_.reset();
    nextButton_.reset();
    volumeIcon_.reset();
    volumeSlider_.reset();
    dropLyricStrip();
}

void PanelViewController::registerNotifications() {
    auto& nc = kit::NotificationCenter::defaultCenter();
    std::weak_ptr<PanelViewController> weak = me();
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
    observations_.push_back(nc.addObserver("LoginSuccessInFavo", [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->demandSongCountDown_ = 0;
    }));
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(me()));
    UserManager::shareUserManager().registerLoginService(std::weak_ptr<UserLoginDelegate>(me()));
    if (musicPlayer_) {
        observations_.push_back(nc.addObserver(kit::kMusicPlayerControllerVolumeDidChangeNotification, musicPlayer_.get(),
                                               [weak](const kit::Notification&) {
                                                   auto self = weak.lock();
                                                   if (self && self->volumeSlider_ && self->musicPlayer_)
                                                       self->volumeSlider_->setValue(self->musicPlayer_->volume(), true);
                                               }));
    }
}

void PanelViewController::removeNotifications() {
    observations_.clear();
    OrderSongManager::sharedInstance().unregisterService(this);
    UserManager::shareUserManager().unregisterLoginService(this);
}

void PanelViewController::viewWillAppear(bool) {
    reLayout(interfaceOrientation(), 0);
    if (iSingleLineLyric_) iSingleLineLyric_->myBecomeActive(nullptr);
}

void PanelViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void PanelViewController::reLayout(int o, double) {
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
        progressTimeLabel_->setFrame(kElapsed.of(p));
        durationTimeLabel_->setFrame(kRemaining.of(p));
        progressSlider_->setFrame(kProgress.of(p));
        setTrackPictures(progressSlider_.get(), p ? "panel_progress_max_sp.png" : "panel_progress_max.png",
                         p ? "panel_progress_min_sp.png" : "panel_progress_min.png", 12);
        btnBGImage_->setFrame(kBtnBg.of(p));
        btnBGImage_->setImage(picture(p ? "panel_btn_bg_sp" : "panel_btn_bg"));
        orderSongButton_->setFrame(kOrderSong.of(p));
        curPlayListButton_->setFrame(kList.of(p));
        downloadButton_->setFrame(kDownload.of(p));
        playModeControl_->setFrame(kPlayMode.of(p));
        preButton_->setFrame(kPre.of(p));
        playButton_->setFrame(kPlay.of(p));
        pauseButton_->setFrame(kPlay.of(p));
        nextButton_->setFrame(kNext.of(p));
        volumeIcon_->setFrame(kVolumeIcon.of(p));
        volumeSlider_->setFrame(kVolume.of(p));
        setTrackPictures(volumeSlider_.get(), p ? "full_volume_max_sp.png" : "full_volume_max.png",
                         p ? "full_volume_min_sp.png" : "full_volume_min.png", 18);
        iSingleLineLyric_->setFrame(kLyric.of(p));
        clearLyricButton_->setFrame(kLyricButton.of(p));
        iSingleLineLyric_->reLayout(o);
    }
    orientation_ = o;
    handlePlayListChanged();
}

// ---- transport ----

void PanelViewController::onPlayPre(kit::Button*) { LvPlayEngine::sharePlayEngine()->playPre(); }

void PanelViewController::onPlayNext(kit::Button*) { LvPlayEngine::sharePlayEngine()->playNext(); }

void PanelViewController::onPlayOrPause(kit::Button*) {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->isPlaying())
        engine->pause();
    else if (engine->getPlaybackState() == kStatePaused)
        engine->resume();
    else
        engine->play();
}

// ---- progress ----

void PanelViewController::showTimes(double elapsed, double duration) {
    progressTimeLabel_->setText(LvUtil::formainterval(elapsed));
    double left = elapsed - duration;
    durationTimeLabel_->setText(LvUtil::formainterval(left <= 0 ? left : 0));
}

void PanelViewController::onProgressBegin(kit::Slider*) { isPressProgress_ = true; }

void PanelViewController::onProgressMove(kit::Slider*) {
    isPressProgress_ = true;
    double d = LvPlayEngine::sharePlayEngine()->durationTime();
    showTimes(progressSlider_->value() * d, d);
}

void PanelViewController::onProgressToValue(kit::Slider*) {
    auto engine = LvPlayEngine::sharePlayEngine();
    int32_t state = engine->getPlaybackState();
    if (state == kStatePlaying || state == kStatePaused) engine->seekToTime(progressSlider_->value() * engine->durationTime());
    isPressProgress_ = false;
    if (iSingleLineLyric_) iSingleLineLyric_->adjustCurrentLyric();
}

void PanelViewController::onUpdateCurrentTime() {
    if (isPressProgress_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    int32_t state = engine->getPlaybackState();
    if (progressSlider_ && state != kStateInitialized && state != kStateStopped) {
        try {
            double p = engine->progressTime(), d = engine->durationTime();
            showTimes(p, d);
            if (d > 0) progressSlider_->setValue(static_cast<float>(std::clamp(p / d, 0.0, 1.0)));
        } catch (const std::exception&) {
            // A failed refresh leaves the texts as they were; the next beat tries again.
        }
    }
    // The countdown runs logged out too, so a login waits for no more than one round.
    if (demandSongCountDown_ > 0) {
        --demandSongCountDown_;
        return;
    }
    if (UserManager::shareUserManager().getLoginUser()) OrderSongManager::sharedInstance().requestNewOrders();
    demandSongCountDown_ = kDemandSongBeats;
}

void PanelViewController::handleResut(const OrderSongInfoPtr& info) {
    constexpr int32_t kKindNewOrders = 3;
    if (!info || info->responseState() != OrderSongInfo::kStateSuccess || info->requestType() != kKindNewOrders ||
        info->newOrders() < 0)
        return;
    UserManager::shareUserManager().setOrderSongNum(info->newOrders());
    kit::NotificationCenter::defaultCenter().post("OrderRequestGetOrders", static_cast<int>(info->newOrders()));
}

// ---- volume ----

void PanelViewController::onVolumeChanged(kit::Slider*) {
    if (musicPlayer_ && volumeSlider_) musicPlayer_->setVolume(volumeSlider_->value());
}

// ---- play modes ----

void PanelViewController::setModePictures(int segment) {
    for (int i = 0; i < 4; ++i)
        playModeControl_->setImage(picture(std::string(kSegments[i].picture) + (i == segment ? "_hl.png" : ".png")),
                                   static_cast<unsigned>(i));
}

void PanelViewController::showPlayModelTip(const std::string& pictureName, const std::string& text) {
    ToastView::popToastWithIcon(picture(pictureName), text);
}

void PanelViewController::onModelChanged(CustomSegmentedControl* control) {
    int segment = control ? control->selectedSegmentIndex() : 0;
    if (segment < 0 || segment > 3) return;
    LirvoPersist::sharePersist()->savePlayMode(segment);
    setModePictures(segment);
    playModeControl_->calFocus();
    showPlayModelTip(kSegments[segment].tipPicture, kSegments[segment].tipText);
    LvPlayEngine::sharePlayEngine()->setPlayMode(kSegments[segment].engineMode);
}

void PanelViewController::handlePlayListChanged() {
    setCurrPlayInfo();
    if (!playModeControl_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->playListType() != kRadioListType) {
        setButtonPictures(curPlayListButton_.get(), "panel_pl_btn", "panel_pl_btn_hl");
        curPlayListButton_->setEnabled(true);
        curPlayListButton_->setAlpha(1.0);
        setButtonPictures(preButton_.get(), "full_playpre_btn", "full_playpre_btn_hl");
        preButton_->setEnabled(true);
        playModeControl_->setEnabled(true);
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
    setButtonPictures(curPlayListButton_.get(), "panel_pl_btn_dis", "panel_pl_btn_dis");
    curPlayListButton_->setEnabled(false);
    curPlayListButton_->setAlpha(1.0);
    setButtonPictures(preButton_.get(), "full_playpre_btn_dis", "full_playpre_btn_dis");
    preButton_->setEnabled(false);
}

void PanelViewController::synPlayMode() {
    if (!playModeControl_ || !playModeControl_->isEnabled()) return;
    auto persist = LirvoPersist::sharePersist();
    int32_t s = persist->getPlayMode();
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
    downloadButton_->setEnabled(offersDownload(*song));
    orderSongButton_->setEnabled(song->hasCopyRight());
    // A song without a name shows none rather than the previous song's.
    musicNameLabel_->setText(song->songName());
    singerNameLabel_->setText(song->singerName().empty() ? "未知歌手" : song->singerName());
    albumNameLabel_->setText(song->albumName().empty() ? "未知专辑" : song->albumName());
}

void PanelViewController::handleDownloadItem() {
    if (!downloadButton_) return;
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    if (!song || song->musicType() != 0) return;
    downloadButton_->setAlpha(1.0);
    // A change of the download lists never makes a song without rights downloadable.
    downloadButton_->setEnabled(offersDownload(*song));
}

void PanelViewController::changeAlbumImage(const kit::ImagePtr& image) {
    if (musicImageView_) musicImageView_->setImage(image);
}

void PanelViewController::handlePlaybackStateChanged() {
    if (!playButton_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    auto showPlay = [this](bool play) {
        playButton_->setHidden(!play);
        pauseButton_->setHidden(play);
    };
    auto resetTimes = [this] {
        progressTimeLabel_->setText(LvUtil::formainterval(0));
        durationTimeLabel_->setText(LvUtil::formainterval(0));
        progressSlider_->setValue(0);
    };
    switch (engine->getPlaybackState()) {
        case kStateInitialized:
            progressSlider_->setUserInteractionEnabled(false);
            showPlay(true);
            break;
        case kStateStarting: {
            progressSlider_->setUserInteractionEnabled(true);
            changeAlbumImage(nullptr);
            auto song = engine->getPlayItem();
            hqImageView_->setHidden(!(song && song->hqType1() > 0));
            resetTimes();
            showPlay(false);
            break;
        }
        case kStatePlaying:
            showPlay(false);
            progressSlider_->setUserInteractionEnabled(true);
            if (iSingleLineLyric_) iSingleLineLyric_->adjustCurrentLyric();
            break;
        case kStateStopped:
            resetTimes();
            progressSlider_->setUserInteractionEnabled(false);
            showPlay(true);
            break;
        case kStatePaused:
            showPlay(true);
            break;
        default:
            showPlay(false);
            break;
    }
}

// ---- dedication ----

void PanelViewController::onDownloadMedia(kit::Button*) {
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    auto app = LirvoPadAppDelegate::shareInstance();
    if (song && app) app->downloadSong(song);
}

void PanelViewController::onOrderSongPressed(kit::Button*) {
    auto main = std::dynamic_pointer_cast<MainViewController>(iParent_.lock());
    const bool myMusicShowing = main && main->currentTabIndex() == 1;
    if (UserManager::shareUserManager().isLogin() || !myMusicShowing) {
        auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
        auto app = LirvoPadAppDelegate::shareInstance();
        if (song && app) app->showDemandNC(song);
    } else {
        main->showFavoriteKeyBoard();
    }
}

// ---- full screen ----

void PanelViewController::enterFullScreen() {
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
    if (iSingleLineLyric_) iSingleLineLyric_->setSingleLyricState(SingleLineLyric::kSearching);
    LrcManager::sharedInstance()->requestLrc(engine->getPlayItem());
}

void PanelViewController::requestAlbum() {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    AlbumManager::shareAlbumManager()->requestAlbum(engine->getPlayItem());
}

bool PanelViewController::forAnotherSong(const std::optional<std::string>& musicId) {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return false;
    auto song = engine->getPlayItem();
    return song && song->musicId() && song->musicId() != musicId;
}

void PanelViewController::handleResut(int32_t, const std::optional<std::string>& musicId,
                                      const std::shared_ptr<kit::ImageData>& album) {
    if (!musicId || !album) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    auto song = engine->getPlayItem();
    if (!song || !song->musicId() || *song->musicId() != *musicId) return;
    changeAlbumImage(kit::Image::withData(*album));
}

void PanelViewController::handleLrcState(int32_t state, const std::optional<std::string>& musicId) {
    if (state != LyricTask::kNone || !musicId || forAnotherSong(musicId)) return;
    if (iSingleLineLyric_) iSingleLineLyric_->setSingleLyricState(SingleLineLyric::kNoLyric);
}

void PanelViewController::handleResut(int32_t, const std::optional<std::string>& musicId, const LyricLineList* lyric,
                                      int32_t offset) {
    if (!musicId || forAnotherSong(musicId) || !iSingleLineLyric_) return;
    iSingleLineLyric_->setLyricArray(lyric, offset);
    const bool none = !lyric || lyric->empty();
    iSingleLineLyric_->setSingleLyricState(none ? SingleLineLyric::kNoLyric : SingleLineLyric::kLinesShown);
    iSingleLineLyric_->setAlpha(1.0);
    iSingleLineLyric_->adjustCurrentLyric();
}

// ---- the current-list pop-up ----

void PanelViewController::onShowPlayList(kit::Button*) {
    if (!playlistViewController_)
        playlistViewController_ = std::make_shared<PLPopoverViewController>(Rect{{0, 0}, kPlayListSize});
    if (spopoverController_) {
        spopoverController_->setContentViewController(playlistViewController_);
        playlistViewController_->setPopupBox(spopoverController_);
    } else {
        spopoverController_ = std::make_shared<UIPopupBoxViewController>(playlistViewController_);
        playlistViewController_->setPopupBox(spopoverController_);
        spopoverController_->setDelegate(std::shared_ptr<UIPopoverBoxControllerDelegate>(me()));
        spopoverController_->setArrow("popup_top_arrow.png");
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
    playlistViewController_.reset();
    if (!isViewLoaded()) return;
    if (auto* w = view()->window()) w->makeKeyAndVisible();
}
