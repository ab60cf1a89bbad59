/*
 * Builds and reads the texts that XML requests and replies are made of. Reply values are encoded
 * or escaped, wrapped in elements and finally packed by frame into a head and a gzip stream;
 * unframe reverses that last step. unframe and gunzip share one bounded inflate and refuse
 * oversized text instead of cutting it short.
 */
#include "service/XmlReply.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <cstdint>

namespace lirvo::service {

// The texts of a reply: Base64 for names and words, entities for the rest.
std::string base64(const std::string& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t keep bytes above 0x7F, common in UTF-8 names, from being
        // sign-extended into the neighbouring bits.
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        // One byte left over: "M" becomes "TQ==".
        uint32_t v = uint8_t(in[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes left over: "Ma" becomes "TWE=".
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string escape(const std::string& in) {
    std::string out;
    // A single pass over the input, so the '&' of an entity just written is not escaped again.
    for (char c : in) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The value is inserted as it stands, which allows nested elements; plain text must be escaped or
// Base64-encoded first.
std::string el(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + value + "</" + name + ">";
}

std::string frame(const std::string& xml) {
    z_stream zs{};
    std::string out(5, '\0');
    out[0] = '@';
    const uint32_t n = static_cast<uint32_t>(xml.size());
    // Highest byte first: a text of 300 bytes gives 0, 0, 1, 44.
    out[1] = char(n >> 24), out[2] = char(n >> 16), out[3] = char(n >> 8), out[4] = char(n);
    // Window bits of 31 ask zlib for its largest window with a gzip wrapper. On failure only the
    // head is returned, which unframe rejects.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    // deflateBound reserves enough room for the single deflate call below to finish the stream.
    std::string gz(deflateBound(&zs, xml.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    zs.avail_in = static_cast<uInt>(xml.size());
    zs.next_out = reinterpret_cast<Bytef*>(gz.data());
    zs.avail_out = static_cast<uInt>(gz.size());
    deflate(&zs, Z_FINISH);
    gz.resize(zs.total_out);
    deflateEnd(&zs);
    return out + gz;
}

std::optional<std::string> fromBase64(const std::string& in) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // Bits short of a whole byte are dropped at the end: "TQ==" carries 12 bits, giving "M"
        // and 4 unused ones. Missing padding is therefore accepted, and reading stops at the first
        // '='.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

namespace {

// Inflates into at most `room` bytes; nullopt unless the stream ends inside them.
std::optional<std::string> inflateInto(const char* data, size_t size, size_t room) {
    z_stream zs{};
    if (inflateInit2(&zs, 31) != Z_OK) return std::nullopt;
    std::string out(room, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // Everything must come out in one call; a cut-off stream or a full buffer gives a status other
    // than Z_STREAM_END.
    const int status = inflate(&zs, Z_FINISH);
    const size_t produced = zs.total_out;
    inflateEnd(&zs);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace

std::optional<std::string> unframe(const std::string& bytes, size_t maxText) {
    if (bytes.size() < 5 || bytes[0] != '@') return std::nullopt;
    const uint32_t length = (uint32_t(uint8_t(bytes[1])) << 24) | (uint32_t(uint8_t(bytes[2])) << 16) |
                            (uint32_t(uint8_t(bytes[3])) << 8) | uint32_t(uint8_t(bytes[4]));
    // Checked before inflating, because the announced length decides how much memory is allocated.
    if (length > maxText) return std::nullopt;
    // One byte of room past the announced length tells a longer text from an exact one.
    auto out = inflateInto(bytes.data() + 5, bytes.size() - 5, static_cast<size_t>(length) + 1);
    if (!out || out->size() != length) return std::nullopt;
    return out;
}

std::optional<std::string> gunzip(const std::string& bytes, size_t maxText) {
    // A text one byte too long still ends inside this room, so its size is checked afterwards.
    auto out = inflateInto(bytes.data(), bytes.size(), maxText + 1);
    if (!out || out->size() > maxText) return std::nullopt;
    return out;
}

std::string requestText(const tinyxml2::XMLElement* element, const char* name) {
    const auto* child = element ? element->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

}  // namespace lirvo::service
