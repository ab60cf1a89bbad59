/*
 * Turns the path of a song stream address into a song id and quality, or refuses it.
 * streamTargetOf splits off the file name, has decipherStreamToken open the rest, then compares
 * the path inside the token with one it builds from the file id. A token is Base64 over a tag,
 * which picks the key, and a chained TEA cipher text. Bad input gives nullopt at whichever step
 * finds it, and nothing is kept between calls.
 */
#include "service/StreamToken.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 16;
constexpr int64_t kMp3Offset = 30000000;
constexpr int64_t kM4aKindStep = 10000000;

uint32_t word(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void putWord(uint32_t v, unsigned char* p) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Undoes the enciphering rounds in reverse: sum starts at its final value (16 * kDelta, wrapped to
// 0xE3779B90) and counts down, and z must be restored before y, which uses the new z.
void decipherBlock(const unsigned char in[8], const std::array<unsigned char, 16>& key, unsigned char out[8]) {
    uint32_t y = word(in), z = word(in + 4);
    const uint32_t k0 = word(key.data()), k1 = word(key.data() + 4), k2 = word(key.data() + 8),
                   k3 = word(key.data() + 12);
    uint32_t sum = kDelta * kCycles;
    for (int i = 0; i < kCycles; ++i) {
        z -= ((sum + y) ^ (k2 + (y << 4)) ^ (k3 + (y >> 5)));
        y -= ((z + sum) ^ (k0 + (z << 4)) ^ (k1 + (z >> 5)));
        sum -= kDelta;
    }
    putWord(y, out);
    putWord(z, out + 4);
}

// The chained mode backwards: X(k) = D(C(k) ^ X(k-1)), P(k) = X(k) ^ C(k-1); then the head
// (one byte carrying the padding count in its low bits, that many random bytes and two more)
// and the seven zero bytes of the tail come off.
std::optional<std::string> decipherPadded(const std::string& cipher, const std::string& keyText) {
    // Head and tail alone take 10 bytes, so a valid text never fits one 8-byte block.
    if (cipher.size() < 16 || cipher.size() % 8 != 0) return std::nullopt;
    std::array<unsigned char, 16> key{};
    std::memcpy(key.data(), keyText.data(), std::min(keyText.size(), key.size()));
    std::string plain(cipher.size(), '\0');
    // Zeros leave the first block unchained.
    unsigned char prevCipher[8] = {}, prevX[8] = {};
    for (size_t at = 0; at < cipher.size(); at += 8) {
        unsigned char c[8], t[8], x[8];
        std::memcpy(c, cipher.data() + at, 8);
        for (int i = 0; i < 8; ++i) t[i] = c[i] ^ prevX[i];
        decipherBlock(t, key, x);
        for (int i = 0; i < 8; ++i) plain[at + i] = static_cast<char>(x[i] ^ prevCipher[i]);
        std::memcpy(prevCipher, c, 8);
        std::memcpy(prevX, x, 8);
    }
    const size_t pad = static_cast<unsigned char>(plain[0]) & 7;
    const size_t head = 3 + pad;
    // A padding count of 7 in a 16-byte text needs 17 bytes; without this check the length below
    // would wrap around.
    if (head + 7 > plain.size()) return std::nullopt;
    // A wrong key shows up here, as its output hardly ever ends in seven zeros.
    for (size_t i = plain.size() - 7; i < plain.size(); ++i)
        if (plain[i] != '\0') return std::nullopt;
    return plain.substr(head, plain.size() - 7 - head);
}

std::optional<int64_t> number(const std::string& text) {
    // Signs and blanks are refused, and 18 digits always fit in int64_t.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

std::optional<std::string> decipherStreamToken(const std::string& token, const StreamKeys& keys) {
    auto tagged = fromBase64(token);
    if (!tagged) return std::nullopt;
    // Both tags are 5 bytes long, which the substr(5) relies on.
    for (auto [tag, key] : {std::pair{"^M4A^", &keys.m4a}, std::pair{"^Lv3^", &keys.mp3}})
        if (tagged->rfind(tag, 0) == 0) return decipherPadded(tagged->substr(5), *key);
    return std::nullopt;
}

std::optional<StreamTarget> streamTargetOf(const std::string& path, const StreamKeys& keys, int64_t nowSeconds) {
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos) return std::nullopt;
    const std::string name = path.substr(slash + 1);
    // Splitting at the first dot makes "1.x.mp3" fail the kind check.
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return std::nullopt;
    const auto n = number(name.substr(0, dot));
    const std::string kind = name.substr(dot);
    if (!n || (kind != ".mp3" && kind != ".m4a")) return std::nullopt;

    StreamTarget target;
    if (slash == 0) {
        // The plain stream: no token, MP3 only.
        if (kind != ".mp3" || *n <= kMp3Offset) return std::nullopt;
        target.songId = *n - kMp3Offset;
        return target;
    }
    auto plain = decipherStreamToken(path.substr(1, slash - 1), keys);
    if (!plain) return std::nullopt;
    // The text needs two separate carets; what lies between them is not checked.
    const size_t first = plain->find('^'), last = plain->rfind('^');
    if (first == std::string::npos || first == last) return std::nullopt;
    const auto expiry = number(plain->substr(0, first));
    // A token expiring this very second is already refused.
    if (!expiry || *expiry <= nowSeconds) return std::nullopt;
    const std::string filePath = plain->substr(last + 1);
    target.plain = *plain;
    if (kind == ".m4a") {
        // File 30000123 must lie at "93/30000123.m4a" (30000123 % 101 = 93) and gives song 123.
        if (filePath != std::to_string(*n % 101) + "/" + name) return std::nullopt;
        target.songId = *n % kM4aKindStep;
        return target;
    }
    // The folder is the tens and hundreds digits of the id: 30000123 gives "/mp3/12/30000123.mp3",
    // which after "5" means song 123. For high quality the id is the song's own, as in
    // "3/mp3/12/123.mp3".
    const std::string folder = "/mp3/" + std::to_string((*n / 10) % 100) + "/" + name;
    if (filePath == "5" + folder && *n > kMp3Offset) {
        target.songId = *n - kMp3Offset;
    } else if (filePath == "3" + folder) {
        target.songId = *n;
        target.highQuality = true;
    } else {
        return std::nullopt;
    }
    return target;
}

}  // namespace lirvo::service
