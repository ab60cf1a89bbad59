/*
 * Turns bytes into Base64 text and back, with free functions working on caller buffers and
 * Base64Helper wrapping them for strings. All encoding ends in one routine that takes the alphabet
 * and line length as parameters; a line length of 0 means no breaks. Decoding looks up each
 * character in a table built at compile time from the standard alphabet. Callers size their
 * buffers with the two size functions first, because the buffer functions refuse a capacity that
 * is too small.
 */
#include "protocol/Base64Helper.h"

#include <array>
#include <cstdint>

#include "kit/core/Utf16.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 72;

// Table entries besides the sextets 0..63.
constexpr int8_t kSkip = -1;
// Kept apart from kSkip because '=' ends decoding, whereas a skipped character is merely passed
// over.
constexpr int8_t kStop = -2;

constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> t{};
    for (auto& e : t) e = kSkip;  // blanks, line ends, every other character and bytes of 128 and above
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    t['='] = kStop;
    t[0] = 0;
    return t;
}
constexpr std::array<int8_t, 256> kTable = makeTable();

std::string encode(std::string_view bytes, bool wrap) {
    // Sized for wrapped output even when wrap is off, since base64_encode_wrapped insists on that
    // capacity. For 54 bytes that is 74 characters, of which an unwrapped result uses 72, hence
    // the resize.
    std::string out(base64_wrapped_size(bytes.size()), '\0');
    size_t length = out.size();
    base64_encode_wrapped(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(), &length, wrap);
    out.resize(length);
    return out;
}

}  // namespace

namespace {

constexpr char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kVariantLineLength = 76;

// Exact size including padding and a CR LF per full line. With lines of 72, 55 bytes give 76
// characters: one full line of 74 with its break, plus 4, makes 78.
size_t encodedSize(size_t n, size_t lineLength) {
    size_t c = 4 * ((n + 2) / 3);
    return lineLength ? (c / lineLength) * (lineLength + 2) + c % lineLength : c;
}

// Groups of 3 bytes become 4 characters of `alphabet`; with a line length, CR LF follows each
// full line. `out` holds encodedSize(count, lineLength) characters; answers how many were written.
size_t encodeInto(const unsigned char* bytes, size_t count, const char* alphabet, size_t lineLength, char* out) {
    size_t written = 0, onLine = 0;
    auto put = [&](char c) {
        out[written++] = c;
        // The break follows as soon as a line is full, even if no text comes after it, which
        // matches the count in encodedSize.
        if (lineLength && ++onLine == lineLength) {
            out[written++] = '\r';
            out[written++] = '\n';
            onLine = 0;
        }
    };
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        put(alphabet[(v >> 18) & 63]);
        put(alphabet[(v >> 12) & 63]);
        put(alphabet[(v >> 6) & 63]);
        put(alphabet[v & 63]);
    }
    // One left-over byte gives two characters and "==", two give three and "=". The byte 0x41
    // becomes "QQ==", and 0x41 0x42 becomes "QUI=".
    if (size_t rest = count - i) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
        put(alphabet[(v >> 18) & 63]);
        put(alphabet[(v >> 12) & 63]);
        put(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return written;
}

}  // namespace

size_t base64_wrapped_size(size_t n) { return encodedSize(n, kLineLength); }

// Upper bound that rounds up to whole groups and counts line breaks and padding too: 78 characters
// give 60, though they may hold only 55 bytes.
size_t base64_decoded_estimate(size_t n) { return 3 * ((n + 3) / 4); }


// On entry *length is the capacity of out, on success the number of characters written. On failure
// neither is touched.
bool base64_encode_wrapped(const unsigned char* bytes, size_t count, char* out, size_t* length, bool wrap) {
    if (!length || *length < base64_wrapped_size(count)) return false;
    *length = encodeInto(bytes, count, kAlphabet, wrap ? kLineLength : 0, out);
    return true;
}

// The URL-safe form changes only the last two letters and keeps the '=' padding. The decoder's
// table knows the standard letters, so '-' and '_' are skipped there.
std::string base64_encode_variant(std::string_view bytes, bool urlSafe, bool wrap) {
    const size_t lineLength = wrap ? kVariantLineLength : 0;
    std::string out(encodedSize(bytes.size(), lineLength), '\0');
    out.resize(encodeInto(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          urlSafe ? kUrlSafeAlphabet : kAlphabet, lineLength, out.data()));
    return out;
}

std::string base64_to_string(std::string_view bytes) { return base64_encode_variant(bytes, false, false); }

bool base64_decode_skipping(const char* text, size_t count, unsigned char* out, size_t* length) {
    if (!length) return false;
    // Fills the whole buffer before the capacity check, so out is overwritten even when the call
    // then fails. *length must therefore be its true size.
    for (size_t k = 0; k < *length; ++k) out[k] = '.';
    if (*length < base64_decoded_estimate(count)) return false;
    size_t produced = 0;
    uint32_t group = 0;
    int sextets = 0;
    for (size_t i = 0; i < count; ++i) {
        int8_t e = kTable[static_cast<unsigned char>(text[i])];
        // Both markers are negative and must be sorted out before the value is shifted into the
        // group.
        if (e == kStop) break;
        if (e == kSkip) continue;
        group = (group << 6) | static_cast<uint32_t>(e);
        if (++sextets == 4) {
            out[produced++] = static_cast<unsigned char>(group >> 16);
            out[produced++] = static_cast<unsigned char>(group >> 8);
            out[produced++] = static_cast<unsigned char>(group);
            group = 0;
            sextets = 0;
        }
    }
    // Two left-over sextets hold 12 bits, the low 4 being filler: "QQ" gives 1040, and 1040 >> 4
    // is 65. Three hold 18 bits with 2 of filler. A single one is too short for a byte and is
    // dropped.
    if (sextets == 2) {
        out[produced++] = static_cast<unsigned char>(group >> 4);
    } else if (sextets == 3) {
        out[produced++] = static_cast<unsigned char>(group >> 10);
        out[produced++] = static_cast<unsigned char>(group >> 2);
    }
    *length = produced;
    return true;
}

std::string Base64Helper::getEncordString(std::string_view text) { return encode(text, true); }

std::string Base64Helper::getEncordData(std::string_view bytes) { return encode(bytes, true); }

std::string Base64Helper::getEncodedDataWithoutWarpped(std::string_view bytes) { return encode(bytes, false); }

std::string Base64Helper::getDecordData(std::string_view text) {
    std::string out(base64_decoded_estimate(text.size()), '\0');
    size_t length = out.size();
    // The result can go unchecked because the buffer has exactly the size the decoder asks for.
    base64_decode_skipping(text.data(), text.size(), reinterpret_cast<unsigned char*>(out.data()), &length);
    out.resize(length);
    return out;
}

// Answers nullopt when the decoded bytes are not valid UTF-8; getDecordData returns such bytes as
// they are.
std::optional<std::string> Base64Helper::getDecordString(std::string_view text) {
    std::string bytes = getDecordData(text);
    if (!kit::isValidUtf8(bytes)) return std::nullopt;
    return bytes;
}
