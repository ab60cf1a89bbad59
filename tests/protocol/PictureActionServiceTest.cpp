// The picture requests (messages 63, 7 and 8) end to end, against the local service.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "LvUtils/PictureSizes.h"
#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "kit/core/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "player/ImageCacheManager.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/ProtocolFixture.h"
#include "service/PictureReplies.h"
#include "service/XmlProtocol.h"
#include "support/HugePicture.h"
#include "support/ServiceFixture.h"

using lirvo::service::XmlProtocol;
using nlohmann::json;

namespace {
// What the requester learnt from one posting.
struct Answer {
    // The -1 values mark an Answer that no posting filled in; answer() returns one like that when
    // its wait runs out.
    int32_t code = -1;
    int32_t cmdId = -1;
    // Tells whether the posting carried a data object at all. A width of 0 beside it means that
    // the object held no picture.
    bool holder = false;
    int width = 0;
};
}  // namespace

// Each test sends a facade message, then turns the run loop and moves a manual clock until the
// observer set up by send() has stored an Answer. Time passes for the code under test only when a
// test moves the clock, so delays and time-outs are reached without real waiting.
class PictureActionServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The shared objects are dropped before the database is created and the root address set,
        // since doing it afterwards would throw that work away.
        reset();
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        switches(R"({})");
        // Comes last, so that the request made by switches() does not count in tests that expect
        // an empty log.
        svc().clearLog();
    }
    void TearDown() override {
        svc().releaseStalls();
        // Goes out as a request to the service, so it has to come before the base class's
        // TearDown.
        switches(R"({})");
        reset();
        ServiceTest::TearDown();
    }
    void reset() {
        resetProtocolSingletons();
        CMusicDB::resetSharedForTesting();
        FileManager::resetSharedForTesting();
        ImageCacheManager::resetForTesting();
        // Work already queued on the main loop runs now and cannot spill over into the next test.
        kit::RunLoop::main().runPending();
    }
    // The service's switches, through its own endpoint (they reach the picture routes too).
    void switches(const std::string& body) {
        kit::HttpRequest req(url("/xml/switches"));
        req.method = "POST";
        req.body = body;
        bool done = false;
        kit::HttpCallbacks cb;
        cb.onFinish = [&] { done = true; };
        cb.onFail = [&](const kit::HttpError&) { done = true; };
        auto task = kit::HttpTask::start(req, cb);
        // The callbacks need a running loop, so the wait has to turn it. Success and failure both
        // end the wait.
        ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return done; }, 10.0));
    }
    // Sends and keeps every answer on `notification` for this requester.
    void send(int message, FacadeRequest record, const char* notification) {
        // Registered before the message is sent, so a posting made during the call itself is
        // caught too. There is one obs, so each send puts a new observation in place of the last.
        obs = kit::NotificationCenter::defaultCenter().addObserver(notification, [this](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            // The notification goes out to all its observers; postings addressed to another
            // requester are dropped here.
            if (!env || !env->isForDelegate(me)) return;
            Answer a{env->actionCmdId(), env->cmdId(), env->pData() != nullptr, 0};
            // The data is one of three unrelated types depending on the message, so each is tried
            // and tested for null. If none of them holds a picture, width stays 0.
            if (auto* c = env->dataAs<CCmdAlbum>(); c && c->picture()) a.width = c->picture()->width;
            if (auto* c = env->dataAs<CCmdADPic>(); c && c->picture()) a.width = c->picture()->width;
            if (auto* c = env->dataAs<CCmdHeaderIcon>(); c && c->picture()) a.width = c->picture()->width;
            answers.push_back(a);
        });
        // The record is this function's own copy and ends with it, so the pointer holds no longer
        // than this call.
        LvFacade::sendMessage(message, me, &record);
    }
    // Runs the loop, moving the clock in small steps (well short of any time-out), until an
    // answer came.
    Answer answer() {
        // Each pass without an answer moves the clock by 0.02, so a delay of 0.1 falls due after
        // about five passes. Steps this small let the loop deliver network results before a
        // time-out is reached.
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] {
            if (!answers.empty()) return true;
            clock.advance(0.02);
            return false;
        }, 10.0));
        // Gives the first answer and leaves it in the list. A test that sends again must clear
        // answers first, or the next call returns the old one at once.
        return answers.empty() ? Answer{} : answers.front();
    }
    // Lets the loop run with the clock moved by `seconds`.
    void settle(double seconds = 0.5) {
        // The first run lets waiting work set its timers, the clock then makes them due, and the
        // second run fires them. Tests use this to give an unwanted posting the chance to show up.
        kit::RunLoop::current().runFor(0.05);
        clock.advance(seconds);
        kit::RunLoop::current().runFor(0.05);
    }
    std::vector<std::string> picturePaths() {
        std::vector<std::string> paths;
        for (const auto& r : svc().requests())
            if (r.method == "GET") paths.push_back(r.path);
        return paths;
    }
    // Leaves pictureUrl unset, so the picture has to come from a cache or from an address found by
    // lookup.
    static FacadePictureRequest byName(int kind, const json& song) {
        FacadePictureRequest r;
        r.kind = kind;
        r.musicId = std::to_string(song["id"].get<int64_t>());
        r.songName = song["name"].get<std::string>();
        r.singerName = song["singer"].get<std::string>();
        r.albumName = song["album"].get<std::string>();
        return r;
    }
    // A square of w * w * 4 bytes, 1600 for a side of 20. The side doubles as a mark: a test knows
    // its stored picture again by the width in the answer.
    static std::shared_ptr<kit::ImageData> picture(int w) {
        auto p = std::make_shared<kit::ImageData>();
        p->width = w;
        p->height = w;
        p->rgba.assign(static_cast<size_t>(w * w * 4), 0x7f);
        return p;
    }
    // Gives the path without its size ending; the lookup test adds 150.jpg to it.
    static std::string pathOf(const std::string& picture) { return "/" + lirvo::service::sizedPicturePath(picture); }
    static const json& song(int i) { return lirvo::test::testCatalogue()["songs"][i]; }

    testsupport::TempHome home;
    kit::ManualClock clock;
    std::shared_ptr<int> me = std::make_shared<int>(1);
    std::vector<Answer> answers;
    // Declared last and so destroyed first, before the answers list that its callback writes to.
    kit::Observation obs;
};

TEST_F(PictureActionServiceTest, ACachedDownloadPictureIsPostedABeatLaterWithoutRequest) {
    FacadePictureRequest r = byName(CActionAlbumImage::kKindDownloaded, song(0));
    CCmdAlbum stored;
    // A downloaded song is stored and found by its music id; the tests for local songs use the
    // song and singer names instead.
    stored.setKind(CActionAlbumImage::kKindDownloaded);
    stored.setMusicId(r.musicId);
    CMusicDB::SharedInstance()->SaveAlbumImage(picture(20), &stored, "DownloadMusicTable");

    send(63, r, kAlbumNotification);
    // Turns the loop without moving the clock, so a posting seen now could not have waited for its
    // delay.
    kit::RunLoop::current().runFor(0.05);
    EXPECT_TRUE(answers.empty()) << "not before 0.1 s";
    clock.advance(0.1);
    Answer a = answer();
    EXPECT_EQ(a.code, 63);
    // The posting carries two numbers: 63 names the action that was asked for, while this one is
    // the command's own id.
    EXPECT_EQ(a.cmdId, 3);
    EXPECT_EQ(a.width, 20);
    EXPECT_TRUE(svc().requests().empty());
}

TEST_F(PictureActionServiceTest, CacheOnlyAnswersSynchronouslyAndPostsNothing) {
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        // The two passes use different songs, since the picture stored in the first would
        // otherwise be found in the second.
        FacadePictureRequest r = byName(CActionAlbumImage::kKindLocal, song(stored ? 1 : 2));
        if (stored) {
            CCmdAlbum c;
            c.setKind(CActionAlbumImage::kKindLocal);
            c.setSongName(r.songName);
            c.setSingerName(r.singerName);
            CMusicDB::SharedInstance()->SaveAlbumImage(picture(12), &c, "LocalMusicTable");
        }
        r.cacheOnly = true;
        // An optional tells a callback that never ran from one that ran and reported nothing
        // found.
        std::optional<bool> found;
        r.syncCallBack = [&](CCmdAlbum& c) { found = c.found(); };
        answers.clear();
        send(63, r, kAlbumNotification);
        ASSERT_TRUE(found.has_value()) << "answered before the facade call returned";
        EXPECT_EQ(*found, stored);
        // By now the callback has answered; what remains is to show that no posting follows it
        // later.
        settle();
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
    }
    EXPECT_TRUE(svc().requests().empty());
}

TEST_F(PictureActionServiceTest, TheLookupLeadsToThePictureHost) {
    const json& s = song(3);
    // Looks up the singer's picture by name, because the song's own record is only used here for
    // its cover and singer.
    const std::string singerPicture = [&] {
        for (const auto& g : lirvo::test::testCatalogue()["singers"])
            if (g["name"] == s["singer"]) return g["picture"].get<std::string>();
        return std::string();
    }();
    struct Case {
        const char* name;
        FacadePictureRequest record;
        int code;
        std::string path;  // the picture GET, "" for none
    };
    // A song the service does not know, by a singer it does, leaves the singer's picture as the
    // only one to offer.
    FacadePictureRequest unknownSong;
    unknownSong.kind = 3;
    unknownSong.songName = std::string("没有这首歌");
    unknownSong.singerName = s["singer"].get<std::string>();
    FacadePictureRequest nobody;
    nobody.kind = 3;
    nobody.songName = std::string("nothing");
    nobody.singerName = std::string("nobody");
    // The size ending is part of the expected path, so the cases check the address that was built
    // as well as the host. With no picture on offer the answer is 75.
    const Case cases[] = {
        {"href1", byName(3, s), 63, pathOf(s["cover"].get<std::string>()) + "150.jpg"},
        {"only href2", unknownSong, 63, pathOf(singerPicture) + "150.jpg"},
        {"neither", nobody, 75, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc().clearLog();
        answers.clear();
        send(63, c.record, kAlbumNotification);
        EXPECT_EQ(answer().code, c.code);
        auto lookups = svc().requestsTo("/");
        bool sawLookup = false;
        // Other requests may go to the same path, so it is enough that one body carries this id.
        for (const auto& l : lookups) sawLookup |= l.body.find("<cid>112</cid>") != std::string::npos;
        EXPECT_TRUE(sawLookup);
        auto gets = picturePaths();
        // An answer of 75 must come from the lookup alone, without a try at a picture address.
        if (c.path.empty()) {
            EXPECT_TRUE(gets.empty());
        } else {
            ASSERT_EQ(gets.size(), 1u);
            EXPECT_EQ(gets[0], c.path);
            EXPECT_GT(answers.front().width, 0);
        }
    }
}

TEST_F(PictureActionServiceTest, ARadioPictureIsFetchedUnchangedAndKeptAsTemporary) {
    const std::string address = url("/pic/radio_501.png");
    FacadePictureRequest r;
    r.kind = 3;
    r.listType = CActionAlbumImage::kListRadio;
    r.pictureUrl = address;
    send(63, r, kAlbumNotification);
    EXPECT_EQ(answer().code, 63);
    // The path is the one given, with no size ending added, unlike pictures that were found by
    // lookup.
    EXPECT_EQ(picturePaths(), std::vector<std::string>{"/pic/radio_501.png"});
    // The pair of checks pins down which cache was used; finding the picture in the persistent one
    // would be wrong for a radio picture.
    EXPECT_TRUE(ImageCacheManager::sharedInstance()->imageForUrl(address, ImageCacheManager::kTemporaryCache));
    EXPECT_FALSE(ImageCacheManager::sharedInstance()->imageForUrl(address, ImageCacheManager::kPersistentCache));

    // Asked again, the image cache answers.
    svc().clearLog();
    // The first answer is still in the list and would otherwise pass for the second.
    answers.clear();
    send(63, r, kAlbumNotification);
    EXPECT_EQ(answer().code, 63);
    EXPECT_TRUE(svc().requests().empty());
}

TEST_F(PictureActionServiceTest, AMusicVideoCoverIsAskedByItsFullAddressAfterThePictureHost) {
    // The picture host comes with the session, which a lookup opens first.
    send(63, byName(3, song(3)), kAlbumNotification);
    // An assertion and not an expectation, because the rest of the test means nothing if the
    // session did not open.
    ASSERT_EQ(answer().code, 63);
    answers.clear();
    svc().clearLog();
    const std::string address = url("/pic/mv_601.png");
    FacadePictureRequest r;
    r.kind = 3;
    r.listType = CActionAlbumImage::kListMusicVideo;
    r.pictureUrl = address;
    send(63, r, kAlbumNotification);
    EXPECT_EQ(answer().code, 63);
    size_t gets = 0;
    // The whole address, scheme and host included, becomes the path on the picture host, after its
    // slash.
    for (const auto& req : svc().requests()) gets += req.method == "GET" && req.path == "/" + address ? 1 : 0;
    EXPECT_EQ(gets, 1u);
    EXPECT_GT(answers.front().width, 0);
    // Only catalogue pictures of this service are served so.
    struct Case {
        const char* path;
        std::optional<std::string> name;
    };
    // The accepted path yields the bare name, without folder or suffix. The four refused ones
    // climb upwards with dots, name another host or lie outside the pic folder.
    for (const Case& c : {Case{"/http://127.0.0.1:9/pic/mv_601.png", "mv_601"}, Case{"/http://127.0.0.1:1/../../etc/passwd", {}},
                          Case{"/http://127.0.0.1:9/pic/../catalogue.png", {}}, Case{"/http://example.com/pic/mv_601.png", {}},
                          Case{"/http://127.0.0.1:9/music/1000001.mp3", {}}})
        EXPECT_EQ(lirvo::service::coverOfAddressPath(c.path), c.name) << c.path;
}

TEST_F(PictureActionServiceTest, APictureAheadOfADownloadIsOnlyStored) {
    FacadePictureRequest r = byName(CActionAlbumImage::kKindAheadOfDownload, song(4));
    send(63, r, kAlbumNotification);
    // Nothing will be posted, so answer() cannot serve as the wait; the facade's list running
    // empty marks the end. The clock stands still meanwhile, so the message does not leave because
    // of a time-out.
    ASSERT_TRUE(kit::RunLoop::current().runUntil([] { return LvFacade::SharedInstance().messages().empty(); }, 10.0));
    settle();
    EXPECT_TRUE(answers.empty());
    CCmdAlbum probe;
    probe.setMusicId(r.musicId);
    // Probes with the kind for downloaded songs and not the one that was sent, since that is the
    // kind a finished download asks with.
    probe.setKind(CActionAlbumImage::kKindDownloaded);
    CMusicDB::SharedInstance()->RequestAlbumImage(&probe);
    EXPECT_TRUE(probe.found()) << "kept in the download table";
}

TEST_F(PictureActionServiceTest, ABodyThatIsNoPictureIsNeitherSuccessNorStored) {
    switches(R"({"picture_not_image": true})");
    svc().clearLog();
    FacadePictureRequest r = byName(CActionAlbumImage::kKindLocal, song(5));
    send(63, r, kAlbumNotification);
    Answer a = answer();
    EXPECT_EQ(a.code, 75);
    // The single GET shows that the 75 comes from the body that arrived, and that the load is not
    // tried again.
    EXPECT_EQ(picturePaths().size(), 1u);
    CCmdAlbum probe;
    probe.setKind(CActionAlbumImage::kKindLocal);
    probe.setSongName(r.songName);
    probe.setSingerName(r.singerName);
    CMusicDB::SharedInstance()->RequestAlbumImage(&probe);
    // Probed by the same kind and names that a stored picture would have been filed under.
    EXPECT_FALSE(probe.found());
}

TEST_F(PictureActionServiceTest, AdvertsAndFaceIcons) {
    struct Case {
        const char* name;
        int message;
        FacadeRequest record;
        const char* notification;
        lirvo::service::Fault fault;  // empty prefix: none
        int code;
        bool holder;
    };
    // The first field tells how to read the second: 0 goes with a full address, 1 with a path.
    FacadeADPicRequest fullAd{0, url("/pic/ad_701.png")};
    FacadeADPicRequest pathAd{1, std::string("pic/ad_702.png")};
    FacadeFaceIconRequest icon{url("/pic/singer_3001.png"), std::string("10001")};
    const Case cases[] = {
        {"advert, full address", 7, fullAd, kADPicNotification, {}, 7, true},
        {"advert, path", 7, pathAd, kADPicNotification, {}, 7, true},
        {"face icon", 8, icon, kIconNotification, {}, 8, true},
        {"face icon not found", 8, icon, kIconNotification, {.pathPrefix = "/pic/", .status = 404}, 72, false},
        {"advert never answered", 7, fullAd, kADPicNotification, {.pathPrefix = "/pic/", .stall = true}, 72, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc().clearFaults();
        // Each case starts without the faults and held connections of the one before, or a stall
        // would reach into the next case.
        svc().releaseStalls();
        if (!c.fault.pathPrefix.empty()) fault(c.fault);
        answers.clear();
        svc().clearLog();
        send(c.message, c.record, c.notification);
        if (c.code == 72) {
            // The load must have reached the service before the clock jumps. Otherwise the
            // time-out could strike before anything was loaded, and the case would say nothing
            // about a failed load.
            ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return !picturePaths().empty(); }, 10.0));
            kit::RunLoop::current().runFor(0.1);
            EXPECT_TRUE(answers.empty()) << "a failed load waits for the time-out";
            // Covers in one step what answer() would need 750 steps of 0.02 for. A 404 and a reply
            // that never comes both end in the same 72.
            clock.advance(15.0);
        }
        Answer a = answer();
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.holder, c.holder);
        if (c.holder) {
            EXPECT_GT(a.width, 0);
        }
    }
}

TEST_F(PictureActionServiceTest, WithoutSessionAdvertsAnswer73AndLeave) {
    XmlProtocol::of(svc())->setSwitches({.forbidden = true});
    FacadeADPicRequest ad{0, url("/pic/ad_701.png")};
    send(7, ad, kADPicNotification);
    Answer a = answer();
    // Without a session the code is 73, apart from the 72 of a load that failed, and it arrives
    // without a data object.
    EXPECT_EQ(a.code, 73);
    EXPECT_FALSE(a.holder);
    // A refused message must leave the facade's list as an answered one does.
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
    XmlProtocol::of(svc())->setSwitches({});
}

// A picture is read at most at the size it shows; one whose header declares more pixels than
// any real picture has is refused unread (it would cost seconds to read), and shows its
// placeholder.
TEST(PictureOfBody, APictureIsReadAtItsShownSizeAndAHugeOneIsRefused) {
    struct Case {
        uint32_t width, height;
        bool read;
    };
    // Ties the table to the limit of 16777216 pixels. A picture of 4096 x 4097 has 16781312, just
    // 4096 too many; if the constant changes, the build stops here until the sizes below are
    // chosen again.
    static_assert(int64_t(4096) * 4096 == kMaxPictureSourcePixels);
    const Case cases[] = {
        {1200, 1200, true},
        {8192, 8192, false},
        {4096, 4097, false},  // one row past the bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto picture = pictureOfBody(testsupport::blankPng(c.width, c.height), kLargestCoverSide);
        // The PNG really has the size named, so a refusal rests on its dimensions and not on
        // damaged data.
        ASSERT_EQ(bool(picture), c.read);
        if (!picture) continue;
        // The source is square, so both sides come out at the side asked for, whatever the 1200 of
        // the original.
        EXPECT_EQ(picture->width, kLargestCoverSide);
        EXPECT_EQ(picture->height, kLargestCoverSide);
    }
    // At four bytes a pixel, 8192 x 8192 takes 256 MB, so reading the refused picture in full
    // would use up nearly the whole allowance.
    EXPECT_LT(testsupport::peakMegabytes(), 300);
    // A body that is no picture at all gives an empty result, the same as one that is too large.
    EXPECT_FALSE(pictureOfBody(std::string("not a picture"), kLargestCoverSide));
}
