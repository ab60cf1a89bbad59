#pragma once
// The player on the desktop's media controls: the now-playing info and the playback state
// published on the session bus as an MPRIS player (org.mpris.MediaPlayer2 and its .Player), and
// the desktop's Play, Pause, PlayPause, Stop, Next and Previous turned into the remote-control
// events the media keys send (Application::sendRemoteControlEvent). Without a session bus
// nothing is published and one line says so.
//
// Threads: every member belongs to the main thread, except stateChanged(), which any thread may
// call. start() makes a bus thread of its own, which runs GDBus in a GLib main context of its
// own: it connects, owns the name and receives calls, and it never touches the app: each call
// and each property read is posted to the main run loop, answered there (from the hooks, the
// now-playing info and kit::Application), and its reply is sent from there (GDBus connections
// are thread-safe). What the bus thread learns (connected, the name owned, no bus) reaches the
// main thread by posts too, so no lock is shared. Changes are coalesced into one
// PropertiesChanged per turn of the main loop, emitted from the main thread. At rest nothing
// runs: the bus thread sleeps until a message arrives.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/media/NowPlaying.h"

namespace kit {

class DesktopMedia {
public:
    enum class Status { Stopped, Playing, Paused };
    enum class BusState { Off, Connecting, Published, Absent };

    // What the app tells about itself, read on the main thread when a property is asked for.
    struct Hooks {
        std::function<Status()> status;
        // Seconds into the song being played.
        std::function<double()> position;
        // The file holding the cover of the song the info describes, if one is kept.
        std::function<std::optional<std::string>(const NowPlayingInfo&)> coverFile;
        // Brings the window to the front; without it the player cannot be raised.
        std::function<void()> raise;
    };

    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.lirvopad";

    static DesktopMedia& shared();

    void setHooks(Hooks hooks);
    // Connects on the bus thread and returns at once. Nothing when already started.
    void start();
    // Leaves the bus and ends the bus thread; calls still waiting are answered with an error.
    void stop();
    // The playback state may have changed: PropertiesChanged follows when it did.
    void stateChanged();

    BusState busState() const;
    // The name owned on the bus: kBusName, or kBusName + ".instance<pid>" when another player
    // has it; "" until owned.
    std::string busName() const;

    // Stops and forgets the hooks. For tests.
    void resetForTesting();

    struct Session;

private:
    DesktopMedia() = default;
    // Emits the changed properties on a later turn of the main loop, once however often asked.
    void scheduleEmit();

    Hooks hooks_;
    std::shared_ptr<Session> session_;
    kit::NowPlayingInfoCenter::ListenerId infoListener_ = 0;
};

}  // namespace kit
