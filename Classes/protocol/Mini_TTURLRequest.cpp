/*
 * Holds what one HTTP exchange needs and derives the parts the caller did not set: body, content
 * type and loader key. Sending and cancelling are passed to the shared queue, which finds the
 * request's loader again through cacheKey. For a POST without a body, the parameters become a
 * multipart body, with pictures compressed to JPEG on the way. The boundary in contentType and the
 * one in the body come from the same constant and must stay equal, or the receiver cannot split
 * the parts.
 */
#include "protocol/Mini_TTURLRequest.h"

#include <jpeglib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "protocol/Mini_TTURLRequestQueue.h"

namespace {

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 may have; hence the
    // cast to unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string md5HexDigest(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating zero.
    char buf[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        hex += buf;
    }
    return hex;
}

// JPEG bytes of a picture at a quality from 0 to 1.
std::string jpegBytes(const kit::ImageData& image, float quality) {
    if (image.empty()) return "";
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Rounded to a whole percentage and kept within 1 to 100: 0.8 gives 80, and 0 gives 1.
    jpeg_set_quality(&cinfo, std::clamp(static_cast<int>(quality * 100.0f + 0.5f), 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The source has four bytes per pixel and the encoder is told three, so each row is copied
        // without its fourth byte.
        const uint8_t* src = &image.rgba[static_cast<size_t>(cinfo.next_scanline) * image.width * 4];
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + c] = src[x * 4 + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer with malloc, and jpeg_destroy_compress does not release
    // it. The bytes are copied out first, then it is freed here.
    std::string bytes(reinterpret_cast<char*>(out), outSize);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

}  // namespace

std::shared_ptr<Mini_TTURLRequest> Mini_TTURLRequest::request() { return std::make_shared<Mini_TTURLRequest>(); }

std::shared_ptr<Mini_TTURLRequest> Mini_TTURLRequest::requestWithURL(
    const std::string& url, const std::weak_ptr<Mini_TTURLRequestDelegate>& delegate) {
    auto r = std::make_shared<Mini_TTURLRequest>();
    r->_url = url;
    if (!delegate.expired()) r->addDelegate(delegate);
    return r;
}

bool Mini_TTURLRequest::send() { return Mini_TTURLRequestQueue::mainQueue()->sendRequest(shared_from_this()); }

void Mini_TTURLRequest::cancel() { Mini_TTURLRequestQueue::mainQueue()->cancelRequest(shared_from_this()); }

std::optional<std::string> Mini_TTURLRequest::httpBody() {
    // A body that was set wins over the method. A generated one is not stored, so each call builds
    // it anew.
    if (_httpBody) return _httpBody;
    if (_httpMethod && upper(*_httpMethod) == "POST") return generatePostBody();
    return std::nullopt;
}

std::optional<std::string> Mini_TTURLRequest::contentType() const {
    if (_contentType) return _contentType;
    if (_httpMethod && upper(*_httpMethod) == "POST")
        return std::string("multipart/form-data; boundary=") + kMultipartBoundary;
    return std::nullopt;
}

std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> Mini_TTURLRequest::delegates() const {
    std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> out;
    for (auto& w : _delegates)
        if (auto d = w.lock()) out.push_back(std::move(d));
    return out;
}

void Mini_TTURLRequest::addDelegate(const std::weak_ptr<Mini_TTURLRequestDelegate>& delegate) {
    _delegates.push_back(delegate);
}

bool Mini_TTURLRequest::hasDelegate(const Mini_TTURLRequestDelegate* delegate) const {
    return std::any_of(_delegates.begin(), _delegates.end(), [&](auto& w) {
        auto d = w.lock();
        return d && d.get() == delegate;
    });
}

const std::string& Mini_TTURLRequest::cacheKey() {
    // The key is fixed at the first read; a later change of address or parameters does not alter
    // it. The queue relies on this to find the loader when cancelling.
    if (_cacheKey.empty()) _cacheKey = generateCacheKey();
    return _cacheKey;
}

std::string Mini_TTURLRequest::generateCacheKey() {
    std::string text;
    if (_httpMethod && upper(*_httpMethod) == "POST") {
        text = _url;
        // The map is sorted by name, so the order of insertion does not matter: b=2 and a=1 add
        // "a=1b=2". Pictures do not count.
        for (auto& [key, value] : _parameters)
            if (auto s = std::any_cast<std::string>(&value)) text += key + "=" + *s;
    } else if (std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(_response)) {
        auto range = std::static_pointer_cast<Mini_TTURLRangeDataResponse>(_response);
        // For bytes 0 to 99 the address is followed by "&range=0-99".
        text = _url + "&range=" + std::to_string(range->nRequestRangeStart()) + "-" +
               std::to_string(range->nRequestRangeEnd());
    } else {
        text = _url;
    }
    // The request's own identity is part of the key: two request objects never share a loader.
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(this));
    return md5HexDigest(text + identity);
}

std::string Mini_TTURLRequest::generatePostBody() {
    const std::string boundary = kMultipartBoundary;
    std::string body;
    std::string lastImageKey;
    for (auto& [key, value] : _parameters) {
        auto image = std::any_cast<std::shared_ptr<kit::ImageData>>(&value);
        if (!image || !*image) continue;
        std::string bytes = jpegBytes(**image, Mini_TTURLRequestQueue::mainQueue()->imageCompressionQuality());
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char snap[64];
        // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 give a name that begins with
        // 200001.
        std::snprintf(snap, sizeof snap, "%02d%02d%02d%02d%02d%02d.jpeg", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        body += "--" + boundary + "\r\n";
        body += std::string("Content-Disposition: form-data; name = \"picFile\"; filename=") + snap + "\r\n";
        body += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
        body += "Content-Type: image/jpeg\r\n\r\n";
        body += bytes + "\r\n";
        lastImageKey = key;
    }
    for (auto& [key, value] : _parameters) {
        // The pointer form of any_cast gives null for another type instead of throwing. Only a
        // real std::string passes; a stored const char* is left out of the body.
        auto text = std::any_cast<std::string>(&value);
        if (!text) continue;
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
        body += *text + "\r\n";
    }
    if (!lastImageKey.empty()) _parameters.erase(lastImageKey);
    // The two dashes after the boundary mark the end of the whole body; without parameters this
    // line is all there is.
    body += "--" + boundary + "--\r\n";
    return body;
}
