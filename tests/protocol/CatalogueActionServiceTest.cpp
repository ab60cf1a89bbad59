// Search, the home page and music videos end to end, against the local service.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdMVList.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "kit/core/RunLoop.h"
#include "protocol/CActionMV.h"
#include "protocol/CActionSearch.h"
#include "protocol/CNetMusicPage.h"
#include "protocol/ProtocolFixture.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"

using lirvo::service::XmlProtocol;

class CatalogueActionServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        XmlProtocol::of(svc())->setSwitches({});
    }
    void TearDown() override {
        svc().releaseStalls();
        XmlProtocol::of(svc())->setSwitches({});
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    // Sends and waits for the one answer on `notification`, running `read` during it.
    int32_t ask(int message, const FacadeRequest* record, const char* notification,
                const std::function<void(const MsgResponseData&)>& read = {}) {
        int32_t code = -1;
        auto obs = kit::NotificationCenter::defaultCenter().addObserver(notification, [&](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            if (!env || !env->isForDelegate(me)) return;
            code = env->actionCmdId();
            if (read) read(*env);
        });
        LvFacade::sendMessage(message, me, record);
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] { return code != -1; }, 10.0)) << message;
        return code;
    }
    static FacadeRequest search(int type, std::optional<std::string> text, int gt = 0, std::optional<std::string> gl = {}) {
        FacadeSearchRequest r;
        r.endIndex = 29;
        r.searchType = type;
        (type == 1 ? r.singer : r.keyword) = std::move(text);
        r.gt = gt;
        r.gl = std::move(gl);
        return r;
    }

    testsupport::TempHome home;
    kit::ManualClock clock;
    std::shared_ptr<int> me = std::make_shared<int>(1);
};

TEST_F(CatalogueActionServiceTest, FromASingerToTheSongsOfAnAlbum) {
    const auto& singer = lirvo::test::testCatalogue()["singers"][0];
    struct Found {
        std::string name, id;
        int gt, count;
    };
    std::vector<Found> found;
    auto rows = [&](const MsgResponseData& env) {
        found.clear();
        for (const auto& r : env.dataAs<CCmdSearch>()->items())
            found.push_back({r->songName().value_or(""), r->songId().value_or(""), r->gt(), r->albumCount()});
    };
    FacadeRequest bySinger = search(1, singer["name"].get<std::string>());
    ASSERT_EQ(ask(67, &bySinger, kSearchNotification, rows), 67);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, singer["name"].get<std::string>());
    EXPECT_EQ(found[0].count, 2) << "the first singer has two albums";

    FacadeRequest albums = search(2, std::nullopt, found[0].gt, found[0].id);
    ASSERT_EQ(ask(67, &albums, kSearchNotification, rows), 67);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].count, 4) << "an album row counts its songs";

    FacadeRequest songs = search(3, std::nullopt, found[0].gt, found[0].id);
    ASSERT_EQ(ask(67, &songs, kSearchNotification, rows), 67);
    EXPECT_EQ(found.size(), 4u);

    FacadeRequest keyword = search(0, std::string("月光"));
    ASSERT_EQ(ask(67, &keyword, kSearchNotification, rows), 67);
    ASSERT_FALSE(found.empty());
    for (const auto& f : found) EXPECT_NE(f.name.find("月光"), std::string::npos) << f.name;
    FacadeRequest nothing = search(0, std::string("no such song"));
    EXPECT_EQ(ask(67, &nothing, kSearchNotification), 75);
}

TEST_F(CatalogueActionServiceTest, TheHomePageAndItsAdverts) {
    std::vector<FacadeListRequest> adverts;
    std::vector<int> kinds;
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification, [&](const MsgResponseData& env) {
                  for (const auto& e : env.dataAs<CCmdMusicPage>()->items()) {
                      kinds.push_back(e->kind());
                      for (const auto& s : e->subEntries()) {
                          FacadeListRequest r;
                          r.endIndex = 29;
                          r.cid = s.cid, r.gt = s.gt, r.gl = s.glText;
                          adverts.push_back(r);
                      }
                  }
              }),
              5);
    EXPECT_EQ(kinds, (std::vector<int>{16, 2, 1, 3, 4, 5, 6, 8, 9, 7, 10, 0}));
    ASSERT_EQ(adverts.size(), lirvo::test::testCatalogue()["adverts"].size());
    // An advert opens its songs.
    FacadeRequest record = adverts[0];
    size_t rows = 0;
    ASSERT_EQ(ask(48, &record, "HP_k_HP_AD_ListNotification",
                  [&](const MsgResponseData& env) { rows = env.dataAs<CCmdNormalList>()->items().size(); }),
              48);
    EXPECT_GT(rows, 0u);

    XmlProtocol::of(svc())->setSwitches({.emptyLists = true});
    size_t entries = 99;
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification,
                  [&](const MsgResponseData& env) { entries = env.dataAs<CCmdMusicPage>()->items().size(); }),
              5);
    EXPECT_EQ(entries, 0u) << "an empty page is still a page";
    XmlProtocol::of(svc())->setSwitches({.brokenFrame = true});
    EXPECT_EQ(ask(5, nullptr, kNetMusicNotification), 75);
}

TEST_F(CatalogueActionServiceTest, NoHomePageWithinTenSecondsPosts72) {
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification), 5) << "a session first";
    fault({.pathPrefix = "/", .stall = true});
    int32_t code = -1;
    bool holder = true;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver(kNetMusicNotification, [&](const kit::Notification& n) {
        code = n.objectAs<MsgResponseData>()->actionCmdId();
        holder = n.objectAs<MsgResponseData>()->pData() != nullptr;
    });
    LvFacade::sendMessage(5, me, nullptr);
    clock.advance(9.9);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(code, -1);
    clock.advance(0.2);
    EXPECT_EQ(code, 72);
    EXPECT_FALSE(holder);
}

TEST_F(CatalogueActionServiceTest, MusicVideosAndOneOfTheirLists) {
    std::shared_ptr<CCmdMVList> home;
    auto keep = [&](const MsgResponseData& env) { home = env.objectAs<CCmdMVList>(); };
    FacadeRequest homeRecord = FacadeMVRequest{};
    ASSERT_EQ(ask(92, &homeRecord, kMVHomePageNotification, keep), 92);
    ASSERT_TRUE(home);
    ASSERT_EQ(home->mvADArray().size(), 3u);
    EXPECT_EQ(home->mvItemArray().size(), lirvo::test::testCatalogue()["musicVideos"].size());
    for (const auto& v : home->mvItemArray()) {
        EXPECT_GT(v->size(), 0);
        EXPECT_GT(v->dur(), 0);
        EXPECT_TRUE(v->href6());
    }
    bool sawNull = false;
    for (const auto& r : svc().requestsTo("/"))
        sawNull = sawNull || r.body.find("<kivo>(null)</kivo><cid>129</cid></root>") != std::string::npos;
    EXPECT_TRUE(sawNull);

    // Each advert opens a list; together they hold every video once.
    size_t listed = 0;
    for (const auto& ad : std::vector<std::shared_ptr<MVItem>>(home->mvADArray().begin() + 1, home->mvADArray().end())) {
        FacadeMVRequest r;
        r.requestType = 1;
        r.cid = ad->cid(), r.gt = ad->gt(), r.gl = ad->gl();
        r.endIndex = 29;
        FacadeRequest record = r;
        std::shared_ptr<CCmdMVList> list;
        ASSERT_EQ(ask(92, &record, kMVHomePageNotification, [&](const MsgResponseData& env) { list = env.objectAs<CCmdMVList>(); }),
                  92);
        EXPECT_TRUE(list->mvADArray().empty());
        EXPECT_EQ(list->sum(), static_cast<int>(list->mvItemArray().size()));
        listed += list->mvItemArray().size();
    }
    EXPECT_EQ(listed, home->mvItemArray().size());

    FacadeMVRequest past;
    past.requestType = 1;
    past.cid = 129, past.gt = 19, past.gl = std::string("all");
    past.startIndex = 30, past.endIndex = 59;
    FacadeRequest pastRecord = past;
    size_t videos = 99;
    ASSERT_EQ(ask(92, &pastRecord, kMVHomePageNotification,
                  [&](const MsgResponseData& env) { videos = env.objectAs<CCmdMVList>()->mvItemArray().size(); }),
              92);
    EXPECT_EQ(videos, 0u);
    XmlProtocol::of(svc())->setSwitches({.emptyLists = true});
    EXPECT_EQ(ask(92, &homeRecord, kMVHomePageNotification), 75);
}
