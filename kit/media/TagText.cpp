/*
 * Reads an MP3's title, album, artist and duration through TagLib, which is fed by a small block
 * cache over one open descriptor. Tag text without a declared Unicode encoding comes back through
 * process-wide handlers, which try ASCII, then GBK, then Latin-1. The handlers must be in place
 * before a file is parsed, so each read installs them first. The stream only borrows the
 * descriptor, which is closed after TagLib's file and the stream are gone.
 */
#include "kit/media/TagText.h"

#include <fcntl.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "kit/core/Log.h"

namespace kit {

namespace {

// Gives nullopt both for bytes that are not GBK and when ICU has no such converter, so the caller
// falls back in either case.
std::optional<std::string> decodeGbk(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("GBK", &err);
    if (U_FAILURE(err)) return std::nullopt;
    // Any byte sequence that is not GBK makes the whole text "not GBK".
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // A GBK character takes one or two bytes and becomes one UTF-16 unit, so the byte count plus a
    // terminator is always enough.
    std::vector<UChar> out(bytes.size() + 1);
    int32_t n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err)) return std::nullopt;
    std::string utf8;
    icu::UnicodeString(out.data(), n).toUTF8String(utf8);
    return utf8;
}

// Cannot fail, since every byte is a Latin-1 character. From 0x80 up a byte becomes two: 0xE9
// gives 0xC3 0xA9.
std::string latin1ToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The decoded text is already UTF-8; naming that encoding keeps TagLib from reading it as Latin-1
// again.
TagLib::String parseLegacy(const TagLib::ByteVector& data) {
    return TagLib::String(decodeLegacyTagText(std::string(data.data(), data.size())), TagLib::String::UTF8);
}

class LegacyId3v2Text : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return parseLegacy(data); }
};

class LegacyId3v1Text : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        // ID3v1 fields have a fixed width and may be padded with spaces, which would otherwise end
        // up in the title.
        return parseLegacy(data).stripWhiteSpace();
    }
};

// TagLib's complaints about damaged files are routine for a music folder: keep them at debug.
class TagLibLog : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String& msg) override { log::debug("taglib: %s", msg.toCString(true)); }
};

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // TagLib keeps the bare pointers, so these must outlive every parse; call_once covers
        // scans that start on several threads.
        static LegacyId3v2Text v2;
        static LegacyId3v1Text v1;
        static TagLibLog logger;
        TagLib::ID3v2::Tag::setLatin1StringHandler(&v2);
        TagLib::ID3v1::Tag::setStringHandler(&v1);
        TagLib::setDebugListener(&logger);
    });
}

// A music file opened read-only, read with pread through a few cached blocks. TagLib's own file
// stream goes through stdio and seeks before nearly every read, and it reads the same head and
// tail blocks of a file several times over: here each block costs one system call, once.
class CachedReadStream : public TagLib::IOStream {
public:
    CachedReadStream(int fd, std::string name, long length) : fd_(fd), name_(std::move(name)), length_(length) {}

    TagLib::FileName name() const override { return name_.c_str(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    long tell() const override { return pos_; }
    long length() override { return length_; }

    void seek(long offset, Position p = Beginning) override {
        // From the end, the offset is normally negative: -128 in a 5000-byte file gives 4872. A
        // position past the end is accepted, and readBlock then returns nothing.
        long base = p == Beginning ? 0 : p == Current ? pos_ : length_;
        if (base + offset >= 0) pos_ = base + offset;  // stdio refuses a position before the start too
    }

    TagLib::ByteVector readBlock(unsigned long length) override {
        if (pos_ >= length_ || length == 0) return {};
        // Capped by what is left of the file, so a damaged size field cannot ask for a huge
        // buffer.
        const unsigned long want = std::min<unsigned long>(length, static_cast<unsigned long>(length_ - pos_));
        TagLib::ByteVector out(static_cast<unsigned int>(want), '\0');
        // Reads above 16384 bytes, half the cache, go straight to the file so that one large frame
        // does not push out the blocks used repeatedly.
        size_t done = want > kBlock * kBlocks / 2 ? readDirect(out.data(), want) : readCached(out.data(), want);
        pos_ += static_cast<long>(done);
        // A short read drops the zero-filled rest, which would otherwise pass for file data.
        if (done < want) out.resize(static_cast<unsigned int>(done));
        return out;
    }

    // Never written: tags are only read here.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}

private:
    static constexpr size_t kBlock = 4096, kBlocks = 8;
    struct Block {
        // No position is negative, so -1 never matches a wanted block.
        long index = -1;
        unsigned used = 0;  // when it was last read from, for choosing the one to drop
        size_t size = 0;
        std::array<char, kBlock> data;
    };

    size_t readDirect(char* to, size_t want) {
        size_t done = 0;
        while (done < want) {
            ssize_t n = ::pread(fd_, to + done, want - done, pos_ + static_cast<long>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    // Finds a block or loads it over the least recently used one. Unused slots have `used` 0 and
    // the tick starts at 1, so they are filled first. The reference holds only until the next
    // call, which may reuse the slot.
    const Block& block(long index) {
        Block* slot = &blocks_[0];
        for (auto& b : blocks_) {
            if (b.index == index) {
                b.used = ++tick_;
                return b;
            }
            if (b.used < slot->used) slot = &b;
        }
        slot->index = index;
        slot->used = ++tick_;
        slot->size = 0;
        const off_t at = static_cast<off_t>(index) * static_cast<off_t>(kBlock);
        // pread may return less than asked, so this goes on until the block is full, the file ends
        // or an error stops it. The last block of a file is usually partial, and `size` records
        // how much of it counts.
        while (slot->size < kBlock) {
            ssize_t n = ::pread(fd_, slot->data.data() + slot->size, kBlock - slot->size, at + static_cast<off_t>(slot->size));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            slot->size += static_cast<size_t>(n);
        }
        return *slot;
    }

    // Copies across block borders without moving pos_, which readBlock advances afterwards. At
    // position 4000 with 200 bytes wanted, block 0 gives 96 and block 1 the other 104.
    size_t readCached(char* to, size_t want) {
        size_t done = 0;
        while (done < want) {
            const long at = pos_ + static_cast<long>(done);
            const Block& b = block(at / static_cast<long>(kBlock));
            const size_t offset = static_cast<size_t>(at % static_cast<long>(kBlock));
            if (offset >= b.size) break;  // the file ended early (it shrank while being read)
            const size_t take = std::min(b.size - offset, want - done);
            std::memcpy(to + done, b.data.data() + offset, take);
            done += take;
        }
        return done;
    }

    int fd_;
    std::string name_;
    long length_;
    long pos_ = 0;
    unsigned tick_ = 0;
    std::array<Block, kBlocks> blocks_;
};

// An empty tag counts as absent, so callers have one case to handle.
std::optional<std::string> field(const TagLib::String& s) {
    std::string v = s.to8Bit(true);
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace

// Cuts at the first NUL, then picks the encoding. Latin-1 comes last because it accepts anything:
// C4 E3 is valid GBK and becomes one Chinese character, while "Caf" followed by E9 ends in half a
// GBK character and becomes "Café".
std::string decodeLegacyTagText(const std::string& raw) {
    std::string bytes = raw.substr(0, raw.find('\0'));
    bool ascii = true;
    for (unsigned char c : bytes) ascii = ascii && c < 0x80;
    if (ascii) return bytes;
    if (auto gbk = decodeGbk(bytes)) return *gbk;
    return latin1ToUtf8(bytes);
}

// `status`, when given, is zeroed first and filled only for a regular file that could be opened,
// so after a failure it holds zeros and the result is empty.
TagText readMp3Tags(const std::filesystem::path& path, struct stat* status) {
    installHandlers();
    TagText out;
    struct stat st {};
    if (status) *status = st;
    // Not blocking: a pipe given a music file's name would otherwise hold the scan.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return out;
    // Asked of the descriptor, not the path, so type, size and status describe the very file being
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return out;
    }
    if (status) *status = st;
    {
        // The stream is declared before the file that points to it, so it is destroyed after it;
        // the inner scope ends both before the descriptor is closed.
        CachedReadStream stream(fd, path.string(), static_cast<long>(st.st_size));
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Average);
        if (file.isValid()) {
            if (TagLib::Tag* tag = file.tag()) {
                out.title = field(tag->title());
                out.album = field(tag->album());
                out.artist = field(tag->artist());
            }
            // Independent of the tags, so an untagged file still gets its duration: 215500 ms
            // becomes 215.5 seconds.
            if (auto* props = file.audioProperties()) out.duration = props->lengthInMilliseconds() / 1000.0;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace kit
