// What the user sees and hears of the local-music tab: a device song tapped on the song page
// plays that very file, and the goldens of the tile grid and the sectioned song page.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdAlbum.h"
#include "kit/media/AudioOutput.h"
#include "protocol/CActionAlbumImage.h"
#include "support/AudioTestFiles.h"
#include "LibraryFixture.h"

using namespace kit;

class LocalScreensTest : public LibraryTest {};

TEST_F(LocalScreensTest, ARowOfTheDeviceSongsPlaysItsFile) {
    // Tones of 1, 2 and 3 seconds, so that each file decodes to samples of its own.
    for (int i = 0; i < 3; ++i)
        testlib::writeMp3(music / ("s" + std::to_string(i) + ".mp3"), i + 1, libtest::tags(libtest::titleFor(i), "Adele"));
    AudioOutput::shared().resetForTesting();
    auto capture = AudioOutput::shared().useCapture({}, false);
    launchAndScan();
    openTile("本地歌曲");
    ASSERT_TRUE(songPage());
    const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    ASSERT_EQ(songs.size(), 3u);
    auto cell = songPage()->listTable()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell));
    auto engine = LvPlayEngine::sharePlayEngine();
    ASSERT_TRUE(engine->getPlayItem());
    EXPECT_EQ(engine->getPlayItem()->musicType(), 2);
    EXPECT_EQ(engine->getPlayItem()->musicId(), songs[1]->persistentID());
    // The row's file: the library's asset address of it, which resolves to the file.
    auto path = kit::MusicLibrary::defaultLibrary()->fileForAssetURL(*songs[1]->assetURL());
    ASSERT_TRUE(path);
    const std::string file = path->string();
    ASSERT_TRUE(testlib::playUntil([&] { return !engine->isPlaying(); }, 10));
    auto streams = capture->queueStreams();
    ASSERT_GE(streams.size(), 1u);
    auto direct = testaudio::decodeDirect(file);
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    EXPECT_EQ(int(streams[0].channels), direct.channels);
    ASSERT_EQ(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(streams[0].samples == direct.samples);
    AudioOutput::shared().resetForTesting();
}

TEST_F(LocalScreensTest, GoldensOfTheGridAndTheSectionedSongPageInBothOrientations) {
    writeSongs(30);
    archiveDownloads({downloadTask("601", "Fetched", DownloadTask::kFinished)}, {});
    launchAndScan();
    // Two lists of the user's with covers kept from before, one of them playing.
    const auto& songs = LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    auto& hub = AppData::getInstance();
    const std::vector<std::pair<std::string, std::vector<size_t>>> lists{
        {"跑步", {3, 4, 5}}, {"Road Trip", {7, 1}}, {"空的列表", {}}};
    const char* covers[] = {"guide1.png", "guide2.png"};
    for (size_t i = 0; i < lists.size(); ++i) {
        UserList items;
        for (size_t s : lists[i].second) items.push_back(songs[s]);
        if (!items.empty()) {
            CCmdAlbum key;
            key.setKind(CActionAlbumImage::kKindLocal);
            key.setListType(3);
            key.setSongName(items[0]->songName());
            key.setSingerName(items[0]->singerName());
            CMusicDB::SharedInstance()->SaveAlbumImage(std::make_shared<ImageData>(Image::named(covers[i])->data()), &key,
                                                       "LocalMusicTable");
        }
        // As a new list's tile is added: it asks for its own cover.
        hub.cacheUserList(items, lists[i].first);
        grid().AddUserItemWithName(lists[i].first, int32_t(items.size()));
        grid().RequestNewCreateItemAlbum();
    }
    hub.saveUserLists();
    driver.advance(1);
    ASSERT_TRUE(tile("跑步")->iHasImage());
    ASSERT_TRUE(driver.tap(tile("Road Trip")->iPlayBtn()->self()));
    LvPlayEngine::sharePlayEngine()->stop();
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_grid_landscape"));
    driver.turn(orientation::Portrait);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_grid_portrait"));

    openTile("本地歌曲");
    ASSERT_TRUE(songPage() && songPage()->isSectioned());
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_song_page_portrait"));
    driver.turn(orientation::LandscapeRight);
    driver.settle();
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "library_song_page_landscape"));
}
