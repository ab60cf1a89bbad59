/*
 * Checks MP3 parsing at several levels: single frame headers, the scanner that is pushed bytes in
 * pieces, and the file and stream readers that hand out packets. The scanner's frame counts are
 * checked against testaudio::frameCount; after that, the offsets and sizes that scanBytes collects
 * serve as the reference for AudioFile and AudioFileStream. Inputs are cut into different chunk
 * sizes because the result must not depend on where the cuts fall. Tags and junk that imitate
 * frame headers are built by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/AudioTestFiles.h"
#include "kit/media/AudioFile.h"
#include "kit/media/AudioFileStream.h"
#include "kit/media/Mp3Frame.h"

using namespace kit;

namespace {

const char* kSongs[] = {"cbr", "vbr", "mono22", "plain", "crcvbr", "free"};

// `offsets` and `sizes` run in parallel, one entry per audio frame. Encoder summary frames are
// counted apart and do not appear in them; `info` keeps the last one seen.
struct Scan {
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    int infoFrames = 0;
    std::optional<mp3::InfoFrame> info;
};

// `chunk` must be above zero, or the loop would not advance. Results do not depend on its value.
Scan scanBytes(const std::vector<uint8_t>& bytes, size_t chunk) {
    Scan s;
    mp3::Mp3FrameScanner scanner(
        [&](uint64_t off, const mp3::FrameHeader& h, const uint8_t*) {
            s.offsets.push_back(off);
            s.sizes.push_back(h.frameLength);
        },
        [&](uint64_t, const mp3::FrameHeader&, const mp3::InfoFrame& i) {
            ++s.infoFrames;
            s.info = i;
        });
    // The last piece may be shorter: 1000 bytes in chunks of 333 go in as 333, 333, 333 and 1.
    for (size_t i = 0; i < bytes.size(); i += chunk)
        scanner.push(bytes.data() + i, std::min(chunk, bytes.size() - i));
    // Has to follow the last push and come before `s` is returned: it tells the scanner that no
    // more bytes will come.
    scanner.finish();
    return s;
}

std::vector<uint8_t> id3v2WithSyncBytes() {
    // A tag whose body looks like frame headers (cover pictures do): it must be skipped whole.
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0};  // 128-byte body
    // The size bytes 0, 0, 1, 0 carry seven bits each, so they mean 1 * 128 + 0 = 128: these 32
    // groups of four. The ten header bytes are not part of that size.
    for (int i = 0; i < 32; ++i) tag.insert(tag.end(), {0xFF, 0xFB, 0x90, 0x64});
    return tag;
}

// An APE tag with a 32-byte header, 40 bytes of items and a 32-byte footer, 104 bytes in all.
std::vector<uint8_t> apeTag() {
    std::vector<uint8_t> t(32 + 40 + 32, 0);
    // Writes little-endian: 2000, which is 0x7D0, goes in as D0 07 00 00.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) t[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(t.data(), "APETAGEX", 8);
    put(8, 2000);
    // The size covers the items and the footer but not the header: 72 of the 104 bytes. A skipper
    // has to add the header itself.
    put(12, 40 + 32);
    put(20, 0xA0000000u);  // has header, this is the header
    for (size_t i = 32; i < 72; i += 4) {
        t[i] = 0xFF;  // item bytes that look like sync
        t[i + 1] = 0xFB;
        t[i + 2] = 0x90;
    }
    std::memcpy(t.data() + 72, "APETAGEX", 8);
    put(72 + 8, 2000);
    put(72 + 12, 40 + 32);
    // The footer keeps the "has header" bit but not the one that says "this is the header", which
    // is what tells the two apart.
    put(72 + 20, 0x80000000u);
    return t;
}

}  // namespace

TEST(Mp3FrameHeader, DecodesTheFieldsOfKnownHeaders) {
    // Lengths are cut down to whole bytes: 144 * 128000 / 44100 = 417.96 gives 417, and padding
    // makes it 418. Frames of 576 samples use 72 in place of 144: 72 * 32000 / 22050 = 104.49
    // gives 104. Layer 1 counts in four-byte slots: 12 * 288000 / 44100 gives 78 slots, or 312
    // bytes.
    struct Case {
        uint8_t b[4];
        bool valid;
        uint32_t rate, bitRate, channels, length, samples;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, 44100, 128000, 2, 417, 1152},   // MPEG-1 L3 128k
        {{0xFF, 0xFB, 0x92, 0x64}, true, 44100, 128000, 2, 418, 1152},   // padded
        {{0xFF, 0xF3, 0x40, 0xC4}, true, 22050, 32000, 1, 104, 576},     // MPEG-2 L3 mono
        {{0xFF, 0xE3, 0x40, 0xC4}, true, 11025, 32000, 1, 208, 576},     // MPEG-2.5
        {{0xFF, 0xFD, 0x90, 0x04}, true, 44100, 160000, 2, 522, 1152},   // MPEG-1 L2
        {{0xFF, 0xFF, 0x90, 0x04}, true, 44100, 288000, 2, 312, 384},    // MPEG-1 L1
        {{0xFF, 0xFB, 0x00, 0x64}, false, 0, 0, 0, 0, 0},                // free format
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0, 0},                // bad bit rate
        {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0, 0},                // bad sample rate
        {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                // reserved version
        {{0xFF, 0xF9, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                // reserved layer
        {{0xFF, 0xFB, 0x90, 0x66}, false, 0, 0, 0, 0, 0},                // reserved emphasis
        {{0xFE, 0xFB, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                // no sync
    };
    for (auto& c : cases) {
        mp3::FrameHeader h;
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b[1]) << " " << int(c.b[2]) << " " << int(c.b[3]));
        ASSERT_EQ(mp3::parseHeader(c.b, h), c.valid);
        // For a refused header only the return value is checked, not what `h` holds.
        if (!c.valid) continue;
        EXPECT_EQ(h.sampleRate, c.rate);
        EXPECT_EQ(h.bitRate, c.bitRate);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_EQ(h.samplesPerFrame, c.samples);
        EXPECT_EQ(h.frameLength, c.length);
    }
}

TEST(Mp3FrameScanner, CountsTheFramesLibmpg123CountsInEveryFile) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    for (const char* name : kSongs) {
        SCOPED_TRACE(name);
        auto bytes = testaudio::readAll(testaudio::path(name));
        const long expected = testaudio::frameCount(testaudio::path(name));
        // Keeps an empty count from matching an empty scan.
        ASSERT_GT(expected, 10);
        // One byte at a time splits every header across pushes, 7 puts the cuts at shifting
        // places, and the last size delivers the file in one push.
        for (size_t chunk : {size_t(1), size_t(7), size_t(4096), bytes.size()}) {
            Scan s = scanBytes(bytes, chunk);
            EXPECT_EQ(long(s.offsets.size()), expected) << "chunk " << chunk;
        }
        auto file = AudioFile::open(testaudio::path(name));
        ASSERT_TRUE(file);
        EXPECT_EQ(long(file->packetCount()), expected);
    }
}

TEST(Mp3FrameScanner, ReadsTheEncoderSummary) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    Scan vbr = scanBytes(testaudio::readAll(testaudio::path("vbr")), 4096);
    ASSERT_EQ(vbr.infoFrames, 1);
    EXPECT_FALSE(vbr.info->cbr);
    ASSERT_TRUE(vbr.info->frames);
    // The summary's count matches the audio frames alone, without the frame that carries the
    // summary.
    EXPECT_EQ(*vbr.info->frames, vbr.offsets.size());
    EXPECT_TRUE(vbr.info->toc);
    Scan cbr = scanBytes(testaudio::readAll(testaudio::path("cbr")), 4096);
    ASSERT_EQ(cbr.infoFrames, 1);
    EXPECT_TRUE(cbr.info->cbr);
    EXPECT_EQ(scanBytes(testaudio::readAll(testaudio::path("plain")), 4096).infoFrames, 0);
    // With CRCs the summary still stands right after the side information.
    Scan crc = scanBytes(testaudio::readAll(testaudio::path("crcvbr")), 4096);
    // Asserted before `info` is read, as the optional is empty when no summary frame was found.
    ASSERT_EQ(crc.infoFrames, 1);
    EXPECT_FALSE(crc.info->cbr);
    ASSERT_TRUE(crc.info->frames);
    EXPECT_EQ(*crc.info->frames, crc.offsets.size());
    EXPECT_TRUE(crc.info->bytes);
    EXPECT_TRUE(crc.info->toc);
}

TEST(Mp3FrameScanner, FreeFormatFramesTakeTheirLengthFromTheNextHeader) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    const auto bytes = testaudio::readAll(testaudio::path("free"));
    mp3::FrameHeader first;
    // The normal parser must refuse such a header, since the header alone does not give a length;
    // the second parser accepts the same bytes.
    ASSERT_FALSE(mp3::parseHeader(bytes.data(), first)) << "bit-rate index 0";
    ASSERT_TRUE(mp3::parseFreeFormatHeader(bytes.data(), first));
    for (size_t chunk : {size_t(1), size_t(333), bytes.size()}) {
        Scan s = scanBytes(bytes, chunk);
        EXPECT_EQ(long(s.offsets.size()), testaudio::frameCount(testaudio::path("free"))) << chunk;
        ASSERT_GT(s.offsets.size(), 2u);
        // 200 kbit/s at 44.1 kHz: 653 bytes, one more when padded.
        EXPECT_GE(s.sizes[1], 652u);
        // 144 * 200000 / 44100 = 653.06, cut to 653; the bounds allow one byte either way.
        EXPECT_LE(s.sizes[1], 654u);
    }
    // The first frame and nothing after it: no second header tells its length, so it is no audio.
    const uint64_t firstAudio = scanBytes(bytes, bytes.size()).offsets.at(0);
    // Cut at the offset of the first audio frame, so the slice holds only what stands before it.
    Scan alone = scanBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(firstAudio)), 64);
    EXPECT_TRUE(alone.offsets.empty());
    EXPECT_EQ(alone.infoFrames, 0);
}

TEST(Mp3FrameScanner, SkipsTagsAndJunkAroundTheAudio) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    auto song = testaudio::readAll(testaudio::path("plain"));
    const Scan clean = scanBytes(song, 4096);
    // Near misses: FF FB 00 has the sync bits and a free-format bit-rate index, FF E0 has the sync
    // bits with a reserved layer.
    std::vector<uint8_t> junk = {0xFF, 0xFB, 0x00, 0x12, 'x', 0xFF, 0xE0, 'y'};

    std::vector<uint8_t> wrapped = id3v2WithSyncBytes();
    // 10 header bytes and 128 of body make 138, the amount by which each frame offset must shift.
    const size_t lead = wrapped.size();
    wrapped.insert(wrapped.end(), song.begin(), song.end());
    auto ape = apeTag();
    wrapped.insert(wrapped.end(), ape.begin(), ape.end());
    // An ID3v1 tag is 128 bytes and starts with "TAG"; the FF filling makes the rest of it look
    // like sync bytes.
    std::vector<uint8_t> v1(128, 0xFF);
    std::memcpy(v1.data(), "TAG", 3);
    wrapped.insert(wrapped.end(), v1.begin(), v1.end());
    wrapped.insert(wrapped.end(), junk.begin(), junk.end());

    for (size_t chunk : {size_t(3), size_t(4096)}) {
        Scan s = scanBytes(wrapped, chunk);
        ASSERT_EQ(s.offsets.size(), clean.offsets.size()) << chunk;
        EXPECT_EQ(s.offsets.front(), clean.offsets.front() + lead);
        // Equal sizes show that no frame was lost, added or stretched into the tags that follow
        // the song.
        EXPECT_EQ(s.sizes, clean.sizes);
    }
}

TEST(Mp3FrameScanner, JunkGivesNoFrame) {
    std::vector<uint8_t> junk;
    // The remainder never goes above 250, so no byte is 0xFF and no sync can occur. The only
    // header is the one appended below, with no frame after it.
    for (int i = 0; i < 5000; ++i) junk.push_back(uint8_t(i * 37 % 251));
    junk.insert(junk.end(), {0xFF, 0xFB, 0x90, 0x64});  // one lone header
    EXPECT_TRUE(scanBytes(junk, 100).offsets.empty());
    EXPECT_FALSE(AudioFile::open(testaudio::path("junk")));
    AudioStatus st = 0;
    EXPECT_FALSE(AudioFile::open("/nonexistent/song.mp3", &st));
    EXPECT_NE(st, kAudioNoErr);
}

TEST(AudioFile, AnswersItsPropertiesAndReadsWholePackets) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    struct Case {
        const char* name;
        double rate;
        uint32_t channels, framesPerPacket;
        double seconds;
    } cases[] = {{"cbr", 44100, 2, 1152, 3}, {"vbr", 44100, 2, 1152, 2.5}, {"mono22", 22050, 1, 576, 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = AudioFile::open(testaudio::path(c.name));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->dataFormat().mSampleRate, c.rate);
        EXPECT_EQ(f->dataFormat().mChannelsPerFrame, c.channels);
        EXPECT_EQ(f->dataFormat().mFramesPerPacket, c.framesPerPacket);
        EXPECT_EQ(f->dataFormat().mFormatID, kAudioFormatMPEGLayer3);
        // Zero because MP3 packets differ in size; the packet descriptions carry the real sizes.
        EXPECT_EQ(f->dataFormat().mBytesPerPacket, 0u);
        EXPECT_GT(f->bitRate(), 0u);
        EXPECT_NEAR(f->estimatedDuration(), c.seconds, 0.1);
        EXPECT_LE(f->packetSizeUpperBound(), 2881u);

        // Reading with a small buffer: packets come back whole and in order, and all of them.
        auto bytes = testaudio::readAll(testaudio::path(c.name));
        Scan scan = scanBytes(bytes, 4096);
        // With packets of 417 bytes two fit (834) and a third would not, so it is this buffer and
        // not the 16 descriptions that ends a read.
        std::vector<uint8_t> buf(1000);
        AudioStreamPacketDescription descs[16];
        uint64_t next = 0;
        // The guard only stops a reader that makes no progress from hanging the test; the normal
        // way out is the break on `n` == 0.
        for (int guard = 0; guard < 100000; ++guard) {
            // Set anew each time, because readPackets overwrites `n` with the number it delivered.
            uint32_t n = 16, got = 0;
            AudioStatus st = f->readPackets(next, n, buf.data(), uint32_t(buf.size()), got, descs);
            if (n == 0) {
                EXPECT_EQ(st, kAudioErrEndOfFile);
                break;
            }
            ASSERT_EQ(st, kAudioNoErr);
            ASSERT_LE(got, buf.size());
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(descs[i].mDataByteSize, scan.sizes[next + i]);
                // Start offsets count from the start of `buf`, scan offsets from the start of the
                // file; equal bytes show that the packet is whole and in its place.
                ASSERT_EQ(0, std::memcmp(buf.data() + descs[i].mStartOffset, bytes.data() + scan.offsets[next + i],
                                         descs[i].mDataByteSize));
            }
            next += n;
        }
        // Catches a reader that reports the end too early, which the loop itself would accept.
        EXPECT_EQ(next, f->packetCount());
        f->close();
        uint32_t n = 4, got = 0;
        // After close() a read has to fail and set the count to 0, so a caller that looks only at
        // `n` stops too.
        EXPECT_NE(f->readPackets(0, n, buf.data(), 1000, got, descs), kAudioNoErr);
        EXPECT_EQ(n, 0u);
    }
}

TEST(AudioFileStream, ToldPropertiesInOrderThenWholePackets) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    for (const char* name : kSongs) {
        SCOPED_TRACE(name);
        auto bytes = testaudio::readAll(testaudio::path(name));
        Scan scan = scanBytes(bytes, 4096);
        std::vector<AudioFileStreamProperty> props;
        std::vector<uint8_t> packets;
        size_t count = 0;
        bool packetsBeforeReady = false;
        // The callback is built before `stream` exists, so it reaches the stream through this
        // pointer. It must be set before the first parseBytes, which is what brings packets.
        AudioFileStream* sp = nullptr;
        AudioFileStream stream([&](AudioFileStreamProperty p) { props.push_back(p); },
                               [&](const uint8_t* data, uint32_t n, uint32_t np, const AudioStreamPacketDescription* d) {
                                   // Or'ed in, so one packet that came too early stays on record
                                   // whatever follows.
                                   packetsBeforeReady |= !sp->readyToProducePackets();
                                   uint64_t end = 0;
                                   for (uint32_t i = 0; i < np; ++i) {
                                       ASSERT_EQ(d[i].mDataByteSize, scan.sizes[count + i]);
                                       end = std::max<uint64_t>(end, d[i].mStartOffset + d[i].mDataByteSize);
                                   }
                                   // The packet that reaches furthest must still end within the
                                   // `n` bytes handed over.
                                   ASSERT_LE(end, n);
                                   packets.insert(packets.end(), data, data + n);
                                   count += np;
                               });
        sp = &stream;
        for (size_t i = 0; i < bytes.size(); i += 333)
            stream.parseBytes(bytes.data() + i, std::min<size_t>(333, bytes.size() - i));
        stream.finish();
        EXPECT_FALSE(packetsBeforeReady);
        EXPECT_EQ(count, scan.offsets.size());
        std::vector<AudioFileStreamProperty> expected = {AudioFileStreamProperty::DataOffset};
        // The two counts are expected only if the stream knows them, but their places in the order
        // are fixed.
        if (stream.audioDataByteCount()) expected.push_back(AudioFileStreamProperty::AudioDataByteCount);
        expected.push_back(AudioFileStreamProperty::DataFormat);
        if (stream.audioDataPacketCount()) expected.push_back(AudioFileStreamProperty::AudioDataPacketCount);
        expected.push_back(AudioFileStreamProperty::ReadyToProducePackets);
        EXPECT_EQ(props, expected);
        EXPECT_GT(stream.bitRate(), 0u);
        EXPECT_EQ(stream.dataFormat().mFormatID, kAudioFormatMPEGLayer3);
        // The bound holds every packet; the largest seen is the largest of the scan.
        const uint32_t largest = *std::max_element(scan.sizes.begin(), scan.sizes.end());
        EXPECT_EQ(stream.maximumPacketSize(), largest);
        EXPECT_GE(stream.packetSizeUpperBound(), largest);
        EXPECT_LE(stream.packetSizeUpperBound(), 2u * 1441u);
        const bool hasSummary = scan.infoFrames == 1;
        EXPECT_EQ(stream.audioDataByteCount().has_value(), hasSummary);

        // Packet to byte: exact for packets seen, estimated beyond, and close to the truth.
        int64_t off = 0;
        bool estimated = true;
        ASSERT_EQ(stream.seekToPacket(10, off, estimated), kAudioNoErr);
        EXPECT_FALSE(estimated);
        // The seek offset counts from the start of the audio data while the scan counts from the
        // start of the file, hence the sum.
        EXPECT_EQ(uint64_t(off + stream.dataOffset()), scan.offsets[10]);
    }
}

TEST(AudioFileStream, EstimatesUnseenPacketsAndResyncsAfterADiscontinuity) {
    ASSERT_TRUE(testaudio::available()) << "the generated test songs are missing";
    for (const char* name : {"cbr", "vbr", "plain"}) {
        SCOPED_TRACE(name);
        auto bytes = testaudio::readAll(testaudio::path(name));
        Scan scan = scanBytes(bytes, 4096);
        std::vector<uint32_t> sizes;
        AudioFileStream stream(nullptr, [&](const uint8_t*, uint32_t, uint32_t np, const AudioStreamPacketDescription* d) {
            for (uint32_t i = 0; i < np; ++i) sizes.push_back(d[i].mDataByteSize);
        });
        // Only the start of the stream has arrived.
        const size_t head = size_t(scan.offsets[5]);
        // Ends where frame 5 starts, so at most frames 0 to 4 are known and the target in the
        // middle of the song has to be estimated.
        stream.parseBytes(bytes.data(), head);
        const uint64_t target = scan.offsets.size() / 2;
        int64_t off = 0;
        bool estimated = false;
        ASSERT_EQ(stream.seekToPacket(target, off, estimated), kAudioNoErr);
        EXPECT_TRUE(estimated);
        const int64_t truth = int64_t(scan.offsets[target]) - stream.dataOffset();
        // The estimate may miss by a tenth of the file size, since frame sizes vary.
        EXPECT_NEAR(double(off), double(truth), 0.1 * double(bytes.size()));

        // The stream goes on from the estimated place, mid-frame: packets resume at the next
        // real frame boundary.
        sizes.clear();
        const size_t from = size_t(stream.dataOffset() + off);
        ASSERT_LT(from, bytes.size());
        // The last argument marks a break in the data: these bytes do not continue the earlier
        // ones, so a frame left half read must not be completed with them.
        stream.parseBytes(bytes.data() + from, bytes.size() - from, true);
        stream.finish();
        ASSERT_FALSE(sizes.empty());
        // Finds the first frame that starts at or after `from`: with offsets 0, 417 and 835 and
        // `from` at 500 it is index 2, as frame 1 is cut into.
        size_t firstIndex = 0;
        while (firstIndex < scan.offsets.size() && scan.offsets[firstIndex] < from) ++firstIndex;
        // Equal counts mean that the first whole frame after the jump is already delivered and
        // none is missing at the end.
        ASSERT_EQ(sizes.size(), scan.offsets.size() - firstIndex);
        for (size_t i = 0; i < sizes.size(); ++i) ASSERT_EQ(sizes[i], scan.sizes[firstIndex + i]);
    }
}
