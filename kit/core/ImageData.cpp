#include "kit/core/ImageData.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "kit/core/ImageDecode.h"

namespace kit {

namespace {
// Pictures from outside are bounded so that a forged header cannot ask for gigabytes.
constexpr int64_t kMaxPixels = kMaxSourcePixels;

// The size a picture is read at: within the bounds, the aspect kept, at least one pixel.
std::pair<int, int> fitted(int w, int h, int maxW, int maxH) {
    if (maxW <= 0 || maxH <= 0 || (w <= maxW && h <= maxH)) return {w, h};
    const double k = std::min(double(maxW) / w, double(maxH) / h);
    return {std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k)))};
}

// Makes a picture smaller as its rows arrive: each target pixel averages source pixels that fall
// in it (weighted by alpha, so clear pixels lend no colour): all of them, or for a picture many
// times larger an even grid of at most four by four, which looks the same at a fraction of the
// work. Holds one row of sums, never the source picture.
class RowShrinker {
public:
    RowShrinker(int srcW, int srcH, int dstW, int dstH) : sh_(srcH), out_{} {
        out_.width = dstW;
        out_.height = dstH;
        out_.rgba.resize(size_t(dstW) * dstH * 4);
        sums_.assign(size_t(dstW) * 5, 0);
        colStep_ = std::max(1, srcW / dstW / 4);
        rowStep_ = std::max(1, srcH / dstH / 4);
        for (int x = 0; x < srcW; x += colStep_) columns_.emplace_back(x, int(int64_t(x) * dstW / srcW));
    }
    // Source rows in order, RGBA.
    void add(const uint8_t* row) {
        const int ty = int(int64_t(y_) * out_.height / sh_);
        if (ty != rowOut_) flush();
        rowOut_ = ty;
        if (y_++ % rowStep_ != 0) return;
        for (const auto& [x, tx] : columns_) {
            const uint8_t* p = row + size_t(x) * 4;
            uint64_t* s = &sums_[size_t(tx) * 5];
            s[0] += uint64_t(p[0]) * p[3];
            s[1] += uint64_t(p[1]) * p[3];
            s[2] += uint64_t(p[2]) * p[3];
            s[3] += p[3];
            s[4] += 1;
        }
    }
    ImageData finish() {
        flush();
        return std::move(out_);
    }

private:
    void flush() {
        if (rowOut_ < 0 || rowOut_ >= out_.height) return;
        uint8_t* dst = out_.rgba.data() + size_t(rowOut_) * out_.width * 4;
        for (int x = 0; x < out_.width; ++x) {
            uint64_t* s = &sums_[size_t(x) * 5];
            if (s[4] > 0) {
                const uint64_t a = s[3];
                dst[x * 4 + 0] = a ? uint8_t(s[0] / a) : 0;
                dst[x * 4 + 1] = a ? uint8_t(s[1] / a) : 0;
                dst[x * 4 + 2] = a ? uint8_t(s[2] / a) : 0;
                dst[x * 4 + 3] = uint8_t(a / s[4]);
            }
            std::fill(s, s + 5, 0);
        }
        rowOut_ = -1;
    }
    int sh_;
    int colStep_ = 1, rowStep_ = 1;
    int y_ = 0, rowOut_ = -1;
    ImageData out_;
    std::vector<uint64_t> sums_;
    std::vector<std::pair<int, int>> columns_;  // source column, target column
};

// PNG read a row at a time into the shrinker (the progressive interface: no whole picture is
// held). An interlaced picture that must shrink is refused: its rows arrive in passes.
struct PngRead {
    std::string_view bytes;
    size_t at = 0;
};

void pngReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (r->bytes.size() - r->at < n) png_error(png, "truncated");
    std::memcpy(out, r->bytes.data() + r->at, n);
    r->at += n;
}

void pngQuiet(png_structp, png_const_charp) {}
// Broken data is an answer, not a message: back to the jump point without a word.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

std::optional<ImageData> decodePNGShrunk(std::string_view bytes, int maxW, int maxH) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    // Everything the jump may cross lives behind one pointer set before it, so no value the
    // jump leaves indeterminate is read or destroyed afterwards.
    struct State {
        PngRead reader;
        std::unique_ptr<RowShrinker> shrinker;
        std::vector<uint8_t> row;
    };
    const auto state = std::make_unique<State>(State{PngRead{bytes, 0}, nullptr, {}});
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &state->reader, pngReadData);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || int64_t(w) * h > kMaxPixels || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const auto [tw, th] = fitted(int(w), int(h), maxW, maxH);
    state->shrinker = std::make_unique<RowShrinker>(int(w), int(h), tw, th);
    state->row.resize(size_t(w) * 4);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, state->row.data(), nullptr);
        state->shrinker->add(state->row.data());
    }
    ImageData out = state->shrinker->finish();
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

std::optional<ImageData> decodePNG(std::string_view bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (static_cast<int64_t>(image.width) * image.height > kMaxPixels || image.width == 0 || image.height == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    ImageData out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}
void jpegSilence(j_common_ptr) {}

std::optional<ImageData> decodeJPEG(std::string_view bytes, int maxW = 0, int maxH = 0) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    // Everything the jump may skip over lives in `out`, declared before setjmp and only
    // resized afterwards, so no destructor is bypassed.
    ImageData out;
    // The shrinker, when one is needed, is reached through a pointer set before the jump point.
    const auto shrinker = std::make_unique<std::unique_ptr<RowShrinker>>();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    if (static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    const auto [tw, th] = fitted(int(cinfo.image_width), int(cinfo.image_height), maxW, maxH);
    const bool shrink = tw != int(cinfo.image_width) || th != int(cinfo.image_height);
    if (shrink) {
        // The decoder itself scales by 1/2, 1/4 or 1/8 while staying at least the target size;
        // the rest is averaged row by row.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        for (unsigned d : {8u, 4u, 2u})
            if (cinfo.image_width / d >= unsigned(tw) && cinfo.image_height / d >= unsigned(th)) {
                cinfo.scale_denom = d;
                break;
            }
    }
    jpeg_start_decompress(&cinfo);
    if (shrink) {
        *shrinker = std::make_unique<RowShrinker>(int(cinfo.output_width), int(cinfo.output_height), tw, th);
        out.rgba.resize(size_t(cinfo.output_width) * 4);
        while (cinfo.output_scanline < cinfo.output_height) {
            unsigned char* row = out.rgba.data();
            jpeg_read_scanlines(&cinfo, &row, 1);
            (*shrinker)->add(row);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        out = (*shrinker)->finish();
        return out;
    }
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = out.rgba.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}
}  // namespace

bool ImageData::isPNG(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

bool ImageData::isJPEG(std::string_view b) {
    return b.size() >= 3 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8 &&
           static_cast<uint8_t>(b[2]) == 0xFF;
}

std::optional<ImageData> ImageData::decode(std::string_view bytes) {
    if (isPNG(bytes)) return decodePNG(bytes);
    if (isJPEG(bytes)) return decodeJPEG(bytes);
    return std::nullopt;
}

std::optional<ImageData> decodeImage(std::string_view bytes, int maxWidth, int maxHeight) {
    const auto size = imageDimensions(bytes);
    if (!size) return std::nullopt;
    if (size->width <= maxWidth && size->height <= maxHeight) return ImageData::decode(bytes);
    if (ImageData::isPNG(bytes)) return decodePNGShrunk(bytes, maxWidth, maxHeight);
    return decodeJPEG(bytes, maxWidth, maxHeight);
}

std::optional<ImageDimensions> imageDimensions(std::string_view bytes) {
    if (ImageData::isPNG(bytes)) {
        // The header chunk comes first: width and height big-endian at bytes 16 and 20.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
        auto be = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
        };
        const uint32_t w = be(16), h = be(20);
        if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
        return ImageDimensions{int(w), int(h)};
    }
    if (!ImageData::isJPEG(bytes)) return std::nullopt;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    const ImageDimensions d{int(cinfo.image_width), int(cinfo.image_height)};
    jpeg_destroy_decompress(&cinfo);
    if (!ok || d.width <= 0 || d.height <= 0) return std::nullopt;
    return d;
}

std::string ImageData::encodePNG() const {
    if (empty() || rgba.size() < static_cast<size_t>(width) * height * 4) return "";
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) return "";
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return "";
    out.resize(size);
    return out;
}

std::string ImageData::encodeJPEG(int quality) const {
    if (empty() || rgba.size() < static_cast<size_t>(width) * height * 4) return "";
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    // Written by the library through its address, so it is read back from memory after a jump.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return "";
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<unsigned char*>(rgba.data() + static_cast<size_t>(cinfo.next_scanline) * width * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace kit
