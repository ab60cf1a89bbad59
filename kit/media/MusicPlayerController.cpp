/*
 * Passes volume straight through to the shared audio output's master gain, keeping no copy, and
 * announces real changes.
 */
#include "kit/media/MusicPlayerController.h"

#include <algorithm>

#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioOutput.h"

namespace kit {

std::shared_ptr<MusicPlayerController> MusicPlayerController::applicationMusicPlayer() {
    return SharedInstance<MusicPlayerController>::get();
}

void MusicPlayerController::resetForTesting() {
    SharedInstance<MusicPlayerController>::reset();
    // The gain lives in the audio output, so dropping the player alone would leave it as it was.
    AudioOutput::shared().setMasterVolume(1.0f);
}

float MusicPlayerController::volume() const { return AudioOutput::shared().masterVolume(); }

void MusicPlayerController::setVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Compared after clamping: 1.5 at full volume becomes 1.0 and posts nothing.
    if (volume == this->volume()) return;
    AudioOutput::shared().setMasterVolume(volume);
    NotificationCenter::defaultCenter().post(kMusicPlayerControllerVolumeDidChangeNotification, shared_from_this());
}

}  // namespace kit
