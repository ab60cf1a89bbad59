/*
 * Compresses a text with zlib in a single pass and puts a five-byte header before it, so a test
 * gets a complete reply from one call to frame.
 */
#include "support/ReplyFrameBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace testframe {

std::string compress(std::string_view bytes, int windowBits) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int ret = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // This check comes after deflateEnd has released the stream, so a failed compression throws
    // without leaking zlib's state.
    if (ret != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

std::string header(uint32_t length) {
    std::string h = "@";
    // A length of 300 goes out as the bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<char>((length >> shift) & 0xff));
    return h;
}

std::string frame(std::string_view xml) {
    return header(static_cast<uint32_t>(xml.size())) + compress(xml);
}

}  // namespace testframe
