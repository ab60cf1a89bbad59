#pragma once
// The streaming player against the local service: online songs from the demo catalogue, a
// network that is up, a throttle that lets a song's bytes out only as far as the test allows,
// and helpers that turn the main loop (and the capture) until something has happened.
#include <functional>
#include <memory>
#include <string>

#include "player/LvNetAudioPlayer.h"
#include "support/AudioPlayerFixture.h"
#include "support/ServiceFixture.h"

namespace testsupport {

class NetPlayerFixture : public AudioPlayerFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    lirvo::service::Service& svc() const { return lirvo::test::testService(); }
    // The catalogue song closest to `seconds` long: an online song on its stream address.
    LvMediaInfoPtr onlineSong(int seconds);
    LvMediaInfoPtr onlineSongAt(const std::string& path);
    // The catalogue file behind a song and its bytes.
    std::string fileOf(const LvMediaInfoPtr& song) const;
    std::string bytesOf(const LvMediaInfoPtr& song) const;
    std::string pathOf(const LvMediaInfoPtr& song) const;

    // Plays one song as a chart of one row, once.
    void playOne(const LvMediaInfoPtr& song);
    // The song has ended or failed and the engine is idle.
    bool finished();
    std::shared_ptr<LvNetAudioPlayer> current();
    // Turns the main loop (without playing audio) until done, bounded in real time.
    bool waitUntil(const std::function<bool()>& done, double realSeconds = 10);
    // Plays in small steps until done, bounded.
    bool playOn(const std::function<bool()>& done, int maxSteps = 3000);
    // The song's requests the service saw.
    std::vector<lirvo::service::LoggedRequest> songRequests(const LvMediaInfoPtr& song);

    // A throttled copy of a song at /throttle/<file>: the body goes out only up to the byte the
    // test allows (every byte once allowAll()).
    LvMediaInfoPtr throttledSong(const LvMediaInfoPtr& song, int64_t allowedBytes);
    void allowAll();
    // A song made of the first `bytes` bytes of another, at /short/<file>.
    LvMediaInfoPtr shortSong(const LvMediaInfoPtr& song, size_t bytes);
};

}  // namespace testsupport
