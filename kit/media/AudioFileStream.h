#pragma once
// Parses an MP3 byte stream that arrives in pieces (a network stream): tells its properties as
// they become known and hands over whole frames as packets with their descriptions.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kit/media/AudioTypes.h"
#include "kit/media/Mp3Frame.h"

namespace kit {

enum class AudioFileStreamProperty {
    ReadyToProducePackets,
    DataFormat,
    DataOffset,
    AudioDataByteCount,
    AudioDataPacketCount,
    BitRate,
};

class AudioFileStream {
public:
    using PropertyListener = std::function<void(AudioFileStreamProperty)>;
    // data holds numBytes of whole frames; each description's offset is relative to data.
    using PacketsListener = std::function<void(const uint8_t* data, uint32_t numBytes, uint32_t numPackets,
                                               const AudioStreamPacketDescription* descs)>;

    AudioFileStream(PropertyListener onProperty, PacketsListener onPackets);

    // discontinuity: these bytes do not follow the previous ones (after a seek or a reconnect);
    // they start at the byte offset the last seekToPacket answered, or are taken as such.
    AudioStatus parseBytes(const uint8_t* data, size_t n, bool discontinuity = false);
    // The stream has ended: a last frame that the end of the data confirms is handed over.
    AudioStatus finish();

    bool readyToProducePackets() const { return ready_; }
    const AudioStreamBasicDescription& dataFormat() const { return format_; }
    // Offset of the first frame in the stream (after any leading tag).
    int64_t dataOffset() const { return dataOffset_; }
    std::optional<uint64_t> audioDataByteCount() const { return byteCount_; }
    std::optional<uint64_t> audioDataPacketCount() const { return packetCount_; }
    // Bits per second: from the encoder summary when there is one, else from the frames seen.
    uint32_t bitRate() const;
    uint64_t packetsParsed() const { return packetsSeen_; }
    // The largest packet a stream of this kind can hold (the highest bit rate of its version
    // and layer at its sample rate, padded); 0 until the format is known.
    uint32_t packetSizeUpperBound() const { return packetSizeUpperBound_; }
    // The largest packet seen so far.
    uint32_t maximumPacketSize() const { return maxPacketSeen_; }

    // Byte offset (from dataOffset) where the packet starts; `estimated` when it was not seen.
    AudioStatus seekToPacket(uint64_t packet, int64_t& outDataByteOffset, bool& outEstimated);

private:
    void onFrame(uint64_t offset, const mp3::FrameHeader& h, const uint8_t* data);
    void onInfo(uint64_t offset, const mp3::FrameHeader& h, const mp3::InfoFrame& info);
    void becomeReady(uint64_t firstFrameOffset, const mp3::FrameHeader& h);
    void flushBatch();

    PropertyListener onProperty_;
    PacketsListener onPackets_;
    mp3::Mp3FrameScanner scanner_;
    bool ready_ = false;
    AudioStreamBasicDescription format_;
    int64_t dataOffset_ = 0;
    uint32_t infoFrameLength_ = 0;
    std::optional<uint64_t> byteCount_;
    std::optional<uint64_t> packetCount_;
    std::optional<std::vector<uint8_t>> toc_;
    uint32_t firstBitRate_ = 0;
    uint32_t packetSizeUpperBound_ = 0;
    uint32_t maxPacketSeen_ = 0;
    uint64_t packetsSeen_ = 0;
    uint64_t bytesSeen_ = 0;
    // Stream offsets of the packets seen before any discontinuity, in order.
    std::vector<uint64_t> packetOffsets_;
    bool countKnown_ = true;
    std::optional<int64_t> pendingSeekOffset_;

    std::vector<uint8_t> batch_;
    std::vector<AudioStreamPacketDescription> batchDescs_;
};

}  // namespace kit
