/*
 * Indexes an MP3 file in one pass and then serves packets from it by number. Opening pushes the
 * whole file through the frame scanner, whose callbacks fill the frame table, and derives the
 * format and totals from that. Reading looks packets up in the table and fetches their bytes with
 * positioned reads. The table and format stay fixed after opening; the mutex guards the descriptor
 * and the scratch buffer, so closing waits for a read in progress.
 */
#include "kit/media/AudioFile.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "kit/media/Mp3Frame.h"

namespace kit {

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path, AudioStatus* status) {
    auto setStatus = [&](AudioStatus s) {
        if (status) *status = s;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setStatus(kAudioErrIO);
        return nullptr;
    }
    std::unique_ptr<AudioFile> file(new AudioFile());
    // The object owns the descriptor from here on, so each early return below closes it through
    // the destructor.
    file->fd_ = fd;

    std::optional<mp3::FrameHeader> first;
    std::optional<uint64_t> firstOffset;
    uint64_t bytes = 0;
    // The first callback adds frames to the table. The second, for the encoder's summary frame,
    // sets the stream kind and the data offset but adds no packet.
    mp3::Mp3FrameScanner scanner(
        [&](uint64_t off, const mp3::FrameHeader& h, const uint8_t*) {
            if (!first) first = h;
            if (!firstOffset) firstOffset = off;
            // A file keeps one stream; frames of another kind are not audio of this song.
            if (!first->sameStream(h)) return;
            file->frames_.push_back({off, h.frameLength});
            file->maxPacketSize_ = std::max(file->maxPacketSize_, h.frameLength);
            bytes += h.frameLength;
        },
        [&](uint64_t off, const mp3::FrameHeader& h, const mp3::InfoFrame&) {
            firstOffset = off;
            first = h;
        });
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            setStatus(kAudioErrIO);
            return nullptr;
        }
        if (n == 0) break;
        scanner.push(chunk.data(), size_t(n));
    }
    // Finishing can still deliver a last frame, so the check for an empty table has to come after
    // it.
    scanner.finish();
    if (!first || file->frames_.empty()) {
        setStatus(kAudioErrInvalidFile);
        return nullptr;
    }
    auto& f = file->format_;
    f.mSampleRate = first->sampleRate;
    f.mFormatID = first->layer == 1   ? kAudioFormatMPEGLayer1
                  : first->layer == 2 ? kAudioFormatMPEGLayer2
                                      : kAudioFormatMPEGLayer3;
    f.mFramesPerPacket = first->samplesPerFrame;
    f.mChannelsPerFrame = first->channels;
    file->dataOffset_ = int64_t(*firstOffset);
    file->audioBytes_ = bytes;
    const double seconds = file->estimatedDuration();
    // This is the average over the indexed frames: 100 frames of 417 bytes with 1152 samples each
    // at 44100 Hz last 2.612 s, which gives 127706 bits per second.
    file->bitRate_ = seconds > 0 ? uint32_t(std::lround(double(bytes) * 8 / seconds)) : first->bitRate;
    if (file->bitRate_ == 0) file->bitRate_ = first->bitRate;
    setStatus(kAudioNoErr);
    return file;
}

AudioFile::~AudioFile() { close(); }

double AudioFile::estimatedDuration() const {
    if (format_.mSampleRate <= 0) return 0;
    return double(frames_.size()) * format_.mFramesPerPacket / format_.mSampleRate;
}

void AudioFile::close() {
    // Resetting fd_ under the lock makes a second close do nothing and later reads answer
    // kAudioErrIO.
    std::lock_guard g(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool AudioFile::isOpen() const {
    std::lock_guard g(mutex_);
    return fd_ >= 0;
}

AudioStatus AudioFile::readPackets(uint64_t start, uint32_t& ioNum, uint8_t* buffer, uint32_t capacity,
                                   uint32_t& outBytes, AudioStreamPacketDescription* descs) {
    std::lock_guard g(mutex_);
    outBytes = 0;
    if (fd_ < 0) {
        ioNum = 0;
        return kAudioErrIO;
    }
    if (!buffer || !descs) {
        ioNum = 0;
        return kAudioErrParam;
    }
    uint32_t count = 0;
    uint64_t total = 0;
    while (count < ioNum && start + count < frames_.size()) {
        const auto& fr = frames_[size_t(start + count)];
        if (total + fr.size > capacity) break;
        total += fr.size;
        ++count;
    }
    ioNum = 0;
    // The status tells two empty results apart: a start past the last packet is the end of the
    // file, while a first packet larger than the buffer, or a request for none, gives no error.
    if (count == 0) return start >= frames_.size() ? kAudioErrEndOfFile : kAudioNoErr;
    const uint64_t spanStart = frames_[size_t(start)].offset;
    const auto& last = frames_[size_t(start + count - 1)];
    // The span runs from the first frame to the end of the last, including any skipped bytes
    // between them. Frames of 100 bytes at offsets 0 and 150 need a read of 250 bytes, then are
    // packed into 200, the second at buffer offset 100.
    const uint64_t spanLen = last.offset + last.size - spanStart;
    scratch_.resize(size_t(spanLen));
    size_t got = 0;
    while (got < spanLen) {
        ssize_t n = ::pread(fd_, scratch_.data() + got, size_t(spanLen - got), off_t(spanStart + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes here means the file has become shorter since it was indexed. ioNum and
        // outBytes are still 0, so the caller sees no partial result.
        if (n <= 0) return kAudioErrIO;
        got += size_t(n);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const auto& fr = frames_[size_t(start + i)];
        std::memcpy(buffer + outBytes, scratch_.data() + (fr.offset - spanStart), fr.size);
        descs[i].mStartOffset = outBytes;
        descs[i].mVariableFramesInPacket = 0;
        descs[i].mDataByteSize = fr.size;
        outBytes += fr.size;
    }
    ioNum = count;
    return kAudioNoErr;
}

}  // namespace kit
