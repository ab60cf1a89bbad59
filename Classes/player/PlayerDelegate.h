#pragma once
#include <any>
#include <cstdint>

class LvBasicAudioPlayer;

// How players report to the engine: 0 the song ended, 1 the song failed (info: the message
// text), 6 a downloaded song's file is missing.
class PlayerDelegate {
public:
    virtual ~PlayerDelegate() = default;
    virtual void notifyEvent(int32_t event, const std::any& info) = 0;
    // Players report on a later turn of the main loop and say who they are, so a delegate can
    // drop what a player that is no longer current had to say.
    virtual void notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) {
        (void)sender;
        notifyEvent(event, info);
    }
};
