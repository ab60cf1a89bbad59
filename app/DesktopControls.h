#pragma once
// The desktop's media controls for the running player: the kit publishes the now-playing info
// on the session bus and turns the desktop's buttons into remote-control events; this tells it
// the engine's playback state and position, where the song's cover file is kept, and how to
// raise the window. Main thread only.
#include <memory>
#include <vector>

#include "kit/core/NotificationCenter.h"

namespace kit {
class FrontEnd;
}

namespace lirvo::app {

class DesktopControls {
public:
    // Connects on a thread of its own (start-up does not wait for the bus). `window` may be
    // nullptr (no window to raise); when given, it outlives the controls.
    static std::unique_ptr<DesktopControls> start(kit::FrontEnd* window);
    // Leaves the bus.
    ~DesktopControls();
    DesktopControls(const DesktopControls&) = delete;
    DesktopControls& operator=(const DesktopControls&) = delete;

private:
    DesktopControls() = default;
    std::vector<kit::Observation> observations_;
};

}  // namespace lirvo::app
