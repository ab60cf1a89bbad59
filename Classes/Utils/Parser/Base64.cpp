/*
 * Encodes and decodes Base64, with the buffer functions and the string functions sharing the same
 * two loops. Decoding first measures the leading run of alphabet characters, and that run alone
 * limits what is read and how much room the output needs. The buffer functions write a NUL after
 * the result and rely on the caller having sized the buffer with the matching size function.
 */
#include "Utils/Parser/Base64.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet at compile time. Bytes outside it keep -1, which is how "=" and NUL come to
// end a run.
constexpr std::array<signed char, 256> makeValues() {
    std::array<signed char, 256> v{};
    for (auto& x : v) x = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return v;
}
constexpr std::array<signed char, 256> kValues = makeValues();

size_t alphabetRun(std::string_view text) {
    size_t m = 0;
    while (m < text.size() && kValues[static_cast<unsigned char>(text[m])] >= 0) ++m;
    return m;
}

size_t encodeInto(char* out, const unsigned char* in, size_t count) {
    size_t o = 0, i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    if (const size_t rest = count - i; rest > 0) {
        const unsigned v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return o;
}

// Decodes the first m characters of text, all of them alphabet characters; a dangling sixth of
// a byte at the end gives nothing.
size_t decodeInto(unsigned char* out, const char* text, size_t m) {
    size_t o = 0;
    unsigned acc = 0;
    int bits = 0;
    for (size_t i = 0; i < m; ++i) {
        acc = (acc << 6) | static_cast<unsigned>(kValues[static_cast<unsigned char>(text[i])]);
        bits += 6;
        // A byte is given out as soon as eight bits are there. "TWE" brings 18 bits, so two bytes
        // come out and the last two bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            out[o++] = static_cast<unsigned char>(acc >> bits);
            // Clears the bits already given out, so acc never holds more than 12 bits.
            acc &= (1u << bits) - 1;
        }
    }
    return o;
}

}  // namespace

// Rounds up to whole groups of three: 4 bytes need 8 characters and the NUL, so 9.
size_t base64_encoded_size(size_t n) { return (n + 2) / 3 * 4 + 1; }

size_t base64_encode(char* out, const unsigned char* bytes, size_t count) {
    const size_t written = encodeInto(out, bytes, count);
    out[written] = '\0';
    return written + 1;
}

size_t base64_decoded_size(const char* text) {
    const size_t m = text ? alphabetRun(text) : 0;
    // An upper bound: a run of 2 characters asks for 4 bytes, though it decodes to 1 byte and the
    // NUL.
    return (m + 3) / 4 * 3 + 1;
}

size_t base64_decode(unsigned char* out, const char* text) {
    const size_t n = text ? decodeInto(out, text, alphabetRun(text)) : 0;
    out[n] = '\0';
    return n;
}

std::string base64EncodeString(std::string_view bytes) {
    std::string out(base64_encoded_size(bytes.size()), '\0');
    out.resize(encodeInto(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return out;
}

std::string base64DecodeString(std::string_view text) {
    const size_t m = alphabetRun(text);
    std::string out((m + 3) / 4 * 3, '\0');
    // The string starts at the upper bound and is cut to the bytes really decoded.
    out.resize(decodeInto(reinterpret_cast<unsigned char*>(out.data()), text.data(), m));
    return out;
}
