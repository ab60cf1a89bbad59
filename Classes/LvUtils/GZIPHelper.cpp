/*
 * Packs and unpacks gzip data with zlib, either whole in memory or streamed between two open
 * files. The memory forms grow one string as output arrives and answer nullopt on failure, while
 * the stream forms work through two 16384-byte stack buffers, so their memory use does not depend
 * on the file's size. The path forms open and close the files around the stream forms, which leave
 * the handles they are given open. A call keeps its own z_stream and must end it on every way out
 * once the init has succeeded.
 */
#include "LvUtils/GZIPHelper.h"

#include <zlib.h>

namespace {
constexpr size_t kChunk = 16384;
constexpr int kInflateWindowBits = 47;  // 15 + 32: gzip or zlib header detected
constexpr int kDeflateWindowBits = 31;  // 15 + 16: gzip wrapper
}  // namespace

std::optional<std::string> GZIPHelper::uncompressZippedData(const std::string& data, size_t maxOutput) {
    if (data.empty()) return data;
    size_t half = data.size() / 2;
    // One and a half times the input is the first guess, and half the input is the growth step:
    // 1000 bytes start with room for 1500, then 2000, then 2500.
    std::string out(data.size() + half, '\0');
    // Zeroing the struct also nulls the allocator fields, which makes zlib use its default ones.
    z_stream strm{};
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    strm.avail_in = static_cast<uInt>(data.size());
    if (inflateInit2(&strm, kInflateWindowBits) != Z_OK) return std::nullopt;
    for (;;) {
        // inflate needs free output space to make progress, so the buffer grows once it is full.
        // The write position is taken from total_out again on each turn because resize may move
        // the string's storage.
        if (strm.total_out >= out.size()) out.resize(out.size() + half);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + strm.total_out);
        strm.avail_out = static_cast<uInt>(out.size() - strm.total_out);
        int status = inflate(&strm, Z_SYNC_FLUSH);
        if (status == Z_STREAM_END && strm.total_out <= maxOutput) break;
        // Input that stops before its end mark lands here too, since inflate then reports
        // Z_BUF_ERROR instead of Z_OK. The cap is tested after each step: output of exactly
        // maxOutput bytes passes, one byte more is refused.
        if (status != Z_OK || strm.total_out > maxOutput) {
            inflateEnd(&strm);
            return std::nullopt;
        }
    }
    size_t produced = strm.total_out;
    if (inflateEnd(&strm) != Z_OK) return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<std::string> GZIPHelper::compressData(const std::string& data) {
    if (data.empty()) return data;
    z_stream strm{};
    if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    strm.avail_in = static_cast<uInt>(data.size());
    std::string out(kChunk, '\0');
    do {
        if (strm.total_out >= out.size()) out.resize(out.size() + kChunk);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + strm.total_out);
        strm.avail_out = static_cast<uInt>(out.size() - strm.total_out);
        if (deflate(&strm, Z_FINISH) == Z_STREAM_ERROR) {
            deflateEnd(&strm);
            return std::nullopt;
        }
    } while (strm.avail_out == 0);
    size_t produced = strm.total_out;
    deflateEnd(&strm);
    out.resize(produced);
    return out;
}

int GZIPHelper::uncompressZippedDataFromFile(const std::string& source, const std::string& destination) {
    FILE* dst = std::fopen(destination.c_str(), "w");
    if (!dst) return 1;
    FILE* src = std::fopen(source.c_str(), "r");
    int r = src ? uncompressZippedDataFromSource(src, dst) : -1;
    if (src) std::fclose(src);
    // Buffered bytes may reach the disk only at fclose, so a failure there turns success into -1,
    // while an earlier error code is kept.
    if (std::fclose(dst) != 0 && r == 0) r = -1;
    return r;
}

int GZIPHelper::compressDataFromFile(const std::string& source, const std::string& destination) {
    FILE* dst = std::fopen(destination.c_str(), "w");
    FILE* src = std::fopen(source.c_str(), "r");
    // A destination that cannot be opened gives -1 here, not the 1 of the inflating form.
    int r = (src && dst) ? compressDataFromSource(src, dst) : -1;
    if (src) std::fclose(src);
    if (dst && std::fclose(dst) != 0 && r == 0) r = -1;
    return r;
}

int GZIPHelper::uncompressZippedDataFromSource(FILE* source, FILE* destination) {
    if (!source || !destination) return -1;
    unsigned char in[kChunk], out[kChunk];
    z_stream strm{};
    int status = inflateInit2(&strm, kInflateWindowBits);
    if (status != Z_OK) return status;
    do {
        strm.avail_in = static_cast<uInt>(std::fread(in, 1, kChunk, source));
        if (std::ferror(source)) {
            inflateEnd(&strm);
            return -1;
        }
        // The file ended before the stream did; the check after the loop turns this into
        // Z_DATA_ERROR. An empty source takes the same way, with status still Z_OK from the init.
        if (strm.avail_in == 0) break;
        strm.next_in = in;
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            status = inflate(&strm, Z_NO_FLUSH);
            switch (status) {
                case Z_NEED_DICT: status = Z_DATA_ERROR; [[fallthrough]];
                case Z_DATA_ERROR:
                case Z_MEM_ERROR:
                case Z_STREAM_ERROR: inflateEnd(&strm); return status;
                // Z_BUF_ERROR is let through on purpose: it only says that no progress was
                // possible, as when the last turn filled the output exactly and used up the input.
                // The next read then brings more.
                default: break;
            }
            size_t have = kChunk - strm.avail_out;
            if (std::fwrite(out, 1, have, destination) != have || std::ferror(destination)) {
                inflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (status != Z_STREAM_END);
    inflateEnd(&strm);
    return status == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

int GZIPHelper::compressDataFromSource(FILE* source, FILE* destination) {
    if (!source || !destination) return -1;
    unsigned char in[kChunk], out[kChunk];
    z_stream strm{};
    int status = deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) return status;
    int flush;
    do {
        strm.avail_in = static_cast<uInt>(std::fread(in, 1, kChunk, source));
        if (std::ferror(source)) {
            deflateEnd(&strm);
            return -1;
        }
        // End of file shows only once a read comes up short. A source of exactly 32768 bytes
        // therefore takes a third pass that reads nothing and calls deflate with Z_FINISH to write
        // the trailer. An empty source still yields a gzip stream, unlike compressData, which
        // hands empty input back.
        flush = std::feof(source) ? Z_FINISH : Z_NO_FLUSH;
        strm.next_in = in;
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            deflate(&strm, flush);
            size_t have = kChunk - strm.avail_out;
            if (std::fwrite(out, 1, have, destination) != have || std::ferror(destination)) {
                deflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&strm);
    return Z_OK;
}
