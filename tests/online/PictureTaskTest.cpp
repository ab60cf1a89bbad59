// The picture tasks of the home page and the music-video page: advert pictures, song and video
// covers, each answered only to the task that asked, and the two process-wide task caches.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "online/ADImageView.h"
#include "online/HomeFixture.h"
#include "online/MVPageCacheManager.h"
#include "online/NetHomePageCacheManager.h"
#include "protocol/CActionAlbumImage.h"

using namespace kit;
using namespace home_test;
using online_test::field;

namespace {

// One listener serves all three kinds of task. Song and video covers land in the same list, so a
// test that counts covers should use one kind of them.
class PictureListener : public ADTaskDelegate, public ImageTaskDelegate, public ImageMVTaskDelegate {
public:
    std::vector<ImagePtr> adverts;
    std::vector<std::shared_ptr<ImageData>> covers;
    // Null pictures are recorded too, so the list's size is the number of calls heard and not the
    // number of pictures received.
    void adTaskImageResponse(const ImagePtr& image) override { adverts.push_back(image); }
    void imageRequestCallback(ImageTask*, const std::shared_ptr<ImageData>& image) override { covers.push_back(image); }
    void imageMVRequestCallback(ImageMVTask*, const std::shared_ptr<ImageData>& image) override { covers.push_back(image); }
};

std::shared_ptr<ImageData> picture() {
    auto p = std::make_shared<ImageData>();
    p->width = p->height = 2;
    // Two by two pixels of four bytes make the 16 bytes filled here. A changed size needs a
    // changed count.
    p->rgba.assign(16, 200);
    return p;
}

// Posts an advert answer by hand, without the server. The code and the picture are separate
// arguments, so a failure can carry a picture and a success can lack one.
void postADPic(const std::shared_ptr<void>& to, int32_t code, std::shared_ptr<ImageData> image) {
    CCmdADPic holder;
    holder.setPicture(std::move(image));
    // The envelope is given the address of a local holder, so observers must read it while the
    // post runs. After this function returns the address is no longer valid.
    auto env = std::make_shared<MsgResponseData>(CDownloadADPic::kCmdType, code, to, &holder);
    NotificationCenter::defaultCenter().post(Notification{kADPicNotification, env, nullptr, {}});
}

// Both kinds of cover answer travel in this one envelope: a song's task compares the music id, a
// video's task the address. A test fills in the one it needs and leaves the other without a value.
void postCover(const std::shared_ptr<void>& to, const std::optional<std::string>& musicId,
               const std::optional<std::string>& address) {
    CCmdAlbum holder;
    holder.setMusicId(musicId);
    holder.setPicUrl(address);
    holder.setPicture(picture());
    auto env = std::make_shared<MsgResponseData>(CActionAlbumImage::kCmdType, CActionAlbumImage::kMessage, to, &holder);
    NotificationCenter::defaultCenter().post(Notification{kAlbumNotification, env, nullptr, {}});
}

// Counts the facade's pending messages that would answer to this object. It looks past the task's
// own flag, so a task that merely clears the flag is still caught.
size_t inFlightFor(const std::shared_ptr<void>& who) {
    size_t n = 0;
    for (const auto& a : LvFacade::SharedInstance().messages())
        if (a->hasDelegate(who)) ++n;
    return n;
}

std::shared_ptr<MVItem> video(const std::string& icon) {
    auto item = std::make_shared<MVItem>();
    item->setIcon(icon);
    item->setInfo1("MV");
    return item;
}

}  // namespace

class PictureTaskTest : public HomeTest {};

TEST_F(PictureTaskTest, APlaceholderAdvertNeverAsksARealOneAsksOnceAtATime) {
    auto placeholder = ADTask::create();
    placeholder->requestAD();
    EXPECT_FALSE(placeholder->isRequestingImage());
    EXPECT_EQ(inFlightFor(placeholder), 0u);

    auto real = advert(adverts(1)[0]);
    real->requestAD();
    // Asked twice on purpose: the second call comes before any answer and must not add a post.
    real->requestAD();
    EXPECT_TRUE(real->isRequestingImage());
    ASSERT_EQ(postsWith("/pic/ad_0.png").size(), 1u) << "a request in flight is not sent again";
    EXPECT_EQ(postsWith("/pic/ad_0.png")[0]->url, "http://127.0.0.1:9/pic/ad_0.png") << "the address is used whole";
}

TEST_F(PictureTaskTest, AnAdvertAnswerHandsOverItsPictureOrTheCurrentOne) {
    auto listener = std::make_shared<PictureListener>();
    auto ad = advert(adverts(1)[0]);
    // Kept so that the answers can be compared by pointer: the same object means the default is
    // still shown.
    const ImagePtr preset = Image::named("net_home_image_default.png");
    ad->setImage(preset);
    ad->setDelegate(listener);

    // Success without a picture: the listener still hears, with the picture shown now.
    ad->requestAD();
    // Success with no picture falls back to the current image, so the listener is called with the
    // preset itself and the advert still counts as using its default.
    postADPic(ad, CDownloadADPic::kMessage, nullptr);
    ASSERT_EQ(listener->adverts.size(), 1u);
    EXPECT_EQ(listener->adverts[0], preset);
    EXPECT_TRUE(ad->isUseDefaultImage());
    EXPECT_FALSE(ad->isRequestingImage());

    // A failure is heard by nobody.
    ad->requestAD();
    // A picture is attached to the failing code to show that the code decides. The picture is
    // dropped, yet the request is over and may be sent again.
    postADPic(ad, kResultEmpty, picture());
    EXPECT_EQ(listener->adverts.size(), 1u);
    EXPECT_FALSE(ad->isRequestingImage());

    // A picture replaces the default for good.
    ad->requestAD();
    // The answer before ended the request, so the task had to ask anew. From here its image, the
    // one handed to the listener and the default flag change together.
    postADPic(ad, CDownloadADPic::kMessage, picture());
    ASSERT_EQ(listener->adverts.size(), 2u);
    EXPECT_NE(listener->adverts[1], preset);
    EXPECT_EQ(ad->getImage(), listener->adverts[1]);
    EXPECT_FALSE(ad->isUseDefaultImage());

    // A view showing the advert takes the picture; a nil one changes nothing.
    auto view = View::make<ADImageView>(Rect{0, 0, 560, 201});
    view->adTaskImageResponse(ad->getImage());
    EXPECT_EQ(view->image(), ad->getImage());
    // A null image must not blank a view that already shows a picture.
    view->adTaskImageResponse(nullptr);
    EXPECT_EQ(view->image(), ad->getImage());
}

TEST_F(PictureTaskTest, AnAnswerForAnotherTaskLeavesThisOneInFlight) {
    auto listener = std::make_shared<PictureListener>();
    auto ad = advert(adverts(1)[0]);
    auto other = advert(adverts(2)[1]);
    ad->setDelegate(listener);
    ad->requestAD();
    // The answer is a good one but addressed to the other advert. Were the addressee not compared,
    // this task would end its own request with a foreign picture.
    postADPic(other, CDownloadADPic::kMessage, picture());
    EXPECT_TRUE(ad->isRequestingImage());
    EXPECT_TRUE(listener->adverts.empty());

    auto song = std::make_shared<LvMediaInfo>();
    song->setMusicId(std::string("2001"));
    song->setIAlbumURL("pic/c/album_1_");
    auto cover = ImageTask::create();
    cover->setObjectData(song);
    cover->setDelegate(listener);
    cover->requestImage();
    ASSERT_TRUE(cover->isRequestingImage());
    // The song id is right and the addressee wrong, so the id alone does not make it this task's
    // answer.
    postCover(ImageTask::create(), std::string("2001"), std::nullopt);
    EXPECT_TRUE(cover->isRequestingImage());
    // Its own answer for another song ends the request but shows nothing.
    postCover(cover, std::string("2002"), std::nullopt);
    EXPECT_FALSE(cover->isRequestingImage());
    EXPECT_TRUE(listener->covers.empty());
    // The mismatched answer left the task idle, so it can ask again and take the proper cover.
    cover->requestImage();
    postCover(cover, std::string("2001"), std::nullopt);
    EXPECT_EQ(listener->covers.size(), 1u);
    EXPECT_FALSE(cover->getImage()) << "without the cache flag the task keeps no picture";
}

TEST_F(PictureTaskTest, AVideoCoverIsAskedByItsAddressAndTakenOnlyForThatAddress) {
    auto listener = std::make_shared<PictureListener>();
    auto task = ImageMVTask::create();
    task->setObjectData(video("http://127.0.0.1:9/pic/mv_1.png"));
    task->setDelegate(listener);
    task->requestImage();
    ASSERT_TRUE(task->isRequestingImage());
    // Type 14: the full address after the picture host.
    ASSERT_EQ(postsWith("/pic/mv_1.png").size(), 1u);
    // The icon is already a full address and is still appended to the host, which is why the host
    // appears twice in the expected text.
    EXPECT_EQ(postsWith("/pic/mv_1.png")[0]->url, "http://127.0.0.1:9/http://127.0.0.1:9/pic/mv_1.png");

    // The same two checks as for songs, with the address in place of the music id: first a right
    // address for another task, then a wrong address for this one.
    postCover(ImageMVTask::create(), std::nullopt, std::string("http://127.0.0.1:9/pic/mv_1.png"));
    EXPECT_TRUE(task->isRequestingImage()) << "another task's answer";
    postCover(task, std::nullopt, std::string("http://127.0.0.1:9/pic/mv_2.png"));
    EXPECT_FALSE(task->isRequestingImage()) << "its own answer ends the request";
    EXPECT_TRUE(listener->covers.empty()) << "but another address is no cover of it";
    task->requestImage();
    postCover(task, std::nullopt, std::string("http://127.0.0.1:9/pic/mv_1.png"));
    EXPECT_EQ(listener->covers.size(), 1u);

    // Without an address the task asks by names, and no answer is ever its cover.
    auto unnamed = ImageMVTask::create();
    unnamed->setObjectData(std::make_shared<MVItem>());
    unnamed->setDelegate(listener);
    unnamed->requestImage();
    EXPECT_TRUE(unnamed->isRequestingImage());
    // A missing address in the answer does not count as equal to the task's missing address. The
    // cover count stays at the 1 reached above.
    postCover(unnamed, std::nullopt, std::nullopt);
    EXPECT_EQ(listener->covers.size(), 1u);
}

TEST_F(PictureTaskTest, ClearEmptiesTheCachesAndStoppingKeepsThem) {
    auto home = NetHomePageCacheManager::shareInstance();
    auto mv = MVPageCacheManager::shareInstance();
    auto listener = std::make_shared<PictureListener>();
    // Three song tasks and three video tasks, each with a request under way and a listener, so
    // that stopping has something to undo. The caches hold the tasks after the loop's own pointers
    // are gone.
    for (int i = 0; i < 3; ++i) {
        auto song = std::make_shared<LvMediaInfo>();
        song->setMusicId("30" + std::to_string(i));
        auto task = ImageTask::create();
        task->setObjectData(song);
        task->setDelegate(listener);
        task->requestImage();
        home->addImageTask(task);
        auto mvTask = ImageMVTask::create();
        mvTask->setObjectData(video("http://127.0.0.1:9/pic/mv_" + std::to_string(i) + ".png"));
        mvTask->setDelegate(listener);
        mvTask->requestImage();
        mv->addImageTask(mvTask);
    }
    home->setDirid("14005");
    mv->setDirid("mv");

    // Stopping works on the tasks and leaves the lists and directory ids as they are, so a page
    // can find its tasks again afterwards.
    home->stopCacheListRequest();
    mv->stopCacheListRequest();
    EXPECT_EQ(home->getCacheListSize(), 3);
    EXPECT_EQ(home->dirid(), "14005");
    EXPECT_EQ(mv->getCacheListSize(), 3);
    EXPECT_EQ(mv->dirid(), "mv");
    for (const auto& t : home->getCacheList()) {
        // A stopped task has neither a flag nor a listener left, and for song tasks the facade's
        // pending messages are checked as well, so a late answer has nobody to reach.
        EXPECT_FALSE(t->isRequestingImage());
        EXPECT_FALSE(t->delegate());
        EXPECT_EQ(inFlightFor(t), 0u);
    }
    for (const auto& t : mv->getCacheList()) {
        EXPECT_FALSE(t->isRequestingImage());
        EXPECT_FALSE(t->delegate());
    }

    // Clearing drops the tasks and the directory id together. An id left behind would name a
    // directory whose tasks are gone.
    home->clear();
    mv->clear();
    EXPECT_EQ(home->getCacheListSize(), 0);
    EXPECT_EQ(home->dirid(), "");
    EXPECT_EQ(mv->getCacheListSize(), 0);
    EXPECT_EQ(mv->dirid(), "");
}

TEST_F(PictureTaskTest, GoingToTheBackgroundEmptiesTheHomePageCache) {
    auto home = NetHomePageCacheManager::shareInstance();
    home->addImageTask(ImageTask::create());
    home->setDirid("14005");
    // The application's own callback is used here, and it must leave the cache in the state that
    // clear leaves: no task and no directory id.
    mvApp->applicationDidEnterBackground();
    EXPECT_EQ(home->getCacheListSize(), 0);
    EXPECT_EQ(home->dirid(), "");
}
