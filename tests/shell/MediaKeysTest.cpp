// Media keys after dialogs: a tour opens a dialog that takes the keyboard, closes it, then
// presses "next"; the capture proves the next song plays.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Tour.h"
#include "kit/media/AudioOutput.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "player/DownloadTask.h"
#include "player/MusicDownloadManager.h"
#include "ShellFixture.h"
#include "support/AudioTestFiles.h"
#include "support/LibraryTestFiles.h"

using namespace kit;

namespace {

class MediaKeysTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(testaudio::available());
        AudioOutput::shared().resetForTesting();
        capture = AudioOutput::shared().useCapture({}, false);
        // Two downloaded songs of different sound, so the capture tells them apart.
        Files::createDirectories(FileManager::sharedFileManager()->getMediaFileDir());
        Files::createDirectories(FileManager::sharedFileManager()->getConfigFileDir());
        DownloadTask::registerArchiveClass();
        Array list;
        for (const auto& [id, file] : {std::pair{"1", "cbr"}, std::pair{"2", "vbr"}}) {
            auto task = std::make_shared<DownloadTask>();
            task->setDlId(id);
            task->setName(std::string("歌") + id);
            task->setSinger(std::string("Tester"));
            task->setType(".mp3");
            task->setDownloadState(4);
            ASSERT_TRUE(Files::copyItem(testaudio::path(file), task->getAbsFilePath()));
            list.emplace_back(std::static_pointer_cast<Codable>(task));
            auto song = std::make_shared<LvMediaInfo>();
            song->setMusicId(std::string(id));
            song->setMusicType(1);
            song->setSongName(std::string("歌") + id);
            song->setSingerName(std::string("Tester"));
            songs.push_back(song);
        }
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(list),
                                                     FileManager::sharedFileManager()->getConfigFileDir() + "dlFinishTask"));
        MusicDownloadManager::resetForTesting();
        launch();
    }
    void TearDown() override {
        LvPlayEngine::sharePlayEngine()->stop();
        driver.advance(30);  // toasts and animations run out
        MusicDownloadManager::resetForTesting();
        AudioOutput::shared().resetForTesting();
        ShellTest::TearDown();
    }
    // The tour's waits let the clock move, and the sound play when asked.
    std::string runSteps(const std::string& script, bool playing) {
        auto parsed = lirvo::app::parseTour(script);
        if (!parsed.error.empty()) return parsed.error;
        return lirvo::app::runTour(parsed.steps, home.path() + "/shots", [&](double seconds) {
            driver.advance(seconds);
            if (playing) testlib::playFor(seconds);
        });
    }

    std::shared_ptr<AudioCapture> capture;
    std::vector<LvMediaInfoPtr> songs;
};

TEST_F(MediaKeysTest, NextChangesTheSongAfterADialogThatTookTheKeyboardCloses) {
    struct Case {
        const char* dialog;
        const char* open;  // tour lines that open it, its fields taking the keyboard
    } cases[] = {
        {"the global login panel", "tap dcMainViewControllerloginButton\nwait 1\n"},
        {"the lyric search", "tap dcPanelViewControllerclearLyricButton\nwait 1.5\ntap dcFullViewControllersearchLyricBtn\nwait 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->setPlayList(songs, 2, std::string("下载歌曲"), std::string("2"));
        engine->playIndex(0);
        testlib::playFor(0.5);
        capture->clear();
        ASSERT_EQ(engine->getPlayItem(), songs[0]);

        // The dialog comes and goes while the first song holds still (the test songs are short).
        std::string error = runSteps(std::string(c.open) + "tap \"取消\"\nwait 1\n", false);
        error += runSteps("key next\nwait 1\n", true);
        EXPECT_EQ(error, "");
        EXPECT_EQ(engine->getPlayItem(), songs[1]) << "the key reached the player";
        // What played after the key is the second song from its start, sample for sample.
        auto streams = capture->queueStreams();
        ASSERT_FALSE(streams.empty());
        const auto& played = streams.back().samples;
        const auto direct = testaudio::decodeDirect(testaudio::path("vbr"));
        ASSERT_GT(played.size(), size_t(direct.rate / 4)) << "a quarter second at least";
        ASSERT_LE(played.size(), direct.samples.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), direct.samples.begin()));

        engine->stop();
        if (rootStack()->viewControllers().size() > 2) app->switchToViewController(2002);
        driver.advance(1);
    }
}

}  // namespace
