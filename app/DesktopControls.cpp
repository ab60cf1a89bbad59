/*
 * Links the play engine to the desktop's media controls in both directions of need: hooks let the
 * kit ask for status, position and cover path, and three engine notifications tell it that
 * something changed. The hooks are set before the media service starts and cleared after it stops.
 */
#include "app/DesktopControls.h"

#include "kit/media/DesktopMedia.h"
#include "kit/ui/FrontEnd.h"
#include "player/AlbumFile.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"

namespace lirvo::app {

namespace {

kit::DesktopMedia::Status engineStatus() {
    auto engine = LvPlayEngine::sharePlayEngine();
    // Waiting for data or buffering is playing as far as the listener is concerned.
    if (engine->isPlaying()) return kit::DesktopMedia::Status::Playing;
    if (engine->getPlaybackState() == kStatePaused) return kit::DesktopMedia::Status::Paused;
    return kit::DesktopMedia::Status::Stopped;
}

}  // namespace

std::unique_ptr<DesktopControls> DesktopControls::start(kit::FrontEnd* window) {
    auto& media = kit::DesktopMedia::shared();
    kit::DesktopMedia::Hooks hooks;
    hooks.status = engineStatus;
    hooks.position = [] { return LvPlayEngine::sharePlayEngine()->progressTime(); };
    hooks.coverFile = [](const kit::NowPlayingInfo& info) {
        return AlbumFile::pathFor(info.title, info.artist, info.albumTitle);
    };
    // Without a window the hook stays empty.
    if (window) hooks.raise = [window] { window->raise(); };
    media.setHooks(std::move(hooks));

    std::unique_ptr<DesktopControls> controls(new DesktopControls());
    auto& center = kit::NotificationCenter::defaultCenter();
    for (const char* name : {kASStatusChangedNotification, kPlayStateChanged, kPlayItemChanged})
        controls->observations_.push_back(center.addObserver(name, [](const kit::Notification&) {
            kit::DesktopMedia::shared().stateChanged();
        }));
    media.start();
    return controls;
}

// Undone in reverse: no notification may reach the service once it stops, and clearing the hooks
// drops the raw window pointer while the window still exists.
DesktopControls::~DesktopControls() {
    observations_.clear();
    kit::DesktopMedia::shared().stop();
    kit::DesktopMedia::shared().setHooks({});
}

}  // namespace lirvo::app
