/*
 * Plays one music video full screen under a control panel of its own. startMovie replaces player_,
 * ties the movie notifications to it and starts it; the load state then uncovers the picture, the
 * regular heart beat moves the slider and times and hides an idle panel, and the quick heart beat
 * turns the loading ring. stopPlayer takes player_ away while the view may still be up, so the
 * controls check it for null. Endings meet in removeMovieViewFromViewHierarchy, which dismisses
 * after a short delay and, through canDismiss_, does so once per start.
 */
#include "online/MVViewController.h"

#include <algorithm>
#include <cmath>

#include "kit/core/Clock.h"
#include "kit/core/Timer.h"
#include "kit/media/MoviePlayer.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/store/Device.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/MovieView.h"
#include "kit/ui/Window.h"
#include "LvUtils/LvUtil.h"
#include "Utils/Parser/MVItem.h"
#include "account/UserManager.h"
#include "player/LvIPodMediaMgr.h"
#include "protocol/AppData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticItems.h"
#include "protocol/StatisticManager.h"
#include "shell/OrientationLayout.h"

namespace {

using kit::Rect;
namespace cs = kit::control_state;
namespace ce = kit::control_event;

constexpr const char* kStatVersion = "171";
// Seconds of playing position. addPlayRecord leaves out a position of exactly 6.0 and records 6.1.
constexpr double kRecordAfter = 6.0;

// The first rectangle of a Place is for landscape, the second for portrait; of(p) picks with p
// true for portrait.
const Place kView{{0, 0, 1024, 768}, {0, 0, 768, 1024}};
const Place kControlPanel{{0, 0, 1024, 748}, {0, 0, 768, 1004}};
// Fills the gap between the top bar and the bottom panel: 44 + 558 = 602 in landscape and 44 + 814
// = 858 in portrait, the tops of kPanelBG. A change to one of them needs the others changed too.
const Place kControlTouch{{0, 44, 1024, 558}, {0, 44, 768, 814}};
const Place kTopBar{{0, 0, 1024, 44}, {0, 0, 768, 44}};
const Place kTitle{{80, 11, 864, 22}, {80, 11, 608, 22}};
const Place kBack{{5, 3, 66, 37}, {5, 3, 66, 37}};
const Place kRing{{262, 100, 500, 500}, {134, 150, 500, 500}};
// Shares its centre with kRing: 462 + 50 = 262 + 250 = 512 across and 300 + 50 = 100 + 250 = 350
// down in landscape, 384 and 400 in portrait.
const Place kCenterIcon{{462, 300, 100, 100}, {334, 350, 100, 100}};
const Place kTip{{412, 470, 200, 20}, {284, 520, 200, 20}};
const Place kPanelBG{{0, 602, 1024, 146}, {0, 858, 768, 146}};
const Place kPlay{{480, 53, 66, 77}, {340, 53, 66, 77}};
const Place kBack30{{395, 53, 66, 77}, {257, 53, 66, 77}};
const Place kNext{{563, 53, 66, 77}, {423, 53, 66, 77}};
const Place kScale{{34, 50, 75, 75}, {2, 50, 75, 75}};
// In portrait the times take the room left of and right of the slider on the screen: placed
// wider, the slider would cover the end of the time gone and the sign of the time to go.
const Place kElapsed{{3, 20, 70, 20}, {0, 20, 43, 20}};
const Place kRemaining{{951, 20, 70, 20}, {724, 20, 44, 20}};
// Ends where kRemaining begins: 73 + 878 = 951 in landscape, 43 + 681 = 724 in portrait.
const Place kProgress{{73, 18, 878, 24}, {43, 18, 681, 24}};
// Lies inside the slider by 12 points at both ends in landscape and 13 in portrait. The widths 854
// and 655 are repeated in BufferView and have to stay equal to these.
const Place kBuffer{{85, 18, 854, 24}, {56, 18, 655, 24}};
const Place kVolumeIcon{{713, 76, 24, 24}, {524, 76, 24, 24}};
const Place kVolume{{741, 69, 233, 41}, {551, 69, 197, 41}};

std::string nowMillis() { return LvUtil::millisecond(double(kit::Clock::wallNow()) / 1000.0); }

// The account number of the logged-in user, empty when nobody is.
std::string loginKivo() {
    auto user = UserManager::shareUserManager().getLoginUser();
    return user ? user->kivoNum() : std::string();
}

// Gives an empty text for a missing item or number, so the statistics records can be filled
// without a check.
std::string itemGl(const std::shared_ptr<MVItem>& item) { return item ? item->gl().value_or("") : std::string(); }

std::shared_ptr<kit::Label> makeTimeLabel(kit::TextAlignment align) {
    auto l = std::make_shared<kit::Label>();
    l->setText("00:00");
    l->setFont(kit::Font::system(16));
    l->setTextColor(kit::Color::white());
    l->setShadowColor(kit::Color{0, 0, 0, 0.5});
    l->setShadowOffset({0, 1});
    l->setBackgroundColor(kit::Color::clear());
    l->setTextAlignment(align);
    // The narrowest place, the time gone in portrait, is 43 points wide, so the text may shrink to
    // fit.
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

// ---- BufferView ---------------------------------------------------------------------------

BufferView::BufferView(const kit::Rect& frame) : kit::View(frame) {
    // Clipping is what turns the picture into a bar: setPos pushes it out to the left, and the
    // part beyond the edge must not show.
    setClipsToBounds(true);
    setBackgroundColor(kit::Color::clear());
    // The bar lies in the slider's area and must not take its touches.
    setUserInteractionEnabled(false);
    bufferImageView_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, 854, 24});
    addSubview(bufferImageView_);
}

void BufferView::reLayout(int orientation) {
    const bool p = kit::orientation::isPortrait(orientation);
    // The frame starts again at x 0, the position of a full bar, until the next setPos moves it.
    bufferImageView_->setFrame(p ? kit::Rect{0, 0, 655, 24} : kit::Rect{0, 0, 854, 24});
    bufferImageView_->setImage(pictureByPath(p ? "mv_progress_buffer_sp" : "mv_progress_buffer"));
}

// Slides the picture so that its right edge ends at pos times the view's width. With both 854
// wide, 0.25 gives 213.5 - 854 = -640.5, which leaves the left quarter covered. Values outside 0
// to 1 are clamped.
void BufferView::setPos(float pos) {
    kit::Rect f = bufferImageView_->frame();
    f.origin.x = std::clamp(double(pos), 0.0, 1.0) * bounds().width() - f.width();
    bufferImageView_->setFrame(f);
}

// ---- MVViewController ---------------------------------------------------------------------

std::shared_ptr<MVViewController> MVViewController::initWithURL(const std::string& url) {
    std::shared_ptr<MVViewController> vc(new MVViewController());
    vc->url_ = url;
    // This player serves for its volume here. Without a manager it stays null, which the volume
    // code checks for.
    if (auto mgr = LvIPodMediaMgr::shareLvIPodMediaMgr()) vc->musicPlayer_ = mgr->musicPlayer();
    return vc;
}

MVViewController::~MVViewController() {
    AppData::getInstance().setIsPlayingMV(false);
    // The observers go before the player is stopped, so the stop is not taken for the end of a
    // movie.
    removeObservers();
    volumeObservation_ = {};
    if (player_) player_->stop();
    AppData::getInstance().stopQuickHeartBeat();
    kit::cancelPerforms(this);
}

kit::Button* MVViewController::scaleButton(int n) const {
    // Numbers other than 1 and 2 give the third button.
    return (n == 1 ? scaleSwitchButton1_ : n == 2 ? scaleSwitchButton2_ : scaleSwitchButton3_).get();
}

kit::ButtonPtr MVViewController::makeButton(const std::string& picture, const std::string& pressed, const char* label) {
    auto b = kit::Button::create();
    b->setImage(pictureByPath(picture), cs::Normal);
    b->setImage(pictureByPath(pressed), cs::Highlighted);
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel(label);
    return b;
}

std::shared_ptr<kit::ImageView> MVViewController::makeLoadingRing(const kit::Rect& frame) {
    // The caller puts the ring into the view; it is made again when the screen turns during
    // loading.
    auto ring = std::make_shared<kit::ImageView>(frame);
    ring->setImage(kit::Image::named("mv_buffer_loading.png"));
    return ring;
}

// The order of adding is the stacking order: playView_ lowest, touchView_ over it, then the
// control panel, and the loading ring, icon and tip on top. The frames given here hold until the
// first reLayout, which viewWillAppear brings about.
void MVViewController::loadView() {
    auto v = kit::View::make(kView.land);
    v->setBackgroundColor(kit::Color::black());
    setView(v);
    canDismiss_ = true;
    firstCalledIn4_3_ = true;
    auto self = std::static_pointer_cast<MVViewController>(selfPtr());
    // The views belong to this controller, so a strong pointer in their tap action would form a
    // cycle and keep both alive.
    std::weak_ptr<MVViewController> weak = self;
    auto tapAction = [weak](kit::GestureRecognizer& g) {
        if (auto s = weak.lock()) s->handleSingleTap(g);
    };

    playView_ = kit::View::make(kView.land);
    playView_->setBackgroundColor(kit::Color::clear());
    v->addSubview(playView_);
    touchView_ = kit::View::make(kView.land);
    touchView_->setBackgroundColor(kit::Color::clear());
    touchView_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(tapAction));
    v->addSubview(touchView_);

    controlPanel_ = kit::View::make(kControlPanel.land);
    controlPanel_->setBackgroundColor(kit::Color::clear());
    v->addSubview(controlPanel_);
    // While the panel shows, this view lies over touchView_ between the two bars, so it needs a
    // recognizer of its own. Both run the same action, which lets a tap show or hide the panel in
    // either state.
    controlTouchView_ = kit::View::make(kControlTouch.land);
    controlTouchView_->setBackgroundColor(kit::Color::clear());
    controlTouchView_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(tapAction));
    controlPanel_->addSubview(controlTouchView_);

    bufferBackground_ = makeLoadingRing(kRing.land);

    topBar_ = std::make_shared<kit::ImageView>(Rect{0, 20, 1024, 44});
    topBar_->setImage(kit::Image::named("mv_bar.png"));
    topBar_->setUserInteractionEnabled(true);
    controlPanel_->addSubview(topBar_);
    backButton_ = kit::Button::create();
    backButton_->setFrame({7, 27, 48, 30});
    backButton_->setBackgroundImage(kit::Image::named("mv_button_back.png"), cs::Normal);
    backButton_->setBackgroundImage(kit::Image::named("mv_button_back_pressed.png"), cs::Highlighted);
    backButton_->setTitle("  返回", cs::Normal);
    backButton_->setTitleColor(kit::Color::white(), cs::Normal);
    backButton_->setIsAccessibilityElement(true);
    backButton_->setAccessibilityLabel("dcMVViewControllerbackButton");
    backButton_->addTarget(self, &MVViewController::onBack, ce::TouchUpInside);
    controlPanel_->addSubview(backButton_);
    titleLbl_ = std::make_shared<kit::Label>(kTitle.land);
    titleLbl_->setFont(kit::Font::system(22));
    titleLbl_->setTextColor(kit::Color::white());
    titleLbl_->setShadowColor(kit::Color::black());
    titleLbl_->setShadowOffset({0, 1});
    titleLbl_->setBackgroundColor(kit::Color::clear());
    titleLbl_->setTextAlignment(kit::TextAlignment::Center);
    // An item given before the view loads supplies the title here; without a name the label stays
    // empty.
    if (item_ && item_->info1()) titleLbl_->setText(*item_->info1());
    topBar_->addSubview(titleLbl_);

    centerIcon_ = std::make_shared<kit::ImageView>(kCenterIcon.land);
    centerIcon_->setImage(kit::Image::named("mv_buffer_icon.png"));
    bufferTipLabel_ = std::make_shared<kit::Label>(kTip.land);
    bufferTipLabel_->setFont(kit::Font::system(18));
    bufferTipLabel_->setTextColor(kit::Color::white());
    bufferTipLabel_->setBackgroundColor(kit::Color::clear());
    bufferTipLabel_->setTextAlignment(kit::TextAlignment::Center);
    bufferTipLabel_->setText("正在加载MV内容...");
    v->addSubview(bufferBackground_);
    v->addSubview(centerIcon_);
    v->addSubview(bufferTipLabel_);

    playbackControlBG_ = std::make_shared<kit::ImageView>(kPanelBG.land);
    playbackControlBG_->setImage(kit::Image::named("mv_panel.png"));
    playbackControlBG_->setUserInteractionEnabled(true);
    controlPanel_->addSubview(playbackControlBG_);

    // Pause and play share one place, and moviePlayBackStateDidChange swaps them. Play shows
    // first, since nothing is playing yet.
    pauseButton_ = makeButton("full_pause_btn", "full_pause_btn_hl", "dcPanelViewControllerpauseButton");
    pauseButton_->setHidden(true);
    pauseButton_->addTarget(self, &MVViewController::onPlayOrPause, ce::TouchUpInside);
    playButton_ = makeButton("full_play_btn", "full_play_btn_hl", "dcPanelViewControllerplayButton");
    playButton_->addTarget(self, &MVViewController::onPlayOrPause, ce::TouchUpInside);
    // Despite its name this button goes back: onPre30 takes 30 seconds off the position.
    next30Button_ = makeButton("mv_button_30", "mv_button_30_hl", "dcPanelViewControllerplayButton");
    next30Button_->addTarget(self, &MVViewController::onPre30, ce::TouchUpInside);
    nextButton_ = makeButton("full_playnext_btn", "full_playnext_btn_hl", "dcPanelViewControllerplayButton");
    nextButton_->setImage(pictureByPath("full_playnext_btn_dis"), cs::Disabled);
    nextButton_->setEnabled(false);
    // The three scale buttons also share one place; the visible one tells the current mode.
    // applyUserSettings resets them and onSwitchScale moves on to the next.
    scaleSwitchButton1_ = makeButton("mv_panel_scale1", "mv_panel_scale1_pressed", "dcPanelViewControllerpauseButton");
    scaleSwitchButton2_ = makeButton("mv_panel_scale2", "mv_panel_scale2_pressed", "dcPanelViewControllerpauseButton");
    scaleSwitchButton3_ = makeButton("mv_panel_scale3", "mv_panel_scale3_pressed", "dcPanelViewControllerpauseButton");
    for (auto& b : {scaleSwitchButton1_, scaleSwitchButton2_, scaleSwitchButton3_}) {
        b->addTarget(self, &MVViewController::onSwitchScale, ce::TouchUpInside);
    }
    progressTimeLabel_ = makeTimeLabel(kit::TextAlignment::Right);
    durationTimeLabel_ = makeTimeLabel(kit::TextAlignment::Left);
    bufferView_ = std::make_shared<BufferView>(kBuffer.land);
    progressSlider_ = std::make_shared<kit::Slider>(kProgress.land);
    progressSlider_->setThumbImage(pictureByPath("full_progress_hover"), cs::Normal);
    // Touching down freezes the heart beat's updates, moving previews the times, and letting go,
    // inside or outside the slider, seeks.
    progressSlider_->addTarget(self, &MVViewController::onProgressBegin, ce::TouchDown);
    progressSlider_->addTarget(self, &MVViewController::onProgressMove, ce::ValueChanged);
    progressSlider_->addTarget(self, &MVViewController::onProgressToValue, ce::TouchUpInside | ce::TouchUpOutside);
    volumeIcon_ = std::make_shared<kit::ImageView>(kVolumeIcon.land);
    volumeIcon_->setImage(pictureByPath("mv_volume_icon"));
    volumeSlider_ = std::make_shared<kit::Slider>(kVolume.land);
    volumeSlider_->setThumbImage(pictureByPath("full_volume_hover"), cs::Normal);
    // Without a music player the slider starts at full.
    volumeSlider_->setValue(musicPlayer_ ? musicPlayer_->volume() : 1.0f);
    volumeSlider_->addTarget(self, &MVViewController::onVolumeChanged, ce::ValueChanged);
    // bufferView_ comes before progressSlider_ so that the slider and its thumb lie above the
    // buffer bar.
    for (const kit::ViewPtr& part :
         std::initializer_list<kit::ViewPtr>{playButton_, pauseButton_, next30Button_, nextButton_, scaleSwitchButton1_,
                                             scaleSwitchButton2_, scaleSwitchButton3_, progressTimeLabel_,
                                             durationTimeLabel_, bufferView_, progressSlider_, volumeIcon_, volumeSlider_})
        playbackControlBG_->addSubview(part);
    // Zero stands for "not laid out yet", so the first reLayout sets the frames and pictures
    // whatever the orientation.
    orientation_ = 0;
    std::weak_ptr<MVViewController> later = self;
    // A visible tip means the movie is still loading. If it became playable within the 0.25 s,
    // hideBubberViews has already stopped the quick beat, and starting it again would turn a
    // hidden ring.
    kit::performAfter(self, "startQuickHeartBeat", 0.25, [later] {
        if (auto s = later.lock(); s && s->bufferTipLabel_ && !s->bufferTipLabel_->isHidden())
            AppData::getInstance().startQuickHeartBeat();
    });
}

void MVViewController::viewDidLoad() {
    if (!musicPlayer_) return;
    std::weak_ptr<MVViewController> weak = std::static_pointer_cast<MVViewController>(selfPtr());
    // Kept apart from movieObservations_, so a new movie's removeObservers does not end the volume
    // updates.
    volumeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMusicPlayerControllerVolumeDidChangeNotification, musicPlayer_.get(), [weak](const kit::Notification&) {
            if (auto s = weak.lock()) s->handle_VolumeChanged();
        });
}

// Sets the view pointers to null as well as dropping the observers, because the handlers that can
// still run, such as showTimes and hideBubberViews, test these pointers to tell whether the view
// is there. url_, item_ and player_ are left alone.
void MVViewController::viewDidUnload() {
    removeObservers();
    volumeObservation_ = {};
    playView_ = touchView_ = controlPanel_ = controlTouchView_ = nullptr;
    topBar_ = playbackControlBG_ = volumeIcon_ = bufferBackground_ = centerIcon_ = nullptr;
    titleLbl_ = bufferTipLabel_ = progressTimeLabel_ = durationTimeLabel_ = nullptr;
    backButton_ = playButton_ = pauseButton_ = next30Button_ = nextButton_ = nullptr;
    scaleSwitchButton1_ = scaleSwitchButton2_ = scaleSwitchButton3_ = nullptr;
    bufferView_ = nullptr;
    progressSlider_ = volumeSlider_ = nullptr;
}

void MVViewController::viewWillAppear(bool) {
    // The status bar's orientation serves for the layout on appearing; later turns come through
    // willRotateToInterfaceOrientation.
    reLayout(kit::Display::shared().statusBarOrientation(), 0);
    applyUserSettings();
}

// Leaving the screen ends the movie and empties player_. url_ stays, so onPlayOrPause can start it
// anew.
void MVViewController::viewWillDisappear(bool) { stopPlayer(); }

void MVViewController::willRotateToInterfaceOrientation(int o, double duration) {
    // The tip label doubles as the sign of loading: hideBubberViews hides it once the movie can
    // play.
    const bool loading = bufferTipLabel_ && !bufferTipLabel_->isHidden();
    if (loading && bufferBackground_) {
        // The turning ring is made anew in the place of the coming orientation.
        AppData::getInstance().startQuickHeartBeat();
        bufferBackground_->removeFromSuperview();
        const bool fromLandscape = !kit::orientation::isPortrait(interfaceOrientation());
        // interfaceOrientation() still tells the old orientation here, so a turn that starts in
        // landscape is taken to end in portrait.
        bool toPortraitPlace = fromLandscape;
        if (firstCalledIn4_3_ && kit::Device::systemVersion() < "5.0") {
            toPortraitPlace = !toPortraitPlace;
            firstCalledIn4_3_ = false;
        }
        bufferBackground_ = makeLoadingRing(toPortraitPlace ? kRing.port : kRing.land);
        // The new ring has not been turned yet, so the angle starts from zero with it.
        ringAngle_ = 0;
        // Index 2 puts the ring above playView_ and touchView_ but below the control panel, unlike
        // loadView, which adds it above the panel.
        view()->insertSubview(bufferBackground_, 2);
        kit::performAfter(selfPtr(), "startQuickHeartBeat", 0.1, [] { AppData::getInstance().startQuickHeartBeat(); });
    }
    reLayout(o, duration);
}

// Moves the views between their two sets of places. A turn within one class, such as from one
// landscape to the other, just stores the new value; without a loaded view even that is left out,
// so the next loaded view is still laid out in full.
void MVViewController::reLayout(int o, double) {
    if (!isViewLoaded()) return;
    if (orientationClassChanges(orientation_, o)) {
        const bool p = kit::orientation::isPortrait(o);
        view()->setFrame(kView.of(p));
        playView_->setFrame(kView.of(p));
        touchView_->setFrame(kView.of(p));
        controlPanel_->setFrame(kControlPanel.of(p));
        controlTouchView_->setFrame(kControlTouch.of(p));
        topBar_->setFrame(kTopBar.of(p));
        topBar_->setImage(kit::Image::named("mv_bar.png", o));
        titleLbl_->setFrame(kTitle.of(p));
        backButton_->setFrame(kBack.of(p));
        if (bufferBackground_) bufferBackground_->setFrame(kRing.of(p));
        centerIcon_->setFrame(kCenterIcon.of(p));
        bufferTipLabel_->setFrame(kTip.of(p));
        playbackControlBG_->setFrame(kPanelBG.of(p));
        playbackControlBG_->setImage(kit::Image::named("mv_panel.png", o));
        playButton_->setFrame(kPlay.of(p));
        pauseButton_->setFrame(kPlay.of(p));
        next30Button_->setFrame(kBack30.of(p));
        nextButton_->setFrame(kNext.of(p));
        for (auto& b : {scaleSwitchButton1_, scaleSwitchButton2_, scaleSwitchButton3_}) b->setFrame(kScale.of(p));
        progressTimeLabel_->setFrame(kElapsed.of(p));
        durationTimeLabel_->setFrame(kRemaining.of(p));
        progressSlider_->setFrame(kProgress.of(p));
        bufferView_->setFrame(kBuffer.of(p));
        volumeIcon_->setFrame(kVolumeIcon.of(p));
        volumeSlider_->setFrame(kVolume.of(p));
        // Portrait has its own, narrower track pictures, told apart by this ending.
        const std::string sp = p ? "_sp" : "";
        // The picture named "max" belongs on the minimum side: it fills the track up to the thumb,
        // and "min" the rest. The volume slider below follows the same naming. A missing picture
        // gives null instead of a call on nothing.
        progressSlider_->setMinimumTrackImage(
            kit::Image::named("mv_progress_max" + sp + ".png") ? kit::Image::named("mv_progress_max" + sp + ".png")->stretchable(12, 0)
                                                                : nullptr,
            cs::Normal);
        progressSlider_->setMaximumTrackImage(kit::Image::named("mv_progress_min" + sp + ".png"), cs::Normal);
        auto volumeMax = kit::Image::named("mv_volume_max" + sp + ".png");
        volumeSlider_->setMinimumTrackImage(volumeMax ? volumeMax->stretchable(18, 0) : nullptr, cs::Normal);
        volumeSlider_->setMaximumTrackImage(kit::Image::named("mv_volume_min" + sp + ".png"), cs::Normal);
        bufferView_->reLayout(o);
        // The movie's view comes from player_ and not from loadView, so it is resized here when
        // there is one.
        if (player_) player_->view()->setFrame(view()->frame());
    }
    orientation_ = o;
}

void MVViewController::startMovie(const std::string& url, int sourceType) {
    url_ = url;
    // Allows one dismissal for this start; removeMovieViewFromViewHierarchy uses it up.
    canDismiss_ = true;
    // Created before the old movie is touched: if this fails, the old player and its observers
    // stay in place, though url_ is already the new one.
    auto player = kit::MoviePlayer::create(url);
    if (!player) return;
    AppData::getInstance().setIsPlayingMV(true);
    // Must come before the old player stops. Otherwise its finish report could be taken for the
    // new movie's end and dismiss the screen.
    removeObservers();
    if (player_) player_->stop();
    player_ = player;
    auto v = view();  // loads the view: the movie's view goes into it
    // Needs the new player_, which it registers as the sender, and comes before play() so that the
    // first load and state changes are not missed.
    installObservers();
    player_->setContentURL(url);
    player_->setMovieSourceType(kit::MovieSourceType(sourceType));
    // viewWillAppear may have run while there was no player, when this call had no effect, so it
    // is repeated for the new one.
    applyUserSettings();
    auto movieView = player_->view();
    movieView->setFrame(v->bounds());
    movieView->setBackgroundColor(kit::Color::clear());
    // Stays hidden behind the loading views until loadStateDidChange finds the movie playable.
    movieView->setHidden(true);
    playView_->addSubview(movieView);
    player_->play();
    // The start of the span that addPlayRecord reports.
    startTime_ = nowMillis();
}

// Judges the source by the address's ending. "live/list.M3U8?id=7" loses its query, gives "M3U8",
// is lowered to "m3u8" and plays as a stream. In "v1.2/list" a slash follows the last dot, so
// there is no ending and the type stays Unknown.
void MVViewController::playMovieStream(const std::string& url) {
    std::string ext;
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) ext = path.substr(dot + 1);
    // Taking unsigned char matters: tolower is undefined for the negative values a plain char can
    // have in non-ASCII addresses.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    startMovie(url, ext == "m3u8" ? int(kit::MovieSourceType::Streaming) : int(kit::MovieSourceType::Unknown));
}

void MVViewController::playMovieFile(const std::string& url) { startMovie(url, int(kit::MovieSourceType::File)); }

std::string MVViewController::localMovieURL() {
    const std::string path = kit::Image::pathForResource("10038_p302", "mp4");
    return path.empty() ? std::string() : "file://" + path;
}

// Puts the player and the scale buttons back to their common start: mode None goes with the first
// button. Since it also runs when the view appears, a mode chosen earlier does not survive that.
void MVViewController::applyUserSettings() {
    if (!player_) return;
    player_->setScalingMode(kit::MovieScalingMode::None);
    // Testing one button is enough, as the three are made and cleared together.
    if (scaleSwitchButton1_) {
        scaleSwitchButton1_->setHidden(false);
        scaleSwitchButton2_->setHidden(true);
        scaleSwitchButton3_->setHidden(true);
    }
    // The controls come from this controller's panel, so the player shows none of its own.
    player_->setControlStyle(kit::MovieControlStyle::None);
    player_->setRepeatMode(kit::MovieRepeatMode::None);
    player_->setUseApplicationAudioSession(false);
}

void MVViewController::installObservers() {
    auto& center = kit::NotificationCenter::defaultCenter();
    std::weak_ptr<MVViewController> weak = std::static_pointer_cast<MVViewController>(selfPtr());
    // Wraps a member function so that it runs only while the controller is alive; the notification
    // centre holds no strong pointer to it.
    auto bind = [weak](void (MVViewController::*fn)(const kit::Notification&)) {
        return [weak, fn](const kit::Notification& n) {
            if (auto s = weak.lock()) ((*s).*fn)(n);
        };
    };
    // Ties the four movie notifications to the current player, so reports from another movie do
    // not arrive here. The two heart beats below are registered without a sender.
    const void* sender = player_.get();
    movieObservations_.push_back(center.addObserver(kit::kMoviePlayerLoadStateDidChangeNotification, sender,
                                                    bind(&MVViewController::loadStateDidChange)));
    movieObservations_.push_back(center.addObserver(kit::kMoviePlayerPlaybackDidFinishNotification, sender,
                                                    bind(&MVViewController::moviePlayBackDidFinish)));
    movieObservations_.push_back(center.addObserver(kit::kMediaPlaybackIsPreparedToPlayDidChangeNotification, sender,
                                                    bind(&MVViewController::mediaIsPreparedToPlayDidChange)));
    movieObservations_.push_back(center.addObserver(kit::kMoviePlayerPlaybackStateDidChangeNotification, sender,
                                                    bind(&MVViewController::moviePlayBackStateDidChange)));
    movieObservations_.push_back(center.addObserver(kHeartBeatChangedNotification, [weak](const kit::Notification&) {
        if (auto s = weak.lock()) s->onUpdateCurrentTime();
    }));
    movieObservations_.push_back(center.addObserver(kHeartQuickBeatChangedNotification, [weak](const kit::Notification&) {
        if (auto s = weak.lock()) s->onUpdateRotate();
    }));
}

// The registrations last as long as their handles, so emptying the list ends them.
void MVViewController::removeObservers() { movieObservations_.clear(); }

void MVViewController::pauseMV() {
    if (player_ && player_->playbackState() == kit::kMoviePlaybackStatePlaying) player_->pause();
}

void MVViewController::resumeMV() {
    // Requires the paused state, so a stopped movie is not started over by a resume.
    if (player_ && player_->playbackState() == kit::kMoviePlaybackStatePaused) player_->play();
}

// ---- loading view -------------------------------------------------------------------------

void MVViewController::loadStateDidChange(const kit::Notification&) {
    // The load state is a set of bits; the mask finds "playable" whatever other bits are set.
    if (player_ && (player_->loadState() & kit::kMovieLoadStatePlayable)) {
        hideBubberViews();
        player_->view()->setHidden(false);
    }
}

// Ends the loading phase. Hiding the tip is more than looks, since loadView's delayed start and
// the rotation read it as "no longer loading". The quick beat stops because the ring it turned is
// gone from sight.
void MVViewController::hideBubberViews() {
    if (bufferBackground_) bufferBackground_->setHidden(true);
    if (centerIcon_) centerIcon_->setHidden(true);
    if (bufferTipLabel_) bufferTipLabel_->setHidden(true);
    AppData::getInstance().stopQuickHeartBeat();
}

void MVViewController::onUpdateRotate() { rotateBufferIcon(); }

void MVViewController::rotateBufferIcon() {
    if (!bufferBackground_) return;
    // The transform is set afresh each time, so the angle has to add up here. At 0.2 radians a
    // beat, a full turn takes about 31 beats.
    ringAngle_ += 0.2;
    bufferBackground_->setTransform(kit::AffineTransform::rotation(ringAngle_));
}

// ---- heart beat ---------------------------------------------------------------------------

void MVViewController::showTimes(double position, double duration) {
    // The two time labels are made and cleared together, so one test covers both.
    if (!progressTimeLabel_) return;
    progressTimeLabel_->setText(LvUtil::formainterval(position));
    // At 30 of 200 seconds this is -170, shown as a minus sign and the formatted 170. A position
    // past the end, or a duration still at 0, is held at zero and shown without the sign.
    const double remaining = std::min(position - duration, 0.0);
    durationTimeLabel_->setText(remaining < 0 ? "-" + LvUtil::formainterval(-remaining) : LvUtil::formainterval(0));
}

void MVViewController::onUpdateCurrentTime() {
    // While the slider is held, the beat must not pull it from under the finger; returning here
    // also keeps the panel from hiding meanwhile.
    if (isPressProgress_) return;
    if (player_ && player_->playbackState() != kit::kMoviePlaybackStateStopped) {
        currentPlayTime_ = player_->currentPlaybackTime();
        const double duration = player_->duration();
        showTimes(currentPlayTime_, duration);
        // A duration of 0 leaves the slider where it is and avoids dividing by zero.
        if (duration > 0 && progressSlider_) {
            progressSlider_->setValue(float(std::clamp(currentPlayTime_ / duration, 0.0, 1.0)));
            bufferView_->setPos(float(std::clamp(player_->playableDuration() / duration, 0.0, 1.0)));
        }
    }
    // Counts beats without a touch on the controls. From 0, seven beats raise the count to 7 and
    // the eighth hides the panel. The control handlers set it back to 0, and so does a beat while
    // the panel is hidden.
    if (hideCountDown_ <= 6 && controlPanel_ && !controlPanel_->isHidden()) {
        ++hideCountDown_;
    } else {
        hideCountDown_ = 0;
        if (controlPanel_ && !controlPanel_->isHidden()) setPanelShown(false);
    }
}

void MVViewController::setPanelShown(bool shown) {
    if (controlPanel_) controlPanel_->setHidden(!shown);
}

// ---- controls -----------------------------------------------------------------------------

void MVViewController::handleSingleTap(kit::GestureRecognizer& tap) {
    hideCountDown_ = 0;
    if (!touchView_ || !controlPanel_) return;
    kit::Rect area = touchView_->frame();
    const bool shown = !controlPanel_->isHidden();
    // With the panel shown, a tap counts between the bars alone, so one beside a button does not
    // hide the panel. The 190 taken off is the top bar's 44 plus the bottom panel's 146: a height
    // of 768 becomes 578. With the panel hidden the whole view counts.
    if (shown) {
        area.origin.y = 44;
        area.size.height -= 190;
    }
    const kit::Point p = tap.locationInView(view().get());
    // The left and top edges belong to the area, the right and bottom ones do not.
    if (p.x >= area.x() && p.x < area.x() + area.width() && p.y >= area.y() && p.y < area.y() + area.height())
        setPanelShown(!shown);
}

void MVViewController::onBack() {
    hideCountDown_ = 0;
    // The movie stops at once, while the screen goes 0.3 s later. A second press in that time
    // finds canDismiss_ false and changes nothing.
    stopPlayer();
    removeMovieViewFromViewHierarchy();
}

void MVViewController::onPlayOrPause() {
    hideCountDown_ = 0;
    // There is no player after stopPlayer or before a first start; the stored address is then
    // played from the beginning as if newly given.
    if (!player_) {
        if (!url_.empty()) playMovieStream(url_);
        return;
    }
    const int state = player_->playbackState();
    if (state == kit::kMoviePlaybackStateStopped || state == kit::kMoviePlaybackStatePaused) player_->play();
    else if (state == kit::kMoviePlaybackStatePlaying) player_->pause();
}

void MVViewController::onPre30() {
    hideCountDown_ = 0;
    if (!player_) return;
    const int state = player_->playbackState();
    // Seeking is limited to a movie that is playing or paused; in other states the press just
    // keeps the panel awake.
    if (state != kit::kMoviePlaybackStatePlaying && state != kit::kMoviePlaybackStatePaused) return;
    // A position of 95 goes to 65, and one of 20 goes to 0 instead of -10.
    player_->setCurrentPlaybackTime(std::max(0.0, player_->currentPlaybackTime() - 30.0));
}

void MVViewController::onSwitchScale(kit::Button* button) {
    hideCountDown_ = 0;
    if (!player_) return;
    const int state = player_->playbackState();
    if (state != kit::kMoviePlaybackStatePlaying && state != kit::kMoviePlaybackStatePaused) return;
    struct Step {
        kit::Button* from;
        kit::MovieScalingMode mode;
        kit::Button* to;
    };
    // One row per button: the button pressed, the mode it switches to, and the button that takes
    // its place. Starting from None, three presses go through AspectFit and AspectFill back to
    // None. A new mode needs its row linked into this ring.
    const Step steps[] = {{scaleSwitchButton1_.get(), kit::MovieScalingMode::AspectFit, scaleSwitchButton2_.get()},
                          {scaleSwitchButton2_.get(), kit::MovieScalingMode::AspectFill, scaleSwitchButton3_.get()},
                          {scaleSwitchButton3_.get(), kit::MovieScalingMode::None, scaleSwitchButton1_.get()}};
    for (const auto& s : steps) {
        if (s.from != button) continue;
        player_->setScalingMode(s.mode);
        s.from->setHidden(true);
        s.to->setHidden(false);
        return;
    }
}

void MVViewController::onProgressBegin() {
    hideCountDown_ = 0;
    isPressProgress_ = true;
}

// Previews the target without seeking: the slider at 0.5 of a 200-second movie shows 100 seconds
// gone and 100 to go, while the movie plays on.
void MVViewController::onProgressMove() {
    isPressProgress_ = true;
    if (!player_ || !progressSlider_) return;
    showTimes(progressSlider_->value() * player_->duration(), player_->duration());
}

void MVViewController::onProgressToValue() {
    hideCountDown_ = 0;
    if (player_ && progressSlider_) {
        const int state = player_->playbackState();
        // The seek happens once, on letting go, and for a playing or paused movie.
        if (state == kit::kMoviePlaybackStatePlaying || state == kit::kMoviePlaybackStatePaused)
            player_->setCurrentPlaybackTime(progressSlider_->value() * player_->duration());
    }
    // Stands outside the checks, because without a player the flag must fall too; left up, it
    // would hold back the heart beat's updates for the next movie.
    isPressProgress_ = false;
}

void MVViewController::onVolumeChanged() {
    hideCountDown_ = 0;
    if (musicPlayer_ && volumeSlider_) musicPlayer_->setVolume(volumeSlider_->value());
}

// The way back from the music player: a volume changed elsewhere moves the slider too.
void MVViewController::handle_VolumeChanged() {
    if (musicPlayer_ && volumeSlider_) volumeSlider_->setValue(musicPlayer_->volume(), true);
}

// ---- states and the end -------------------------------------------------------------------

void MVViewController::moviePlayBackStateDidChange(const kit::Notification&) {
    if (!player_ || !playButton_) return;
    // An interrupted movie shows the play button like a paused one, and seeking counts as playing.
    // Unlisted states leave the buttons as they are.
    switch (player_->playbackState()) {
        case kit::kMoviePlaybackStateStopped:
        case kit::kMoviePlaybackStatePaused:
        case kit::kMoviePlaybackStateInterrupted:
            playButton_->setHidden(false);
            pauseButton_->setHidden(true);
            break;
        case kit::kMoviePlaybackStatePlaying:
        case kit::kMoviePlaybackStateSeekingForward:
        case kit::kMoviePlaybackStateSeekingBackward:
            playButton_->setHidden(true);
            pauseButton_->setHidden(false);
            break;
        default: break;
    }
}

void MVViewController::addPlayRecord() {
    // Uses the last position onUpdateCurrentTime saw, not the player, so it still works once
    // player_ is gone. Very short plays leave no record.
    if (currentPlayTime_ <= kRecordAfter) return;
    auto record = std::make_shared<PlayMVStatisticItem>();
    record->setUID(CSessionMgr::SharedInstance().GetUserID().value_or(""));
    record->setVersion(kStatVersion);
    record->setKivo(loginKivo());
    record->setMvID(itemGl(item_));
    record->setStartTime(startTime_);
    record->setEndTime(nowMillis());
    StatisticManager::shareStatisticManager().addPlayMVStatisticItem(record);
}

// Unlike a play record this has no minimum time, since a movie may fail before its first picture.
// It adds the network in use at that moment.
void MVViewController::addErrorRecord() {
    auto record = std::make_shared<PlayMVErrorStatisticItem>();
    record->setUID(CSessionMgr::SharedInstance().GetUserID().value_or(""));
    record->setVersion(kStatVersion);
    record->setKivo(loginKivo());
    record->setMvID(itemGl(item_));
    record->setOccurTime(nowMillis());
    record->setNetenv(ReachabilityManager::sharedInstance().currentNetEnvirentName().value_or(""));
    StatisticManager::shareStatisticManager().addPlayMVErrorStatisticItem(record);
}

void MVViewController::moviePlayBackDidFinish(const kit::Notification& n) {
    const int* reason = n.info<int>(kit::kMoviePlayerPlaybackDidFinishReasonUserInfoKey);
    // A report without a reason becomes -1 and takes the default branch, which returns without
    // dismissing the screen.
    switch (reason ? *reason : -1) {
        case kit::kMovieFinishReasonUserExited:
            addPlayRecord();
            stopPlayer();
            break;
        case kit::kMovieFinishReasonPlaybackError:
            kit::NotificationCenter::defaultCenter().post(kPlayMVErrorNotification, item_);
            addErrorRecord();
            stopPlayer();
            break;
        case kit::kMovieFinishReasonPlaybackEnded:
            addPlayRecord();
            if (auto finished = n.objectAs<kit::MoviePlayer>(); finished && player_) {
                // Rewinding has to come before stopPlayer, which empties player_.
                player_->setCurrentPlaybackTime(0);
                stopPlayer();
                // After a full play the controls return to their starting look; the other endings
                // leave them as they stand.
                if (progressSlider_) {
                    progressSlider_->setValue(0);
                    bufferView_->setPos(0);
                    progressTimeLabel_->setText("00:00");
                    durationTimeLabel_->setText("00:00");
                }
            }
            break;
        default: return;
    }
    // Reached by the three known endings alike.
    removeMovieViewFromViewHierarchy();
}

void MVViewController::removeMovieViewFromViewHierarchy() {
    // Several paths can end the same movie, such as the back button and a finish report. The first
    // to arrive clears the flag, and later ones stop here until startMovie sets it again.
    if (!canDismiss_) return;
    if (backButton_) backButton_->setHidden(false);
    if (topBar_) topBar_->setHidden(false);
    canDismiss_ = false;
    auto self = std::static_pointer_cast<MVViewController>(selfPtr());
    std::weak_ptr<MVViewController> weak = self;
    kit::performAfter(self, "dismiss", 0.3, [weak] {
        // Holding s for the whole call keeps the controller alive even if the delegate lets go of
        // it in removemvVC.
        auto s = weak.lock();
        if (!s) return;
        s->dismissViewControllerAnimated(true);
        if (auto d = s->removeDelegate_.lock()) d->removemvVC();
    });
}

void MVViewController::stopPlayer() {
    if (!player_) return;
    // player_ is emptied before the stop. If stopping leads to a finish report,
    // moviePlayBackDidFinish calls stopPlayer again, finds null and returns. The local pointer
    // keeps the player alive until both calls are done.
    auto player = std::move(player_);
    player->pause();
    player->stop();
}

void MVViewController::fixStatusBar() { kit::Display::shared().setStatusBarOrientation(interfaceOrientation()); }

void MVViewController::displayError(const std::string& description) {
    // The alert has no delegate, so pressing its button reports nothing back here.
    std::make_shared<kit::AlertView>("错误", description, std::weak_ptr<kit::AlertViewDelegate>{},
                                     std::vector<std::string>{"确定"})
        ->show();
}
