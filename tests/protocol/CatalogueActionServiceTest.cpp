// Search, the home page and music videos end to end, against the local service.
#include <gtest/gtest.h>

#include <set>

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

// Requests go over the wire to the local service, and answers come back as notifications. Switches
// change how the service answers and faults hold its replies back, so both are undone around each
// test. The clock is manual, which lets the time-out tests cross a limit without waiting for it.
class CatalogueActionServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        // The base must be set up first, since the service address used below comes from it. The
        // switches start from their defaults.
        ServiceTest::SetUp();
        resetProtocolSingletons();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        XmlProtocol::of(svc())->setSwitches({});
    }
    void TearDown() override {
        // Held replies are let go before the singletons are reset and the base takes the service
        // down.
        svc().releaseStalls();
        XmlProtocol::of(svc())->setSwitches({});
        resetProtocolSingletons();
        ServiceTest::TearDown();
    }
    // Sends and waits for the one answer on `notification`, running `read` during it.
    int32_t ask(int message, const FacadeRequest* record, const char* notification,
                const std::function<void(const MsgResponseData&)>& read = {}) {
        // -1 stands for "no answer yet". It is also what the caller gets after a time-out, so the
        // comparison with the expected code fails there as well.
        int32_t code = -1;
        // The observer is in place before the message is sent, so an answer posted during the send
        // is not missed.
        auto obs = kit::NotificationCenter::defaultCenter().addObserver(notification, [&](const kit::Notification& n) {
            auto env = n.objectAs<MsgResponseData>();
            // The notification name is shared by whoever asks, so answers meant for another
            // requester are passed over and the wait goes on.
            if (!env || !env->isForDelegate(me)) return;
            code = env->actionCmdId();
            if (read) read(*env);
        });
        LvFacade::sendMessage(message, me, record);
        // Runs the loop until the code changes, for 10 seconds at most; a failure prints the
        // message number.
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] { return code != -1; }, 10.0)) << message;
        return code;
    }
    // Builds a request for the first 30 rows, as indexes are inclusive and the last one is 29. The
    // text is stored as the singer for type 1 and as the keyword for the other types. Passing gt
    // and gl from a row already found narrows the search to what lies under that row.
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

// Walks down the catalogue with one message: type 1 finds the singer, type 2 the albums and type 3
// the songs. Each step down takes gt and the id from the first row of the answer before it, so a
// row with wrong values breaks the next request.
TEST_F(CatalogueActionServiceTest, FromASingerToTheSongsOfAnAlbum) {
    const auto& singer = lirvo::test::testCatalogue()["singers"][0];
    struct Found {
        std::string name, id;
        int gt, count;
    };
    std::vector<Found> found;
    // Replaces the previous rows with plain copies that can be used after the notification is
    // over. An absent name or id becomes an empty string, which then fails a comparison instead of
    // a dereference.
    auto rows = [&](const MsgResponseData& env) {
        found.clear();
        for (const auto& r : env.dataAs<CCmdSearch>()->items())
            found.push_back({r->songName().value_or(""), r->songId().value_or(""), r->gt(), r->albumCount()});
    };
    FacadeRequest bySinger = search(1, singer["name"].get<std::string>());
    ASSERT_EQ(ask(67, &bySinger, kSearchNotification, rows), 67);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, singer["name"].get<std::string>());
    // The count depends on the kind of row: for a singer it is the number of albums, matched by
    // the 2 rows of the next answer.
    EXPECT_EQ(found[0].count, 2) << "the first singer has two albums";

    // The values are copied into the record before the answer clears found, so reading from
    // found[0] here is fine.
    FacadeRequest albums = search(2, std::nullopt, found[0].gt, found[0].id);
    ASSERT_EQ(ask(67, &albums, kSearchNotification, rows), 67);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].count, 4) << "an album row counts its songs";

    FacadeRequest songs = search(3, std::nullopt, found[0].gt, found[0].id);
    ASSERT_EQ(ask(67, &songs, kSearchNotification, rows), 67);
    // Agrees with the count of 4 that the album row announced.
    EXPECT_EQ(found.size(), 4u);

    FacadeRequest keyword = search(0, std::string("月光"));
    ASSERT_EQ(ask(67, &keyword, kSearchNotification, rows), 67);
    // Without this check an empty answer would let the loop below pass without testing anything.
    ASSERT_FALSE(found.empty());
    for (const auto& f : found) EXPECT_NE(f.name.find("月光"), std::string::npos) << f.name;
    FacadeRequest nothing = search(0, std::string("no such song"));
    // A search without a match is reported as 75 and not as a successful empty list.
    EXPECT_EQ(ask(67, &nothing, kSearchNotification), 75);
}

TEST_F(CatalogueActionServiceTest, TheHomePageAndItsAdverts) {
    std::vector<GroupItemInfo> adverts;
    std::vector<int> kinds;
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification, [&](const MsgResponseData& env) {
                  for (const auto& e : env.dataAs<CCmdMusicPage>()->items()) {
                      kinds.push_back(e->kind());
                      // Adverts are gathered from the sub-entries of whichever entry has them,
                      // copied so that they can be used for the list requests further down.
                      for (const auto& s : e->subEntries()) adverts.push_back(s);
                  }
              }),
              5);
    // The order is part of the check, since it is the order in which the page's entries arrive.
    EXPECT_EQ(kinds, (std::vector<int>{16, 2, 1, 3, 4, 5, 6, 8, 9, 7, 10, 0}));
    // Five adverts: a 45-song list, a 12-song list, the 45-video collection, a link, and one of
    // action 1; every picture by full address, one of them missing at the service.
    ASSERT_EQ(adverts.size(), 5u);
    // gts has three values because gt is compared for the three list adverts alone; the i < 3 test
    // below keeps the index inside it.
    const int acts[] = {0, 0, 0, 4, 1}, gts[] = {1, 13, 19};
    int missing = 0;
    for (size_t i = 0; i < adverts.size(); ++i) {
        EXPECT_EQ(adverts[i].act, acts[i]) << i;
        if (i < 3) EXPECT_EQ(adverts[i].gt, gts[i]) << i;
        // Fatal on purpose: the next lines dereference the picture address.
        ASSERT_TRUE(adverts[i].href2Text && adverts[i].info1Text && adverts[i].dirText) << i;
        ASSERT_EQ(adverts[i].href2Text->rfind(svc().baseUrl() + "/pic/ad_", 0), 0u) << *adverts[i].href2Text;
        // Cutting off the base address leaves "/pic/ad_...", and substr(1) drops the slash to give
        // the name the catalogue files go by. An empty result counts as a missing picture.
        const auto path = adverts[i].href2Text->substr(svc().baseUrl().size());
        missing += lirvo::test::catalogueFile(path.substr(1)).empty() ? 1 : 0;
    }
    EXPECT_EQ(missing, 1);
    // The address to open belongs to the link advert, the one with act 4; the first advert, which
    // opens a list, has none.
    EXPECT_EQ(adverts[3].href4Text, svc().baseUrl() + "/i/vip_benefits.html");
    EXPECT_FALSE(adverts[0].href4Text);

    // The song lists open by message 48, paged with their totals.
    struct Case {
        size_t advert;
        int sin, ein;
        size_t rows;
        int sum;
    };
    // Of 45 songs, 0 to 29 gives 30 rows and 30 to 59 gives the remaining 15, yet both pages
    // report the total of 45. The 12-song list fits in one page, so rows and total agree.
    for (const Case& c : {Case{0, 0, 29, 30, 45}, Case{0, 30, 59, 15, 45}, Case{1, 0, 29, 12, 12}}) {
        FacadeListRequest r;
        r.startIndex = c.sin, r.endIndex = c.ein;
        // The advert's own cid, gt and gl go back unchanged; they are what identifies its list.
        r.cid = adverts[c.advert].cid, r.gt = adverts[c.advert].gt, r.gl = adverts[c.advert].glText;
        FacadeRequest record = r;
        size_t rows = 0;
        int sum = 0;
        ASSERT_EQ(ask(48, &record, "HP_k_HP_AD_ListNotification",
                      [&](const MsgResponseData& env) {
                          rows = env.dataAs<CCmdNormalList>()->items().size();
                          sum = env.dataAs<CCmdNormalList>()->total();
                      }),
                  48);
        EXPECT_EQ(rows, c.rows) << c.sin;
        EXPECT_EQ(sum, c.sum);
    }

    XmlProtocol::of(svc())->setSwitches({.emptyLists = true});
    // Starts at 99 so that a 0 afterwards can only have come from the answer.
    size_t entries = 99;
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification,
                  [&](const MsgResponseData& env) { entries = env.dataAs<CCmdMusicPage>()->items().size(); }),
              5);
    EXPECT_EQ(entries, 0u) << "an empty page is still a page";
    XmlProtocol::of(svc())->setSwitches({.brokenFrame = true});
    // A frame that cannot be read ends in 75, unlike the empty page just before, which still
    // answers 5.
    EXPECT_EQ(ask(5, nullptr, kNetMusicNotification), 75);
}

TEST_F(CatalogueActionServiceTest, SeventyThreeRecommendedSongsWithCoversOrElevenOrNone) {
    FacadeListRequest r;
    // Indexes 0 to 72 inclusive make the 73 songs expected below.
    r.endIndex = 72;
    FacadeRequest record = r;
    std::vector<std::string> covers;
    std::optional<std::string> dir;
    ASSERT_EQ(ask(47, &record, "HP_RecommendNotification",
                  [&](const MsgResponseData& env) {
                      const auto* list = env.dataAs<CCmdNormalList>();
                      dir = list->dir();
                      for (const auto& row : list->items()) covers.push_back(row->albumPicUrl().value_or(""));
                  }),
              47);
    ASSERT_EQ(covers.size(), 73u);
    // Covers arrive as relative paths, unlike the adverts, whose pictures carry the full address.
    for (const auto& c : covers) EXPECT_EQ(c.rfind("pic/c/album_", 0), 0u) << c;
    EXPECT_EQ(dir, std::optional<std::string>("14005"));
    // Other requests go to the same path, so the whole record of them is searched. The test sets
    // nothing but the end index; the other values in the matched text are filled in for it.
    bool asked = false;
    for (const auto& req : svc().requestsTo("/"))
        asked = asked || req.body.find("<cid>102</cid><gt>14</gt><gl>5</gl><sin>0</sin><ein>72</ein>") != std::string::npos;
    EXPECT_TRUE(asked);

    // Fewer rows than asked for is still a success: the code stays 47 and the list is simply
    // shorter.
    XmlProtocol::of(svc())->setSwitches({.listLimit = 11});
    size_t rows = 0;
    ASSERT_EQ(ask(47, &record, "HP_RecommendNotification",
                  [&](const MsgResponseData& env) { rows = env.dataAs<CCmdNormalList>()->items().size(); }),
              47);
    EXPECT_EQ(rows, 11u);
    XmlProtocol::of(svc())->setSwitches({.emptyLists = true});
    // No rows at all is 75 here, whereas the home page accepts an empty answer.
    EXPECT_EQ(ask(47, &record, "HP_RecommendNotification"), 75);
}

TEST_F(CatalogueActionServiceTest, NoRecommendedSongsWithinTheTimeOutPost72) {
    FacadeListRequest r;
    r.endIndex = 72;
    FacadeRequest record = r;
    // A completed request comes first so that the stalled one below is the list request itself and
    // not the opening of a session.
    ASSERT_EQ(ask(47, &record, "HP_RecommendNotification"), 47) << "a session first";
    fault({.pathPrefix = "/", .stall = true});
    int32_t code = -1;
    // Observed directly instead of through ask, which would wait for an answer while this test has
    // to move the clock in between.
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("HP_RecommendNotification", [&](const kit::Notification& n) {
        code = n.objectAs<MsgResponseData>()->actionCmdId();
    });
    LvFacade::sendMessage(47, me, &record);
    // The two steps enclose the limit: 14.9 s must still be silent, and 15.1 s must have posted
    // 72.
    clock.advance(14.9);
    // Delivers whatever is already queued, so that -1 really means nothing was posted and not that
    // it was still waiting.
    kit::RunLoop::current().runPending();
    EXPECT_EQ(code, -1);
    clock.advance(0.2);
    EXPECT_EQ(code, 72);
}

TEST_F(CatalogueActionServiceTest, NoHomePageWithinTenSecondsPosts72) {
    ASSERT_EQ(ask(5, nullptr, kNetMusicNotification), 5) << "a session first";
    fault({.pathPrefix = "/", .stall = true});
    int32_t code = -1;
    // Starts as true, so the final false shows that the callback ran and that the time-out
    // envelope carried no data.
    bool holder = true;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver(kNetMusicNotification, [&](const kit::Notification& n) {
        code = n.objectAs<MsgResponseData>()->actionCmdId();
        holder = n.objectAs<MsgResponseData>()->pData() != nullptr;
    });
    LvFacade::sendMessage(5, me, nullptr);
    // The same approach with a shorter limit: silent at 9.9 s, 72 at 10.1 s.
    clock.advance(9.9);
    kit::RunLoop::current().runPending();
    EXPECT_EQ(code, -1);
    clock.advance(0.2);
    EXPECT_EQ(code, 72);
    EXPECT_FALSE(holder);
}

TEST_F(CatalogueActionServiceTest, MusicVideosAndOneOfTheirLists) {
    std::shared_ptr<CCmdMVList> home;
    // Keeps shared ownership of the parsed answer, which the rest of the test goes on reading
    // after the notification has ended.
    auto keep = [&](const MsgResponseData& env) { home = env.objectAs<CCmdMVList>(); };
    // A default record asks for the home page; the list requests below set requestType to 1. Both
    // use message 92 and the same notification.
    FacadeRequest homeRecord = FacadeMVRequest{};
    ASSERT_EQ(ask(92, &homeRecord, kMVHomePageNotification, keep), 92);
    ASSERT_TRUE(home);
    // Three adverts: a video of its own, the list of every video, a link.
    ASSERT_EQ(home->mvADArray().size(), 3u);
    const auto& ads = home->mvADArray();
    EXPECT_EQ(ads[0]->act(), 1);
    EXPECT_EQ(ads[0]->type(), 19);
    EXPECT_TRUE(ads[0]->href6());
    EXPECT_EQ(ads[1]->act(), 0);
    // This gt, together with the advert's gl, opens the list of every video in the first case
    // below.
    EXPECT_EQ(ads[1]->gt(), 19);
    EXPECT_EQ(ads[2]->act(), 4);
    EXPECT_EQ(ads[2]->href4(), svc().baseUrl() + "/i/vip_benefits.html");
    // An absent address turns into an empty string, which cannot begin with the prefix and so
    // fails the check without a crash.
    for (const auto& ad : ads) EXPECT_EQ(ad->href2().value_or("").rfind(svc().baseUrl() + "/pic/ad_", 0), 0u);
    // Thirteen videos with cover addresses, the last without a stream.
    ASSERT_EQ(home->mvItemArray().size(), 13u);
    EXPECT_EQ(home->mvItemArray().size(), lirvo::test::testCatalogue()["musicVideos"].size());
    int withoutStream = 0;
    for (const auto& v : home->mvItemArray()) {
        EXPECT_GT(v->size(), 0);
        EXPECT_GT(v->dur(), 0);
        EXPECT_EQ(v->icon().value_or("").rfind(svc().baseUrl() + "/pic/mv_", 0), 0u);
        // href6 is the stream address, so a video lacking it is counted here.
        withoutStream += v->href6() ? 0 : 1;
    }
    EXPECT_EQ(withoutStream, 1);
    bool sawNull = false;
    // The record set no kivo, and the request is expected to carry the literal text "(null)" in
    // its place.
    for (const auto& r : svc().requestsTo("/"))
        sawNull = sawNull || r.body.find("<kivo>(null)</kivo><cid>129</cid></root>") != std::string::npos;
    EXPECT_TRUE(sawNull);

    // Pages of lists: every video, the 45-video collection, and the empty one.
    struct Case {
        std::string gl;
        int sin, ein;
        size_t videos;
        int sum;
    };
    // Declared outside the loop because the ids must be unique across both pages of the
    // collection.
    std::set<std::string> ids;
    // The last two cases have no rows but still answer 92: "none" has a total of 0, while "all"
    // from 30 on starts past the end of 13 videos and keeps its total of 13.
    for (const Case& c : {Case{*ads[1]->gl(), 0, 29, 13, 13}, Case{"hot45", 0, 29, 30, 45}, Case{"hot45", 30, 59, 15, 45},
                          Case{"none", 0, 29, 0, 0}, Case{"all", 30, 59, 0, 13}}) {
        SCOPED_TRACE(c.gl + " " + std::to_string(c.sin));
        FacadeMVRequest r;
        r.requestType = 1;
        r.cid = 129, r.gt = 19, r.gl = c.gl;
        r.startIndex = c.sin, r.endIndex = c.ein;
        FacadeRequest record = r;
        std::shared_ptr<CCmdMVList> list;
        ASSERT_EQ(ask(92, &record, kMVHomePageNotification, [&](const MsgResponseData& env) { list = env.objectAs<CCmdMVList>(); }),
                  92);
        EXPECT_TRUE(list->mvADArray().empty());
        EXPECT_EQ(list->mvItemArray().size(), c.videos);
        EXPECT_EQ(list->sum(), c.sum);
        if (c.gl == "hot45")
            for (const auto& v : list->mvItemArray()) EXPECT_TRUE(ids.insert(*v->gl()).second) << "an id of its own";
    }
    EXPECT_EQ(ids.size(), 45u);
    XmlProtocol::of(svc())->setSwitches({.emptyLists = true});
    // For the home page an answer with nothing in it is 75, unlike the empty list pages above.
    EXPECT_EQ(ask(92, &homeRecord, kMVHomePageNotification), 75);
}
