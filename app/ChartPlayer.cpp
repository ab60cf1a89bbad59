/*
 * Applies the run's options, then fetches the first page of a chart and makes it the play engine's
 * list. One route only fills the list and reports back through a callback; the other also plays
 * it, telling its progress on the console until a handler sets a flag that ends the loop. In both,
 * the request carries a fresh shared int as its requester, and the reply comes back as a
 * notification matched against that int, so replies meant for other requesters are passed over.
 * The observers must be in place before the request is sent.
 */
#include "app/ChartPlayer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioInput.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/MusicLibrary.h"
#include "kit/store/Sandbox.h"
#include "LvUtils/LvUtilMediaListConvert.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/ReachabilityManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "kit/net/Reachability.h"
#include "Utils/Parser/CCmdNormalList.h"

namespace lirvo::app {

namespace {

constexpr int kChartMessage = 27;
// Requests run from index 0 to kChartRows - 1, here 0 to 9.
constexpr int kChartRows = 10;       // the first page
constexpr int kChartListType = 6;    // a chart or an online list
constexpr const char* kChartTitle = "排行榜";
constexpr const char* kChartFolder = "3020";

// Copes with a null song, since the engine's current item is passed in unchecked. A song without a
// singer gives the title alone, with no dash.
std::string describe(const LvMediaInfoPtr& song) {
    if (!song) return "(none)";
    std::string text = song->songName().empty() ? "(untitled)" : song->songName();
    if (!song->singerName().empty()) text += " — " + song->singerName();
    return text;
}

// The flush makes each line appear at once even when the output goes to a pipe or a file, where it
// would otherwise wait in a buffer.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

// Stops at the first option that cannot be used, leaving the settings made before it in force.
// Except for the audio output, which is configured on every run, an empty option leaves the
// present setting alone.
int prepareRun(const Options& options) {
    kit::Sandbox::setHome(options.home.empty() ? kit::Sandbox::home() : options.home);
    if (!kit::AudioOutput::shared().configure(options.audio)) {
        std::fprintf(stderr, "lirvopad: cannot use the audio output \"%s\"\n", options.audio.c_str());
        return 2;
    }
    if (!options.micWav.empty() && !kit::AudioInput::shared().setMicWav(options.micWav)) {
        std::fprintf(stderr, "lirvopad: cannot read the microphone file \"%s\" as a WAV file\n", options.micWav.c_str());
        return 2;
    }
    // The device library's folder, before the launch restores its song list or scans it.
    if (!options.music.empty()) kit::MusicLibrary::setDefaultFolder(options.music);
    if (!options.network.empty()) kit::ReachabilityMonitor::setOverride(kit::ReachabilityMonitor::parseKind(options.network));
    if (!options.service.empty()) {
        std::string root = options.service;
        // The root is known to be non-empty here, so back() is valid. A root that already ends in
        // a slash is passed on unchanged.
        if (root.back() != '/') root += '/';
        ProtocolSettings::setRootAddress(root);
    }
    if (!options.voiceHost.empty()) ProtocolSettings::setHost(ProtocolSettings::Host::Voice, options.voiceHost);
    return 0;
}

void noteNetworkStatus() {
    // The first report comes on a later turn of the loop; the status is right from the start.
    ReachabilityManager::sharedInstance().setNetworkStatus(
        ReachabilityManager::networkStatusForFlags(kit::ReachabilityMonitor::currentFlags()));
}

void loadDemoList(std::function<void(bool loaded)> done) {
    // One request in flight: the observation that waits for its reply, and the int whose identity,
    // not value, marks the reply as its own.
    struct Pending {
        kit::Observation reply;
        std::shared_ptr<int> requester = std::make_shared<int>(0);
    };
    // One request at a time; a new one replaces the one waiting.
    static std::shared_ptr<Pending> waiting;
    auto pending = std::make_shared<Pending>();
    // The earlier request loses its owner here. If it was still unanswered, its handler can no
    // longer lock its weak pointer, so its `done` is never called.
    waiting = pending;
    // A strong pointer in the handler would let the request keep itself alive through its own
    // observation, and replacing `waiting` would not end it.
    std::weak_ptr<Pending> weak = pending;
    pending->reply = kit::NotificationCenter::defaultCenter().addObserver(
        "Bill_NormalNotification", [weak, done = std::move(done)](const kit::Notification& n) {
            // The strong pointer taken here keeps the request alive to the end of the handler,
            // even after `waiting` lets go of it.
            auto me = weak.lock();
            auto envelope = n.objectAs<MsgResponseData>();
            if (!me || !envelope || !envelope->isForDelegate(me->requester)) return;
            const auto* list = envelope->dataAs<CCmdNormalList>();
            auto songs = list ? LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(list) : std::nullopt;
            // A reply under another command number counts as a failure, and so does a chart
            // without songs. In either case the engine keeps the list it had.
            const bool ok = envelope->actionCmdId() == kChartMessage && songs && !songs->empty();
            if (ok) {
                auto engine = LvPlayEngine::sharePlayEngine();
                engine->setPlayList(*songs, kChartListType, std::string(kChartTitle), std::string(kChartFolder));
                engine->setPlayMode(2);
            }
            // Ending the observation may free this handler: keep what is still needed first.
            auto tell = done;
            me->reply = {};
            // The comparison keeps a newer request from being discarded by the end of an older
            // one.
            if (waiting == me) waiting.reset();
            // Called last, when this request is already cleared away, so the callback may start
            // another load.
            if (tell) tell(ok);
        });
    FacadeListRequest page;
    page.startIndex = 0;
    page.endIndex = kChartRows - 1;
    const FacadeRequest request = page;
    LvFacade::sendMessage(kChartMessage, pending->requester, &request);
}

// The handlers below capture this function's locals by reference, so the observations have to be
// cleared before it returns. They steer the loop through `done` and the exit code through
// `status`.
int runChartPlayer(const Options& options, const std::atomic<bool>& interrupted) {
    kit::RunLoop& loop = kit::RunLoop::main();
    if (int status = prepareRun(options)) return status;
    LirvoPadAppDelegate::setShareInstance(std::make_shared<LirvoPadAppDelegate>());
    auto& reachability = ReachabilityManager::sharedInstance();
    reachability.startNotifier();
    noteNetworkStatus();

    auto engine = LvPlayEngine::sharePlayEngine();
    auto requester = std::make_shared<int>(0);
    bool done = false;
    int status = 0;
    size_t songCount = 0;
    bool anySongPlayed = false;
    int position = 0;
    auto& center = kit::NotificationCenter::defaultCenter();
    std::vector<kit::Observation> observations;

    observations.push_back(center.addObserver("Bill_NormalNotification", [&](const kit::Notification& n) {
        auto envelope = n.objectAs<MsgResponseData>();
        if (!envelope || !envelope->isForDelegate(requester)) return;
        const auto* list = envelope->dataAs<CCmdNormalList>();
        auto songs = list ? LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(list) : std::nullopt;
        // A failed fetch ends the run with status 1, whereas the empty chart handled next ends it
        // with status 0.
        if (envelope->actionCmdId() != kChartMessage || !songs) {
            say("the chart could not be fetched (result " + std::to_string(envelope->actionCmdId()) + ")");
            status = 1;
            done = true;
            return;
        }
        if (songs->empty()) {
            say("the chart is empty");
            done = true;
            return;
        }
        // Set before playback starts, because the item-changed handler prints it: a first song
        // announced during playIndex must already see the right total.
        songCount = songs->size();
        say("chart: " + std::to_string(songCount) + " songs");
        engine->setPlayList(*songs, kChartListType, std::string(kChartTitle), std::string(kChartFolder));
        engine->setPlayMode(2);
        engine->playIndex(0);
    }));
    observations.push_back(center.addObserver(kPlayItemChanged, [&](const kit::Notification& n) {
        auto song = n.objectAs<LvMediaInfo>();
        if (!song) return;
        // Counts the songs started rather than reading an index from the list, so the third start
        // in a chart of 10 prints 3/10.
        ++position;
        say("▶ " + std::to_string(position) + "/" + std::to_string(songCount) + " " + describe(song));
    }));
    observations.push_back(center.addObserver(kASStatusChangedNotification, [&](const kit::Notification& n) {
        const int32_t* state = n.info<int32_t>("state");
        auto player = n.objectAs<LvBasicAudioPlayer>();
        // Only the player the engine is using now counts; a late state change from a replaced one
        // is ignored.
        if (!state || !player || player != engine->audioPlayer()->player()) return;
        // Set on reaching the playing state, not on starting a song, so a chart whose songs all
        // fail before that can be told apart at the end.
        if (*state == kStatePlaying) anySongPlayed = true;
        if (*state != kStateInitialized) return;
        // The initialized state alone does not prove that the song ran out. Without the
        // end-of-file stop reason nothing is printed here.
        if (player->stopReason() == kStopReasonEOF) say("■ ended: " + describe(engine->getPlayItem()));
    }));
    observations.push_back(center.addObserver(kPlayError, [&](const kit::Notification& n) {
        std::string text;
        // The pointer form of any_cast gives null for an object of another type, and the line is
        // then printed without a cause. The run goes on: an error does not set `done`.
        if (auto* t = std::any_cast<std::string>(&n.object)) text = *t;
        say("✗ failed: " + describe(engine->getPlayItem()) + (text.empty() ? "" : " (" + text + ")"));
    }));
    // Posted when a list that does not repeat has played to its end.
    observations.push_back(center.addObserver(kPlayStateChanged, [&](const kit::Notification&) { done = true; }));

    say("asking " + ProtocolSettings::rootAddress() + " for a chart");
    FacadeListRequest page;
    page.startIndex = 0;
    page.endIndex = kChartRows - 1;
    const FacadeRequest request = page;
    LvFacade::sendMessage(kChartMessage, requester, &request);

    // Asleep until a post, a timer or a descriptor; a signal wakes the loop.
    while (!done && !interrupted.load()) loop.runOnceWaiting(3600);
    // An interruption is told first and leaves the status as it is, so stopping before any song
    // has played still answers 0. The song count test keeps an empty or unfetched chart from
    // getting a second message.
    if (interrupted.load()) say("interrupted");
    else if (songCount > 0 && !anySongPlayed) {
        say("no song of the chart could be played");
        status = 1;
    }

    // The engine stops while its handlers still exist. They are removed next, so that the posts
    // delivered by runPending no longer reach them.
    engine->stop();
    reachability.stopNotifier();
    observations.clear();
    loop.runPending();
    // Closing the output finishes a WAV file.
    kit::AudioOutput::shared().close();
    return status;
}

}  // namespace lirvo::app
