#pragma once
// The stream hosts' side of a song stream address. A tokenised address is
// "/<token>/<file id>.m4a" or "/<token>/<file id>.mp3", the token (standard Base64, which may
// hold "/") being everything between the host and the last "/". Deciphered with the configured
// keys it reads "expiry^uid^path"; the path must name the file the address ends with, under the
// folder its kind gives, and the expiry must lie ahead. The plain address "/<file id>.mp3"
// carries no token. The answer is the song's catalogue audio (the 320 kbps kind its
// high-quality file); anything else is refused with 403 (404 for an unknown song).
#include <cstdint>
#include <optional>
#include <string>

namespace lirvo::service {

struct StreamKeys {
    // The first 16 bytes of each text are the TEA key (zero bytes pad a shorter one).
    std::string mp3 = "Lv3q7Rk2Zt9Wm4Xp";
    std::string m4a = "M4h8Jc3Vn6Bd1Fs5Gy0";
};

struct StreamTarget {
    int64_t songId = 0;
    bool highQuality = false;  // the 320 kbps file
    std::string plain;         // the token's text ("" for the plain address)
};

// "expiry^uid^path" of a token; nullopt when it is no token of these keys.
std::optional<std::string> decipherStreamToken(const std::string& token, const StreamKeys& keys);

// What an address path asks for; nullopt when it is no valid stream address at `nowSeconds`
// (seconds since 1970).
std::optional<StreamTarget> streamTargetOf(const std::string& path, const StreamKeys& keys, int64_t nowSeconds);

}  // namespace lirvo::service
