/*
 * Turns pieces of an MP3 stream into batches of whole frames. Pushed bytes go to the scanner,
 * whose callbacks fix the format at the first frame or summary and collect packets, and the batch
 * is handed over at the end of the same call. Frame offsets are recorded until the first
 * discontinuity, so seeks to those packets are exact and others are estimated. A seek's answer
 * stays pending until the next discontinuous bytes arrive, and then tells the scanner where they
 * lie.
 */
#include "kit/media/AudioFileStream.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
uint32_t formatIdForLayer(int layer) {
    return layer == 1 ? kAudioFormatMPEGLayer1 : layer == 2 ? kAudioFormatMPEGLayer2 : kAudioFormatMPEGLayer3;
}
}  // namespace

// The scanner's callbacks capture this, so the object has to stay at its address for as long as it
// lives.
AudioFileStream::AudioFileStream(PropertyListener onProperty, PacketsListener onPackets)
    : onProperty_(std::move(onProperty)),
      onPackets_(std::move(onPackets)),
      scanner_([this](uint64_t off, const mp3::FrameHeader& h, const uint8_t* d) { onFrame(off, h, d); },
               [this](uint64_t off, const mp3::FrameHeader& h, const mp3::InfoFrame& i) { onInfo(off, h, i); }) {}

AudioStatus AudioFileStream::parseBytes(const uint8_t* data, size_t n, bool discontinuity) {
    if (!data && n) return kAudioErrParam;
    if (discontinuity) {
        // Seek answers count from the first frame, the scanner from the start of the stream: with
        // dataOffset_ 2000, an answer of 41700 resumes at 43700. Without a pending seek the
        // numbering carries on from the scanner's current position.
        const uint64_t at = pendingSeekOffset_ ? uint64_t(dataOffset_ + *pendingSeekOffset_) : scanner_.streamOffset();
        scanner_.discontinuity(at);
        // Packets seen after a jump can no longer be numbered from the start; those recorded
        // before it keep their exact offsets.
        countKnown_ = false;
        pendingSeekOffset_.reset();
    }
    scanner_.push(data, n);
    flushBatch();
    return kAudioNoErr;
}

AudioStatus AudioFileStream::finish() {
    scanner_.finish();
    flushBatch();
    return kAudioNoErr;
}

// Runs its body once, for whichever comes first, a summary or a frame. The fields are filled
// before the listener is called, so it can query them at once. ready_ turns true just before the
// last notice, so a seek from an earlier notice is still refused.
void AudioFileStream::becomeReady(uint64_t firstFrameOffset, const mp3::FrameHeader& h) {
    if (ready_) return;
    dataOffset_ = int64_t(firstFrameOffset);
    format_ = AudioStreamBasicDescription{};
    format_.mSampleRate = h.sampleRate;
    format_.mFormatID = formatIdForLayer(h.layer);
    format_.mFramesPerPacket = h.samplesPerFrame;
    format_.mChannelsPerFrame = h.channels;
    firstBitRate_ = h.bitRate;
    // The same header with the highest bit rate index and the padding bit gives the bound.
    const uint8_t top[4] = {0xFF, uint8_t(0xE1 | (h.versionId << 3) | ((4 - h.layer) << 1)),
                            uint8_t((14 << 4) | (h.sampleRateIndex << 2) | 0x02), 0};
    mp3::FrameHeader largest;
    // For MPEG-1 Layer III at 44100 Hz this is 144 * 320000 / 44100, cut to 1044, plus one byte of
    // padding: 1045.
    packetSizeUpperBound_ = mp3::parseHeader(top, largest) ? largest.frameLength : 0;
    // A free-format stream may go past the table's rates.
    if (h.freeFormat) packetSizeUpperBound_ = std::max<uint32_t>(packetSizeUpperBound_, h.frameLength + 4);
    if (onProperty_) {
        onProperty_(AudioFileStreamProperty::DataOffset);
        if (byteCount_) onProperty_(AudioFileStreamProperty::AudioDataByteCount);
        onProperty_(AudioFileStreamProperty::DataFormat);
        if (packetCount_) onProperty_(AudioFileStreamProperty::AudioDataPacketCount);
    }
    ready_ = true;
    if (onProperty_) onProperty_(AudioFileStreamProperty::ReadyToProducePackets);
}

void AudioFileStream::onInfo(uint64_t offset, const mp3::FrameHeader& h, const mp3::InfoFrame& info) {
    infoFrameLength_ = h.frameLength;
    // A byte count no larger than the summary frame itself is ignored, which also keeps the
    // unsigned subtraction in bitRate() from wrapping.
    if (info.bytes && *info.bytes > h.frameLength) byteCount_ = *info.bytes;
    if (info.frames) packetCount_ = *info.frames;
    toc_ = info.toc;
    // This comes after the counts are stored, because becomeReady announces just those that are
    // already set.
    becomeReady(offset, h);
}

void AudioFileStream::onFrame(uint64_t offset, const mp3::FrameHeader& h, const uint8_t* data) {
    becomeReady(offset, h);
    // The index in this list is the packet's number, so recording stops once a jump makes the
    // numbering uncertain.
    if (countKnown_) packetOffsets_.push_back(offset);
    ++packetsSeen_;
    bytesSeen_ += h.frameLength;
    maxPacketSeen_ = std::max(maxPacketSeen_, h.frameLength);
    AudioStreamPacketDescription d;
    // Taken before the frame's bytes are appended, so the offset marks where this packet begins in
    // the batch.
    d.mStartOffset = int64_t(batch_.size());
    d.mVariableFramesInPacket = 0;
    d.mDataByteSize = h.frameLength;
    batch_.insert(batch_.end(), data, data + h.frameLength);
    batchDescs_.push_back(d);
}

void AudioFileStream::flushBatch() {
    if (batchDescs_.empty()) return;
    if (onPackets_)
        onPackets_(batch_.data(), uint32_t(batch_.size()), uint32_t(batchDescs_.size()), batchDescs_.data());
    // The listener's pointers lead into these buffers, so it has to copy whatever it needs after
    // it returns.
    batch_.clear();
    batchDescs_.clear();
}

uint32_t AudioFileStream::bitRate() const {
    if (byteCount_ && packetCount_ && *packetCount_ > 0 && format_.mSampleRate > 0) {
        const double seconds = double(*packetCount_) * format_.mFramesPerPacket / format_.mSampleRate;
        // The summary frame is part of the byte count but holds no audio of the song, so it is
        // taken off before averaging.
        const double bytes = double(*byteCount_ - infoFrameLength_);
        if (seconds > 0 && bytes > 0) return uint32_t(std::lround(bytes * 8 / seconds));
    }
    if (packetsSeen_ > 0 && format_.mSampleRate > 0) {
        const double seconds = double(packetsSeen_) * format_.mFramesPerPacket / format_.mSampleRate;
        return uint32_t(std::lround(double(bytesSeen_) * 8 / seconds));
    }
    return firstBitRate_;
}

AudioStatus AudioFileStream::seekToPacket(uint64_t packet, int64_t& outOffset, bool& outEstimated) {
    if (!ready_) return kAudioErrNotOptimized;
    if (packet < packetOffsets_.size()) {
        outOffset = int64_t(packetOffsets_[packet]) - dataOffset_;
        outEstimated = false;
    } else {
        outEstimated = true;
        const double frames = format_.mFramesPerPacket;
        if (toc_ && packetCount_ && *packetCount_ > 0 && byteCount_) {
            // The summary's table gives the byte position at each percent of the song.
            double percent = std::min(100.0, 100.0 * double(packet) / double(*packetCount_));
            // Capping the index at 99 lets the end of the song interpolate towards 256. Packet 505
            // of 1000 is at 50.5 percent; with table entries 120 and 124 around it, fx is 122, and
            // 122/256 of 1024000 bytes is 488000.
            int a = std::min(99, int(percent));
            double fa = (*toc_)[size_t(a)];
            double fb = a < 99 ? (*toc_)[size_t(a + 1)] : 256.0;
            double fx = fa + (fb - fa) * (percent - a);
            outOffset = int64_t(fx / 256.0 * double(*byteCount_));
        } else {
            const uint32_t rate = bitRate();
            if (rate == 0 || format_.mSampleRate <= 0) return kAudioErrNotOptimized;
            // Without a table the position assumes a constant rate: packet 1000 with 1152 samples
            // per packet, 44100 Hz and 128000 bits per second gives 417959 bytes, plus the summary
            // frame in front.
            outOffset = int64_t(infoFrameLength_) +
                        int64_t(double(packet) * frames / format_.mSampleRate * rate / 8.0);
        }
    }
    // Kept for the next discontinuous parseBytes. The refusals above return earlier and leave a
    // previous answer in place.
    pendingSeekOffset_ = outOffset;
    return kAudioNoErr;
}

}  // namespace kit
