/*
 * Drives the facade through its static calls against a fake server, and checks three things side
 * by side: the list of actions in flight, the posts the server saw and the notifications raised.
 * The tests open a session first, so a list message puts its own request on the wire at once.
 * Requests are then refused, cancelled or answered, and the tests check who is told and what stays
 * in flight.
 */
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdNormalList.h"
#include "protocol/CActionBase.h"
#include "protocol/ProtocolFixture.h"

using testsupport::FakeProtocolServer;

class FacadeTest : public ProtocolFixture {
protected:
    static FacadeRequest chart(int start = 0, int end = 29) {
        FacadeListRequest r;
        r.startIndex = start;
        r.endIndex = end;
        return r;
    }
    LvFacade& facade() { return LvFacade::SharedInstance(); }
};

TEST_F(FacadeTest, NumbersWithoutARowAreIgnored) {
    openSession();
    Listener any("");
    size_t posted = 0;
    any.onPost = [&](const kit::Notification& n) {
        if (n.objectAs<MsgResponseData>()) ++posted;
    };
    auto me = std::make_shared<int>(1);
    FacadeRequest r = chart();
    size_t before = server.count();
    // The record is a valid one, so a refusal can come from the number alone; -1 and 1000 try
    // values far outside the table.
    for (int message : {4, 31, 46, 52, 56, 72, 73, 76, 93, -1, 1000}) LvFacade::sendMessage(message, me, &r);
    EXPECT_TRUE(facade().messages().empty());
    EXPECT_EQ(server.count(), before);
    EXPECT_EQ(posted, 0u);
}

TEST_F(FacadeTest, Message69CancelsOnlyThatDelegatesActions) {
    openSession();
    auto mine = std::make_shared<int>(1), other = std::make_shared<int>(2);
    FacadeRequest r = chart();
    LvFacade::sendMessage(27, mine, &r);
    LvFacade::sendMessage(28, mine, &r);
    LvFacade::sendMessage(29, other, &r);
    ASSERT_EQ(facade().messages().size(), 3u);
    auto posts = server.posts();

    Listener bill("Bill_NormalNotification");
    Listener net("NetMusicNotification");
    LvFacade::sendMessage(69, mine, nullptr);

    ASSERT_EQ(facade().messages().size(), 1u);
    EXPECT_TRUE(facade().messages()[0]->hasDelegate(other));
    ASSERT_EQ(net.got.size(), 1u);
    // The answer to the cancelling delegate carries no command and no holder, so a listener has to
    // go by the code and by isForDelegate.
    EXPECT_EQ(net.got[0].cmdId, 0);
    EXPECT_EQ(net.got[0].code, 73);
    EXPECT_FALSE(net.got[0].hasHolder);
    EXPECT_TRUE(net.got[0].envelope->isForDelegate(mine));
    // Counted from the end, because the session may have left a post of its own in front: n - 3
    // and n - 2 are messages 27 and 28, n - 1 is 29.
    size_t n = posts.size();
    EXPECT_TRUE(posts[n - 3]->cancelled);
    EXPECT_TRUE(posts[n - 2]->cancelled);
    EXPECT_FALSE(posts[n - 1]->cancelled);
    EXPECT_TRUE(bill.got.empty()) << "a cancelled action posts nothing";

    // 20 seconds is past the 15 second limit of a list request.
    clock.advance(20);
    ASSERT_EQ(bill.got.size(), 1u) << "the other delegate's action runs on (to its time-out)";
    EXPECT_EQ(bill.got[0].code, 72);
}

TEST_F(FacadeTest, RepliesAreMatchedToTheRequesterNotToAnAddress) {
    openSession();
    Listener bill("Bill_NormalNotification");
    FacadeRequest r = chart();
    auto requester = std::make_shared<int>(1);
    LvFacade::sendMessage(27, requester, &r);
    // This drops the sole owner, so the null delegate below shows that the action did not keep it
    // alive.
    requester.reset();
    auto newcomer = std::make_shared<int>(2);  // may well live where the old one did
    server.last()->reply(FakeProtocolServer::listReply({9}, 0, 0, 1));
    ASSERT_EQ(bill.got.size(), 1u);
    EXPECT_FALSE(bill.got[0].envelope->isForDelegate(newcomer));
    EXPECT_EQ(bill.got[0].delegate, nullptr);
}

TEST_F(FacadeTest, CancelOneMessageAndCancelAll) {
    openSession();
    auto me = std::make_shared<int>(1);
    FacadeRequest r = chart();
    LvFacade::sendMessage(27, me, &r);
    LvFacade::sendMessage(27, me, &r);
    LvFacade::sendMessage(28, me, &r);
    // One call takes away one of the two identical requests: three were in flight and two remain.
    LvFacade::cancelMessage(27, me);
    EXPECT_EQ(facade().messages().size(), 2u);
    LvFacade::cancelAll();
    EXPECT_TRUE(facade().messages().empty());
    // Session requests carry cid 100 and are passed over; the three list posts must be cancelled,
    // whichever of the two calls ended them.
    for (const auto& p : server.posts())
        if (p->body.find("<cid>100</cid>") == std::string::npos) {
            EXPECT_TRUE(p->cancelled);
        }
}
