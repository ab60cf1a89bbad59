// The voice transport against the local voice server: the request text, reply framing,
// failures and long packets.
#include <gtest/gtest.h>

#include <string>

#include "PeltoAudio/Audio/AudioPacket.h"
#include "voice/VoiceServerFixture.h"

using lirvo::service::VoiceConnection;
using lirvo::service::VoiceSwitches;
using namespace voicetest;

namespace {

// Every test gets a new fixture object and so an empty sink. The helper is opened in the test
// body, after any switches are set, and is destroyed before TearDown drains the loop.
class VoiceTransportTest : public VoiceServiceTest {
protected:
    std::shared_ptr<DeliverySink> sink = std::make_shared<DeliverySink>();
    std::unique_ptr<FakeHttpHelper> open(const std::string& host = "127.0.0.1", int timeoutMs = 20000) {
        return std::make_unique<FakeHttpHelper>(sink, host, voicePort(), timeoutMs, "/music");
    }
    // Counts successful replies that carried data; failures of the same type are left out.
    size_t repliesOf(int type) const {
        size_t n = 0;
        for (auto& d : sink->got) n += d.type == type && d.code == 0 && d.hasData;
        return n;
    }
    // Looks at the latest connection only, and counts the start request too: after a start and one
    // data packet the number is 2.
    bool serverHas(size_t requests) {
        return waitForServer([&](auto& log) { return !log.empty() && log.back().requests.size() >= requests; });
    }
};

TEST_F(VoiceTransportTest, RequestTextAndRepliesOfASession) {
    auto helper = open();
    const auto start = audioDataWithType(voicepacket::Start, 0, 0, {});
    helper->sendData(start);
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(0) == 1; }));
    const auto log = voice().connections();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].requests.size(), 1u);
    // The head is compared byte for byte, so header order and spelling matter. The length of 77 is
    // that of a start packet with an empty payload.
    EXPECT_EQ(log[0].requests[0].head,
              "POST /music HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(voicePort()) +
                  "\r\nUser-Agent: PeltoClient/1.0 CFNetwork/485.13.9 Darwin/11.2.0\r\n"
                  "Content-Type: application/octet-stream\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
                  "Accept-Encoding: gzip, deflate\r\nCookie: u_ey=8\r\nContent-Length: 77\r\n\r\n");
    EXPECT_EQ(log[0].requests[0].packet, start);
    const auto reply = sink->replies().at(0);
    ASSERT_EQ(reply.data.size(), 24u);
    const int64_t session = voicepacket::sessionIdOf(reply.data.data());
    // An id above 2^32 shows up any code that cuts it to 32 bits.
    EXPECT_GT(session, int64_t{1} << 32);

    // Data responses only count as bytes arrived.
    std::vector<uint8_t> codes(2560, 0x31);
    // The first data packet opens with the same four bytes, 2, 0, 0, 0, as the coded stream of the
    // detector trace; the second packet carries codes only.
    codes[0] = 2, codes[1] = codes[2] = codes[3] = 0;
    helper->sendData(audioDataWithType(voicepacket::Data, session, 1, codes));
    helper->sendData(audioDataWithType(voicepacket::Data, session, 2, std::vector<uint8_t>(100, 0x13)));
    // The end packet repeats the number of the last data packet, here 2; tests that send no audio
    // pass 0.
    helper->sendData(audioDataWithType(voicepacket::End, session, 2, {}));
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(2) == 1; }));
    const auto replies = sink->replies();
    // Only the start and end replies remain, since replies() drops the successful type 1 notices.
    ASSERT_EQ(replies.size(), 2u);
    const auto& end = replies[1].data;
    ASSERT_GT(end.size(), 28u);
    // The length field counts the whole reply, itself and the closing marker included. The JSON
    // text starts at byte 24, after the header.
    EXPECT_EQ(voicepacket::readU32(end.data()), end.size());
    EXPECT_EQ(std::string(end.end() - 4, end.end()), "\n\r\n\r");
    EXPECT_EQ(std::string(end.begin() + 24, end.begin() + 29), "{\"n\":");
    EXPECT_TRUE(voice().connections()[0].problems.empty());
}

TEST_F(VoiceTransportTest, AReplyInPiecesIsDeliveredOnceWhole) {
    VoiceSwitches s;
    // Even the 24-byte start reply alone needs four pieces of at most 7 bytes. TCP may join some
    // on the way, so the check below asks for no more than two notices.
    s.pieceBytes = 7;
    voice().setSwitches(s);
    auto helper = open();
    helper->sendData(audioDataWithType(voicepacket::Start, 0, 0, {}));
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(0) == 1; }));
    // Every piece was announced as bytes arrived; the header came only once it was whole.
    size_t before = 0;
    while (sink->got[before].type == 1) ++before;
    EXPECT_GE(before, 2u);
    const int64_t session = voicepacket::sessionIdOf(sink->got[before].data.data());
    helper->sendData(audioDataWithType(voicepacket::End, session, 0, {}));
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(2) == 1; }));
    const auto replies = sink->replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(std::string(replies[1].data.end() - 4, replies[1].data.end()), "\n\r\n\r");
}

TEST_F(VoiceTransportTest, AHostWithoutIPv4GivesOneErrorAndNoReadLoop) {
    // An IPv6 literal. Nothing is sent, so the error has to come from opening the connection.
    auto helper = open("::1");
    ASSERT_TRUE(pumpUntil([&] { return !sink->got.empty(); }));
    // Turns the loop a little longer so that a second, unwanted delivery would be seen.
    kit::RunLoop::main().runFor(0.05);
    ASSERT_EQ(sink->got.size(), 1u);
    EXPECT_NE(sink->got[0].code, 0);
    EXPECT_FALSE(helper->startedReadLoop());
}

TEST_F(VoiceTransportTest, ALongPacketArrivesWholeAndInOrder) {
    auto helper = open();
    helper->sendData(audioDataWithType(voicepacket::Start, 0, 0, {}));
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(0) == 1; }));
    const int64_t session = voicepacket::sessionIdOf(sink->replies()[0].data.data());
    // Three full pieces and a short one, so both the joins and the remainder are covered.
    std::vector<uint8_t> payload(3 * SocketConnection::kPieceBytes + 123);
    // i * 7 alone would repeat every 256 bytes; the added i / 251 shifts the pattern, so byte 0 is
    // 0 but byte 256 is 1. Swapped or repeated pieces then show in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 + i / 251);
    const auto packet = audioDataWithType(voicepacket::Data, session, 1, payload);
    helper->sendData(packet);
    ASSERT_TRUE(serverHas(2));
    EXPECT_EQ(voice().connections()[0].requests[1].packet, packet);
}

TEST_F(VoiceTransportTest, AnEndReplyBeforeTheServerClosesComesBeforeTheError) {
    VoiceSwitches s;
    s.closeAfterEnd = true;
    voice().setSwitches(s);
    auto helper = open();
    helper->sendData(audioDataWithType(voicepacket::Start, 0, 0, {}));
    ASSERT_TRUE(pumpUntil([&] { return repliesOf(0) == 1; }));
    const int64_t session = voicepacket::sessionIdOf(sink->replies()[0].data.data());
    helper->sendData(audioDataWithType(voicepacket::End, session, 0, {}));
    // Start reply, end reply and error: replies() keeps failures, so their order can be checked by
    // index.
    ASSERT_TRUE(pumpUntil([&] { return sink->replies().size() == 3; }));
    const auto replies = sink->replies();
    EXPECT_EQ(replies[1].type, 2);
    EXPECT_EQ(replies[1].code, 0);
    EXPECT_NE(replies[2].code, 0);
}

TEST_F(VoiceTransportTest, NothingReachesTheEngineAfterClose) {
    VoiceSwitches s;
    // Tiny pieces make it likely that the reply is still arriving when the helper is closed.
    s.pieceBytes = 3;
    voice().setSwitches(s);
    auto helper = open();
    helper->sendData(audioDataWithType(voicepacket::Start, 0, 0, {}));
    ASSERT_TRUE(pumpUntil([&] { return !sink->got.empty(); }));
    helper->close();
    // Taken with no turn of the loop since close(), so a delivery already queued but not yet run
    // must be dropped as well.
    const size_t seen = sink->got.size();
    kit::RunLoop::main().runFor(0.2);
    EXPECT_EQ(sink->got.size(), seen);
}

}  // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// An end marker with no response head before it (after the start reply) is a failed reply.
TEST(VoiceTransportFraming, AnEndMarkerWithoutAHeadIsAFailure) {
    // A hand-written peer sends the malformed reply. The port stays zero in the address, so the
    // system picks a free one, and getsockname reads it back for the client.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread server([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char buf[512];
        ::recv(peer, buf, sizeof buf, 0);
        // A response head and 24 bytes make a complete start reply.
        std::string reply = "HTTP/1.1 200 OK\r\n\r\n" + std::string(24, '\x01');
        ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        // The pause lets the start reply be read on its own before the tail follows.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string tail = "no head here\n\r\n\r";
        ::send(peer, tail.data(), tail.size(), MSG_NOSIGNAL);
        ::recv(peer, buf, sizeof buf, 0);  // until the client closes
        ::close(peer);
    });
    auto sink = std::make_shared<DeliverySink>();
    {
        // The inner scope ends the helper before the join: the server thread's last recv waits for
        // the client to close.
        FakeHttpHelper helper(sink, "127.0.0.1", ntohs(a.sin_port), 20000, "/music");
        helper.sendData(audioDataWithType(voicepacket::Start, 0, 0, {}));
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return sink->replies().size() >= 2; }, 30));
        const auto replies = sink->replies();
        EXPECT_EQ(replies[0].type, 0);
        EXPECT_EQ(replies[0].data.size(), 24u);
        EXPECT_EQ(replies[1].type, 2);  // the reply itself failed, not the connection
        EXPECT_NE(replies[1].code, 0);
        // hasData tells a null pointer from an empty reply, which the copied vector alone could
        // not.
        EXPECT_FALSE(replies[1].hasData);
    }
    server.join();
    ::close(listener);
}

}  // namespace
