// The voice packets byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "PeltoAudio/Audio/AudioPacket.h"
#include "protocol/ProtocolSettings.h"

using namespace voicepacket;

namespace {

// The fields of the 24-byte packet header that differ between packets; headerOf checks the fixed
// tag and the 0x0101 at byte 8 itself.
struct Header {
    uint32_t length;
    uint16_t type, reserved, block;
    int64_t session;
};

// The size check here does not stop the reads that follow it, so callers assert the packet's size
// before they call this.
Header headerOf(const std::vector<uint8_t>& p) {
    EXPECT_GE(p.size(), kHeaderBytes);
    EXPECT_EQ(std::memcmp(p.data() + 4, "1NPI", 4), 0);
    EXPECT_EQ(readU16(p.data() + 8), 0x0101);
    return {readU32(p.data()), readU16(p.data() + 10), readU16(p.data() + 12), readU16(p.data() + 14),
            sessionIdOf(p.data())};
}

TEST(AudioPacket, StartPacketCarriesTheClientValueAndItsBlock) {
    ProtocolSettings::resetForTesting();
    ProtocolSettings::setVoiceClientValue(0x01020304);
    // Session, block number and payload are given values that must not show up: a start packet
    // carries the client value, block 1 and its own 53 bytes, 24 + 53 = 77 in all.
    const auto p = audioDataWithType(Start, 0x7777777788888888LL, 9, {1, 2, 3});
    // Reset before the first assertion, so a failing one cannot leave the client value set for
    // later tests.
    ProtocolSettings::resetForTesting();
    ASSERT_EQ(p.size(), 77u);
    const Header h = headerOf(p);
    EXPECT_EQ(h.length, 77u);
    EXPECT_EQ(h.type, 1);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.block, 1);
    EXPECT_EQ(h.session, 0x01020304);  // the client value, high half 0
    std::vector<uint8_t> block(53, 0);
    block[0] = 6;
    block[1] = 18;
    block[10] = 4;
    block[52] = 2;
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 24, p.end()), block);
}

TEST(AudioPacket, DataAndEndPacketsCarryTheSessionAndBlock) {
    // The low half has its top bit set, so joining the halves with a sign extension would spoil
    // the high half 5 and fail the comparison.
    const int64_t session = (int64_t{5} << 32) | 0x9ABCDEF0;
    const std::vector<uint8_t> payload(2560, 0x5A);
    const auto d = audioDataWithType(Data, session, 0x10003, payload);
    ASSERT_EQ(d.size(), 2584u);
    Header h = headerOf(d);
    EXPECT_EQ(h.length, 2584u);
    EXPECT_EQ(h.type, 4);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.block, 3);  // the low 16 bits
    EXPECT_EQ(h.session, session);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 24, d.end()), payload);

    // The payload is passed here too, but an end packet must stay a bare header.
    const auto e = audioDataWithType(End, session, 7, payload);
    ASSERT_EQ(e.size(), 24u);
    h = headerOf(e);
    EXPECT_EQ(h.length, 24u);
    EXPECT_EQ(h.type, 3);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.block, 7);
    EXPECT_EQ(h.session, session);
}

TEST(AudioPacket, OtherTypesGiveNothing) {
    // 3 and 4 are the type codes written into end and data packets, yet as arguments they give
    // nothing: the argument is the enumerator, not the code in the header.
    for (int type : {-1, 3, 4, 100}) EXPECT_TRUE(audioDataWithType(type, 1, 1, {1}).empty()) << type;
}

}  // namespace
