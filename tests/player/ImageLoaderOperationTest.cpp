// The picture-loading operation on its queue's threads, against the local service.
#include <gtest/gtest.h>

#include <atomic>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "account/UserManager.h"
#include "kit/core/Clock.h"
#include "kit/core/OperationQueue.h"
#include "kit/core/RunLoop.h"
#include "player/ImageCacheManager.h"
#include "player/ImageDownloader.h"
#include "player/ImageLoaderOperation.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MCheckSession.h"
#include "protocol/ProtocolSettings.h"
#include "service/PictureReplies.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

using nlohmann::json;

namespace {
// Told on the main thread only.
class Requester : public ImageLoaderOperationDelegate {
public:
    struct Result {
        int32_t code;
        int width;
    };
    std::vector<Result> results;
    void imageLoaderOperation(ImageLoaderOperation*, const std::shared_ptr<kit::ImageData>& image, int32_t code) override {
        EXPECT_TRUE(kit::RunLoop::isMainThread());
        results.push_back({code, image ? image->width : 0});
    }
};

class SessionWaiter : public MCheckSession {
public:
    int flag = -1;
    void ResponseCallBack(unsigned f) override { flag = static_cast<int>(f); }
};
}  // namespace

class ImageLoaderOperationTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        reset();
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        lirvo::service::XmlProtocol::of(svc())->setSwitches({});
    }
    void TearDown() override {
        svc().releaseStalls();
        reset();
        ServiceTest::TearDown();
    }
    void reset() {
        LvFacade::resetForTesting();
        CSessionMgr::resetForTesting();
        UserManager::resetForTesting();
        ProtocolSettings::resetForTesting();
        CMusicDB::resetSharedForTesting();
        FileManager::resetSharedForTesting();
        ImageCacheManager::resetForTesting();
        kit::RunLoop::main().runPending();
    }
    void openSession() {
        auto waiter = std::make_shared<SessionWaiter>();
        CSessionMgr::SharedInstance().CheckSession(waiter);
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return waiter->flag != -1; }, 10.0));
        ASSERT_EQ(waiter->flag, 1);
        svc().clearLog();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(lirvo::test::testService().port()); }
    std::shared_ptr<ImageLoaderOperation> twoStep(int objType, const json& song) {
        auto& s = CSessionMgr::SharedInstance();
        auto op = ImageLoaderOperation::initWithSessionID(s.GetSessionNo(), s.GetUserID(), s.GetPicDownloadIP());
        op->musicType = 1;
        op->findCache = true;
        op->objType = objType;
        op->keyTitle = song["name"].get<std::string>();
        op->keyArtist = song["singer"].get<std::string>();
        op->keyAlbum = song["album"].get<std::string>();
        return op;
    }
    // Runs one operation on a queue of 6 and waits for its result on the main thread.
    Requester::Result run(const std::shared_ptr<ImageLoaderOperation>& op) {
        auto requester = std::make_shared<Requester>();
        op->setDelegate(requester);
        kit::OperationQueue queue(6);
        queue.addOperation(op);
        EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return !requester->results.empty(); }, 10.0));
        EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10.0));
        EXPECT_EQ(requester->results.size(), 1u);
        return requester->results.empty() ? Requester::Result{-1, 0} : requester->results.front();
    }
    std::vector<std::string> gets() {
        std::vector<std::string> paths;
        for (const auto& r : svc().requests())
            if (r.method == "GET") paths.push_back(r.path);
        return paths;
    }
    static const json& song(int i) { return lirvo::test::testCatalogue()["songs"][i]; }
    static const json& singer(int i) { return lirvo::test::testCatalogue()["singers"][i]; }
    static std::string pathOf(const std::string& picture) { return lirvo::service::sizedPicturePath(picture); }

    testsupport::TempHome home;
    kit::ManualClock clock;
};

TEST_F(ImageLoaderOperationTest, TheScreensSettings) {
    openSession();
    const std::string singerPath = pathOf(singer(0)["picture"].get<std::string>());
    const std::string radioPath =
        pathOf(lirvo::test::testCatalogue()["radioChannels"][0]["picture"].get<std::string>());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ImageLoaderOperation>()> make;
        std::string firstGet;
        bool cachedNextTime;
    };
    const Case cases[] = {
        {"local album page", [&] { return twoStep(5, song(0)); }, "/" + pathOf(song(0)["cover"].get<std::string>()) + "150.jpg",
         true},
        {"local singer page", [&] { return twoStep(4, song(1)); }, "/" + pathOf(song(1)["cover"].get<std::string>()) + "150.jpg",
         true},
        {"hot singers",
         [&] {
             auto op = ImageLoaderOperation::initWithUrl(singerPath, host());
             op->musicType = 3;
             op->findCache = true;
             op->objType = 7;
             return op;
         },
         "/" + singerPath + "150.jpg", true},
        {"singer results of a search",
         [&] {
             auto op = ImageLoaderOperation::initWithUrl(singerPath, host());
             op->musicType = 3;
             op->findCache = true;
             op->objType = 10;
             return op;
         },
         "/" + singerPath + "150.jpg", false},
        {"music-video list", [&] { return ImageLoaderOperation::initWithAbsolutelyUrl("pic/mv_601.png"); }, "/pic/mv_601.png",
         false},
        // A radio picture is kept in the transient table only (see below).
        {"radio channel",
         [&] {
             auto op = ImageLoaderOperation::initWithUrl(radioPath, host());
             op->musicType = 3;
             op->findCache = true;
             op->objType = CActionAlbumImage::kListRadio;
             return op;
         },
         "/" + radioPath + "150.jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc().clearLog();
        auto first = run(c.make());
        EXPECT_EQ(first.code, 0);
        EXPECT_GT(first.width, 0);
        EXPECT_EQ(gets(), std::vector<std::string>{c.firstGet});
        svc().clearLog();
        auto again = run(c.make());
        EXPECT_EQ(again.code, 0);
        EXPECT_EQ(svc().requests().empty(), c.cachedNextTime);
    }
    auto radio = cases[std::size(cases) - 1].make();
    ASSERT_TRUE(radio->imageUrl);
    auto& cache = *ImageCacheManager::sharedInstance();
    EXPECT_TRUE(cache.imageForUrl(*radio->imageUrl, ImageCacheManager::kTemporaryCache));
    EXPECT_FALSE(cache.imageForUrl(*radio->imageUrl, ImageCacheManager::kPersistentCache)) << "never the persistent cache";
}

TEST_F(ImageLoaderOperationTest, FailuresEachReportOnce) {
    // Two-step without a session: no traffic at all.
    auto noSession = ImageLoaderOperation::initWithSessionID(std::nullopt, std::nullopt, std::nullopt);
    noSession->musicType = 1;
    noSession->keyTitle = std::string("x");
    EXPECT_EQ(run(noSession).code, 73);
    EXPECT_TRUE(svc().requests().empty());

    openSession();
    // A lookup answer with neither path.
    auto nothing = twoStep(5, song(0));
    nothing->keyTitle = std::string("no such song");
    nothing->keyArtist = std::string("nobody");
    EXPECT_EQ(run(nothing).code, 75);
    // A picture that is not found, and one that is no picture.
    EXPECT_EQ(run(ImageLoaderOperation::initWithUrl("pic/c/none_", host())).code, 74);
    kit::HttpRequest sw(url("/xml/switches"));
    sw.method = "POST";
    sw.body = R"({"picture_not_image": true})";
    bool done = false;
    kit::HttpCallbacks cb;
    cb.onFinish = [&] { done = true; };
    auto task = kit::HttpTask::start(sw, cb);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, 10.0));
    auto notImage = twoStep(5, song(2));
    EXPECT_EQ(run(notImage).code, 75);
    auto probe = twoStep(5, song(2));
    sw.body = "{}";
    done = false;
    task = kit::HttpTask::start(sw, cb);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, 10.0));
    svc().clearLog();
    EXPECT_EQ(run(probe).code, 0);
    EXPECT_FALSE(svc().requests().empty()) << "nothing was stored for the body that was no picture";
}

TEST_F(ImageLoaderOperationTest, ATimeOutDetachesTheLateLookup) {
    openSession();
    // The lookup alone goes to this root: a session request still on its way after the
    // session opened takes neither the delay nor the place of the lookup below.
    const std::string lookupRoot = "/lookup/";
    ProtocolSettings::setRootAddress(svc().baseUrl() + lookupRoot);
    fault({.pathPrefix = lookupRoot, .delayMs = 300, .count = 1});
    auto op = twoStep(5, song(3));
    auto requester = std::make_shared<Requester>();
    op->setDelegate(requester);
    kit::OperationQueue queue(6);
    queue.addOperation(op);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !svc().requestsTo(lookupRoot).empty(); }, 10.0));
    clock.advance(ImageLoaderOperation::kStepTimeout);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !requester->results.empty(); }, 10.0));
    EXPECT_EQ(requester->results[0].code, 72);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10.0));
    // The late answer reaches nobody and starts no download.
    kit::RunLoop::main().runFor(0.5);
    EXPECT_EQ(requester->results.size(), 1u);
    EXPECT_TRUE(gets().empty()) << testing::PrintToString(gets());
}

TEST_F(ImageLoaderOperationTest, CancelledOrForgottenRequestersHearNothing) {
    openSession();
    auto requester = std::make_shared<Requester>();
    kit::OperationQueue queue(6);
    auto early = ImageLoaderOperation::initWithUrl(pathOf(singer(1)["picture"].get<std::string>()), host());
    early->setDelegate(requester);
    early->cancel();
    queue.addOperation(early);
    auto cleared = ImageLoaderOperation::initWithUrl(pathOf(singer(2)["picture"].get<std::string>()), host());
    cleared->setDelegate(requester);
    cleared->setDelegate({});
    queue.addOperation(cleared);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10.0));
    kit::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(requester->results.empty());
    EXPECT_TRUE(early->isFinished());
    EXPECT_TRUE(cleared->isFinished());
    EXPECT_EQ(cleared->errorCode(), 0) << "it still fetched and finished";
}

TEST_F(ImageLoaderOperationTest, SixteenCancelledWhileRepliesArriveEndAtOnce) {
    openSession();
    fault({.pathPrefix = "/pic/", .delayMs = 20});
    auto requester = std::make_shared<Requester>();
    {
        kit::OperationQueue queue(16);
        for (int i = 0; i < 16; ++i) {
            auto op = ImageLoaderOperation::initWithUrl(
                pathOf(singer(i % 8)["picture"].get<std::string>()), host());
            op->setDelegate(requester);
            queue.addOperation(op);
        }
        // Some replies have arrived and been posted, others are on their way.
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return svc().requestsTo("/pic/").size() >= 8; }, 10.0));
        queue.cancelAllOperations();
        // Destroyed here, on the main thread, without running the main loop meanwhile.
    }
    const size_t before = requester->results.size();
    kit::RunLoop::main().runFor(0.3);
    EXPECT_EQ(requester->results.size(), before) << "no callback after the cancel";
}

namespace {
// Told on the main thread only.
class DownloadListener : public imageDownloaderDelegate {
public:
    std::vector<std::pair<int, std::shared_ptr<void>>> pictures;
    void imageDidFinished(const std::shared_ptr<kit::ImageData>& image, const std::shared_ptr<void>& para) override {
        EXPECT_TRUE(kit::RunLoop::isMainThread());
        pictures.emplace_back(image ? image->width : 0, para);
    }
};
}  // namespace

TEST_F(ImageLoaderOperationTest, TheSimpleDownloaderWaitsThenHandsOverOnlyPictures) {
    const std::string good = "http://" + host() + "/" + pathOf(singer(0)["picture"].get<std::string>()) + "150.jpg";
    const std::string missing = "http://" + host() + "/pic/c/none_150.jpg";
    auto listener = std::make_shared<DownloadListener>();
    auto para = std::make_shared<int>(7);
    kit::OperationQueue queue(6);
    auto ok = ImageDownloader::initWithURLString(good);
    ok->delPara = para;
    ok->setDelegate(listener);
    auto notFound = ImageDownloader::initWithURLString(missing);
    notFound->setDelegate(listener);
    auto cancelled = ImageDownloader::initWithURLString(good);
    cancelled->setDelegate(listener);
    for (const auto& op : {ok, notFound, cancelled}) queue.addOperation(op);
    // Nothing leaves before the three seconds.
    kit::RunLoop::main().runFor(0.3);
    clock.advance(ImageDownloader::kStartDelay - 0.1);
    kit::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(svc().requests().empty());
    cancelled->cancel();
    // The delays are armed on the workers' own threads, perhaps after a step of the clock: it
    // steps again until both loads have left (far below any request's own time-out).
    for (int i = 0; i < 4 && svc().requests().size() < 2; ++i) {
        clock.advance(ImageDownloader::kStartDelay);
        kit::RunLoop::main().runUntil([&] { return svc().requests().size() >= 2; }, 2.0);
    }
    ASSERT_TRUE(kit::RunLoop::main().runUntil(
        [&] { return ok->isFinished() && notFound->isFinished() && cancelled->isFinished(); }, 10.0));
    kit::RunLoop::main().runFor(0.2);
    ASSERT_EQ(listener->pictures.size(), 1u) << "only the picture that came is handed over";
    EXPECT_GT(listener->pictures[0].first, 0);
    EXPECT_EQ(listener->pictures[0].second, para);
    EXPECT_EQ(svc().requests().size(), 2u) << "the cancelled download sent nothing";
}
