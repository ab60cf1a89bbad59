/*
 * Builds a fresh player world for each test and records what the players say in it. SetUp resets
 * the shared singletons, routes audio into a capture and puts a recording delegate between the
 * player and the engine. Events pass through that delegate and on to the engine, while state
 * changes arrive separately through the notification center. Tests add downloads, archive them
 * with saveDownloads(), then drive audio and the main loop together with playUntil(). Both records
 * identify a player by its control block, so they stay correct after players are freed.
 */
#include "support/AudioPlayerFixture.h"

#include <algorithm>

#include "kit/core/Application.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioSession.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "LvUtils/FileManager.h"
#include "player/DownloadTask.h"
#include "player/MusicDownloadManager.h"
#include "protocol/AppData.h"
#include "protocol/StatisticManager.h"
#include "support/AudioTestFiles.h"

namespace testsupport {

void CountingDelegate::notifyEvent(int32_t event, const std::any& info) { notifyEventFrom(nullptr, event, info); }

// Records first and forwards second, so an event the engine raises while handling this one lands
// later in the list. The text is filled only when the payload holds exactly a std::string; other
// payload types leave it empty. A null sender goes on through notifyEvent, as it came.
void CountingDelegate::notifyEventFrom(const LvBasicAudioPlayer* sender, int32_t event, const std::any& info) {
    std::string text;
    if (auto s = std::any_cast<std::string>(&info)) text = *s;
    events.push_back({sender, event, text, sender ? sender->weak_from_this() : std::weak_ptr<const LvBasicAudioPlayer>()});
    if (auto e = engine.lock()) {
        if (sender) e->notifyEventFrom(sender, event, info);
        else e->notifyEvent(event, info);
    }
}

namespace {
// Compares ownership instead of addresses, which works for any mix of shared and weak pointers and
// still works once a weak one has expired. Two empty pointers count as the same owner.
template <class A, class B>
bool sameOwner(const A& a, const B& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

int CountingDelegate::count(int32_t event) const {
    int n = 0;
    for (auto& e : events) n += e.event == event;
    return n;
}

void AudioPlayerFixture::SetUp() {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    clock_ = std::make_unique<kit::ManualClock>();
    home_ = std::make_unique<TempHome>();
    FileManager::resetSharedForTesting();
    MusicDownloadManager::resetForTesting();
    AppData::resetForTesting();
    StatisticManager::resetForTesting();
    kit::AudioSession::shared().resetForTesting();
    kit::Application::shared().resetForTesting();
    kit::AudioOutput::shared().resetForTesting();
    capture = kit::AudioOutput::shared().useCapture({}, false);
    // The engine is dropped and made again only after the output has become a capture, so the new
    // engine starts with the capture in place.
    LvPlayEngine::resetForTesting();
    engine = LvPlayEngine::sharePlayEngine();
    delegate = std::make_shared<CountingDelegate>();
    // The delegate's link to the engine is weak, so a delegate that outlives the engine neither
    // keeps it alive nor calls into it.
    delegate->engine = engine;
    engine->audioPlayer()->setPlayerDelegate(delegate);
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kASStatusChangedNotification, [this](const kit::Notification& n) {
            std::shared_ptr<const LvBasicAudioPlayer> player = n.objectAs<LvBasicAudioPlayer>();
            // A player's first notification opens its entry, even when it carries no "state";
            // later ones append to the same entry. For example, A, B, A gives two entries, with
            // both of A's states in the first.
            auto it = std::find_if(announced.begin(), announced.end(), [&](const Announced& a) { return sameOwner(a.player, player); });
            if (it == announced.end()) it = announced.insert(announced.end(), Announced{player, {}});
            if (auto s = n.info<int32_t>("state")) it->states.push_back(*s);
        }));
    kit::Files::createDirectories(FileManager::sharedFileManager()->getMediaFileDir());
    kit::Files::createDirectories(FileManager::sharedFileManager()->getConfigFileDir());
}

void AudioPlayerFixture::TearDown() {
    // The observer captures this and writes to announced, so it goes before anything below can
    // post another notification.
    observations.clear();
    if (engine) engine->stop();
    engine = nullptr;
    LvPlayEngine::resetForTesting();
    // Runs what stopping the engine left queued on the main loop while the sandbox and the manual
    // clock still exist; both are released at the end.
    kit::RunLoop::main().runPending();
    kit::AudioOutput::shared().resetForTesting();
    MusicDownloadManager::resetForTesting();
    FileManager::resetSharedForTesting();
    AppData::resetForTesting();
    home_.reset();
    clock_.reset();
}

// Makes the finished task and the song from the same id, quality and path, so the two agree. The
// task is only kept in tasks_ here; nothing reaches the archive until saveDownloads().
LvMediaInfoPtr AudioPlayerFixture::addDownload(const std::string& id, const std::string& name, int32_t quality) {
    auto task = std::make_shared<DownloadTask>();
    task->setDlId(id);
    task->setName("歌" + id);
    task->setSinger(std::string("Tester"));
    task->setType(".mp3");
    task->setQualityType(quality);
    task->setDownloadState(4);
    const std::string path = task->getAbsFilePath();
    const std::string source =
        name == "junk" ? std::string(LIRVO_GEN_DIR) + "/testaudio/junk.mp3" : testaudio::path(name);
    kit::Files::removeItem(path);
    EXPECT_TRUE(kit::Files::copyItem(source, path)) << path;
    tasks_.push_back(task);

    auto song = std::make_shared<LvMediaInfo>();
    song->setMusicId(id);
    song->setMusicType(1);
    song->setHqType1(quality);
    song->setSongName("歌" + id);
    song->setSingerName("Tester");
    song->setAlbumName("Tones");
    song->setFilePath(path);
    return song;
}

std::string AudioPlayerFixture::mediaPathOf(const std::string& id, int32_t quality) {
    for (auto& t : tasks_)
        if (*t->dlId() == id && t->qualityType() == quality) return t->getAbsFilePath();
    return {};
}

void AudioPlayerFixture::saveDownloads() {
    DownloadTask::registerArchiveClass();
    kit::Array list;
    for (auto& t : tasks_) list.emplace_back(std::static_pointer_cast<kit::Codable>(t));
    ASSERT_TRUE(kit::KeyedArchiver::archiveRootObject(kit::Value(list),
                                                      FileManager::sharedFileManager()->getConfigFileDir() + "dlFinishTask"));
    // Drops the manager that existed while the archive was being written, so code asking for it
    // afterwards does not get an instance from before the save.
    MusicDownloadManager::resetForTesting();
}

std::vector<int32_t> AudioPlayerFixture::statesOf(const std::shared_ptr<const LvBasicAudioPlayer>& player) const {
    for (const auto& a : announced)
        if (sameOwner(a.player, player)) return a.states;
    return {};
}

size_t AudioPlayerFixture::distinctEventSenders() const {
    std::vector<std::weak_ptr<const LvBasicAudioPlayer>> seen;
    for (const auto& e : delegate->events) {
        // Events that came through plain notifyEvent have no sender and are not counted as a
        // player.
        if (!e.sender) continue;
        if (std::none_of(seen.begin(), seen.end(), [&](const auto& s) { return sameOwner(s, e.player); })) seen.push_back(e.player);
    }
    return seen.size();
}

// Checks done before each pump, so a condition that already holds plays nothing. With the defaults
// the bound is 600 steps of 0.1, or 60 seconds of audio, with at most about 3 seconds spent
// waiting in the loop.
bool AudioPlayerFixture::playUntil(const std::function<bool()>& done, double step, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        if (done()) return true;
        kit::AudioOutput::shared().pump(step);
        kit::RunLoop::main().runUntil(done, 0.005);
    }
    return done();
}

}  // namespace testsupport
