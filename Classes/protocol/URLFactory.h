#pragma once
// Addresses of a song's audio stream on the stream servers. The token-protected kinds carry a
// token naming the user and the file until it expires 30 days later: "expiry^uid^path",
// enciphered with TEA (16 cycles) in a chained mode with random padding, tagged ("^M4A^" or
// "^Lv3^") and written in standard Base64 without line breaks. The query values are
// percent-encoded. Any thread: no state but the settings (ProtocolSettings guards them) and the
// padding's random source, which one lock guards while a few bytes are drawn.
#include <cstdint>
#include <string>
#include <string_view>

// What the builders take besides the song: the user id and the `ct` and `chid` values, and a
// description of the last failure (for a reader while debugging).
struct StreamUrlRequest {
    std::string uid;
    std::string ct = "0";
    std::string chid = "0";
    std::string error;
};

class URLFactory {
public:
    // Quality types: 0, 3, 4 the 24, 48, 96 kbps M4A streams; 1 and 5 the 128 and 320 kbps MP3
    // files; 2 the plain MP3 stream without a token. Any type above 4 (or below 0) counts as 5.
    // "" when the token cannot be built.
    static std::string getURLByUid(const std::string& uid, int32_t songId, int32_t type);
};

// 0 and the address in `out`, or -1.
int build_stream_url(StreamUrlRequest& request, int32_t songId, int32_t type, std::string& out);
// The tokenised address of the M4A file id `id` on `host`; 0, or -1 when the id is below 1.
int convM4aUrl(const std::string& host, StreamUrlRequest& request, int32_t id, std::string& out);
// The tokenised address of the MP3 file id `id` + 30,000,000 (32-bit) under the stream position;
// 0, or -1 when that file id is below 1 or the position is empty.
int convMp3Url(const std::string& host, StreamUrlRequest& request, const std::string& streamPos, int32_t id,
               std::string& out);

// The chained encryption of `plain` with random padding: 10 + c + length bytes, a multiple of 8
// (c = the padding count). `key` gives the first 16 bytes of the key, zero bytes padding it.
std::string tea_encrypt_padded(std::string_view plain, std::string_view key);
// One 8-byte block; words big-endian.
void tea_encrypt_block(const unsigned char in[8], const unsigned char key[16], unsigned char out[8]);
