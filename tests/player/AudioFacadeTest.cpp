/*
 * Plays songs through the engine and its audio player and checks the states, delegate events and
 * listening records that follow. Session events and player state changes take effect through the
 * main run loop, so a test triggers them, calls turn() and then looks at the result. AppData,
 * shared by the whole process, holds the open listening record and the music-video flag. The last
 * test stands apart and covers the string tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/core/LocalizedStrings.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioSession.h"
#include "player/LvFileAudioPlayer.h"
#include "protocol/AppData.h"
#include "protocol/StatisticManager.h"
#include "support/AudioPlayerFixture.h"

using testsupport::AudioPlayerFixture;

namespace {

class AudioFacadeTest : public AudioPlayerFixture {
protected:
    // Three passes, so that work queued by one pass is run by the next.
    void turn() {
        for (int i = 0; i < 3; ++i) kit::RunLoop::main().runPending();
    }
    LvMediaInfoPtr playing() {
        auto song = addDownload("5", "cbr");
        saveDownloads();
        engine->play(song);
        EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
        return song;
    }
};

}  // namespace

TEST_F(AudioFacadeTest, AnOnlineSongPlaysItsStandardDownloadWhenTheHighQualityOneIsMissing) {
    auto downloaded = addDownload("42", "plain", 0);
    saveDownloads();
    // A copy of the downloaded song turned into an online one that claims a high-quality version.
    // Just the standard file, quality 0, is on disk, so the player must fall back to it instead of
    // going to the network.
    auto online = std::make_shared<LvMediaInfo>(*downloaded);
    online->setMusicType(0);
    online->setHqType1(320);
    engine->play(online);
    auto* player = dynamic_cast<LvFileAudioPlayer*>(engine->audioPlayer()->player().get());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->filePath(), mediaPathOf("42", 0));
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    EXPECT_EQ(engine->audioPlayer()->getLocalFileNameIfExist(online), mediaPathOf("42", 0));
}

TEST_F(AudioFacadeTest, SongsWithoutAPlayerReportTheirFailure) {
    auto online = std::make_shared<LvMediaInfo>();
    online->setMusicId(std::string("77"));
    online->setMusicType(0);
    engine->audioPlayer()->initPlayerWithSong(online);
    engine->audioPlayer()->initPlayerWithSong(nullptr);
    auto library = std::make_shared<LvMediaInfo>();
    library->setMusicType(7);
    engine->audioPlayer()->initPlayerWithSong(library);
    turn();
    // Three attempts leave two events, so one of them fails silently. With no player made, the
    // facade answers 0 for state and progress.
    ASSERT_EQ(delegate->events.size(), 2u);
    EXPECT_EQ(delegate->events[0].text, "歌曲播放错误");
    EXPECT_EQ(delegate->events[1].text, "歌曲播放错误");
    EXPECT_FALSE(engine->audioPlayer()->player());
    EXPECT_EQ(engine->audioPlayer()->playbackState(), 0);
    EXPECT_EQ(engine->audioPlayer()->progressTime(), 0);
    EXPECT_FALSE(LvAudioPlayer::isFileExist("/nonexistent/file.mp3"));
}

TEST_F(AudioFacadeTest, ACallPausesAndResumesOnlyWhatWasPlaying) {
    playing();
    auto& session = kit::AudioSession::shared();
    session.beginInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    // The flag records that the interruption did the pausing, and resuming clears it. In the
    // second half the song is already paused by hand, so the end of the interruption must not
    // start it.
    EXPECT_TRUE(engine->audioPlayer()->needResume());
    session.endInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    EXPECT_FALSE(engine->audioPlayer()->needResume());

    engine->pause();
    session.beginInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    session.endInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
}

TEST_F(AudioFacadeTest, NoInterruptionTouchesTheAudioDuringAMusicVideo) {
    playing();
    // With this flag set, the interruption neither pauses the song nor asks for a resume, so its
    // end has nothing to undo.
    AppData::getInstance().setIsPlayingMV(true);
    kit::AudioSession::shared().beginInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    EXPECT_FALSE(engine->audioPlayer()->needResume());
    kit::AudioSession::shared().endInterruption();
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
}

TEST_F(AudioFacadeTest, PullingOutHeadphonesPausesAPlayingSong) {
    playing();
    auto& session = kit::AudioSession::shared();
    session.routeChange(kit::AudioSession::kRouteChangeReasonNewDeviceAvailable);
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePlaying);
    session.routeChange(kit::AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
    session.routeChange(kit::AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    turn();
    EXPECT_EQ(engine->getPlaybackState(), kStatePaused);
}

TEST_F(AudioFacadeTest, StatesSetBackToBackOnAnotherThreadAreEachActedOn) {
    auto song = addDownload("5", "cbr");
    saveDownloads();
    engine->setPlayList({song}, 2, std::string("t"), std::string("d"));
    auto player = std::make_shared<LvBasicAudioPlayer>();
    player->setPlayerDelegate(delegate);
    player->registerPlaybackStats();
    player->setState(kStatePlaying);
    ASSERT_TRUE(AppData::getInstance().musicInfoItem());

    std::thread worker([&] {
        // The main loop gets no turn between these calls, so by the time it runs, the player's
        // state is already the last one. The expected 5, 8, 0 shows that each change is handled
        // with its own value: playing opened the listening record, stopping closes it, and the end
        // of the file gives one event.
        player->setState(kStateStopped);
        player->setStopReason(kStopReasonEOF);
        player->setState(kStateInitialized);
    });
    worker.join();
    turn();
    EXPECT_EQ(statesOf(player), (std::vector<int32_t>{5, 8, 0}));
    EXPECT_FALSE(AppData::getInstance().musicInfoItem());
    ASSERT_EQ(delegate->events.size(), 1u);
    EXPECT_EQ(delegate->events[0].event, 0);
    EXPECT_EQ(delegate->events[0].sender, player.get());
}

TEST_F(AudioFacadeTest, OnlyTheFirstFailureCountsAndTheUserSeesOneMessage) {
    struct Case {
        int32_t state, code, wantState, wantReason;
    } cases[] = {
        {kStatePlaying, kAudioErrQueuePauseFailed, kStateStopping, kStopReasonError},
        {kStateWaitingForData, kAudioErrNetworkConnectionFailed, kStateStopping, kStopReasonErrorWaiting},
        {kStateStarting, kAudioErrNoAudioDataFound, kStateStarting, kStopReasonNone},
        {kStateStarting, kAudioErrQueueStartFailed, kStateStopping, kStopReasonError},
    };
    // The last two cases both begin in the starting state, so there the code decides:
    // kAudioErrNoAudioDataFound leaves state and reason untouched, while kAudioErrQueueStartFailed
    // moves to stopping. Failing while waiting for data gets a stop reason of its own.
    for (auto& c : cases) {
        delegate->events.clear();
        auto player = std::make_shared<LvBasicAudioPlayer>();
        player->setPlayerDelegate(delegate);
        player->setState(c.state);
        player->failWithErrorCode(c.code);
        // A second failure with another code must change nothing: the first code stays and no
        // further event is sent.
        player->failWithErrorCode(kAudioErrQueueStopFailed);
        turn();
        EXPECT_EQ(player->errorCode(), c.code);
        EXPECT_EQ(player->state(), c.wantState);
        EXPECT_EQ(player->stopReason(), c.wantReason);
        ASSERT_EQ(delegate->events.size(), 1u);
        EXPECT_EQ(delegate->events[0].event, 1);
        EXPECT_EQ(delegate->events[0].text, "播放当前网络歌曲失败.");
    }
}

TEST_F(AudioFacadeTest, ListeningRecordsLongerThanSixSecondsAreQueued) {
    auto song = addDownload("5", "cbr");
    saveDownloads();
    engine->setPlayList({song}, 2, std::string("t"), std::string("dir3"));
    engine->playIndex(0);
    auto& hub = AppData::getInstance();
    // Twelve beats just reach the six seconds and thirteen pass them, so both rounds together
    // queue one line. Each round first closes any open record, since startCheckLog() would
    // otherwise keep it along with its beats.
    for (int beats : {12, 13}) {
        hub.stopCheckLog();
        hub.startCheckLog();
        auto item = hub.musicInfoItem();
        ASSERT_TRUE(item);
        hub.startCheckLog();  // a second pass through "playing" keeps the open record
        EXPECT_EQ(hub.musicInfoItem(), item);
        for (int i = 0; i < beats; ++i) hub.updateBeat();
        hub.stopCheckLog();
        EXPECT_FALSE(hub.musicInfoItem());
    }
    auto lines = StatisticManager::shareStatisticManager().pendingLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|171|dir3|5|"), std::string::npos) << lines[0];
}

TEST(LocalizedStrings, TablesAnswerTheirTextAndTheKeyOtherwise) {
    const std::string dir = ::testing::TempDir() + "/lirvo_strings";
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which writes the file out
    // before it is read. The table has a comment and escaped quotes, and the parser must handle
    // both.
    std::ofstream(dir + "/Errors.strings") << "/* errors */\n\"播放当前网络歌曲失败.\" = \"Playback failed \\\"here\\\".\";\n";
    kit::setStringTableFolder(dir);
    EXPECT_EQ(kit::localizedString("播放当前网络歌曲失败.", "Errors"), "Playback failed \"here\".");
    EXPECT_EQ(kit::localizedString("网络歌曲错误", "Errors"), "网络歌曲错误");
    EXPECT_EQ(kit::localizedString("x", "NoSuchTable"), "x");
    // The folder setting outlives this test, so it is put back to the project's own tables before
    // the temporary folder is deleted.
    kit::setStringTableFolder(std::string(LIRVO_SOURCE_DIR) + "/resources/strings");
    std::filesystem::remove_all(dir);
}
