/*
 * Builds the three request packets and reads numbers and the session id back from reply headers.
 * audioDataWithType chooses the layout, and putHeader writes the shared 24 bytes through putU16
 * and putU32. Bytes are placed by shifting, so the result does not depend on the machine's byte
 * order.
 */
#include "PeltoAudio/Audio/AudioPacket.h"

#include <cstring>

#include "protocol/ProtocolSettings.h"

namespace voicepacket {
namespace {

void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The length counts the header too: 100 bytes of speech give 124. The caller must provide at least
// kHeaderBytes.
void putHeader(uint8_t* p, uint32_t length, uint16_t type, uint16_t blockId, uint32_t low, uint32_t high) {
    putU32(p, length);
    std::memcpy(p + 4, "1NPI", 4);
    putU16(p + 8, kVersion);
    putU16(p + 10, type);
    putU16(p + 12, 0);
    putU16(p + 14, blockId);
    putU32(p + 16, low);
    putU32(p + 20, high);
}

}  // namespace

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    // Each byte is widened before the shift, as a top byte of 0x80 or more would overflow a signed
    // int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int64_t sessionIdOf(const uint8_t* header) {
    // Halves low 5 and high 1 give 4294967301.
    return static_cast<int64_t>((static_cast<uint64_t>(readU32(header + 20)) << 32) | readU32(header + 16));
}

}  // namespace voicepacket

std::vector<uint8_t> audioDataWithType(int type, int64_t sessionId, int blockId, const std::vector<uint8_t>& data) {
    using namespace voicepacket;
    const auto id = static_cast<uint64_t>(sessionId);
    const auto low = static_cast<uint32_t>(id), high = static_cast<uint32_t>(id >> 32);
    // Block numbers wrap at 16 bits, so 65537 is sent as 1.
    const auto block = static_cast<uint16_t>(blockId);
    switch (type) {
    case Start: {
        // Zero-filled, so block bytes not set below go out as 0.
        std::vector<uint8_t> p(kStartPacketBytes, 0);
        putHeader(p.data(), kStartPacketBytes, kWireStart, 1, ProtocolSettings::voiceClientValue(), 0);
        uint8_t* b = p.data() + kHeaderBytes;
        b[0] = 6;
        b[1] = 18;
        putU16(b + 10, 4);
        b[52] = 2;
        return p;
    }
    case Data: {
        std::vector<uint8_t> p(kHeaderBytes + data.size());
        putHeader(p.data(), static_cast<uint32_t>(p.size()), kWireData, block, low, high);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!data.empty()) std::memcpy(p.data() + kHeaderBytes, data.data(), data.size());
        return p;
    }
    case End: {
        std::vector<uint8_t> p(kHeaderBytes);
        putHeader(p.data(), kHeaderBytes, kWireEnd, block, low, high);
        return p;
    }
    default:
        return {};
    }
}
