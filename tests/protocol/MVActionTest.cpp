/*
 * Runs the MV list action and the dedication delete against the fake server and a manual clock,
 * checking the bodies sent, the lists parsed and the code posted. A request record goes in, the
 * server keeps the post, and a reply, a failure or the clock then ends the action at once. Both
 * actions report through the same notification, so their postings are told apart by command id: 0
 * for the list, 3 for the delete. Each test opens a session before it sends, so that the last post
 * is the action's own.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdMVList.h"
#include "protocol/CActionDeleteOrderSong.h"
#include "protocol/CActionMV.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

namespace {
// The facade takes the record by pointer, so callers store the result in a variable first. The
// default range, 0 to 29, is one page of thirty; of the bodies tested, only that of type 1 carries
// it.
FacadeRequest mvRequest(int type, std::optional<std::string> account, int start = 0, int end = 29) {
    FacadeMVRequest r;
    r.account = std::move(account);
    r.requestType = type;
    r.gl = std::string("zh");
    r.cid = 129;
    r.gt = 19;
    r.startIndex = start;
    r.endIndex = end;
    return r;
}

// Both parts are inserted as they are, so text fields must already be base64.
std::string reply(const std::string& body, const std::string& meta = "") {
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta>" + meta + "</meta><body>" + body +
                            "</body></root>");
}
}  // namespace

class MVActionTest : public ProtocolFixture {
protected:
    std::shared_ptr<int> me = std::make_shared<int>(9);
};

TEST_F(MVActionTest, BodiesByRequestType) {
    openSession("S-7");
    // Type 0 sends just the account and cid, type 1 adds gt, gl and the range, and type 2 posts an
    // empty body. A missing account is written as (null).
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-7</sid><v>171</v>";
    struct Case {
        FacadeRequest record;
        std::string body;
    } cases[] = {
        {mvRequest(0, std::nullopt), head + "<kivo>(null)</kivo><cid>129</cid></root>"},
        {mvRequest(1, std::string("10001"), 30, 59),
         head + "<kivo>10001</kivo><cid>129</cid><gt>19</gt><gl>zh</gl><sin>30</sin><ein>59</ein></root>"},
        {mvRequest(2, std::string("10001")), ""},
    };
    for (const auto& c : cases) {
        // None of these posts is answered; the test looks at the outgoing body alone.
        LvFacade::sendMessage(CActionMV::kMessage, me, &c.record);
        EXPECT_EQ(server.last()->body, c.body);
    }
}

TEST_F(MVActionTest, AdvertsAndVideosOfTheReply) {
    openSession();
    Listener mv(kMVHomePageNotification);
    std::shared_ptr<CCmdMVList> kept;
    // Keeps a shared pointer to the list, which is what lets the test read it after the action has
    // gone.
    mv.onPost = [&](const kit::Notification& n) { kept = n.objectAs<MsgResponseData>()->objectAs<CCmdMVList>(); };
    // The type of the outer item picks the list: 13 for adverts, 19 for videos. The inner items
    // follow it whatever type they carry, so the second one, with nothing but a gl, still counts.
    // A reply with other types alone leaves both lists empty but still ends with 92, because it
    // does hold items.
    struct Case {
        const char* name;
        std::string body;
        size_t adverts, videos;
    } cases[] = {
        {"adverts only",
         "<item><type>13</type><group><item><type>1</type><act>1</act><cid>129</cid><gt>19</gt><gl>zh</gl>"
         "<href1>h1</href1><href2>http://h/ad.png</href2><href3>h3</href3><href4>h4</href4><dir>mv-zh</dir>"
         "<info1>" + base64EncodeString("华语MV") + "</info1></item><item><gl>en</gl></item></group></item>",
         2, 0},
        {"other types only", "<item><type>9</type><group><item><gl>1</gl></item></group></item><item><type>5</type></item>",
         0, 0},
        {"videos",
         "<item><type>19</type><group><item><type>19</type><gl>601</gl><href1>no</href1><href6>http://h/601.mp4</href6>"
         "<info1>" + base64EncodeString("花开的告白 MV") + "</info1><info2>" + base64EncodeString("林晓月") +
         "</info2><icon>http://h/601.png</icon><size>1234567890123</size><sec>10</sec></item>"
         "<item><gl>602</gl></item></group></item>",
         0, 2},
    };
    for (const auto& c : cases) {
        // Cleared so that a posting without a list fails the check below instead of passing on the
        // previous case's list.
        kept.reset();
        FacadeRequest r = mvRequest(0, std::string("10001"));
        LvFacade::sendMessage(CActionMV::kMessage, me, &r);
        ASSERT_TRUE(server.last()->reply(reply(c.body, "<sin>30</sin><ein>31</ein><sum>40</sum>")));
        ASSERT_EQ(mv.got.back().code, 92) << c.name;
        EXPECT_EQ(mv.got.back().cmdId, 0) << c.name;
        EXPECT_FALSE(mv.got.back().hasHolder) << c.name;
        // The action is gone; the list lives on in the requester's hands.
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
        ASSERT_TRUE(kept) << c.name;
        EXPECT_EQ(kept->mvADArray().size(), c.adverts) << c.name;
        EXPECT_EQ(kept->mvItemArray().size(), c.videos) << c.name;
        EXPECT_EQ(kept->kivoNum(), "10001");
    }
    // The videos case runs last, so kept holds its list here. The reference points into that list
    // and must be read before the next reply replaces kept.
    const MVItem& video = *kept->mvItemArray()[0];
    // Too large for 32 bits, so the size must be parsed and kept as a 64-bit number.
    EXPECT_EQ(video.size(), 1234567890123LL);
    EXPECT_EQ(video.dur(), 10);
    EXPECT_EQ(video.gl(), "601");
    EXPECT_EQ(video.href6(), "http://h/601.mp4");
    EXPECT_EQ(video.info1(), "花开的告白 MV");
    EXPECT_EQ(video.info2(), "林晓月");
    EXPECT_EQ(video.icon(), "http://h/601.png");
    EXPECT_FALSE(video.href1()) << "only adverts keep the further addresses";
    EXPECT_EQ(kept->mvItemArray()[1]->dur(), 0) << "no sec, no duration";
    // An act that the reply leaves out reads as -1, whereas a missing duration reads as 0.
    EXPECT_EQ(kept->mvItemArray()[1]->act(), -1);
    EXPECT_EQ(kept->sum(), 40);
    EXPECT_EQ(kept->startIndex(), 30);
    EXPECT_EQ(kept->endIndex(), 31);

    // The loop ended on the videos, so the advert reply is fetched again to look at its fields.
    FacadeRequest r = mvRequest(0, std::nullopt);
    LvFacade::sendMessage(CActionMV::kMessage, me, &r);
    server.last()->reply(reply(cases[0].body));
    const MVItem& advert = *kept->mvADArray()[0];
    EXPECT_EQ(advert.href1(), "h1");
    EXPECT_EQ(advert.href2(), "http://h/ad.png");
    EXPECT_EQ(advert.href3(), "h3");
    EXPECT_EQ(advert.href4(), "h4");
    EXPECT_EQ(advert.dir(), "mv-zh");
    EXPECT_EQ(advert.cid(), 129);
    EXPECT_EQ(advert.gt(), 19);
    EXPECT_EQ(advert.info1(), "华语MV");
    EXPECT_EQ(kept->sum(), 0) << "only a video list carries the range";
}

TEST_F(MVActionTest, Endings) {
    // 72 is the time-out and 74 a failed request. 75 covers three cases alike: no response object,
    // no items, and a frame that cannot be unpacked.
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&, kit::ManualClock&)> end;
        int code;
    } cases[] = {
        {"fifteen seconds", [](auto&, auto& c) { c.advance(0.2); }, 72},
        {"failure", [](auto& p, auto&) { p.fail(); }, 74},
        {"no response object", [](auto& p, auto&) { p.replyWithoutResponse(); }, 75},
        {"no items", [](auto& p, auto&) { p.reply(reply("")); }, 75},
        {"broken frame", [](auto& p, auto&) { p.reply("@\x01"); }, 75},
    };
    openSession();
    for (const auto& c : cases) {
        // A new listener for each case starts with an empty list, so the size check below counts
        // this case's postings alone.
        Listener mv(kMVHomePageNotification);
        FacadeRequest r = mvRequest(1, std::nullopt);
        LvFacade::sendMessage(CActionMV::kMessage, me, &r);
        auto post = server.last();
        // At 14.9 seconds nothing may have been posted yet. The time-out case then adds 0.2,
        // reaching 15.1 and passing the limit of fifteen; the other cases end the request just
        // before it.
        clock.advance(14.9);
        EXPECT_TRUE(mv.got.empty()) << c.name;
        c.end(*post, clock);
        ASSERT_EQ(mv.got.size(), 1u) << c.name;
        EXPECT_EQ(mv.got[0].code, c.code) << c.name;
        // A failed request still delivers its command object, so a requester cannot take its
        // presence for success.
        EXPECT_TRUE(mv.got[0].envelope->objectAs<CCmdMVList>()) << c.name;
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << c.name;
    }
    Listener mv(kMVHomePageNotification);
    // Without a record the answer comes before sendMessage returns.
    LvFacade::sendMessage(CActionMV::kMessage, me, nullptr);
    ASSERT_EQ(mv.got.size(), 1u) << "a missing record answers once";
    EXPECT_EQ(mv.got[0].code, 73);
}

TEST_F(MVActionTest, DedicationDeleteCountsOnlyWhetherTheReplyHoldsItems) {
    openSession();
    Listener mv(kMVHomePageNotification);
    // Builds the action directly instead of going through the facade, so the caller gets the
    // action itself and can inspect it after the reply. The record is local to this lambda, so the
    // request is started before it returns. The post is null if the server's count did not grow;
    // otherwise the session post would be mistaken for a new one.
    auto start = [&](bool withRecord) {
        auto action = CActionDeleteOrderSong::create();
        FacadeRequest r = mvRequest(0, std::string("10001"));
        action->setData(3, 0, me, withRecord ? &r : nullptr);
        size_t before = server.count();
        action->doAsynchronousRequest();
        return std::make_pair(action, server.count() > before ? server.last() : nullptr);
    };
    auto [idle, none] = start(false);
    EXPECT_FALSE(none) << "without a record nothing is sent";

    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&)> answer;
        int code;
    } cases[] = {
        {"an item", [](auto& p) { p.reply(FakeProtocolServer::listReply({1}, 0, 0, 1)); }, 92},
        {"no items", [](auto& p) { p.reply(reply("")); }, 75},
        {"no response object", [](auto& p) { p.replyWithoutResponse(); }, 75},
        {"failure", [](auto& p) { p.fail(); }, 74},
    };
    for (const auto& c : cases) {
        // Returning the action as well keeps it alive until its state is checked below.
        auto [action, post] = start(true);
        ASSERT_TRUE(post) << c.name;
        EXPECT_EQ(post->body, "") << "an empty POST";
        c.answer(*post);
        ASSERT_FALSE(mv.got.empty());
        // One listener serves all the cases, so the latest posting is the one to check.
        EXPECT_EQ(mv.got.back().code, c.code) << c.name;
        EXPECT_EQ(mv.got.back().cmdId, 3) << c.name;
        EXPECT_FALSE(mv.got.back().hasHolder) << c.name;
        // Unlike the MV list action, the delete delivers no list, even when the reply holds items.
        EXPECT_EQ(mv.got.back().envelope->objectAs<CCmdMVList>(), nullptr) << c.name;
        EXPECT_EQ(action->currentCmd(), nullptr);
    }
    // One posting for each of the four cases, so the action started without a record posted
    // nothing.
    EXPECT_EQ(mv.got.size(), 4u);
}
