/*
 * Feeds XML requests to the service's protocol object and reads the answers with the application's
 * own parsers, so both ends of the format are checked together. Most tests call the protocol
 * object directly through list() or answer(); the last two go over HTTP with send() and post(),
 * which need this thread's run loop to turn. Switches change the shared protocol object, whichever
 * way they are set. Rows of one list supply the cid, gt and gl of the next request, and each
 * list() call discards the previous parser, so rows needed later have to be copied first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Utils/Parser/CParseXMLCfg.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "kit/core/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"

using lirvo::service::XmlProtocol;
using lirvo::service::XmlSwitches;

namespace {
// With ranged false the sin and ein elements are left out, so the numbers passed for them have no
// effect. The gl text is inserted without escaping.
std::string listBody(int cid, int gt, const std::string& gl, int sin, int ein, bool ranged = true) {
    std::string b = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u</uid><sid>S</sid><v>171</v><kivo>(null)</kivo>"
                    "<cid>" + std::to_string(cid) + "</cid><gt>" + std::to_string(gt) + "</gt><gl>" + gl + "</gl>";
    if (ranged) b += "<sin>" + std::to_string(sin) + "</sin><ein>" + std::to_string(ein) + "</ein>";
    return b + "</root>";
}

// Carries a placeholder uid and an empty sid, so the session tests can tell values made by the
// service from values merely echoed.
const char* kSessionBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><uid>UnknownUserId</uid><udid>(null)</udid><sid></sid>"
    "<v>171</v><cid>100</cid><eno>5A3C9E1F7B2D4A6C8E0F1A3B5C7D9E2F</eno><mt>aVBhZA==</mt></root>";
}  // namespace

class XmlProtocolTest : public lirvo::test::XmlServiceTest {
protected:
    // The returned reference points into the parser member, which the next call replaces. Finish
    // with the result, or copy the rows, before calling again. A reply that does not parse is
    // reported but does not stop the test.
    CParseXMLSearch& list(int cid, int gt, const std::string& gl, int sin, int ein, bool ranged = true) {
        parser = std::make_unique<CParseXMLSearch>();
        EXPECT_TRUE(parser->Parse(xml->answer(listBody(cid, gt, gl, sin, ein, ranged))));
        return *parser;
    }
    std::unique_ptr<CParseXMLSearch> parser;

    // An exchange with the service over HTTP, on this thread's loop: its reply body.
    struct Exchange {
        // Held with the results, so whoever keeps the exchange also keeps its task.
        std::shared_ptr<kit::HttpTask> task;
        // Stays 0 until a response head arrives, which is how the held video test tells that
        // nothing was answered.
        int status = 0;
        std::string reply;
        bool done = false;
    };
    // Returns at once with the request under way. The callbacks share ownership of the exchange,
    // so they write to a live object even if the caller has let go of it. Nothing arrives until
    // the loop is run.
    std::shared_ptr<Exchange> send(const std::string& method, const std::string& path, const std::string& body = {}) {
        auto x = std::make_shared<Exchange>();
        kit::HttpRequest req(url(path));
        req.method = method;
        if (method == "POST") req.headers.set("Content-Type", "text/plain");
        req.body = body;
        kit::HttpCallbacks cb;
        cb.onResponse = [x](const kit::HttpResponseHead& h) { x->status = h.status; };
        cb.onData = [x](std::string_view chunk) { x->reply.append(chunk); };
        cb.onFinish = [x] { x->done = true; };
        // A failure also counts as done, so waiting ends early and the status shows whether a
        // response came.
        cb.onFail = [x](const kit::HttpError&) { x->done = true; };
        x->task = kit::HttpTask::start(req, cb);
        return x;
    }
    std::string post(const std::string& path, const std::string& body, int& status) {
        auto x = send("POST", path, body);
        EXPECT_TRUE(kit::RunLoop::current().runUntil([&] { return x->done; }, 30.0));
        // Copied in every case, so a request that got no response gives 0 and not the status of an
        // earlier call.
        status = x->status;
        return x->reply;
    }
};

TEST_F(XmlProtocolTest, SessionNamesTheServicesOwnPictureHost) {
    CParseXMLCfg cfg;
    ASSERT_TRUE(cfg.Parse(xml->answer(kSessionBody)));
    ASSERT_TRUE(cfg.uid && cfg.sid);
    EXPECT_NE(*cfg.uid, "UnknownUserId");
    EXPECT_NE(*cfg.sid, "FORBIDDEN");
    EXPECT_EQ(cfg.pds, "127.0.0.1:" + std::to_string(svc().port()));

    CParseXMLCfg again;
    ASSERT_TRUE(again.Parse(xml->answer(kSessionBody)));
    // Compares two answers to the very same body, so the difference cannot come from the request.
    EXPECT_NE(again.sid, cfg.sid) << "every session request gets a session of its own";
}

TEST_F(XmlProtocolTest, SessionSwitches) {
    // The designated initializer leaves the other switches at their defaults, so each step below
    // tries one switch alone.
    xml->setSwitches(XmlSwitches{.forbidden = true});
    CParseXMLCfg forbidden;
    ASSERT_TRUE(forbidden.Parse(xml->answer(kSessionBody)));
    EXPECT_EQ(forbidden.sid, "FORBIDDEN");

    xml->setSwitches(XmlSwitches{.noSid = true});
    CParseXMLCfg noSid;
    ASSERT_TRUE(noSid.Parse(xml->answer(kSessionBody)));
    // Only the sid disappears; the reply still parses and still has a uid.
    EXPECT_FALSE(noSid.sid);
    EXPECT_TRUE(noSid.uid);

    xml->setSwitches(XmlSwitches{.brokenFrame = true});
    CParseXMLCfg broken;
    // Here Parse itself fails, whereas the two switches above give replies that are well formed.
    EXPECT_FALSE(broken.Parse(xml->answer(kSessionBody)));
}

TEST_F(XmlProtocolTest, FifteenChartsOfDifferentLengths) {
    // Each pair is the gt and gl of one chart.
    const int charts[][2] = {{9, 5},    {9, 0},    {9, 1},    {9, 2},    {9, 3},    {10, 123}, {10, 112}, {10, 113},
                             {10, 108}, {10, 107}, {10, 102}, {10, 104}, {10, 117}, {10, 105}, {10, 106}};
    std::set<int> lengths;
    int longest = 0, empty = 0;
    for (const auto& c : charts) {
        // The range is far wider than any chart is expected to be, so the whole chart arrives in
        // one reply and the row count must equal the sum.
        auto& p = list(102, c[0], std::to_string(c[1]), 0, 999);
        lengths.insert(p.sum);
        EXPECT_EQ(static_cast<int>(p.items.size()), p.sum);
        longest = std::max(longest, p.sum);
        if (p.sum == 0) ++empty;
        std::set<std::string> ids;
        for (const auto& item : p.items) {
            EXPECT_EQ(item.type, 9);
            ASSERT_TRUE(item.gl && item.info1 && item.info2 && item.info3 && item.href3);
            ids.insert(*item.gl);
        }
        EXPECT_EQ(ids.size(), p.items.size()) << "every row of a chart is its own entry";
    }
    // Fifteen different lengths from fifteen charts means that no two are alike, which by itself
    // allows at most one empty chart.
    EXPECT_EQ(lengths.size(), 15u);
    EXPECT_GT(longest, 100);
    EXPECT_EQ(empty, 1);
}

TEST_F(XmlProtocolTest, HighQualitySongsOfferTheirFileAndOneNewSongComesFromTheSearchService) {
    const auto& catalogue = lirvo::test::testCatalogue();
    auto& chart = list(102, 9, "5", 0, 99);
    int hq = 0, searchService = 0;
    for (const auto& item : chart.items) {
        ASSERT_TRUE(item.gl);
        // A leading minus marks a row from the search service. It is cut off to find the song in
        // the catalogue: "-123" is looked up as "123".
        const std::string id = item.gl->rfind('-', 0) == 0 ? item.gl->substr(1) : *item.gl;
        searchService += item.gl->rfind('-', 0) == 0;
        const nlohmann::json* song = nullptr;
        // The catalogue holds numeric ids and the rows hold text, so the comparison is made on
        // text.
        for (const auto& s : catalogue["songs"])
            if (std::to_string(s["id"].get<int64_t>()) == id) song = &s;
        ASSERT_TRUE(song) << id;
        // A song without such a file must say so twice, with a zero flag and with no address.
        if (!song->contains("hqFile")) {
            EXPECT_EQ(item.hq5, 0) << id;
            EXPECT_FALSE(item.href5) << id;
            continue;
        }
        ++hq;
        EXPECT_EQ(item.hq5, 1) << id;
        ASSERT_TRUE(item.href5);
        EXPECT_EQ(*item.href5, svc().baseUrl() + "/" + (*song)["hqFile"].get<std::string>());
        EXPECT_EQ(item.size5, (*song)["hqSize"].get<int>());
    }
    EXPECT_GT(hq, 0);
    EXPECT_EQ(searchService, 1);
    // The row from the search service has a fixed place, the third in the chart.
    EXPECT_EQ(chart.items[2].gl->front(), '-');
}

TEST_F(XmlProtocolTest, PagesFollowTheRequestedRange) {
    auto& p = list(102, 9, "0", 30, 59);
    EXPECT_EQ(p.sin, 30);
    EXPECT_EQ(p.ein, 59);
    // The sum is the length of the whole chart, not of the page: 120 although 30 rows were asked
    // for.
    EXPECT_EQ(p.sum, 120);
    EXPECT_EQ(p.items.size(), 30u);
    // The chart ends inside this range. Its last index is 119, so ein comes back as 119 instead of
    // 159 and 120 - 100 = 20 rows remain.
    auto& tail = list(102, 9, "0", 100, 159);
    EXPECT_EQ(tail.ein, 119);
    EXPECT_EQ(tail.items.size(), 20u);
    // A start beyond the end is no error; it gives a reply that parses and has no rows.
    EXPECT_TRUE(list(102, 9, "0", 200, 259).items.empty());
}

TEST_F(XmlProtocolTest, HotSingersAndTheirSongs) {
    std::vector<ItemInfo> singers;
    // Asks for 0 to 59, 60 to 119 and 120 to 179. The rows are copied out because each request
    // discards the one before.
    for (int page = 0; page < 3; ++page) {
        auto& p = list(102, 0, "SINGER-0", 60 * page, 60 * page + 59);
        singers.insert(singers.end(), p.items.begin(), p.items.end());
    }
    // More than two full pages, so the third page has rows as well.
    EXPECT_GT(singers.size(), 120u);
    ASSERT_FALSE(singers.empty());
    // Refers to the copied rows, so it stays valid across the list() call below.
    const auto& first = singers.front();
    EXPECT_EQ(first.type, 3);
    ASSERT_TRUE(first.gl && first.info1);
    auto& songs = list(first.cid, first.gt, *first.gl, 0, 29);
    ASSERT_FALSE(songs.items.empty());
    for (const auto& s : songs.items) EXPECT_EQ(s.info2, first.info1) << "the singer's own songs";
}

TEST_F(XmlProtocolTest, HotSingersCarrySizedPictureKeysAndOneFindsNoPicture) {
    auto& all = list(102, 0, "SINGER-0", 0, 999);
    EXPECT_EQ(all.sum, XmlProtocol::kHotSingerCount);
    EXPECT_GT(all.sum, 180) << "more singers than the page's three pages show";
    int missing = 0;
    for (const auto& singer : all.items) {
        ASSERT_TRUE(singer.icon && singer.info2);
        // "pic/c/<picture>_": the client adds the size and ".jpg".
        const std::string& key = *singer.icon;
        ASSERT_EQ(key.rfind("pic/c/", 0), 0u) << key;
        ASSERT_EQ(key.back(), '_') << key;
        // Takes off the six characters of "pic/c/" and the final underscore, seven in all:
        // "pic/c/singer_missing_" has 21 characters, and the 14 from position 6 give
        // "singer_missing". The files in the data directory end in .png, unlike the address the
        // client builds.
        const std::string file = svc().dataDir() + "/pic/" + key.substr(6, key.size() - 7) + ".png";
        missing += !std::filesystem::exists(file);
    }
    // Exactly one, so a picture lost from the data directory fails the test as surely as a missing
    // gap would.
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(all.items[XmlProtocol::kNoPictureSinger].icon, "pic/c/singer_missing_");
}

TEST_F(XmlProtocolTest, OneSingerHasManySongsInPagesAndOneHasNone) {
    auto& singers = list(102, 0, "SINGER-0", 0, 59);
    // Both rows are copies, because the requests below replace the parser they come from.
    const auto many = singers.items[XmlProtocol::kManySongsSinger];
    const auto none = singers.items[XmlProtocol::kNoSongsSinger];
    auto& first = list(many.cid, many.gt, *many.gl, 0, 29);
    EXPECT_EQ(first.sum, XmlProtocol::kManySongsCount);
    EXPECT_EQ(first.items.size(), 30u);
    // A range that stops short of a full page is kept to as well: 30 to 34 includes both ends and
    // gives five rows.
    auto& rest = list(many.cid, many.gt, *many.gl, 30, 34);
    EXPECT_EQ(rest.sin, 30);
    EXPECT_EQ(rest.ein, 34);
    EXPECT_EQ(rest.items.size(), 5u);
    std::set<std::string> ids;
    // The rows are iterated in place, which is sound only because the body makes no further list()
    // call. The second request runs to 59, past the end, and the two pages together give 30 + 5 =
    // 35 ids.
    for (int page : {0, 30})
        for (const auto& s : list(many.cid, many.gt, *many.gl, page, page + 29).items) {
            ids.insert(*s.gl);
            EXPECT_EQ(s.info2, many.info1) << "the singer's own songs";
        }
    EXPECT_EQ(ids.size(), 35u) << "every row is an entry of its own";
    auto& empty = list(none.cid, none.gt, *none.gl, 0, 29);
    EXPECT_EQ(empty.sum, 0);
    EXPECT_TRUE(empty.items.empty());
}

TEST_F(XmlProtocolTest, EightChannelsWithTheirOwnPicturesAndSongCounts) {
    auto& channels = list(123, 0, "0", 0, 0, false);
    ASSERT_EQ(channels.items.size(), 8u);
    // A copy, since the loop asks for each channel's songs and so discards the parser behind the
    // channel list.
    const auto rows = channels.items;
    std::set<std::string> pictures, names;
    std::set<int> totals;
    for (const auto& c : rows) {
        ASSERT_TRUE(c.icon && c.info1 && c.gl);
        pictures.insert(*c.icon);
        names.insert(*c.info1);
        auto& songs = list(c.cid, c.gt, *c.gl, 0, 99);
        EXPECT_GE(songs.sum, 20) << *c.gl;
        EXPECT_LE(songs.sum, 60) << *c.gl;
        EXPECT_EQ(static_cast<int>(songs.items.size()), songs.sum);
        totals.insert(songs.sum);
        // For a channel whose gl is "5" this would be "fm5".
        EXPECT_EQ(songs.dir, "fm" + *c.gl) << "the channel's songs carry its list id";
    }
    EXPECT_EQ(pictures.size(), 8u);
    EXPECT_EQ(names.size(), 8u);
    // Eight different totals, all between 20 and 60, so songs taken from the wrong channel would
    // show in the count.
    EXPECT_EQ(totals.size(), 8u);
    EXPECT_EQ(rows[0].info1, "88.7") << "a channel goes by its frequency";
}

TEST_F(XmlProtocolTest, RadioChannelsWithSongsAndHotWords) {
    auto& channels = list(123, 0, "0", 0, 0, false);
    ASSERT_GE(channels.items.size(), 2u);
    const auto channel = channels.items[0];
    EXPECT_EQ(channel.type, 7);
    ASSERT_TRUE(channel.gl && channel.icon);
    EXPECT_EQ(channel.icon->rfind("http://127.0.0.1:", 0), 0u) << "a channel picture is a full address";
    EXPECT_FALSE(list(channel.cid, channel.gt, *channel.gl, 0, 29).items.empty());

    auto& words = list(118, 0, "0", 0, 0, false);
    ASSERT_FALSE(words.items.empty());
    EXPECT_EQ(words.items[0].type, 2);
    EXPECT_TRUE(words.items[0].info1);
}

TEST_F(XmlProtocolTest, ListSwitches) {
    xml->setSwitches(XmlSwitches{.emptyLists = true});
    // The same chart has 120 entries with the switches off, so the emptiness comes from the
    // switch. The reply still parses, as list() checks.
    auto& p = list(102, 9, "0", 0, 29);
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(p.sum, 0);
    xml->setSwitches(XmlSwitches{.brokenFrame = true});
    // A parser of its own, because list() would report the expected parse failure as an error.
    CParseXMLSearch broken;
    EXPECT_FALSE(broken.Parse(xml->answer(listBody(102, 9, "0", 0, 29))));
}

TEST_F(XmlProtocolTest, AnsweredOverHttpAtTheRootAddressAndSwitchedOverHttp) {
    int status = 0;
    CParseXMLCfg cfg;
    ASSERT_TRUE(cfg.Parse(post("/", kSessionBody, status)));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(cfg.sid);

    post("/xml/switches", R"({"forbidden": true})", status);
    EXPECT_EQ(status, 200);
    // Read from the object itself, which shows that the HTTP route and setSwitches() change the
    // same state.
    EXPECT_TRUE(xml->switches().forbidden);

    // The fault covers one request, which the next post uses up.
    fault({.pathPrefix = "/", .status = 500, .count = 1});
    post("/", kSessionBody, status);
    EXPECT_EQ(status, 500);
    auto log = svc().requestsTo("/");
    ASSERT_FALSE(log.empty());
    // Both posts to the root carried this body, so the failed one does not disturb the check.
    EXPECT_EQ(log[0].body, kSessionBody);
}

TEST_F(XmlProtocolTest, AHeldVideoIsAnsweredOnlyOnceItsSwitchGoesOff) {
    int status = 0;
    post("/xml/switches", R"({"mv_hold": true})", status);
    ASSERT_EQ(status, 200);
    // Uses send() because post() would wait for an answer that cannot come while the switch is on.
    auto video = send("GET", "/mv/clip_0.mp4");
    // In the service and waiting: no answer has gone out, however long that takes to see.
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return !svc().requestsTo("/mv/clip_0.mp4").empty(); }, 30.0));
    // Delivers whatever is already queued on the loop, so an answer that had arrived would be seen
    // by the next check.
    kit::RunLoop::current().runPending();
    EXPECT_EQ(video->status, 0);
    // The service logs a request on arrival, with status 0 until it has answered.
    EXPECT_EQ(svc().requestsTo("/mv/clip_0.mp4")[0].status, 0);
    // An empty object is enough, since a switch that is not named goes off.
    post("/xml/switches", "{}", status);
    ASSERT_EQ(status, 200);
    ASSERT_TRUE(kit::RunLoop::current().runUntil([&] { return video->done; }, 30.0));
    EXPECT_EQ(video->status, 200);
    // The held request gets the complete file, so waiting cost it none of the content.
    EXPECT_EQ(video->reply, lirvo::test::catalogueFile("mv/clip_0.mp4"));
}
