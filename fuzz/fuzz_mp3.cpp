// MP3 frames from arbitrary bytes: the frame scanner fed in pieces, the stream parser with a
// discontinuity and a seek, and the file reader reading every packet. Frames must lie inside
// the data, packets must come back whole, and nothing may read out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/media/AudioFile.h"
#include "kit/media/AudioFileStream.h"
#include "kit/media/Mp3Frame.h"

namespace {

// Traps instead of asserting, so a broken rule stops the run even with NDEBUG set.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

void scan(const uint8_t* data, size_t size) {
    // The first byte picks a piece size from 1 to 61, so frames are cut at varied places: 73 gives
    // 73 % 61 + 1 = 13. Empty input must not read data[0].
    const size_t chunk = size ? (data[0] % 61) + 1 : 1;
    uint64_t lastEnd = 0;
    kit::mp3::Mp3FrameScanner scanner(
        [&](uint64_t off, const kit::mp3::FrameHeader& h, const uint8_t* frame) {
            // Offsets count from the start of the whole input, not of the pushed piece. Gaps
            // between frames are allowed, overlap is not.
            check(off >= lastEnd && off + h.frameLength <= size);
            check(frame[0] == 0xFF);
            lastEnd = off + h.frameLength;
        },
        [&](uint64_t off, const kit::mp3::FrameHeader& h, const kit::mp3::InfoFrame&) {
            check(off + h.frameLength <= size);
            lastEnd = off + h.frameLength;
        });
    for (size_t i = 0; i < size; i += chunk) scanner.push(data + i, std::min(chunk, size - i));
    scanner.finish();
}

void stream(const uint8_t* data, size_t size) {
    kit::AudioFileStream parser(nullptr, [&](const uint8_t*, uint32_t n, uint32_t np,
                                             const kit::AudioStreamPacketDescription* d) {
        // Offsets are relative to the n bytes of this call, so a packet cut by the split at `half`
        // must still arrive whole.
        for (uint32_t i = 0; i < np; ++i) check(d[i].mStartOffset >= 0 && d[i].mStartOffset + d[i].mDataByteSize <= n);
    });
    const size_t half = size / 2;
    parser.parseBytes(data, half);
    int64_t offset = 0;
    bool estimated = false;
    // The last byte names the packet sought, 0 to 255. After a successful seek the second half
    // goes in as a discontinuity, though its bytes still follow the first half.
    if (parser.seekToPacket(size ? data[size - 1] : 0, offset, estimated) == kit::kAudioNoErr)
        parser.parseBytes(data + half, size - half, true);
    else
        parser.parseBytes(data + half, size - half);
    parser.finish();
    (void)parser.bitRate();
}

void file(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz-mp3", MFD_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return;
    }
    auto f = kit::AudioFile::open("/proc/self/fd/" + std::to_string(fd));
    // The /proc path goes through fd, so fd is closed only after open() has returned.
    close(fd);
    if (!f) return;
    check(f->bitRate() > 0 && f->packetCount() > 0);
    std::vector<uint8_t> buf(4096);
    kit::AudioStreamPacketDescription descs[64];
    uint64_t next = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        // n goes in as the room in descs and comes back as the packets read; zero ends the loop.
        uint32_t n = 64, bytes = 0;
        f->readPackets(next, n, buf.data(), uint32_t(buf.size()), bytes, descs);
        if (n == 0) break;
        check(bytes <= buf.size());
        next += n;
    }
    check(next == f->packetCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    // An MP3 frame header takes four bytes, so shorter input skips the direct parse.
    if (size >= 4) {
        kit::mp3::FrameHeader h;
        if (kit::mp3::parseHeader(data, h)) kit::mp3::parseInfoFrame(data, size, h);
    }
    scan(data, size);
    stream(data, size);
    file(data, size);
    return 0;
}
