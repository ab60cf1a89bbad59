/*
 * Exercises messages 5 and 6, whose replies arrive as a CCmdMusicPage on the net music
 * notification. One test pins the request bodies, one follows a reply with four kinds of item into
 * the page's entries, and one runs through the ways a request can end. The page is read inside
 * onPost, while the notification is being delivered, and copied into local values for the checks
 * that follow.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "protocol/CNetMusicPage.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

class HomePageActionTest : public ProtocolFixture {
protected:
    // Owned by the fixture so that the delegate lives through the whole test; the facade does not
    // keep it alive.
    std::shared_ptr<int> me = std::make_shared<int>(5);
};

TEST_F(HomePageActionTest, BodiesCarryNoAccountAndNoRecord) {
    openSession("S-5");
    // The account 10001 and the range 40 to 49 would be easy to spot in a body. Message 5 sends no
    // range, and message 6 sends its own 0 to 29.
    FacadeRequest ignored = FacadeListRequest{0, 0, 40, 49, 0, std::string("10001"), 0, std::nullopt, 0, 0};
    LvFacade::sendMessage(5, me, &ignored);
    EXPECT_EQ(server.last()->body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-5</sid><v>171</v>"
              "<cid>101</cid><gt>0</gt><gl>0</gl></root>");
    LvFacade::sendMessage(6, me, &ignored);
    EXPECT_EQ(server.last()->body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-5</sid><v>171</v>"
              "<cid>115</cid><gt>0</gt><sin>0</sin><ein>29</ein></root>");
}

TEST_F(HomePageActionTest, EntriesByKind) {
    openSession();
    Listener net(kNetMusicNotification);
    // A plain copy of one entry, so the checks need nothing from the page once the notification is
    // over.
    struct Entry {
        int index, kind;
        std::string name, singer, album, url;
        std::vector<std::string> subs;
    };
    std::vector<Entry> entries;
    int message = -1;
    net.onPost = [&](const kit::Notification& n) {
        auto* page = n.objectAs<MsgResponseData>()->dataAs<CCmdMusicPage>();
        ASSERT_TRUE(page);
        message = page->message();
        for (const auto& e : page->items()) {
            // A dash stands for nil, which keeps a text that was never set apart from one that is
            // empty.
            Entry got{e->index(), e->kind(), e->name().value_or("-"), e->singerName().value_or("-"),
                      e->albumName().value_or("-"), e->url().value_or("-"), {}};
            // Each sub-entry becomes one line in the order type/act/cid/gt, then href2, href4, gl,
            // info1 and dir.
            for (const auto& s : e->subEntries())
                got.subs.push_back(std::to_string(s.type) + "/" + std::to_string(s.act) + "/" + std::to_string(s.cid) +
                                   "/" + std::to_string(s.gt) + " " + s.href2Text.value_or("-") + " " +
                                   s.href4Text.value_or("-") + " " + s.glText.value_or("-") + " " +
                                   s.info1Text.value_or("-") + " " + s.dirText.value_or("-"));
            entries.push_back(got);
        }
    };
    LvFacade::sendMessage(5, me, nullptr);
    // The info fields travel as Base64 and the href and dir fields as plain text. The group in the
    // first item holds two sub-items but gives one entry, so the reply makes four entries in all.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body>"
        "<item><type>13</type><group>"
        "<item><type>1</type><act>2</act><cid>102</cid><gt>9</gt><gl>0</gl><href2>http://h/a.png</href2>"
        "<href4>http://h/a</href4><info1>" + base64EncodeString("本周推荐") + "</info1><dir>ad701</dir></item>"
        "<item><type>1</type><gl>1</gl></item></group></item>"
        "<item><type>10</type><href2>每日精选</href2><info1>" + base64EncodeString("ignored") + "</info1>"
        "<href3>http://h/x</href3></item>"
        "<item><type>11</type><href2>http://h/11.mp3</href2><info3>" + base64EncodeString("专辑") + "</info3></item>"
        "<item><type>9</type><href3>http://h/9.mp3</href3></item>"
        "</body></root>";
    ASSERT_TRUE(server.last()->reply(testframe::frame(xml)));
    ASSERT_EQ(net.got.size(), 1u);
    EXPECT_EQ(net.got[0].cmdId, 1);
    EXPECT_EQ(net.got[0].code, 5);
    EXPECT_EQ(message, 5);
    ASSERT_EQ(entries.size(), 4u);
    // The kind is not the type in the reply: 13 becomes 16, 11 becomes 0 and 9 becomes 7, while 10
    // stays 10.
    EXPECT_EQ(entries[0].kind, 16);
    // The second sub-item sends only type and gl, so its numbers stay at -1 and its other texts at
    // nil.
    EXPECT_EQ(entries[0].subs, (std::vector<std::string>{
                                   "1/2/102/9 http://h/a.png http://h/a 0 本周推荐 ad701",
                                   "1/-1/-1/-1 - - 1 - -",
                               }));
    EXPECT_EQ(entries[1].kind, 10);
    EXPECT_EQ(entries[1].name, "每日精选");
    EXPECT_EQ(entries[1].singer, "-");
    EXPECT_EQ(entries[1].url, "-") << "a link entry has no address";
    EXPECT_EQ(entries[2].kind, 0);
    // The index is the item's place in the reply, counted from 0.
    EXPECT_EQ(entries[2].index, 2);
    EXPECT_EQ(entries[2].name, "未知歌曲");
    EXPECT_EQ(entries[2].album, "专辑");
    EXPECT_EQ(entries[2].url, "http://h/11.mp3");
    EXPECT_EQ(entries[3].kind, 7);
    EXPECT_EQ(entries[3].url, "http://h/9.mp3");
    EXPECT_EQ(entries[3].singer, "未知歌手");
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(HomePageActionTest, EndingsAndTheirHolders) {
    // Each case ends the request in its own way. An empty page is a success with code 5 and a
    // holder, unlike the list messages, where an empty list answers 75.
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&, kit::ManualClock&)> end;
        int code;
        bool holder;
    } cases[] = {
        {"ten seconds", [](auto&, auto& c) { c.advance(0.2); }, 72, false},
        {"failure", [](auto& p, auto&) { p.fail(); }, 74, false},
        {"no response object", [](auto& p, auto&) { p.replyWithoutResponse(); }, 75, false},
        {"broken frame", [](auto& p, auto&) { p.reply("<root/>"); }, 75, false},
        {"an empty page", [](auto& p, auto&) { p.reply(FakeProtocolServer::listReply({}, 0, 0, 0)); }, 5, true},
    };
    openSession();
    for (const auto& c : cases) {
        Listener net(kNetMusicNotification);
        // 99 is a value no case produces, so a holder that was never read cannot pass for an empty
        // page.
        size_t entries = 99;
        net.onPost = [&](const kit::Notification& n) {
            if (auto* page = n.objectAs<MsgResponseData>()->dataAs<CCmdMusicPage>()) entries = page->items().size();
        };
        LvFacade::sendMessage(5, me, nullptr);
        auto post = server.last();
        // At 9.9 seconds nothing may have been posted; the time-out case adds 0.2 and so passes
        // the ten second limit.
        clock.advance(9.9);
        EXPECT_TRUE(net.got.empty()) << c.name;
        c.end(*post, clock);
        ASSERT_EQ(net.got.size(), 1u) << c.name;
        EXPECT_EQ(net.got[0].code, c.code) << c.name;
        EXPECT_EQ(net.got[0].hasHolder, c.holder) << c.name;
        if (c.holder) {
            EXPECT_EQ(entries, 0u) << c.name;
        }
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << c.name;
        // The same post is answered a second time, to show that a finished action no longer
        // listens to it.
        post->reply(FakeProtocolServer::listReply({9}, 0, 0, 1));
        EXPECT_EQ(net.got.size(), 1u) << c.name << ": nothing reaches the action afterwards";
    }
    Listener net(kNetMusicNotification);
    // With the session gone, message 5 has to ask for one first, so server.last() is the session
    // request. A reply without a session number ends the waiting action with 73.
    CSessionMgr::resetForTesting();
    LvFacade::sendMessage(5, me, nullptr);
    server.last()->reply(FakeProtocolServer::sessionReply(std::nullopt));
    ASSERT_EQ(net.got.size(), 1u);
    EXPECT_EQ(net.got[0].code, 73);
    EXPECT_FALSE(net.got[0].hasHolder);
}
