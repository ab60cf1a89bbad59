#pragma once
// The binary packets a voice input sends to the voice-recognition server (one session: a start
// packet, data packets of coded speech, an end packet) and the layout of the server's reply
// header. Every multi-byte field is little-endian.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace voicepacket {

inline constexpr size_t kHeaderBytes = 24;
inline constexpr size_t kStartBlockBytes = 53;
inline constexpr size_t kStartPacketBytes = kHeaderBytes + kStartBlockBytes;
inline constexpr uint16_t kVersion = 0x0101;
// Packet types on the wire.
inline constexpr uint16_t kWireStart = 1, kWireEnd = 3, kWireData = 4;
// The builder's types.
enum Type { Start = 0, Data = 1, End = 2 };

uint16_t readU16(const uint8_t* p);
uint32_t readU32(const uint8_t* p);
// The 64-bit session id of a header (its halves at offsets 16 and 20).
int64_t sessionIdOf(const uint8_t* header);

}  // namespace voicepacket

// The packet of a builder type: start (no argument used: block 1, the configured client value,
// high half 0), data (session id, block id's low 16 bits, the bytes as payload) or end (session
// id, block id). Any other type gives an empty packet.
std::vector<uint8_t> audioDataWithType(int type, int64_t sessionId, int blockId, const std::vector<uint8_t>& data);
