/*
 * Checks the search action from both ends: the XML it posts for each search type, and the rows and
 * status codes it publishes from a reply. A record goes in through LvFacade::sendMessage, the fake
 * server keeps the posted body and lets the test choose the reply, and a Listener collects the
 * resulting notification. The session has to be open before a search is sent, and the listener
 * must exist before the reply, since the notification is posted while the reply is being handled.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdSearch.h"
#include "protocol/CActionSearch.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

namespace {
// Fills a record for the page 0 to 29, the values seen as sin and ein in the bodies. A null
// keyword or singer leaves the field unset, which is a different input from an empty text.
FacadeRequest search(int type, const char* keyword, const char* singer, bool hotWord = false) {
    FacadeSearchRequest r;
    r.total = 300;
    r.startIndex = 0;
    r.endIndex = 29;
    if (keyword) r.keyword = std::string(keyword);
    if (singer) r.singer = std::string(singer);
    r.account = std::string("10001");
    r.gt = 3;
    r.gl = std::string("3001");
    r.searchType = type;
    r.hotWord = hotWord;
    return r;
}

std::string item(const std::string& children) { return "<item>" + children + "</item>"; }
// The info fields of a reply carry their text in Base64, so the sample rows must be encoded the
// same way.
std::string b64(const std::string& text) { return base64EncodeString(text); }
}  // namespace

class SearchActionTest : public ProtocolFixture {
protected:
    // Cuts off the head that the bodies have in common; 7 is the length of "</kivo>". A body
    // without that tag is returned whole, so a failed comparison shows what was really sent.
    static std::string afterKivo(const std::string& body) {
        auto at = body.find("</kivo>");
        return at == std::string::npos ? body : body.substr(at + 7);
    }
    std::shared_ptr<int> me = std::make_shared<int>(3);
};

TEST_F(SearchActionTest, BodiesOfTheFourSearchTypes) {
    openSession("S-2");
    // Type 0 sends the keyword in Base64, so "Blue" becomes "Qmx1ZQ==", and the hot word flag
    // turns cacheid from "(null)" into "h". Type 1 sends the singer instead. Types 2 and 3 send
    // neither text and differ in their cid.
    struct Case {
        FacadeRequest record;
        const char* tail;
    } cases[] = {
        {search(0, "月光", nullptr, true),
         "<cid>110</cid><music>5pyI5YWJ</music><cacheid>h</cacheid><sin>0</sin><ein>29</ein></root>"},
        {search(0, "Blue", nullptr), "<cid>110</cid><music>Qmx1ZQ==</music><cacheid>(null)</cacheid><sin>0</sin><ein>29</ein></root>"},
        {search(0, nullptr, nullptr), "<cid>110</cid><music></music><cacheid>(null)</cacheid><sin>0</sin><ein>29</ein></root>"},
        // The singer text goes alone, whatever the keyword says.
        {search(1, "ignored", "林晓月"),
         "<cid>120</cid><gt>3</gt><gl>3001</gl><singer>5p6X5pmT5pyI</singer><sin>0</sin><ein>29</ein></root>"},
        {search(2, "ignored", "ignored"), "<cid>120</cid><gt>3</gt><gl>3001</gl><sin>0</sin><ein>29</ein></root>"},
        {search(3, nullptr, nullptr), "<cid>102</cid><gt>3</gt><gl>3001</gl><sin>0</sin><ein>29</ein></root>"},
    };
    for (const auto& c : cases) {
        LvFacade::sendMessage(CActionSearch::kMessage, me, &c.record);
        EXPECT_EQ(afterKivo(server.last()->body), c.tail);
    }
    // The loop compared the tails alone, so the shared head is checked once here, on the last body
    // sent.
    EXPECT_EQ(server.last()->body.substr(0, server.last()->body.find("<cid>")),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-2</sid><v>171</v>"
              "<kivo>10001</kivo>");

    FacadeRequest odd = search(2, nullptr, nullptr);
    // Text from the record must be escaped, or these characters would break the XML.
    std::get<FacadeSearchRequest>(odd).gl = std::string("<a&b>");
    LvFacade::sendMessage(CActionSearch::kMessage, me, &odd);
    EXPECT_NE(server.last()->body.find("<gl>&lt;a&amp;b&gt;</gl>"), std::string::npos);
    FacadeRequest other = search(4, "x", "y");
    LvFacade::sendMessage(CActionSearch::kMessage, me, &other);
    EXPECT_EQ(server.last()->body, "") << "another search type sends an empty body";
}

TEST_F(SearchActionTest, RowsOfSingersAlbumsAndSongs) {
    openSession();
    Listener found(kSearchNotification);
    struct Row {
        int index;
        std::string name, singer, album;
        int albumCount, gt, cid;
        std::string url, songId, picture;
        int duration;
    };
    // The values are copied out while the notification is being posted, so the checks below don't
    // depend on how long the parsed command lives. A "-" marks a field that was missing, as
    // opposed to empty.
    std::vector<Row> rows;
    int32_t start = -1, end = -1, total = -1;
    std::string dir, keyword;
    int searchType = -1;
    bool success = false;
    found.onPost = [&](const kit::Notification& n) {
        auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdSearch>();
        // A failed assertion leaves only this callback; the test goes on, and the starting values
        // of -1 then fail the checks below.
        ASSERT_TRUE(cmd);
        for (const auto& r : cmd->items())
            rows.push_back({r->index(), r->songName().value_or("-"), r->singerName().value_or("-"),
                            r->albumName().value_or("-"), r->albumCount(), r->gt(), r->cid(), r->url().value_or("-"),
                            r->songId().value_or("-"), r->albumPicUrl().value_or("-"), r->duration()});
        start = cmd->start(), end = cmd->end(), total = cmd->total();
        dir = cmd->dir().value_or("-");
        keyword = cmd->keyword().value_or("-");
        searchType = cmd->searchType();
        success = cmd->success();
    };
    FacadeRequest r = search(1, "k", "林");
    LvFacade::sendMessage(CActionSearch::kMessage, me, &r);
    // Six items, of which types 1 and 4 produce no row. The first 7, 8 and 9 are a singer, an
    // album and a song, and the final 7 has no details at all.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta><sin>10</sin><ein>15</ein><sum>77</sum><dir>d9</dir>"
        "</meta><body>" +
        item("<type>7</type><cid>102</cid><gt>3</gt><gl>3001</gl><info1>" + b64("林晓月") + "</info1><info3>" +
             b64("12") + "</info3><icon>http://h/s.png</icon>") +
        item("<type>1</type><gl>x</gl>") +
        item("<type>8</type><gt>4</gt><gl>2001</gl><info1>" + b64("专辑1") + "</info1><info2>" + b64("林晓月") +
             "</info2>") +
        item("<type>9</type><gl>1000001</gl><href2>http://h/2.mp3</href2><dur>181</dur>") +
        item("<type>4</type>") + item("<type>7</type><gl>3002</gl>") + "</body></root>";
    ASSERT_TRUE(server.last()->reply(testframe::frame(xml)));
    ASSERT_EQ(found.got.size(), 1u);
    EXPECT_EQ(found.got[0].cmdId, 6);
    EXPECT_EQ(found.got[0].code, 67);
    EXPECT_TRUE(success);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 15);
    EXPECT_EQ(total, 77);
    EXPECT_EQ(dir, "d9");
    EXPECT_EQ(keyword, "林") << "a singer search keeps the singer text";
    EXPECT_EQ(searchType, 1);
    ASSERT_EQ(rows.size(), 4u);
    // A row's index is its position in the reply, counting the skipped items, so the four rows
    // have 0, 2, 3 and 5. It can't be used to index the row list.
    const Row singer = rows[0], album = rows[1], song = rows[2], bare = rows[3];
    EXPECT_EQ(singer.index, 0);
    EXPECT_EQ(singer.name, "林晓月");
    // Names missing from the reply are replaced by placeholder texts, so a row has something to
    // display.
    EXPECT_EQ(singer.singer, "未知歌手");
    // Decoded from info3, whose text is "12". Rows without that field get -2, which keeps an
    // unknown count apart from a real zero.
    EXPECT_EQ(singer.albumCount, 12);
    EXPECT_EQ(singer.cid, 102);
    EXPECT_EQ(singer.gt, 3);
    EXPECT_EQ(singer.songId, "3001");
    EXPECT_EQ(singer.picture, "http://h/s.png");
    EXPECT_EQ(album.index, 2);
    EXPECT_EQ(album.name, "专辑1");
    EXPECT_EQ(album.singer, "林晓月");
    EXPECT_EQ(album.albumCount, -2);
    EXPECT_EQ(album.gt, 4);
    EXPECT_EQ(album.cid, 0) << "album rows carry no category id";
    EXPECT_EQ(song.index, 3);
    EXPECT_EQ(song.name, "未知歌曲");
    EXPECT_EQ(song.album, "未知专辑");
    EXPECT_EQ(song.url, "http://h/2.mp3");
    EXPECT_EQ(song.duration, 181);
    EXPECT_EQ(song.songId, "1000001");
    EXPECT_EQ(bare.index, 5);
    EXPECT_EQ(bare.albumCount, -2);
    // A completed search must leave the facade's list of running messages.
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(SearchActionTest, EndingsWithoutRows) {
    openSession();
    // Code 67 depends on the reply listing items, not on rows being kept: two items of other types
    // still give 67, while an empty list gives 75. An unreadable or missing response also gives
    // 75, and a failed request 74.
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&)> end;
        int code;
    } cases[] = {
        {"no items", [](auto& p) { p.reply(FakeProtocolServer::listReply({}, 0, 0, 0)); }, 75},
        {"only other types", [](auto& p) { p.reply(FakeProtocolServer::listReply({1, 2}, 0, 1, 2)); }, 67},
        {"broken frame", [](auto& p) { p.reply("@\x01\x02\x03\x04junk"); }, 75},
        {"no response object", [](auto& p) { p.replyWithoutResponse(); }, 75},
        {"failure", [](auto& p) { p.fail(); }, 74},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so the count of one covers this ending alone.
        Listener found(kSearchNotification);
        int holders = 0;
        found.onPost = [&](const kit::Notification& n) {
            if (n.objectAs<MsgResponseData>()->dataAs<CCmdSearch>()) ++holders;
        };
        FacadeRequest r = search(0, "x", nullptr);
        LvFacade::sendMessage(CActionSearch::kMessage, me, &r);
        c.end(*server.last());
        ASSERT_EQ(found.got.size(), 1u) << c.name;
        EXPECT_EQ(found.got[0].code, c.code) << c.name;
        EXPECT_EQ(found.got[0].cmdId, 6) << c.name;
        // A result object comes with the notification even when the search failed.
        EXPECT_EQ(holders, 1) << c.name;
    }
    Listener found(kSearchNotification);
    // Without a record the answer comes inside this call, with its own code, and no server reply
    // is needed.
    LvFacade::sendMessage(CActionSearch::kMessage, me, nullptr);
    ASSERT_EQ(found.got.size(), 1u) << "a missing record answers once";
    EXPECT_EQ(found.got[0].code, 73);
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}
