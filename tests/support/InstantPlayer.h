#pragma once
// A player for engine-level tests that takes every command at once: start plays, pause pauses,
// resume plays, stop returns to the initial state as a user's stop.
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "player/LvAudioPlayer.h"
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

// An audio facade whose players take the engine's commands at once; it writes down the ids of
// the songs started ("nil" for a song without one).
class InstantFacade : public LvAudioPlayer {
public:
    std::vector<std::string> started;
    void initPlayerWithSong(const LvMediaInfoPtr& song) override {
        releasePlayer();
        started.push_back(song && song->musicId() ? *song->musicId() : "nil");
        auto p = std::make_shared<InstantPlayer>();
        p->setPlayerDelegate(playerDelegate());
        setPlayer(p);
    }
};

}  // namespace testsupport
