/*
 * Pushed bytes gather in buf_, and step() runs until it answers false: it judges what lies at pos_
 * to be a tag, a frame or junk and moves past it. The decoding functions before it keep no state;
 * the scanner adds locked_, which decides whether a header is believed at once or must be
 * confirmed by what follows. The first frame taken goes through parseInfoFrame and reaches onInfo_
 * if it holds a summary; other frames go to onFrame_.
 */
#include "kit/media/Mp3Frame.h"

#include <cstring>

namespace kit::mp3 {

namespace {

// kbit/s by [MPEG-1?0:1][layer-1][index]
constexpr uint16_t kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool startsWith(const uint8_t* p, size_t n, const char* tag) {
    size_t len = std::strlen(tag);
    return n >= len && std::memcmp(p, tag, len) == 0;
}

}  // namespace

// Reads four bytes without a length check, so the caller makes sure they are there. Reserved
// values are turned away before h is written, and freeFormat is not touched, so h should come in
// fresh.
bool parseHeader(const uint8_t* p, FrameHeader& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int versionId = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitRateIndex = (p[2] >> 4) & 15;
    const int sampleRateIndex = (p[2] >> 2) & 3;
    if (versionId == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return false;
    if ((p[3] & 3) == 2) return false;  // reserved emphasis
    h.versionId = versionId;
    h.layer = 4 - layerBits;
    h.sampleRateIndex = sampleRateIndex;
    h.crc = (p[1] & 1) == 0;
    h.padding = (p[2] >> 1) & 1;
    h.channelMode = (p[3] >> 6) & 3;
    h.channels = h.channelMode == 3 ? 1 : 2;
    const bool mpeg1 = versionId == 3;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    h.sampleRate = kSampleRates[sampleRateIndex] >> (mpeg1 ? 0 : versionId == 2 ? 1 : 2);
    h.bitRate = uint32_t(kBitRates[mpeg1 ? 0 : 1][h.layer - 1][bitRateIndex]) * 1000;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameLength = (12 * h.bitRate / h.sampleRate + (h.padding ? 1 : 0)) * 4;
    } else if (h.layer == 2 || mpeg1) {
        h.samplesPerFrame = 1152;
        // 128000 bit/s at 44100 Hz gives 417 bytes, the fraction being dropped; padding makes it
        // 418.
        h.frameLength = 144 * h.bitRate / h.sampleRate + (h.padding ? 1 : 0);
    } else {
        h.samplesPerFrame = 576;
        h.frameLength = 72 * h.bitRate / h.sampleRate + (h.padding ? 1 : 0);
    }
    return h.frameLength >= 4;
}

bool parseFreeFormatHeader(const uint8_t* p, FrameHeader& h) {
    if ((p[2] >> 4) != 0) return false;
    // Read as if it had the lowest bit rate, then forget the length that gave.
    const uint8_t asIndexOne[4] = {p[0], p[1], uint8_t(p[2] | 0x10), p[3]};
    if (!parseHeader(asIndexOne, h)) return false;
    h.freeFormat = true;
    h.bitRate = 0;
    h.frameLength = 0;
    return true;
}

void setFreeFormatLength(FrameHeader& h, uint32_t unpaddedLength) {
    const uint32_t slot = h.layer == 1 ? 4 : 1;
    const uint32_t perBitRate = h.layer == 1 ? 48 : (h.layer == 2 || h.versionId == 3) ? 144 : 72;
    h.frameLength = unpaddedLength + (h.padding ? slot : 0);
    // Turns the length formula around, so the result is only near the nominal rate: 417 bytes at
    // 44100 Hz with factor 144 give 127706.
    h.bitRate = uint32_t(uint64_t(unpaddedLength) * h.sampleRate / perBitRate);
}

size_t id3v2Size(const uint8_t* p, size_t n) {
    if (n < 10 || !startsWith(p, n, "ID3") || p[3] == 0xFF || p[4] == 0xFF) return 0;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
    // Each byte carries 7 bits: 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the tag takes 267 bytes, or
    // 277 with a footer.
    size_t size = (size_t(p[6]) << 21) | (size_t(p[7]) << 14) | (size_t(p[8]) << 7) | size_t(p[9]);
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

size_t apeTagSize(const uint8_t* p, size_t n) {
    if (n < 32 || !startsWith(p, n, "APETAGEX")) return 0;
    const uint32_t size = le32(p + 12);
    const uint32_t flags = le32(p + 20);
    // A size above 256 MiB is not followed: only the 32-byte block itself is skipped, and scanning
    // goes on right behind it.
    if (size > (1u << 28)) return 32;
    // A header is followed by the items and a footer, which its size counts; a footer ends the tag.
    return (flags & 0x20000000u) ? 32 + size_t(size) : 32;
}

std::optional<InfoFrame> parseInfoFrame(const uint8_t* f, size_t len, const FrameHeader& h) {
    if (h.layer != 3) return std::nullopt;
    const bool mpeg1 = h.versionId == 3;
    const size_t side = mpeg1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    // Encoders write the tag right after the side information counted from the header, CRC or
    // not, and decoders read it there; a tag placed after the two CRC bytes is taken too.
    const auto tagAt = [&](size_t at) {
        return len >= at + 8 && (std::memcmp(f + at, "Xing", 4) == 0 || std::memcmp(f + at, "Info", 4) == 0);
    };
    size_t off = 4 + side;
    if (!tagAt(off) && h.crc && tagAt(off + 2)) off += 2;
    if (tagAt(off)) {
        InfoFrame info;
        info.cbr = std::memcmp(f + off, "Info", 4) == 0;
        const uint32_t flags = be32(f + off + 4);
        size_t p = off + 8;
        // The fields follow one another in flag order and an absent one takes no room, so p moves
        // only past those present. A frame that ends too early gives back what was read until
        // then.
        if (flags & 1) {
            if (p + 4 > len) return info;
            info.frames = be32(f + p);
            p += 4;
        }
        if (flags & 2) {
            if (p + 4 > len) return info;
            info.bytes = be32(f + p);
            p += 4;
        }
        if (flags & 4) {
            if (p + 100 > len) return info;
            info.toc = std::vector<uint8_t>(f + p, f + p + 100);
        }
        return info;
    }
    // Unlike the Xing tag, this one is looked for at offset 36 whatever the channel count. The 18
    // bytes required below reach just past the frame count at 14.
    constexpr size_t kVbri = 4 + 32;
    if (len >= kVbri + 18 && std::memcmp(f + kVbri, "VBRI", 4) == 0) {
        InfoFrame info;
        info.vbri = true;
        info.bytes = be32(f + kVbri + 10);
        info.frames = be32(f + kVbri + 14);
        return info;
    }
    return std::nullopt;
}

Mp3FrameScanner::Mp3FrameScanner(FrameHandler onFrame, InfoHandler onInfo)
    : onFrame_(std::move(onFrame)), onInfo_(std::move(onInfo)) {}

void Mp3FrameScanner::push(const uint8_t* data, size_t n) {
    // A tag longer than the buffer left this count behind; its bytes are dropped without being
    // stored, so a large tag need not fit in memory.
    if (skip_ > 0) {
        size_t drop = size_t(std::min<uint64_t>(skip_, n));
        skip_ -= drop;
        data += drop;
        n -= drop;
        // Only whole-buffer skips leave bytes to drop, so the buffer is empty here.
        bufStart_ += drop;
    }
    if (n == 0) return;
    buf_.insert(buf_.end(), data, data + n);
    while (step(false)) {
    }
    // Consumed bytes are removed once, after the loop, so the data pointers given to onFrame_ stay
    // valid during the call and the rest is not moved for each frame.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
    bufStart_ += pos_;
    pos_ = 0;
}

void Mp3FrameScanner::finish() {
    while (step(true)) {
    }
    bufStart_ += buf_.size();
    buf_.clear();
    pos_ = 0;
}

void Mp3FrameScanner::discontinuity(uint64_t offset) {
    buf_.clear();
    pos_ = 0;
    bufStart_ = offset;
    skip_ = 0;
    locked_ = false;
}

// A true answer means pos_ moved forward, so the callers' loops end. With final set, short input
// is no reason to wait.
bool Mp3FrameScanner::step(bool final) {
    const size_t avail = buf_.size() - pos_;
    const uint8_t* p = buf_.data() + pos_;
    auto skipBytes = [&](uint64_t count) {
        if (count <= avail) {
            pos_ += size_t(count);
        } else {
            // A tag of 5000 bytes with 1200 buffered uses up the buffer and leaves 3800 for push()
            // to drop.
            skip_ = count - avail;
            pos_ = buf_.size();
        }
    };
    if (avail == 0) return false;
    if (avail < 4 && !final) return false;

    // An ID3v2 tag leaves locked_ as it is, while the two tags below clear it, so the next frame
    // must be confirmed again.
    if (p[0] == 'I' && avail >= 3 && startsWith(p, avail, "ID3")) {
        if (avail < 10 && !final) return false;
        if (size_t s = id3v2Size(p, avail)) {
            skipBytes(s);
            return true;
        }
    } else if (p[0] == 'T' && startsWith(p, avail, "TAG")) {
        if (avail < kId3v1Size && !final) return false;
        locked_ = false;
        skipBytes(std::min<uint64_t>(kId3v1Size, avail));
        return true;
    } else if (p[0] == 'A' && avail >= 8 && startsWith(p, avail, "APETAGEX")) {
        if (avail < 32 && !final) return false;
        if (size_t s = apeTagSize(p, avail)) {
            locked_ = false;
            skipBytes(s);
            return true;
        }
    }

    FrameHeader h;
    bool isHeader = avail >= 4 && parseHeader(p, h);
    if (!isHeader && avail >= 4 && parseFreeFormatHeader(p, h)) {
        if (locked_ && h.sameStream(lockedHeader_) && freeFormatLength_ > 0) {
            setFreeFormatLength(h, freeFormatLength_);
            isHeader = true;
        } else {
            // The length is the distance to the next header of the same stream.
            size_t next = 0;
            for (size_t d = 24; d + 4 <= avail && d <= kMaxFreeFormatFrame; ++d) {
                FrameHeader nh;
                if (p[d] == 0xFF && parseFreeFormatHeader(p + d, nh) && nh.sameStream(h)) {
                    next = d;
                    break;
                }
            }
            if (next > 0) {
                // The distance includes this frame's own padding: 418 bytes for a padded Layer III
                // frame are kept as 417, and setFreeFormatLength adds padding back per frame.
                freeFormatLength_ = uint32_t(next) - (h.padding ? (h.layer == 1 ? 4 : 1) : 0);
            } else if (!final && avail < kMaxFreeFormatFrame + 4) {
                return false;
            }
            if (freeFormatLength_ > 0) {
                setFreeFormatLength(h, freeFormatLength_);
                isHeader = true;
            }
        }
    }
    if (isHeader) {
        const size_t len = h.frameLength;
        bool take = false;
        if (locked_ && h.sameStream(lockedHeader_)) {
            if (avail < len) {
                if (final) pos_ = buf_.size();  // a cut-off last frame is dropped
                return false;
            }
            take = true;
        } else {
            // A candidate ending exactly at the buffer's end has nothing to confirm it yet, so it
            // waits; once no more data can come, the exact fit is proof enough.
            if (avail < len || (avail == len && !final)) {
                if (!final) return false;
                pos_ = buf_.size();
                return false;
            }
            if (avail == len) {
                take = true;
            } else {
                const uint8_t* next = p + len;
                const size_t rest = avail - len;
                // Eight bytes are enough to recognise the longest mark tried below, APETAGEX.
                if (rest < 8 && !final) return false;
                FrameHeader nh;
                if (rest >= 4 && (parseHeader(next, nh) || parseFreeFormatHeader(next, nh)) && nh.sameStream(h))
                    take = true;
                else if (startsWith(next, rest, "TAG") || startsWith(next, rest, "ID3") ||
                         startsWith(next, rest, "APETAGEX"))
                    take = true;
            }
        }
        if (take) {
            locked_ = true;
            lockedHeader_ = h;
            const uint64_t offset = bufStart_ + pos_;
            pos_ += len;
            if (firstFrame_) {
                firstFrame_ = false;
                // firstFrame_ is already cleared, so only one frame gets this look. A summary is
                // kept from onFrame_ even when no onInfo_ is set.
                if (auto info = parseInfoFrame(p, len, h)) {
                    if (onInfo_) onInfo_(offset, h, *info);
                    return true;
                }
            }
            if (onFrame_) onFrame_(offset, h, p);
            return true;
        }
    }
    // Not a frame here: step to the next byte that could start a frame or a tag.
    locked_ = false;
    // Starting at 1 guarantees progress past the rejected byte. When no candidate byte is found, i
    // reaches avail and the buffer is used up.
    size_t i = 1;
    while (i < avail && p[i] != 0xFF && p[i] != 'I' && p[i] != 'T' && p[i] != 'A') ++i;
    pos_ += i;
    return true;
}

}  // namespace kit::mp3
