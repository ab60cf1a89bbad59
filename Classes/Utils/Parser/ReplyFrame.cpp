#include "Utils/Parser/ReplyFrame.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace ReplyFrame {

namespace {

constexpr size_t kStep = 1024;
constexpr int kGzipOnlyWindowBits = 31;

struct Inflater {
    z_stream zs{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&zs, kGzipOnlyWindowBits) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&zs);
    }
};

std::optional<std::string> inflateCapped(std::string_view gz, size_t cap, size_t expected) {
    if (gz.size() > UINT_MAX) return std::nullopt;
    Inflater inf;
    if (!inf.ready) return std::nullopt;
    inf.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    inf.zs.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    // Room for what the frame announces, so the text is not copied as it grows; never more than
    // the cap or than deflate can expand these bytes to (about 1032 to 1).
    out.reserve(std::min({cap, expected, gz.size() * 1032}) + kStep);
    for (;;) {
        if (out.size() > cap) return std::nullopt;
        const size_t used = out.size();
        out.resize(used + kStep);
        inf.zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        inf.zs.avail_out = static_cast<uInt>(kStep);
        const int ret = inflate(&inf.zs, Z_NO_FLUSH);
        out.resize(used + kStep - inf.zs.avail_out);
        if (ret == Z_STREAM_END) break;
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
            return std::nullopt;
        }
        // Room left in the step without the end of the stream: the input ran out early.
        if (inf.zs.avail_out != 0) return std::nullopt;
    }
    if (out.size() > cap) return std::nullopt;
    return out;
}

}  // namespace

std::optional<Unwrapped> unwrap(std::string_view body) {
    if (body.size() < kHeaderSize || body[0] != '@') return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(body[i])); };
    const uint32_t length = (byte(1) << 24) | (byte(2) << 16) | (byte(3) << 8) | byte(4);
    // A text announced larger than any reply may inflate to is refused before any inflating.
    if (length > kMaxInflated) return std::nullopt;
    const size_t cap = std::min(static_cast<size_t>(length) + kInflateMargin, kMaxInflated);
    auto inflated = inflateCapped(body.substr(kHeaderSize), cap, length);
    if (!inflated || inflated->empty()) return std::nullopt;
    if (inflated->size() > length) inflated->resize(length);
    return Unwrapped{std::move(*inflated), length};
}

}  // namespace ReplyFrame
