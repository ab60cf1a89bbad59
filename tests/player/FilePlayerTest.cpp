/*
 * Plays small audio files as finished downloads through the real engine and checks states,
 * progress, events and the very samples that reach the output. Songs are added and the download
 * list saved before playback begins, so the engine finds each one through its download entry.
 * Playback advances as the shared audio output is pumped, and the main run loop is drained before
 * the effects of an end, a stop or an error are checked. Results come from the engine, from the
 * delegate's event counts, from the states each player announced and from the captured queue
 * streams.
 */
#include <gtest/gtest.h>


#include "kit/core/RunLoop.h"
#include "player/LvFileAudioPlayer.h"
#include "protocol/AppData.h"
#include "support/AudioPlayerFixture.h"
#include "support/AudioTestFiles.h"
#include "support/ServiceFixture.h"
#include "kit/store/Files.h"

using testsupport::AudioPlayerFixture;

namespace {

class FilePlayerTest : public AudioPlayerFixture {
protected:
    // Null when the engine has no player or holds one of another type, so tests assert the result
    // before using it. The raw pointer does not keep the player alive.
    LvFileAudioPlayer* current() { return dynamic_cast<LvFileAudioPlayer*>(engine->audioPlayer()->player().get()); }
    // Plays until the current player has played `seconds` of its queue.
    void playFor(double seconds) {
        // The added 0.5 rounds to the nearest step. In floating point 0.3 / 0.05 is slightly under
        // 6, and a bare cast would pump 5 steps instead of 6.
        for (int i = 0; i < int(seconds / 0.05 + 0.5); ++i) {
            kit::AudioOutput::shared().pump(0.05);
            // Draining the loop after every 50 ms slice lets work waiting on the main thread run
            // before more audio is taken, so songs can end or change in the middle of a long call.
            kit::RunLoop::main().runPending();
        }
    }
};

}  // namespace

TEST_F(FilePlayerTest, PlaysAListOfDownloadsThroughTheEngineSampleForSample) {
    const std::vector<std::string> names = {"cbr", "vbr", "mono22", "plain"};
    std::vector<LvMediaInfoPtr> songs;
    // The ids run from 101 to 104 in list order; the record checks further down count on that.
    for (size_t i = 0; i < names.size(); ++i) songs.push_back(addDownload(std::to_string(101 + i), names[i]));
    saveDownloads();
    int finished = 0;
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kNewAudioTrackFinishedPlayingNotification, [&](const kit::Notification&) { ++finished; }));

    engine->setPlayList(songs, 2, std::string("下载歌曲"), std::string("dir7"));
    // In mode 2 the list moves on by itself and comes to rest after the last song, which the stop
    // condition below needs in order to be met.
    engine->setPlayMode(2);
    engine->playIndex(0);

    // Every listening record opened on the way, with the song it was opened for.
    std::vector<std::shared_ptr<StatisticItem>> records;
    // Used as the stop condition of playUntil, so it samples the open record as playback goes
    // along. Keeping the shared pointers also keeps old records alive, so a new record cannot take
    // the address of an earlier one and be mistaken for it.
    auto watchRecord = [&] {
        auto item = AppData::getInstance().musicInfoItem();
        if (item && (records.empty() || records.back() != item)) {
            records.push_back(item);
            // The open record always belongs to the song playing now.
            auto playing = engine->getPlayItem();
            EXPECT_TRUE(playing && item->songID() == playing->musicId());
        }
        // State 0 alone is not enough, because each player passes through it at its own end. Only
        // together with the fourth end event does it mean that the whole list is done.
        return delegate->count(0) == int(names.size()) && engine->getPlaybackState() == 0;
    };
    ASSERT_TRUE(playUntil(watchRecord, 0.1, 1000));
    kit::RunLoop::main().runPending();

    // Each player announced 1, 5, 8, 0 in that order, and ended exactly once.
    ASSERT_EQ(announced.size(), names.size());
    for (auto& a : announced) EXPECT_EQ(a.states, (std::vector<int32_t>{1, 5, 8, 0}));
    EXPECT_EQ(delegate->count(0), int(names.size()));
    EXPECT_EQ(distinctEventSenders(), names.size());
    EXPECT_EQ(finished, int(names.size()));
    EXPECT_EQ(delegate->count(1) + delegate->count(6), 0);

    // One listening record per song, each closed before the next song began.
    ASSERT_EQ(records.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(records[i]->songID(), std::optional<std::string>(std::to_string(101 + i)));
        // The folder is the last argument given to setPlayList and has to reach the record of each
        // song.
        EXPECT_EQ(records[i]->songFolder(), std::optional<std::string>("dir7"));
    }
    EXPECT_FALSE(AppData::getInstance().musicInfoItem());

    // What each queue played is what libmpg123 makes of the file.
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto direct = testaudio::decodeDirect(testaudio::path(names[i]));
        EXPECT_EQ(long(streams[i].sampleRate), direct.rate);
        EXPECT_EQ(int(streams[i].channels), direct.channels);
        // The length is asserted before the contents. The comparison has no tolerance, so one
        // sample lost or repeated between packets or at the end fails the test.
        ASSERT_EQ(streams[i].samples.size(), direct.samples.size());
        EXPECT_TRUE(streams[i].samples == direct.samples);
    }
}

TEST_F(FilePlayerTest, PauseFreezesProgressAndResumeGoesOn) {
    auto song = addDownload("7", "cbr");
    saveDownloads();
    engine->play(song);
    ASSERT_EQ(engine->getPlaybackState(), kStatePlaying);
    playFor(1.0);
    EXPECT_NEAR(engine->progressTime(), 1.0, 0.03);
    EXPECT_NEAR(engine->durationTime(), 3.0, 0.05);
    engine->pause();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    const double frozen = engine->progressTime();
    // The output is still pumped for a full second here, so an exactly unchanged time shows that
    // the pause holds progress, not a lack of pumping.
    playFor(1.0);
    EXPECT_EQ(engine->progressTime(), frozen);
    engine->resume();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    playFor(0.5);
    EXPECT_NEAR(engine->progressTime(), frozen + 0.5, 0.03);
    EXPECT_EQ(delegate->events.size(), 0u);
}

TEST_F(FilePlayerTest, SeekPlaysOnFromTheWantedTime) {
    auto song = addDownload("7", "vbr");
    saveDownloads();
    engine->play(song);
    playFor(0.5);
    auto* player = current();
    ASSERT_TRUE(player);
    // Holding the old queue lets the test examine it after the seek, which builds a new queue and
    // disposes this one.
    auto firstQueue = player->audioQueue();
    engine->seekToTime(1.2);
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    EXPECT_NE(player->audioQueue(), firstQueue);
    EXPECT_TRUE(firstQueue->isDisposed());
    // The target of 1.2 s plus 0.3 s of play gives the 1.5 s expected below.
    playFor(0.3);
    // The seek lands on a packet boundary at or before the wanted time; progress counts from it.
    EXPECT_NEAR(engine->progressTime(), 1.5, 0.05);
    EXPECT_EQ(delegate->events.size(), 0u);
    // The song still ends by itself after a seek.
    ASSERT_TRUE(playUntil([&] { return delegate->count(0) == 1; }));
    kit::RunLoop::main().runPending();
    // Compared with an undisturbed song, which announces 1, 5, 8, 0, the seek adds the 7 and a
    // second 5.
    EXPECT_EQ(announced[0].states, (std::vector<int32_t>{1, 5, 7, 5, 8, 0}));
}

TEST_F(FilePlayerTest, SeekIntoTheLastPacketsEndsTheSongAndTheNextOnePlays) {
    std::vector<LvMediaInfoPtr> songs = {addDownload("1", "cbr"), addDownload("2", "plain")};
    saveDownloads();
    engine->setPlayList(songs, 2, std::string("下载歌曲"), std::nullopt);
    engine->setPlayMode(2);
    engine->playIndex(0);
    playFor(0.2);
    const double duration = engine->durationTime();
    // Only 10 ms remain after the target, too little to start playing again. The player is back in
    // its initial state when the call returns, and the next song is checked once the run loop has
    // been drained.
    engine->seekToTime(duration - 0.01);
    EXPECT_EQ(engine->getPlaybackState(), kStateInitialized);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->count(0), 1);
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(*engine->getPlayItem()->musicId(), "2");
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    // No second 5 follows the 7 here, because nothing was played after the seek.
    EXPECT_EQ(announced[0].states, (std::vector<int32_t>{1, 5, 7, 8, 0}));
}

TEST_F(FilePlayerTest, SeekWithoutABitRateIsIgnoredAndTheSongStillEnds) {
    auto song = addDownload("7", "plain");
    saveDownloads();
    engine->play(song);
    playFor(0.2);
    auto* player = current();
    ASSERT_TRUE(player);
    player->setBitRateForTesting(0);
    auto queue = player->audioQueue();
    // The call reports true even though it does nothing: the queue stays the same and playback
    // continues.
    EXPECT_TRUE(player->seekToTime(1.0));
    EXPECT_EQ(player->audioQueue(), queue);
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    ASSERT_TRUE(playUntil([&] { return delegate->count(0) == 1; }));
    auto streams = capture->queueStreams();
    ASSERT_EQ(streams.size(), 1u);
    // The full sample count shows that the ignored seek neither skipped nor repeated audio.
    EXPECT_EQ(streams[0].samples.size(), testaudio::decodeDirect(testaudio::path("plain")).samples.size());
}

TEST_F(FilePlayerTest, PauseAndResumeAfterTheEndOrAStopOnlyKeepTheState) {
    auto song = addDownload("7", "plain");
    saveDownloads();
    engine->play(song);
    auto player = engine->audioPlayer()->player();
    ASSERT_TRUE(playUntil([&] { return delegate->count(0) == 1; }));
    // Mode 0 stops after the song: keep our own hold on the ended player and poke it.
    EXPECT_EQ(player->state(), kStateInitialized);
    player->pause();
    player->resume();
    EXPECT_EQ(player->state(), kStateInitialized);

    engine->play(song);
    auto second = engine->audioPlayer()->player();
    playFor(0.2);
    second->stop();
    EXPECT_EQ(second->state(), kStateStopped);
    second->pause();  // a stopped player takes the paused state without touching its queue
    EXPECT_EQ(second->state(), kStatePaused);
    // Resuming does not revive a stopped player; it keeps the paused state it was just given. An
    // ended player differs, since there even the pause leaves the state alone.
    second->resume();
    EXPECT_EQ(second->state(), kStatePaused);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->count(1), 0);
    EXPECT_EQ(second->errorCode(), 0);
}

TEST_F(FilePlayerTest, AStopByTheUserEndsWithoutTheEndEvent) {
    auto song = addDownload("7", "cbr");
    saveDownloads();
    engine->play(song);
    playFor(0.3);
    engine->stop();
    // Pumping on after the stop gives a late end event the chance to show up.
    playFor(0.3);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(engine->getPlaybackState(), kStateStopped);
    EXPECT_EQ(delegate->events.size(), 0u);
    EXPECT_FALSE(AppData::getInstance().musicInfoItem());
}

TEST_F(FilePlayerTest, JunkAndMissingFilesFailCleanly) {
    std::vector<LvMediaInfoPtr> songs = {addDownload("1", "junk"), addDownload("2", "plain")};
    auto gone = addDownload("3", "plain");
    saveDownloads();
    std::vector<std::string> errors;
    int noFile = 0;
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kPlayError, [&](const kit::Notification& n) { errors.push_back(n.objectString()); }));
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kPlayErrorOfNoFile, [&](const kit::Notification&) { ++noFile; }));

    // A junk download cannot get a player: event 1 with an empty text, and the list moves on.
    engine->setPlayList(songs, 2, std::string("下载歌曲"), std::nullopt);
    engine->setPlayMode(2);
    engine->playIndex(0);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(errors, (std::vector<std::string>{""}));
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(*engine->getPlayItem()->musicId(), "2");
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);

    // A download whose file was deleted: event 6 and no player.
    std::remove(mediaPathOf("3").c_str());
    engine->play(gone);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(noFile, 1);
    EXPECT_FALSE(engine->audioPlayer()->player());
    // Asking for play without a player must change nothing.
    engine->audioPlayer()->play();
    EXPECT_EQ(engine->getPlaybackState(), 0);

    // A song the download manager does not know at all is missing as well.
    auto unknown = std::make_shared<LvMediaInfo>(*gone);
    unknown->setMusicId(std::string("999"));
    engine->play(unknown);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(noFile, 2);
}

TEST_F(FilePlayerTest, AUserStopWhileTheLastBuffersPlayIsNoEndOfTheSong) {
    // The longest catalogue song: its file is read whole, and the queue only plays out its last
    // buffers, seconds before it ends.
    int seconds = 0;
    std::string file;
    for (const auto& s : lirvo::test::testCatalogue()["songs"])
        if (s["seconds"].get<int>() > seconds) {
            seconds = s["seconds"].get<int>();
            file = s["file"].get<std::string>();
        }
    // Guards the premise of the test: with a short catalogue the stop would no longer fall in the
    // stretch after the whole file has been read.
    ASSERT_GE(seconds, 20);
    auto song = addDownload("9", "cbr");
    saveDownloads();
    // The download was registered with the short "cbr" file; its media is replaced before playback
    // opens it.
    ASSERT_TRUE(kit::Files::writeAtomically(mediaPathOf("9"), lirvo::test::catalogueFile(file)));
    int finished = 0;
    observations.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        kNewAudioTrackFinishedPlayingNotification, [&](const kit::Notification&) { ++finished; }));
    engine->play(song);
    playFor(seconds - 2.0);
    ASSERT_EQ(engine->getPlaybackState(), kStatePlaying);
    engine->stop();
    playFor(0.5);
    kit::RunLoop::main().runPending();
    EXPECT_EQ(delegate->count(0), 0) << "the user stopped it: no end of the song";
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(engine->getPlaybackState(), kStateStopped);
}
