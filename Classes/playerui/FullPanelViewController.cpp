/*
 * Drives the control bar with controls that the base class builds, one table of rectangles per
 * orientation, and notifications that keep the bar in step with the engine. loadView makes the
 * controls, viewDidLoad shows the state of the moment and subscribes, and the next reLayout puts
 * everything in place. orientation_ ties these together: 0 means nothing has been placed since the
 * view was built, so the first reLayout lays out whatever the orientation.
 */
#include "playerui/FullPanelViewController.h"

#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "shell/OrientationLayout.h"

namespace {

using kit::Rect;

// The landscape place comes first, then the portrait one. In portrait the bar ends at 878 + 126 =
// 1004, the bottom edge of the container's view; in landscape it ends at 636 + 92 = 728, 20 points
// above the bottom of the 748-point view.
const Place kBar{{0, 636, 1024, 92}, {0, 878, 768, 126}};
const ControlsLayout kControlsLandscape{{10, 10, 60, 20},   {960, 10, 60, 20},  {71, 0, 882, 40},
                                        {25, 50, 239, 42},  {395, 38, 66, 66},  {478, 33, 66, 77},
                                        {559, 38, 66, 66},  {784, 52, 233, 41}, "full_progress_max",
                                        "full_progress_min"};
// In portrait the volume slider ends 8 points inside the screen, so its thumb at full volume shows whole.
const ControlsLayout kControlsPortrait{{-10, 3, 60, 20},   {713, 3, 60, 20},  {43, 0, 678, 24},
                                       {5, 54, 219, 42},   {271, 41, 66, 66}, {352, 36, 66, 77},
                                       {435, 42, 66, 66},  {559, 58, 201, 41}, "full_progress_max",
                                       "full_progress_min"};

}  // namespace

FullPanelViewController::FullPanelViewController() : PlayerControlsViewController("FullPanelViewController") {}

FullPanelViewController::~FullPanelViewController() { removeNotifications(); }

void FullPanelViewController::loadView() {
    setView(makeClearView(kBar.land));
    auto& v = *view();
    buildTimeLabels(v);
    // Unlike the panel's, the bar's slider takes touches from the start.
    buildProgressSlider(v, "full_progress_hover");
    buildPlayModeControl(v, &FullPanelViewController::onModelChanged);
    buildTransportButtons(v);
    buildVolumeSlider(v, true);
    // In portrait the time texts reach over the ends of the slider's track: they are drawn above it.
    v.bringSubviewToFront(progressTimeLabel_.get());
    // In portrait the track runs from 43 to 721 while the texts end at 50 and start at 713, so
    // they overlap by 7 and 8 points. In landscape they stay clear of it and the order does not
    // show.
    v.bringSubviewToFront(durationTimeLabel_.get());
    orientation_ = 0;
}

void FullPanelViewController::viewDidLoad() {
    // Opened while a song plays, the bar shows pause before the first state change arrives.
    const bool playing = LvPlayEngine::sharePlayEngine()->getPlaybackState() == kStatePlaying;
    showPlay(!playing);
    if (playing) progressSlider_->setUserInteractionEnabled(true);
    registerNotifications();
}

void FullPanelViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void FullPanelViewController::viewDidUnload() {
    removeNotifications();
    dropControls();
}

void FullPanelViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void FullPanelViewController::registerNotifications() {
    // Dropping the earlier observations first keeps a second call from running each handler twice
    // per notification.
    removeNotifications();
    auto& nc = kit::NotificationCenter::defaultCenter();
    // The observers are stored in this object, so a strong capture would make it keep itself alive
    // and its destructor would not run.
    std::weak_ptr<FullPanelViewController> weak = std::static_pointer_cast<FullPanelViewController>(selfPtr());
    auto on = [&](const char* name, void (FullPanelViewController::*handler)()) {
        observations_.push_back(nc.addObserver(name, [weak, handler](const kit::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    on(kASStatusChangedNotification, &FullPanelViewController::handle_SP_PlaybackStateChanged);
    on(kHeartBeatChangedNotification, &FullPanelViewController::onUpdateCurrentTime);
    on(kPlayListChanged, &FullPanelViewController::handlePlayListChanged);
    observeVolume(observations_);
}

void FullPanelViewController::removeNotifications() { observations_.clear(); }

void FullPanelViewController::reLayout(int o, double) {
    // Without the controls there is nothing to place; the orientation is not recorded either, so a
    // later call still lays out.
    if (!playButton_) return;
    if (orientationClassChanges(orientation_, o)) {
        const bool p = kit::orientation::isPortrait(o);
        view()->setFrame(kBar.of(p));
        placeControls(p ? kControlsPortrait : kControlsLandscape, p);
        setTransportPictures();
    }
    // Recorded even when the class stays the same, as in a turn from one landscape side to the
    // other. The radio rule also runs on each such call, not only after a new layout.
    orientation_ = o;
    handlePlayListChanged();
}
