#pragma once
// The application's music player object: here only its output volume, which is the master
// gain of the one audio output (every player, streams and device songs alike, plays through
// it). Main thread.
#include <memory>

#include "kit/core/SharedInstance.h"

namespace kit {

// Posted on the main thread, sender: the player, after its volume changed.
inline constexpr const char* kMusicPlayerControllerVolumeDidChangeNotification =
    "MPMusicPlayerControllerVolumeDidChangeNotification";

class MusicPlayerController : public std::enable_shared_from_this<MusicPlayerController> {
public:
    // The one application music player, made on first use.
    static std::shared_ptr<MusicPlayerController> applicationMusicPlayer();
    static void resetForTesting();

    // 0 … 1.
    float volume() const;
    // Clamped to 0 … 1; posts the change notification when the volume changes.
    void setVolume(float volume);

private:
    friend class SharedInstance<MusicPlayerController>;
    MusicPlayerController() = default;
};

}  // namespace kit
