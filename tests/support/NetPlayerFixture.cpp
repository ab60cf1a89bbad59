/*
 * Extends the player fixture with songs served over HTTP by the shared test service. Two extra
 * routes shape the answers: one releases a file only up to a byte limit the test controls, the
 * other serves a shortened file. Songs are built from service paths, so a throttled or short
 * variant is the same path behind a prefix. Handler threads and the test meet only in the
 * throttle, under its mutex. Tests then wait in real time with waitUntil(), or render audio as
 * well with playOn().
 */
#include "support/NetPlayerFixture.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "kit/core/RunLoop.h"
#include "protocol/ReachabilityManager.h"
#include "shell/LirvoPadAppDelegate.h"

namespace testsupport {

namespace {

// The throttle shared by the service's handler threads and the test.
struct Throttle {
    std::mutex mutex;
    std::condition_variable changed;
    // Counted from the start of the file, not per request, so a request resuming at a later offset
    // is held by the same limit.
    int64_t allowed = 0;
};

Throttle& throttle() {
    static Throttle t;
    return t;
}

void installRoutes() {
    static std::once_flag once;
    // The service and its routes last beyond a single test, so they are added once per process
    // while SetUp resets the limit each time.
    std::call_once(once, [] {
        auto& service = lirvo::test::testService();
        service.addRoute("GET", "/throttle/", [](const httplib::Request& req, httplib::Response& res) {
            // Shared ownership keeps the bytes alive for the content provider, which runs after
            // this handler has returned.
            auto data = std::make_shared<std::string>(lirvo::test::catalogueFile(req.path.substr(10)));
            res.set_content_provider(data->size(), "audio/mpeg", [data](size_t off, size_t len, httplib::DataSink& sink) {
                auto& t = throttle();
                std::unique_lock l(t.mutex);
                // Bounded: a test that never opens the throttle ends the answer after 10 s.
                if (!t.changed.wait_for(l, std::chrono::seconds(10), [&] { return t.allowed > int64_t(off); }))
                    return false;
                // Sends no more than was asked for, than the limit still allows, or than 4096
                // bytes. With 10000 allowed and offset 8192, at most 1808 go out, and the next
                // call waits.
                const size_t n = std::min<size_t>({len, size_t(t.allowed - int64_t(off)), 4096});
                // Released before writing, so a slow client cannot keep the test from raising the
                // limit.
                l.unlock();
                return sink.write(data->data() + off, n);
            });
        });
        service.addRoute("GET", "/short/", [](const httplib::Request& req, httplib::Response& res) {
            // /short/<bytes>/<file>
            const std::string rest = req.path.substr(7);
            // For "/short/5000/a.mp3" the rest is "5000/a.mp3", giving 5000 bytes of a.mp3. A
            // count beyond the file's size leaves the file whole.
            const size_t slash = rest.find('/');
            const size_t bytes = std::stoul(rest.substr(0, slash));
            std::string data = lirvo::test::catalogueFile(rest.substr(slash + 1));
            data.resize(std::min(bytes, data.size()));
            // The content is already cut here, so the response is complete and its length is that
            // of the shortened data.
            res.set_content(data, "audio/mpeg");
        });
    });
}

}  // namespace

void NetPlayerFixture::SetUp() {
    AudioPlayerFixture::SetUp();
    if (IsSkipped()) return;
    svc().clearFaults();
    svc().releaseStalls();
    svc().clearLog();
    installRoutes();
    {
        std::lock_guard l(throttle().mutex);
        throttle().allowed = 0;
    }
    LirvoPadAppDelegate::setShareInstance(std::make_shared<LirvoPadAppDelegate>());
    ReachabilityManager::sharedInstance().setNetworkStatus(1);
}

void NetPlayerFixture::TearDown() {
    // Handlers waiting on the throttle or in a stall are let go before the engine stops, so none
    // stays blocked into the next test.
    allowAll();
    svc().releaseStalls();
    if (engine) engine->stop();
    svc().clearFaults();
    ReachabilityManager::sharedInstance().setNetworkStatus(0);
    LirvoPadAppDelegate::resetForTesting();
    AudioPlayerFixture::TearDown();
}

LvMediaInfoPtr NetPlayerFixture::onlineSongAt(const std::string& path) {
    auto song = std::make_shared<LvMediaInfo>();
    song->setMusicType(0);
    song->setMusicId(path);
    song->setSongName(path);
    song->setUrl(svc().baseUrl() + path);
    return song;
}

// Picks the catalogue song whose length is nearest. The comparison is strict, so a tie keeps the
// earlier entry: asked for 30 with 25 listed before 35, it returns the 25-second song. The
// catalogue must not be empty.
LvMediaInfoPtr NetPlayerFixture::onlineSong(int seconds) {
    const auto& songs = lirvo::test::testCatalogue()["songs"];
    size_t best = 0;
    for (size_t i = 0; i < songs.size(); ++i)
        if (std::abs(songs[i]["seconds"].get<int>() - seconds) < std::abs(songs[best]["seconds"].get<int>() - seconds))
            best = i;
    auto song = onlineSongAt("/" + songs[best]["file"].get<std::string>());
    // Replaces the path that onlineSongAt() used as the id with the catalogue's own number.
    song->setMusicId(std::to_string(songs[best]["id"].get<int64_t>()));
    song->setDuration(songs[best]["seconds"].get<int>());
    return song;
}

std::string NetPlayerFixture::pathOf(const LvMediaInfoPtr& song) const {
    const std::string& url = song->url();
    return url.substr(url.find('/', url.find("://") + 3));
}

std::string NetPlayerFixture::fileOf(const LvMediaInfoPtr& song) const {
    std::string path = pathOf(song);
    // A throttled song is backed by the ordinary file, so "/throttle/a.mp3" maps to "/a.mp3" in
    // the data folder.
    for (const char* prefix : {"/throttle/"}) {
        if (path.rfind(prefix, 0) == 0) path = "/" + path.substr(std::string(prefix).size());
    }
    return svc().dataDir() + path;
}

std::string NetPlayerFixture::bytesOf(const LvMediaInfoPtr& song) const {
    return lirvo::test::catalogueFile(fileOf(song).substr(svc().dataDir().size() + 1));
}

void NetPlayerFixture::playOne(const LvMediaInfoPtr& song) {
    engine->setPlayList({song}, 6, std::string("排行榜"), std::string("3020"));
    engine->setPlayMode(2);
    engine->playIndex(0);
}

bool NetPlayerFixture::finished() {
    // Needs an end event and the engine back in state 0. The counts cover the whole test, so after
    // a first song has ended the event half stays true for later ones.
    return delegate->count(0) + delegate->count(1) > 0 && engine->getPlaybackState() == 0;
}

// Null when there is no current player or it is of another kind.
std::shared_ptr<LvNetAudioPlayer> NetPlayerFixture::current() {
    return std::dynamic_pointer_cast<LvNetAudioPlayer>(engine->audioPlayer()->player());
}

bool NetPlayerFixture::waitUntil(const std::function<bool()>& done, double realSeconds) {
    // Turns the loop without pumping the output, for conditions that depend on the network and not
    // on playback.
    return kit::RunLoop::main().runUntil(done, realSeconds);
}

bool NetPlayerFixture::playOn(const std::function<bool()>& done, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        if (done()) return true;
        kit::AudioOutput::shared().pump(0.05);
        kit::RunLoop::main().runUntil(done, 0.003);
    }
    return done();
}

std::vector<lirvo::service::LoggedRequest> NetPlayerFixture::songRequests(const LvMediaInfoPtr& song) {
    return svc().requestsTo(pathOf(song));
}

// The limit is one value for all throttled songs, so a later call changes it for a song already
// loading too. Calling again with a larger number lets a waiting answer continue.
LvMediaInfoPtr NetPlayerFixture::throttledSong(const LvMediaInfoPtr& song, int64_t allowedBytes) {
    {
        std::lock_guard l(throttle().mutex);
        throttle().allowed = allowedBytes;
    }
    throttle().changed.notify_all();
    auto t = onlineSongAt("/throttle" + pathOf(song));
    t->setDuration(song->duration());
    return t;
}

void NetPlayerFixture::allowAll() {
    {
        std::lock_guard l(throttle().mutex);
        // About a terabyte, far beyond any test file, so the wait passes at every offset.
        throttle().allowed = int64_t(1) << 40;
    }
    throttle().changed.notify_all();
}

LvMediaInfoPtr NetPlayerFixture::shortSong(const LvMediaInfoPtr& song, size_t bytes) {
    return onlineSongAt("/short/" + std::to_string(bytes) + pathOf(song));
}

}  // namespace testsupport
