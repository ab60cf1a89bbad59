/*
 * Follows the list messages from the caller's record to the request body, and from the reply to
 * the CCmdNormalList that listeners receive. With a session open, a request is on the fake server
 * as soon as sendMessage returns, so server.last() is the post to inspect and to answer. Replies
 * and clock steps take effect at once, without a run loop. The action's holder is read inside
 * onPost, and results are copied out there. Time-outs, failures, waiting for a session and changes
 * to the caller's record are each played through in this way.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "protocol/CActionNormalList.h"
#include "protocol/ProtocolFixture.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

class ListActionTest : public ProtocolFixture {
protected:
    // Builds a record with values that are easy to recognise later. The total of 500 and the tag
    // 42 differ from anything the replies carry, so a test can see which side a value came from.
    // Without gl the field stays nil, which is not the same as an empty text.
    static FacadeRequest list(int start, int end, const char* gl = nullptr, int gt = 0, int cid = 0) {
        FacadeListRequest r;
        r.total = 500;
        r.startIndex = start;
        r.endIndex = end;
        r.account = std::string("10001");
        if (gl) r.gl = std::string(gl);
        r.gt = gt;
        r.cid = cid;
        r.callerTag = 42;
        return r;
    }
    // Cuts away the user, session, version and account so that bodies can be compared from the cid
    // on. The closing tag is 7 characters long, hence the offset. A body without an account, such
    // as the empty one, is returned whole.
    static std::string afterKivo(const std::string& body) {
        auto at = body.find("</kivo>");
        return at == std::string::npos ? body : body.substr(at + 7);
    }
    // Held by the fixture, because an action does not keep its delegate alive.
    std::shared_ptr<int> me = std::make_shared<int>(7);
};

TEST_F(ListActionTest, Chart27EndToEnd) {
    openSession("S-9");
    Listener bill("Bill_NormalNotification");
    std::vector<std::string> rows;
    bill.onPost = [&](const kit::Notification& n) {
        auto env = n.objectAs<MsgResponseData>();
        // A failed ASSERT leaves only this lambda, not the test; the row count checked further
        // down would then fail as well.
        ASSERT_TRUE(env->isForDelegate(me));
        auto* cmd = env->dataAs<CCmdNormalList>();
        ASSERT_TRUE(cmd);
        for (const auto& row : cmd->items()) rows.push_back(row->songName().value_or("?"));
    };
    FacadeRequest r = list(0, 29);
    LvFacade::sendMessage(27, me, &r);
    ASSERT_EQ(LvFacade::SharedInstance().messages().size(), 1u);
    auto post = server.last();
    // The whole body is compared once here, including the order of its elements; the later tests
    // look at the part after the account.
    EXPECT_EQ(post->body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-9</sid><v>171</v>"
              "<kivo>10001</kivo><cid>102</cid><gt>9</gt><gl>0</gl><sin>0</sin><ein>29</ein></root>");

    // Thirty rows of type 9, a type the list keeps, to fill the range 0 to 29.
    std::vector<int> types(30, 9);
    ASSERT_TRUE(post->reply(FakeProtocolServer::listReply(types, 0, 29, 120)));
    ASSERT_EQ(bill.got.size(), 1u);
    EXPECT_EQ(bill.got[0].cmdId, 7);
    EXPECT_EQ(bill.got[0].code, 27);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], "Song 0");
    EXPECT_EQ(rows[29], "Song 29");
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << "the action left the in-flight list";
}

TEST_F(ListActionTest, HolderTakesTheReplyRangeAndOnlyListRows) {
    openSession();
    Listener bill("Bill_NormalNotification");
    std::vector<int> indexes;
    int32_t start = -1, end = -1, total = -1, tag = -1;
    bool success = false;
    bill.onPost = [&](const kit::Notification& n) {
        auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdNormalList>();
        for (const auto& row : cmd->items()) indexes.push_back(row->index());
        start = cmd->start();
        end = cmd->end();
        total = cmd->total();
        tag = cmd->callerTag();
        success = cmd->success();
        EXPECT_EQ(cmd->items()[0]->albumName(), "未知专辑");
        EXPECT_EQ(cmd->items()[0]->singerName(), "未知歌手");
        EXPECT_EQ(cmd->items()[0]->songId(), "id1");
        EXPECT_EQ(cmd->items()[0]->url(), "http://127.0.0.1/music/1.mp3");
    };
    FacadeRequest r = list(0, 29);
    LvFacade::sendMessage(30, me, &r);
    // The types are 1, 9, 4, 9, of which the two nines are kept. Their indexes 1 and 3 are places
    // in the reply: they are neither renumbered to 0 and 1 nor shifted by the start of 40.
    server.last()->reply(FakeProtocolServer::listReply({1, 9, 4, 9}, 40, 43, 77));
    EXPECT_EQ(indexes, (std::vector<int>{1, 3}));
    // Start, end and total follow the reply, 40, 43 and 77, and not the 0, 29 and 500 that were
    // asked with. The caller tag is not in the reply and comes back from the record.
    EXPECT_EQ(start, 40);
    EXPECT_EQ(end, 43);
    EXPECT_EQ(total, 77);
    EXPECT_EQ(tag, 42);
    EXPECT_TRUE(success);
}

TEST_F(ListActionTest, BodiesOfTheMessageKinds) {
    openSession();
    // The tail is what must follow the account. Messages 36 and 47 use a gt and gl of their own,
    // 48, 50 and 78 take cid, gt and gl from the record, and 49 takes just the gl. 77 and 79 send
    // no range. Text from the record is escaped for XML, and a nil gl is written as (null).
    struct Case {
        int message;
        FacadeRequest record;
        const char* tail;
    } cases[] = {
        {36, list(0, 9), "<cid>102</cid><gt>10</gt><gl>123</gl><sin>0</sin><ein>9</ein></root>"},
        {47, list(0, 9), "<cid>102</cid><gt>14</gt><gl>5</gl><sin>0</sin><ein>9</ein></root>"},
        {48, list(0, 19, "ad7", 12, 102), "<cid>102</cid><gt>12</gt><gl>ad7</gl><sin>0</sin><ein>19</ein></root>"},
        {49, list(0, 99, "hot"), "<cid>102</cid><gt>0</gt><gl>hot</gl><sin>0</sin><ein>99</ein></root>"},
        {50, list(5, 9, "s<1>&", 3, 104), "<cid>104</cid><gt>3</gt><gl>s&lt;1&gt;&amp;</gl><sin>5</sin><ein>9</ein></root>"},
        {77, list(0, 29), "<cid>123</cid><gt>0</gt><gl>0</gl></root>"},
        {78, list(0, 29, "ch1", 7, 124), "<cid>124</cid><gt>7</gt><gl>ch1</gl><sin>0</sin><ein>29</ein></root>"},
        {79, list(0, 29), "<cid>118</cid><gt>0</gt><gl>0</gl></root>"},
        {49, list(0, 9), "<cid>102</cid><gt>0</gt><gl>(null)</gl><sin>0</sin><ein>9</ein></root>"},
    };
    for (const auto& c : cases) {
        // The posts are left unanswered, so the count must grow by exactly one for each message
        // while the earlier ones are still in flight.
        size_t before = server.count();
        LvFacade::sendMessage(c.message, me, &c.record);
        ASSERT_EQ(server.count(), before + 1) << c.message;
        EXPECT_EQ(afterKivo(server.last()->body), c.tail) << c.message;
    }
    FacadeRequest none = list(0, 9);
    // A request still goes out for message 12, though its body is empty and the record has no
    // influence on it.
    LvFacade::sendMessage(12, me, &none);
    EXPECT_EQ(server.last()->body, "") << "messages 9 and 11 to 16 send no body";

    // The account is escaped like the gl, and a record without one sends the text (null) instead
    // of leaving the element out.
    FacadeListRequest odd;
    odd.account = std::string("a&b");
    FacadeRequest oddRecord = odd;
    LvFacade::sendMessage(27, me, &oddRecord);
    EXPECT_NE(server.last()->body.find("<kivo>a&amp;b</kivo>"), std::string::npos);
    FacadeListRequest anonymous;
    FacadeRequest anonymousRecord = anonymous;
    LvFacade::sendMessage(27, me, &anonymousRecord);
    EXPECT_NE(server.last()->body.find("<kivo>(null)</kivo>"), std::string::npos);
}

TEST_F(ListActionTest, EndingsAndTheirCodes) {
    // Codes 72, 74 and 75 stand for a time-out, a failed request and a reply that cannot be used.
    // A reply that has rows, though none of a kept type, still succeeds with the message number
    // 30; a reply with no rows at all answers 75.
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&, kit::ManualClock&)> end;
        int code;
        bool success;
    } cases[] = {
        {"time-out", [](auto&, auto& c) { c.advance(15.01); }, 72, false},
        {"failure", [](auto& p, auto&) { p.fail(); }, 74, false},
        {"dropped by the layer", [](auto& p, auto&) { p.dropByLayer(); }, 74, false},
        {"no response object", [](auto& p, auto&) { p.replyWithoutResponse(); }, 75, false},
        {"empty list", [](auto& p, auto&) { p.reply(FakeProtocolServer::listReply({}, 0, 0, 0)); }, 75, false},
        {"only other rows", [](auto& p, auto&) { p.reply(FakeProtocolServer::listReply({1, 4}, 0, 1, 2)); }, 30, true},
        {"broken frame", [](auto& p, auto&) { p.reply("<root/>"); }, 75, false},
    };
    openSession();
    for (const auto& c : cases) {
        // A new listener for each case, so its got starts empty and the count of one belongs to
        // this ending.
        Listener bill("Bill_NormalNotification");
        int holders = 0;
        // Starts as the opposite of what is expected, so the check fails if no holder was read.
        bool success = !c.success;
        // The holder belongs to the action: it is read during the notification.
        bill.onPost = [&](const kit::Notification& n) {
            if (auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdNormalList>()) {
                ++holders;
                success = cmd->success();
            }
        };
        FacadeRequest r = list(0, 29);
        LvFacade::sendMessage(30, me, &r);
        auto post = server.last();
        // Shortly before the limit nothing may have been posted. For the time-out case the further
        // 15.01 seconds go past it; the other cases end the request while it is still running.
        clock.advance(14.9);
        EXPECT_TRUE(bill.got.empty()) << c.name;
        c.end(*post, clock);
        ASSERT_EQ(bill.got.size(), 1u) << c.name;
        EXPECT_EQ(bill.got[0].code, c.code) << c.name;
        EXPECT_EQ(holders, 1) << c.name << ": every ending carries the holder";
        EXPECT_EQ(success, c.success) << c.name;
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << c.name;
        // Anything arriving later reaches no action.
        post->reply(FakeProtocolServer::listReply({9}, 0, 0, 1));
        // Well past the limit, to show that the timer of an action that ended in another way does
        // not fire afterwards.
        clock.advance(30);
        EXPECT_EQ(bill.got.size(), 1u) << c.name;
    }
}

TEST_F(ListActionTest, ARequestWaitingForTheSessionIsAnsweredOnce) {
    Listener bill("Bill_NormalNotification");
    FacadeRequest r = list(0, 29);
    // No session is open, so the action waits and what the server sees first is a session request.
    LvFacade::sendMessage(27, me, &r);
    LvFacade::sendMessage(28, me, &r);
    ASSERT_EQ(server.count(), 1u) << "one session request for both";
    server.last()->reply(FakeProtocolServer::sessionReply("S-1"));
    ASSERT_EQ(server.count(), 3u);
    // Post 0 was the session request. The two lists follow in the order they were sent, with gl 0
    // for message 27 and gl 1 for message 28.
    EXPECT_NE(server.posts()[1]->body.find("<gl>0</gl>"), std::string::npos);
    EXPECT_NE(server.posts()[2]->body.find("<gl>1</gl>"), std::string::npos);
    EXPECT_EQ(LvFacade::SharedInstance().messages().size(), 2u);
    server.posts()[1]->reply(FakeProtocolServer::listReply({9}, 0, 0, 1));
    server.posts()[2]->reply(FakeProtocolServer::listReply({9}, 0, 0, 1));
    ASSERT_EQ(bill.got.size(), 2u);

    CSessionMgr::resetForTesting();
    // The session was just reset, so server.last() below is a new session request and not a list.
    LvFacade::sendMessage(27, me, &r);
    server.last()->replyWithoutResponse();
    ASSERT_EQ(bill.got.size(), 3u) << "no response object: exactly one 73";
    EXPECT_EQ(bill.got[2].code, 73);
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());

    CSessionMgr::resetForTesting();
    LvFacade::sendMessage(27, me, &r);
    // By now the session request has run out. The code is 73 and not 72, so the list's own 15
    // seconds do not count while it waits for a session.
    clock.advance(20.01);
    ASSERT_EQ(bill.got.size(), 4u) << "a session time-out: one 73";
    EXPECT_EQ(bill.got[3].code, 73);
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(ListActionTest, UnderTheRegionLockListsAnswer73) {
    Listener bill("Bill_NormalNotification");
    FacadeRequest r = list(0, 29);
    LvFacade::sendMessage(27, me, &r);
    // The session number FORBIDDEN sets the region lock. The waiting message 27 gets 73 from it,
    // and 28 gets the same without a further request, so the server count stays at 1.
    server.last()->reply(FakeProtocolServer::sessionReply("FORBIDDEN"));
    LvFacade::sendMessage(28, me, &r);
    ASSERT_EQ(bill.got.size(), 2u);
    EXPECT_EQ(bill.got[0].code, 73);
    EXPECT_EQ(bill.got[1].code, 73);
    EXPECT_EQ(server.count(), 1u);
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

// A null record and a record of the wrong form are treated alike: one answer each, with code 73
// and a holder that has its type but no rows. A session is open, so the 73 cannot come from a
// failed session here.
TEST_F(ListActionTest, AMissingRecordAnswersOnceWithAnEmptyHolder) {
    openSession();
    Listener hot("Hot_NormalNotification");
    std::vector<int> holderTypes;
    size_t holderRows = 0;
    hot.onPost = [&](const kit::Notification& n) {
        if (auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdNormalList>()) {
            holderTypes.push_back(cmd->type());
            holderRows += cmd->items().size();
        }
    };
    LvFacade::sendMessage(49, me, nullptr);
    // The record is a variant; this one holds the search form where message 49 needs the list
    // form.
    FacadeRequest wrongForm = FacadeSearchRequest{};
    LvFacade::sendMessage(49, me, &wrongForm);
    ASSERT_EQ(hot.got.size(), 2u);
    for (const auto& got : hot.got) {
        EXPECT_EQ(got.code, 73);
        EXPECT_EQ(got.cmdId, 7);
    }
    // The holder type is the same 7 as the cmdId on the envelope, also when no request was made.
    EXPECT_EQ(holderTypes, (std::vector<int>{7, 7}));
    EXPECT_EQ(holderRows, 0u);
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());
}

TEST_F(ListActionTest, TheCallersRecordMayChangeRightAfterTheCall) {
    openSession();
    FacadeListRequest record;
    record.startIndex = 0;
    record.endIndex = 29;
    record.account = std::string("10001");
    record.gl = std::string("ch1");
    record.gt = 7;
    record.cid = 124;
    auto stored = std::make_unique<FacadeRequest>(record);
    LvFacade::sendMessage(78, me, stored.get());
    // First overwritten and then freed, so neither the old storage nor its new content can supply
    // the values expected below.
    std::get<FacadeListRequest>(*stored) = FacadeListRequest{};
    stored.reset();
    EXPECT_EQ(afterKivo(server.last()->body), "<cid>124</cid><gt>7</gt><gl>ch1</gl><sin>0</sin><ein>29</ein></root>");

    // Also while the action waits for its session.
    CSessionMgr::resetForTesting();
    // This half is stricter: the list body is written when the session reply arrives, long after
    // the record is gone, so the action must carry its own copy through the wait.
    auto waiting = std::make_unique<FacadeRequest>(record);
    LvFacade::sendMessage(78, me, waiting.get());
    waiting.reset();
    // Answering the session sends the waiting list, so server.last() on the next line is already
    // another post.
    server.last()->reply(FakeProtocolServer::sessionReply("S-2"));
    EXPECT_EQ(afterKivo(server.last()->body), "<cid>124</cid><gt>7</gt><gl>ch1</gl><sin>0</sin><ein>29</ein></root>");
}

// Nothing is merged: each call makes its own action and post. The second is answered first and the
// first then fails, so the codes arrive as 27 and 74, in the order of the endings and not of the
// calls.
TEST_F(ListActionTest, TwoIdenticalRequestsRunIndependently) {
    openSession();
    Listener bill("Bill_NormalNotification");
    FacadeRequest r = list(0, 29);
    LvFacade::sendMessage(27, me, &r);
    auto first = server.last();
    LvFacade::sendMessage(27, me, &r);
    auto second = server.last();
    ASSERT_NE(first, second);
    second->reply(FakeProtocolServer::listReply({9, 9}, 0, 1, 2));
    first->fail();
    ASSERT_EQ(bill.got.size(), 2u);
    EXPECT_EQ(bill.got[0].code, 27);
    EXPECT_EQ(bill.got[1].code, 74);
}

// Every list message: what its body carries after the account, the notification it answers on,
// and that each of them keeps exactly the rows of types 2, 3, 7 and 9 of its reply.
TEST_F(ListActionTest, EveryListMessageSendsItsBodyAndAnswersOnItsNotification) {
    const std::string range = "<sin>0</sin><ein>9</ein></root>";
    // Builds the tail for messages whose gt and gl are part of the message. For example fixed(9,
    // 0) gives cid 102, gt 9, gl 0 and the range 0 to 9.
    auto fixed = [&](int gt, int gl) {
        return "<cid>102</cid><gt>" + std::to_string(gt) + "</gt><gl>" + std::to_string(gl) + "</gl>" + range;
    };
    // The same values as the record sent in the loop below; the two have to be changed together.
    const std::string fromRecord = "<cid>104</cid><gt>3</gt><gl>rec</gl>" + range;
    // With none set the body must be empty and the tail is not looked at.
    struct Row {
        int message;
        std::string tail;
        bool none;
        const char* notification;
    };
    // Several messages answer on the same name, for example 13 and 19, or 12 and 20. A listener
    // tells them apart by the code, which is why the loop checks it as well as the name. A new
    // list message needs a row here.
    const std::vector<Row> rows = {
        {9, "", true, "NewListNotification"},
        {10, fixed(9, 0), false, "TotalListNotification"},
        {11, "", true, "CNListNotification"},
        {12, "", true, "JAPListNotification"},
        {13, "", true, "EAListNotification"},
        {14, "", true, "LoveListNotification"},
        {15, "", true, "SchoolListNotification"},
        {16, "", true, "LightListNotification"},
        {17, fixed(14, 1), false, "NewListNotification"},
        {18, fixed(14, 2), false, "HotListNotification"},
        {19, fixed(14, 3), false, "EAListNotification"},
        {20, fixed(14, 4), false, "JAPListNotification"},
        {21, fixed(11, 2), false, "ClassicListNotification"},
        {22, fixed(11, 17), false, "ADListNotification"},
        {23, fixed(11, 4), false, "MovieListNotification"},
        {24, fixed(11, 18), false, "GuDianListNotification"},
        {25, fixed(11, 12), false, "LightListNotification"},
        {26, fixed(9, 5), false, "Bill_NormalNotification"},
        {27, fixed(9, 0), false, "Bill_NormalNotification"},
        {28, fixed(9, 1), false, "Bill_NormalNotification"},
        {29, fixed(9, 2), false, "Bill_NormalNotification"},
        {30, fixed(9, 3), false, "Bill_NormalNotification"},
        {36, fixed(10, 123), false, "Bill_NormalNotification"},
        {37, fixed(10, 112), false, "Bill_NormalNotification"},
        {38, fixed(10, 113), false, "Bill_NormalNotification"},
        {39, fixed(10, 108), false, "Bill_NormalNotification"},
        {40, fixed(10, 107), false, "Bill_NormalNotification"},
        {41, fixed(10, 102), false, "Bill_NormalNotification"},
        {42, fixed(10, 104), false, "Bill_NormalNotification"},
        {43, fixed(10, 117), false, "Bill_NormalNotification"},
        {44, fixed(10, 105), false, "Bill_NormalNotification"},
        {45, fixed(10, 106), false, "Bill_NormalNotification"},
        {47, fixed(14, 5), false, "HP_RecommendNotification"},
        {48, fromRecord, false, "HP_k_HP_AD_ListNotification"},
        {49, "<cid>102</cid><gt>0</gt><gl>rec</gl>" + range, false, "Hot_NormalNotification"},
        {50, fromRecord, false, "Hot_Singer_SongListNotification"},
        {77, "<cid>123</cid><gt>0</gt><gl>0</gl></root>", false, "Radio_Channel_Notification"},
        {78, fromRecord, false, "Channel_Song_Notification"},
        {79, "<cid>118</cid><gt>0</gt><gl>0</gl></root>", false, "Search_Hotwords_Notification"},
    };
    openSession();
    int handled = 0;
    // Counts the numbers from 0 to 99 that the action accepts. Each true adds one, so a message
    // that is handled but has no row makes the sum differ from the table size.
    for (int message = 0; message < 100; ++message) handled += CActionNormalList::handlesMessage(message);
    EXPECT_EQ(handled, int(rows.size())) << "no list message is missing from the table above";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_STREQ(CActionNormalList::notificationNameForMessage(row.message), row.notification);
        // Listens on the name from the table, so an answer on another name would leave got empty.
        Listener answers(row.notification);
        std::vector<int> indexes;
        answers.onPost = [&](const kit::Notification& n) {
            if (auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdNormalList>())
                for (const auto& item : cmd->items()) indexes.push_back(item->index());
        };
        // Here gl is rec, gt is 3 and cid is 104, none of which occurs in a fixed tail. A message
        // that wrongly used the record, or wrongly ignored it, would therefore show in the
        // comparison.
        FacadeRequest r = list(0, 9, "rec", 3, 104);
        LvFacade::sendMessage(row.message, me, &r);
        auto post = server.last();
        ASSERT_TRUE(post);
        if (row.none) EXPECT_EQ(post->body, "");
        else EXPECT_EQ(afterKivo(post->body), row.tail);
        // Of the types 1, 2, 3, 4, 7, 8, 9 and 12, the kept ones 2, 3, 7 and 9 stand at places 1,
        // 2, 4 and 6. The others lie next to them, so a test by range instead of by value would be
        // noticed.
        ASSERT_TRUE(post->reply(FakeProtocolServer::listReply({1, 2, 3, 4, 7, 8, 9, 12}, 0, 7, 8)));
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_EQ(answers.got[0].code, row.message);
        EXPECT_EQ(indexes, (std::vector<int>{1, 2, 4, 6}));
    }
}

// href3 wins over href2 whatever their order in the row, which the first two rows show by swapping
// them. The third row falls back to href2.
TEST_F(ListActionTest, ARowWithBothStreamAddressesPlaysTheThirdOne) {
    openSession();
    Listener bill("Bill_NormalNotification");
    // Optional, because a row without either address is still kept and reports nil, not an empty
    // text.
    std::vector<std::optional<std::string>> urls;
    bill.onPost = [&](const kit::Notification& n) {
        for (const auto& row : n.objectAs<MsgResponseData>()->dataAs<CCmdNormalList>()->items()) urls.push_back(row->url());
    };
    FacadeRequest r = list(0, 9);
    LvFacade::sendMessage(27, me, &r);
    // Written out by hand, since the order of the two addresses within a row is what matters here.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body>"
        "<item><type>9</type><href2>http://h/two.mp3</href2><href3>http://h/three.mp3</href3></item>"
        "<item><type>9</type><href3>http://h/three.mp3</href3><href2>http://h/two.mp3</href2></item>"
        "<item><type>9</type><href2>http://h/two.mp3</href2></item>"
        "<item><type>9</type></item></body></root>";
    ASSERT_TRUE(server.last()->reply(testframe::frame(xml)));
    EXPECT_EQ(urls, (std::vector<std::optional<std::string>>{std::string("http://h/three.mp3"), std::string("http://h/three.mp3"),
                                                              std::string("http://h/two.mp3"), std::nullopt}));
}
