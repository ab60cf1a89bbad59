#pragma once
// A process-wide helper that plays a music video inside a given view on the kit's movie player.
// Main thread only.
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"

namespace kit {
class MoviePlayer;
}

inline constexpr const char* kMVEndNotification = "MVEndNotification";

class LvVideoEngine : public std::enable_shared_from_this<LvVideoEngine> {
public:
    static std::shared_ptr<LvVideoEngine> shareVideoEngine();
    static void resetForTesting();

    // Plays the address inside the view, replacing any movie playing.
    void play(const std::string& url, const kit::ViewPtr& view);
    void pause();
    void stop();
    void moviePlayBackDidFinish(const kit::Notification& n);

    const std::shared_ptr<kit::MoviePlayer>& mp() const { return mp_; }

private:
    std::shared_ptr<kit::MoviePlayer> mp_;
    kit::Observation finishObservation_;
};
