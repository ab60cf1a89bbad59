#pragma once
// MPEG audio frames: header decoding, the tags that surround the audio (ID3v2, ID3v1, APE) and
// the first-frame summaries (Xing/Info, VBRI). Mp3FrameScanner finds whole frames in bytes that
// arrive in pieces; the stream parser and the file reader both build on it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kit::mp3 {

struct FrameHeader {
    int versionId = 0;    // raw field: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;        // 1, 2 or 3
    int sampleRateIndex = 0;
    uint32_t bitRate = 0;  // bits per second
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t channelMode = 0;  // 0 stereo, 1 joint, 2 dual, 3 mono
    bool padding = false;
    bool crc = false;
    bool freeFormat = false;       // bit-rate index 0: the length comes from the distance to the next frame
    uint32_t frameLength = 0;      // bytes, header included
    uint32_t samplesPerFrame = 0;  // per channel

    // Frames of one stream agree on these.
    bool sameStream(const FrameHeader& o) const {
        return versionId == o.versionId && layer == o.layer && sampleRateIndex == o.sampleRateIndex &&
               freeFormat == o.freeFormat;
    }
};

// Decodes the four header bytes; false for anything that is not a usable frame header (free
// format and reserved values included).
bool parseHeader(const uint8_t* p, FrameHeader& out);
// The fields of a free-format header (bit-rate index 0), with no length or bit rate yet.
bool parseFreeFormatHeader(const uint8_t* p, FrameHeader& out);
// Gives a free-format header its length and bit rate from the stream's length without padding.
void setFreeFormatLength(FrameHeader& h, uint32_t unpaddedLength);
// Free-format frames are at most this long (640 kbit/s at the lowest rates).
inline constexpr size_t kMaxFreeFormatFrame = 4608;

// Size of an ID3v2 tag starting at p (header and footer included), 0 when p holds none.
// Needs 10 bytes.
size_t id3v2Size(const uint8_t* p, size_t n);
// Bytes to skip for an APE tag header or footer at p, 0 when none. Needs 32 bytes.
size_t apeTagSize(const uint8_t* p, size_t n);
inline constexpr size_t kId3v1Size = 128;

// What an encoder writes into the first frame in place of audio.
struct InfoFrame {
    bool vbri = false;
    bool cbr = false;  // "Info" rather than "Xing"
    std::optional<uint32_t> frames;
    std::optional<uint32_t> bytes;
    std::optional<std::vector<uint8_t>> toc;  // 100 entries, Xing only
};
std::optional<InfoFrame> parseInfoFrame(const uint8_t* frame, size_t len, const FrameHeader& h);

// Finds whole frames in a byte stream fed piecewise. Until a frame is found, a candidate is
// taken only when the next frame (or the end of the data, or a tag) follows it where its
// length says; once in step, frames of the same stream follow one another directly. A
// free-format stream's frame length is the distance from its first frame to the next header
// of the same stream, as decoders find it; without such a second header it is no audio.
class Mp3FrameScanner {
public:
    // offset: absolute stream offset of the frame; data: the whole frame (valid during the call).
    using FrameHandler = std::function<void(uint64_t offset, const FrameHeader& h, const uint8_t* data)>;
    // The first frame of the stream when it carries an encoder summary instead of audio.
    using InfoHandler =
        std::function<void(uint64_t offset, const FrameHeader& h, const InfoFrame& info)>;

    Mp3FrameScanner(FrameHandler onFrame, InfoHandler onInfo);

    void push(const uint8_t* data, size_t n);
    // No more data follows: a last frame that fills the remaining bytes exactly is taken.
    void finish();
    // The next bytes do not follow the previous ones: they start at `offset` of the stream.
    void discontinuity(uint64_t offset);
    // Stream offset of the next byte to be pushed.
    uint64_t streamOffset() const { return bufStart_ + buf_.size(); }
    bool inStep() const { return locked_; }

private:
    // Answers false when more data is needed.
    bool step(bool final);

    FrameHandler onFrame_;
    InfoHandler onInfo_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    uint64_t bufStart_ = 0;
    uint64_t skip_ = 0;  // tag bytes still to drop from coming input
    bool locked_ = false;
    FrameHeader lockedHeader_;
    uint32_t freeFormatLength_ = 0;  // unpadded frame length of a free-format stream, once found
    bool firstFrame_ = true;
};

}  // namespace kit::mp3
