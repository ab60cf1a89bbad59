// The cover cache, the cover manager and the picture task, with the protocol server faked.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Image.h"
#include "online/ImageTask.h"
#include "kit/store/Files.h"
#include "player/AlbumFile.h"
#include "player/AlbumManager.h"
#include "player/ImageCacheManager.h"
#include "player/MusicData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "support/FakeProtocolPost.h"
#include "support/TempHome.h"

namespace {
// A square picture with four bytes for each pixel, so picture(4) holds 64 bytes. The content is
// the same throughout; tests tell pictures apart by their width.
std::shared_ptr<kit::ImageData> picture(int w) {
    auto p = std::make_shared<kit::ImageData>();
    p->width = w;
    p->height = w;
    p->rgba.assign(static_cast<size_t>(w * w * 4), 0x40);
    return p;
}

LvMediaInfoPtr song(const std::string& id, const std::string& url = "pic/c/a_") {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setSongName("Song " + id);
    s->setSingerName("Singer");
    s->setAlbumName("Album");
    s->setIAlbumURL(url);
    return s;
}

// Keeps the two kinds of callback apart: states lists the progress reports, results the final
// answers with their song id. last is overwritten by each answer.
class Observer : public AlbumDelegate {
public:
    std::vector<int32_t> states;
    std::vector<std::pair<int32_t, std::optional<std::string>>> results;
    std::shared_ptr<kit::ImageData> last;
    void handleAlbumState(int32_t state) override { states.push_back(state); }
    void handleResut(int32_t state, const std::optional<std::string>& id, const std::shared_ptr<kit::ImageData>& p) override {
        results.emplace_back(state, id);
        last = p;
    }
};

class TaskListener : public ImageTaskDelegate {
public:
    int calls = 0;
    void imageRequestCallback(ImageTask*, const std::shared_ptr<kit::ImageData>& p) override {
        ++calls;
        EXPECT_TRUE(p);
    }
};
}  // namespace

TEST(MusicDataTest, HoldsAtMost101Entries) {
    MusicData::resetForTesting();
    auto& data = MusicData::getInstance();
    // k0 to k100 are 101 entries, which just fit. Adding k101 pushes out k0, so the size stays at
    // 101.
    for (int i = 0; i < 101; ++i) data.addMusicItem(MusicItem::initWithKey("k" + std::to_string(i)));
    EXPECT_EQ(data.musicArray().size(), 101u);
    data.addMusicItem(MusicItem::initWithKey(std::string("k101")));
    EXPECT_EQ(data.musicArray().size(), 101u);
    EXPECT_FALSE(data.findItemByKey(std::string("k0"))) << "the oldest went first";
    EXPECT_TRUE(data.findItemByKey(std::string("k101")));
    MusicData::resetForTesting();
}

TEST(MusicDataTest, CheckItemSizeDropsAllOnlyPast100) {
    for (size_t n : {100u, 101u}) {
        MusicData::resetForTesting();
        auto& data = MusicData::getInstance();
        for (size_t i = 0; i < n; ++i) data.addMusicItem(MusicItem::initWithKey("k" + std::to_string(i)));
        // This empties the store instead of trimming it: 100 entries stay untouched, 101 become 0.
        data.checkItemSize();
        EXPECT_EQ(data.musicArray().size(), n == 100 ? 100u : 0u) << n;
    }
    MusicData::resetForTesting();
}

TEST(MusicDataTest, FindsByNamesWithNilMatchingOnlyNil) {
    MusicData::resetForTesting();
    auto& data = MusicData::getInstance();
    // Both items share title and singer and differ in the album, so the lookup has to treat a
    // missing album as a value of its own: nullopt finds item 1 and "A" finds item 2. It is no
    // wildcard, as the lookups below without a singer or a title find nothing.
    data.addMusicItem(MusicItem::initWithMusicName(std::string("S"), std::string("G"), std::nullopt, std::string("1")));
    data.addMusicItem(MusicItem::initWithMusicName(std::string("S"), std::string("G"), std::string("A"), std::string("2")));
    EXPECT_EQ(data.findItemByMusicName(std::string("S"), std::string("G"), std::nullopt)->musicID, "1");
    EXPECT_EQ(data.findItemByMusicName(std::string("S"), std::string("G"), std::string("A"))->musicID, "2");
    EXPECT_FALSE(data.findItemByMusicName(std::string("S"), std::nullopt, std::nullopt));
    EXPECT_FALSE(data.findItemByMusicName(std::nullopt, std::string("G"), std::nullopt));
    EXPECT_FALSE(data.findItemByMusicId(std::nullopt));
    // The picture is stored by id and read back by names further down, which shows that both ways
    // lead to the same item. The return value tells whether an item was found.
    EXPECT_TRUE(data.modifyMusicItemImageByMusicID(std::string("2"), picture(3)));
    EXPECT_FALSE(data.modifyMusicItemImageByKey(std::string("none"), picture(3)));
    EXPECT_EQ(data.getMusicItemImageByMusicName(std::string("S"), std::string("G"), std::string("A"))->width, 3);
    MusicData::resetForTesting();
}

TEST(MusicDataTest, AdvertPicturesStartAsPlaceholdersAndReplaceOnlyExistingSlots) {
    MusicData::resetForTesting();
    auto& data = MusicData::getInstance();
    EXPECT_EQ(data.getADPicArrayCount(), 0);
    data.resetADPicArrayBySize(3);
    ASSERT_EQ(data.getADPicArrayCount(), 3);
    auto placeholder = kit::Image::named(MusicData::kPlaceholderPicture);
    ASSERT_TRUE(placeholder) << "the placeholder picture is one of the application's pictures";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(data.getADPicByIndex(i));
        EXPECT_EQ(data.getADPicByIndex(i)->rgba, placeholder->data().rgba);
    }
    EXPECT_FALSE(data.getADPicByIndex(3));
    EXPECT_FALSE(data.getADPicByIndex(-1));
    // Three slots have the indexes 0 to 2, so just the first of these calls lands. The calls with
    // 3 and -1 are ignored and neither add a slot nor touch a neighbour.
    data.replaceADPicArrayByIndex(1, picture(5));
    data.replaceADPicArrayByIndex(3, picture(6));
    data.replaceADPicArrayByIndex(-1, picture(6));
    EXPECT_EQ(data.getADPicArrayCount(), 3);
    EXPECT_EQ(data.getADPicByIndex(1)->width, 5);
    EXPECT_EQ(data.getADPicByIndex(2)->width, placeholder->data().width);
    data.resetADPicArrayBySize(1);
    EXPECT_EQ(data.getADPicArrayCount(), 1);
    data.clearADPicArray();
    EXPECT_EQ(data.getADPicArrayCount(), 0);
    EXPECT_FALSE(data.getADPicByIndex(0));
    MusicData::resetForTesting();
}

TEST(AlbumFileTest, KeepsCoversAsFilesNamedBySongAndAlbumOrSinger) {
    testsupport::TempHome home;
    FileManager::resetSharedForTesting();
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> title, singer, album;
        std::optional<std::string> file;
    };
    // The name is the title, a dash and the album, or the singer when the album is missing or
    // empty. With neither there is no name and so no path. Slashes become underscores: "../up"
    // with "a/b" gives ".._up-a_b.jpg", so a title can't lead out of the caches folder.
    const Case cases[] = {
        {std::string("Song"), std::string("Singer"), std::string("Album"), std::string("Song-Album.jpg")},
        {std::string("Song"), std::string("Singer"), std::string(""), std::string("Song-Singer.jpg")},
        {std::string("Song"), std::string("Singer"), none, std::string("Song-Singer.jpg")},
        {std::string("Song"), std::string(""), none, none},
        {std::string("../up"), none, std::string("a/b"), std::string(".._up-a_b.jpg")},
    };
    for (const auto& c : cases) {
        const auto path = AlbumFile::pathFor(c.title, c.singer, c.album);
        EXPECT_EQ(path, c.file ? std::optional<std::string>(home.caches() + "/" + *c.file) : none);
    }
    EXPECT_FALSE(AlbumFile::getAlbumWithName(std::string("Song"), std::string("Singer"), std::string("Album")));
    EXPECT_TRUE(AlbumFile::writeToFileWithData(*picture(4), std::string("Song"), std::string("Singer"), std::string("Album")));
    EXPECT_TRUE(AlbumFile::writeToFileWithData(*picture(6), std::string("Song"), std::string("Singer"), std::string("Album")));
    const std::string file = home.caches() + "/Song-Album.jpg";
    EXPECT_TRUE(kit::ImageData::isJPEG(kit::Files::readFile(file).value_or("")));
    // Passes as well where the file system refuses the mark, since setSkipBackup() then returns
    // false.
    EXPECT_TRUE(kit::Files::hasSkipBackup(file) || !kit::Files::setSkipBackup(file)) << "marked do-not-back-up";
    auto back = AlbumFile::getAlbumWithName(std::string("Song"), std::string("Singer"), std::string("Album"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 6) << "the second write replaced the first";
    EXPECT_FALSE(AlbumFile::writeToFileWithData(*picture(4), std::string("Song"), std::nullopt, std::nullopt));
    // The text is written under the name that title "Song" and singer "Broken" lead to, so the
    // lookup finds the file, fails to decode it and returns no picture.
    EXPECT_TRUE(kit::Files::writeAtomically(home.caches() + "/Song-Broken.jpg", "not a picture"));
    EXPECT_FALSE(AlbumFile::getAlbumWithName(std::string("Song"), std::string("Broken"), std::nullopt));
    FileManager::resetSharedForTesting();
}

class CoverServiceTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs before and after each test, because the services are shared by the process. The run
    // loop is emptied last, so work still queued by the old services doesn't run into the next
    // test. The fakes below are fixture members and still exist when TearDown() calls this.
    void reset() {
        AlbumManager::resetForTesting();
        LvFacade::resetForTesting();
        CSessionMgr::resetForTesting();
        CMusicDB::resetSharedForTesting();
        FileManager::resetSharedForTesting();
        ImageCacheManager::resetForTesting();
        kit::RunLoop::main().runPending();
    }
    // Answers the open picture GET with a picture and lets the 0.1 s beat pass.
    void answerPicture(int w) {
        // An assertion that fails here leaves just this helper, not the calling test. The bytes
        // are PNG although the address ends in .jpg, so the reader has to go by the content.
        ASSERT_TRUE(server.last() && server.last()->open());
        ASSERT_TRUE(server.last()->reply(picture(w)->encodePNG()));
        beat();
    }
    void beat() {
        // The clock moves first; a pass of the loop before that would find the 0.1 s timer not yet
        // due.
        clock.advance(0.1);
        kit::RunLoop::main().runPending();
    }
    size_t openPosts() const {
        size_t n = 0;
        for (const auto& p : server.posts()) n += p->open();
        return n;
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    testsupport::FakeProtocolServer server;
};

TEST_F(CoverServiceTest, AlbumManagerLoadsThenAnswersAtOnce) {
    auto observer = std::make_shared<Observer>();
    auto manager = AlbumManager::shareAlbumManager();
    manager->registerService(observer);
    auto s = song("7");
    manager->requestAlbum(s);
    EXPECT_EQ(observer->states, std::vector<int32_t>{1});
    EXPECT_EQ(manager->getState(), 1);
    ASSERT_EQ(server.count(), 1u);
    // The address is the host, here empty, a slash, the song's "pic/c/a_" and then "150.jpg".
    EXPECT_EQ(server.last()->url, "http:///pic/c/a_150.jpg") << "no session: the host part stays empty";
    answerPicture(9);
    ASSERT_EQ(observer->results.size(), 1u);
    EXPECT_EQ(observer->results[0], std::make_pair(2, std::optional<std::string>("7")));
    EXPECT_EQ(observer->last->width, 9);

    // A new object with the same id, so the held picture is found by the song's data and not by
    // its pointer. The answer comes without a second loading state.
    manager->requestAlbum(song("7"));
    EXPECT_EQ(server.count(), 1u) << "the held picture answers";
    ASSERT_EQ(observer->results.size(), 2u);
    EXPECT_EQ(observer->results[1].first, 2);
    EXPECT_EQ(observer->states.size(), 1u);
}

TEST_F(CoverServiceTest, TheSameSongAskedWhileLoadingRestarts) {
    auto observer = std::make_shared<Observer>();
    auto manager = AlbumManager::shareAlbumManager();
    manager->registerService(observer);
    manager->requestAlbum(song("8"));
    auto first = manager->albumTask();
    manager->requestAlbum(song("8"));
    EXPECT_NE(manager->albumTask(), first);
    EXPECT_EQ(observer->states, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(server.count(), 2u);
    // The restart closes the first request, so a late reply to it can't produce a second result.
    // answerPicture() replies to the newest one, and one result arrives.
    EXPECT_FALSE(server.posts()[0]->open()) << "the first request was dropped";
    answerPicture(4);
    EXPECT_EQ(observer->results.size(), 1u);
}

TEST_F(CoverServiceTest, UnregisteringDropsOneOfTwoRegistrations) {
    auto observer = std::make_shared<Observer>();
    auto gone = std::make_shared<Observer>();
    auto manager = AlbumManager::shareAlbumManager();
    manager->registerService(observer);
    manager->registerService(observer);
    manager->registerService(gone);
    // The test gives up its own reference while gone is still registered, and the request must
    // cope with that entry. Of the observer's two registrations one is then removed, so a single
    // loading state arrives instead of two.
    gone.reset();
    manager->unregisterService(observer.get());
    manager->requestAlbum(song("9"));
    EXPECT_EQ(observer->states, std::vector<int32_t>{1});
}

TEST_F(CoverServiceTest, ForceRequestImageStoresAndPostsNothing) {
    int posted = 0;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver(kAlbumNotification, [&](const kit::Notification&) { ++posted; });
    // The tables have to exist before the cover arrives, or there would be nowhere to store it.
    CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
    AlbumManager::shareAlbumManager()->forceRequestImage(song("10"));
    answerPicture(5);
    // One more beat gives a late notification the chance to show up before the counter is read.
    beat();
    EXPECT_EQ(posted, 0);
    // Asks the database for the cover as a downloaded one, under the same song id. With no
    // notification posted, this lookup is how the test knows that the picture was kept.
    CCmdAlbum probe;
    probe.setKind(CActionAlbumImage::kKindDownloaded);
    probe.setMusicId(std::string("10"));
    CMusicDB::SharedInstance()->RequestAlbumImage(&probe);
    EXPECT_TRUE(probe.found());
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(CoverServiceTest, ImageTaskSendsNothingWithoutSongOrWhileRequesting) {
    auto task = ImageTask::create();
    task->requestImage();
    EXPECT_EQ(server.count(), 0u);
    task->setObjectData(song("11"));
    // The first call sends the request and marks the task as busy, the second finds it busy and
    // sends nothing. Cancelling clears the mark and closes the request at the server.
    task->requestImage();
    task->requestImage();
    EXPECT_EQ(server.count(), 1u);
    EXPECT_TRUE(task->isRequestingImage());
    task->cancelRequest();
    EXPECT_FALSE(task->isRequestingImage());
    EXPECT_EQ(openPosts(), 0u);
}

TEST_F(CoverServiceTest, ImageTaskIgnoresOtherTasksAndOtherSongs) {
    auto task = ImageTask::create();
    auto listener = std::make_shared<TaskListener>();
    task->setDelegate(listener);
    // Caching is on, so an empty getImage() at the end means that the picture was turned down, not
    // merely that it wasn't kept.
    task->setCache(true);
    task->setObjectData(song("12"));
    task->requestImage();
    // The value is irrelevant; the pointer serves as the identity of another requester.
    auto other = std::make_shared<int>(0);
    CCmdAlbum holder;
    holder.setMusicId(std::string("12"));
    holder.setPicture(picture(2));
    auto post = [&](std::shared_ptr<void> who, CCmdAlbum* h) {
        kit::NotificationCenter::defaultCenter().post(kAlbumNotification, std::make_shared<MsgResponseData>(3, 63, who, h));
    };
    post(other, &holder);
    // Even with the right song id and a picture, a reply for another requester leaves the task
    // waiting.
    EXPECT_TRUE(task->isRequestingImage()) << "another requester's reply";
    CCmdAlbum otherSong;
    otherSong.setMusicId(std::string("13"));
    otherSong.setPicture(picture(2));
    post(task, &otherSong);
    // This reply is addressed to the task, so it ends the request, but its song is 13 and not 12,
    // so the picture is neither kept nor passed to the listener.
    EXPECT_FALSE(task->isRequestingImage());
    EXPECT_EQ(listener->calls, 0);
    EXPECT_FALSE(task->getImage());
}

TEST_F(CoverServiceTest, ImageTaskWithoutCacheTellsButKeepsNothing) {
    auto task = ImageTask::create();
    auto listener = std::make_shared<TaskListener>();
    task->setDelegate(listener);
    task->setObjectData(song("14"));
    task->requestImage();
    answerPicture(6);
    // setCache() wasn't called, and by default the task hands the picture to its delegate without
    // keeping it. A listener that needs it later must hold on to it.
    EXPECT_EQ(listener->calls, 1);
    EXPECT_FALSE(task->getImage());
    EXPECT_FALSE(task->isRequestingImage());
}
