#pragma once
// Reads packets (whole MP3 frames) from a song file. Opening scans the file once, so the packet
// count is exact and every read starts and ends on frame boundaries.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/media/AudioTypes.h"

namespace kit {

class AudioFile {
public:
    // nullptr when the file cannot be opened or holds no MPEG audio; `status` says why.
    static std::unique_ptr<AudioFile> open(const std::string& path, AudioStatus* status = nullptr);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const AudioStreamBasicDescription& dataFormat() const { return format_; }
    // Bits per second of the audio data; never 0 for an opened file.
    uint32_t bitRate() const { return bitRate_; }
    uint64_t packetCount() const { return frames_.size(); }
    double estimatedDuration() const;
    uint32_t packetSizeUpperBound() const { return maxPacketSize_; }
    int64_t dataOffset() const { return dataOffset_; }
    uint64_t audioDataByteCount() const { return audioBytes_; }
    // MP3 carries no decoder configuration.
    bool hasMagicCookie() const { return false; }

    // Reads up to ioNumPackets packets from startPacket into buffer (capacity bytes), never
    // splitting a packet: fewer come back when the next would not fit. Descriptions' offsets are
    // relative to buffer. ioNumPackets 0 on return means the end of the file.
    AudioStatus readPackets(uint64_t startPacket, uint32_t& ioNumPackets, uint8_t* buffer, uint32_t capacity,
                            uint32_t& outNumBytes, AudioStreamPacketDescription* outDescs);
    void close();
    bool isOpen() const;

private:
    AudioFile() = default;
    struct FrameRef {
        uint64_t offset;
        uint32_t size;
    };
    mutable std::mutex mutex_;
    int fd_ = -1;
    AudioStreamBasicDescription format_;
    std::vector<FrameRef> frames_;
    uint32_t bitRate_ = 0;
    uint32_t maxPacketSize_ = 0;
    int64_t dataOffset_ = 0;
    uint64_t audioBytes_ = 0;
    std::vector<uint8_t> scratch_;
};

}  // namespace kit
