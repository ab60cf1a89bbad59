#pragma once
// A player for engine-level tests that takes every command at once: start plays, pause pauses,
// resume plays, stop returns to the initial state as a user's stop.
#include "player/LvBasicAudioPlayer.h"

namespace testsupport {

class InstantPlayer : public LvBasicAudioPlayer {
public:
    bool start() override {
        setState(kStatePlaying);
        return true;
    }
    void stop() override {
        setStopReason(kStopReasonUser);
        setState(kStateInitialized);
    }
    void pause() override { setState(kStatePaused); }
    void resume() override { setState(kStatePlaying); }
};

}  // namespace testsupport
