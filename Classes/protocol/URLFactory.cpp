/*
 * Builds the http address of a song's audio stream: the quality type picks the host, an offset
 * turns the song id into a file id, and an enciphered token naming user and file goes between host
 * and file name. build_stream_url drives this through convM4aUrl or convMp3Url, which both end in
 * tokenisedAddress and tea_encrypt_padded; type 2 skips the token. The query is appended once the
 * token part has succeeded. A failure comes back as -1 with a text in request.error, which
 * getURLByUid reduces to an empty string.
 */
#include "protocol/URLFactory.h"

#include <array>
#include <cstring>
#include <mutex>
#include <random>

#include "kit/core/Clock.h"
#include "kit/net/PercentEncoding.h"
#include "protocol/Base64Helper.h"
#include "protocol/ProtocolSettings.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 16;
constexpr int64_t kTokenLifetime = 2592000;  // 30 days, in seconds
constexpr int32_t kMp3FileOffset = 30000000;
constexpr int32_t kM4a48FileOffset = 10000000;
constexpr int32_t kM4a96FileOffset = 20000000;
constexpr int32_t kM4aFolders = 101;

// Ids add as 32-bit numbers that wrap, never as a signed overflow.
int32_t addWrapping(int32_t a, int32_t b) {
    // The unsigned detour matters for type 5, which subtracts 30,000,000 and has convMp3Url add it
    // again: wrapping both ways gives back the exact song id.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint32_t readWord(const unsigned char* p) {
    // Each byte is widened before its shift, so a first byte of 0x80 or more never reaches a sign
    // bit. Bytes 01 02 03 04 read as 0x01020304.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void writeWord(uint32_t v, unsigned char* p) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::mutex gRandomMutex;

unsigned char randomByte() {
    // The engine is seeded once, on the first call. Every draw changes its state, so the lock must
    // cover the draw itself.
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard lock(gRandomMutex);
    return static_cast<unsigned char>(engine() & 0xFF);
}

// "http://host/" + Base64("^" + tag + "^" + cipher of "expiry^uid^path") + "/" + file name; ""
// when the cipher text is empty.
std::string tokenisedAddress(const std::string& host, const StreamUrlRequest& request, const std::string& path,
                             const std::string& fileName, const char* tag, ProtocolSettings::StreamKey key) {
    // The clock reading is divided by 1000 because the lifetime and the expiry in the token are in
    // seconds.
    const int64_t expiry = kit::Clock::wallNow() / 1000 + kTokenLifetime;
    const std::string plain = std::to_string(expiry) + "^" + request.uid + "^" + path;
    const std::string cipher = tea_encrypt_padded(plain, ProtocolSettings::streamKey(key));
    if (cipher.empty()) return {};
    // The tag stays outside the cipher, readable before decryption, so a caller must pass the tag
    // and the key that belong together.
    const std::string tagged = std::string("^") + tag + "^" + cipher;
    return "http://" + host + "/" + base64_to_string(tagged) + "/" + fileName;
}

ProtocolSettings::Host hostOfType(int32_t type) {
    using H = ProtocolSettings::Host;
    switch (type) {
        case 0: return H::StreamM4a24;
        case 1: return H::StreamMp3128;
        case 2: return H::StreamPlain;
        case 3: return H::StreamM4a48;
        case 4: return H::StreamM4a96;
        default: return H::StreamMp3320;
    }
}

}  // namespace

void tea_encrypt_block(const unsigned char in[8], const unsigned char key[16], unsigned char out[8]) {
    // The input is read completely before anything is written, so `in` and `out` may be the same
    // array.
    uint32_t y = readWord(in), z = readWord(in + 4);
    const uint32_t k0 = readWord(key), k1 = readWord(key + 4), k2 = readWord(key + 8), k3 = readWord(key + 12);
    // The sum already holds one delta in the first cycle and grows at the end of each. All the
    // arithmetic is unsigned and relies on wrapping at 32 bits.
    uint32_t sum = kDelta;
    for (int i = 0; i < kCycles; ++i) {
        y += ((z + sum) ^ (k0 + (z << 4)) ^ (k1 + (z >> 5)));
        // This half uses the y just changed above; swapping the two lines would give a different
        // cipher.
        z += ((sum + y) ^ (k2 + (y << 4)) ^ (k3 + (y >> 5)));
        sum += kDelta;
    }
    writeWord(y, out);
    writeWord(z, out + 4);
}

std::string tea_encrypt_padded(std::string_view plain, std::string_view keyText) {
    // Key text past 16 bytes is ignored, and a shorter one leaves the zeros of the initialiser in
    // place.
    std::array<unsigned char, 16> key{};
    std::memcpy(key.data(), keyText.data(), std::min(keyText.size(), key.size()));

    // Ten fixed bytes surround the text: one header, two random, seven zeros. The padding lifts
    // the total to a multiple of 8: 20 bytes of text give 30 % 8 = 6, so pad = 2 and the stream
    // has 32 bytes; 6 bytes of text give 16 and need none.
    size_t pad = (plain.size() + 10) % 8;
    if (pad != 0) pad = 8 - pad;
    std::string stream;
    stream.reserve(10 + pad + plain.size());
    // The low three bits carry the padding count (0 to 7), from which a decoder finds where the
    // text starts; the upper five are random.
    stream.push_back(static_cast<char>((randomByte() & 0xF8) | static_cast<unsigned char>(pad)));
    for (size_t i = 0; i < pad + 2; ++i) stream.push_back(static_cast<char>(randomByte()));
    stream.append(plain);
    stream.append(7, '\0');

    std::string out(stream.size(), '\0');
    unsigned char prevCipher[8] = {}, prevX[8] = {};
    for (size_t at = 0; at < stream.size(); at += 8) {
        unsigned char x[8], c[8];
        // Each block is mixed with the previous cipher block before encryption and with the
        // previous mixed input after it. Both are zero for the first block. prevX must be replaced
        // only after it has been used on c, or the chain can't be undone by the receiver.
        for (int i = 0; i < 8; ++i) x[i] = static_cast<unsigned char>(stream[at + i]) ^ prevCipher[i];
        tea_encrypt_block(x, key.data(), c);
        for (int i = 0; i < 8; ++i) c[i] ^= prevX[i];
        std::memcpy(out.data() + at, c, 8);
        std::memcpy(prevCipher, c, 8);
        std::memcpy(prevX, x, 8);
    }
    return out;
}

int convM4aUrl(const std::string& host, StreamUrlRequest& request, int32_t id, std::string& out) {
    const std::string fileName = std::to_string(id) + ".m4a";
    if (id < 1) {
        request.error = "convM4aUrl faield,retVal:[-1]";
        return -1;
    }
    // The id is at least 1 here, so the folder is 0 to 100. Id 123 gives "22/123.m4a".
    const std::string path = std::to_string(id % kM4aFolders) + "/" + fileName;
    out = tokenisedAddress(host, request, path, fileName, "M4A", ProtocolSettings::StreamKey::M4a);
    if (out.empty()) {
        request.error = "convM4aUrl faield,retVal:[-2]";
        return -1;
    }
    return 0;
}

int convMp3Url(const std::string& host, StreamUrlRequest& request, const std::string& streamPos, int32_t id,
               std::string& out) {
    // The check below looks at the wrapped sum, so an id close to the 32-bit maximum turns
    // negative and is refused.
    const int32_t n = addWrapping(id, kMp3FileOffset);
    if (n < 1 || streamPos.empty()) {
        request.error = " convMp3Url faield,retVal:[-1]";
        return -1;
    }
    const std::string fileName = std::to_string(n) + ".mp3";
    // The folder is the tens and hundreds digits of the file id: id 123 at position "5" becomes
    // 30000123, with the path "5/mp3/12/30000123.mp3".
    const std::string path = streamPos + "/mp3/" + std::to_string((n / 10) % 100) + "/" + fileName;
    out = tokenisedAddress(host, request, path, fileName, "Lv3", ProtocolSettings::StreamKey::Mp3);
    if (out.empty()) {
        request.error = " convMp3Url faield,retVal:[-2]";
        return -1;
    }
    return 0;
}

int build_stream_url(StreamUrlRequest& request, int32_t songId, int32_t type, std::string& out) {
    // Normalised before the host is looked up, so that the host and the switch below agree on the
    // type.
    if (type > 4 || type < 0) type = 5;
    const std::string host = ProtocolSettings::host(hostOfType(type));
    std::string streamPos;
    int result = 0;
    switch (type) {
        case 2:
            out = "http://" + host + "/" + std::to_string(addWrapping(songId, kMp3FileOffset)) + ".mp3";
            return 0;
        case 0: result = convM4aUrl(host, request, songId, out); break;
        case 3: result = convM4aUrl(host, request, addWrapping(songId, kM4a48FileOffset), out); break;
        case 4: result = convM4aUrl(host, request, addWrapping(songId, kM4a96FileOffset), out); break;
        case 1:
            streamPos = "5";
            result = convMp3Url(host, request, streamPos, songId, out);
            break;
        default:
            streamPos = "3";
            // Cancels the offset convMp3Url adds: song 123 is file 123.mp3 here, but 30000123.mp3
            // for type 1.
            result = convMp3Url(host, request, streamPos, addWrapping(songId, -kMp3FileOffset), out);
            break;
    }
    if (result != 0) return -1;
    // The uid is percent-encoded for the query only; the token holds it as given.
    out += "?uid=" + kit::percentEncoded(request.uid) + "&ct=" + kit::percentEncoded(request.ct) +
           "&chid=" + kit::percentEncoded(request.chid);
    if (!streamPos.empty()) out += "&stream_pos=" + streamPos;
    return 0;
}

std::string URLFactory::getURLByUid(const std::string& uid, int32_t songId, int32_t type) {
    // ct and chid keep their "0" defaults, and the error text is lost with this local request.
    StreamUrlRequest request;
    request.uid = uid;
    std::string out;
    return build_stream_url(request, songId, type, out) == 0 ? out : std::string();
}
