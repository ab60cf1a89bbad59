#pragma once
// Base64 of the protocol objects (RFC 4648 alphabet, "=" padding): encoding with or without
// lines of 72 characters ended by CR LF, and lenient decoding that skips blanks and every
// character outside the alphabet and stops at the first "=". No state; any thread.
// (The XML request protocol keeps its own functions in Utils/Parser/Base64.h.)
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Space of the wrapped form of n bytes.
size_t base64_wrapped_size(size_t n);
// Space of the bytes decoded from a text of n characters.
size_t base64_decoded_estimate(size_t n);
// Encodes `count` bytes into `out`; *length gives the space of `out` and receives the number of
// characters written. Answers false, writing nothing, when the space is below
// base64_wrapped_size(count).
bool base64_encode_wrapped(const unsigned char* bytes, size_t count, char* out, size_t* length, bool wrap);
// Decodes `count` characters into `out`; *length gives the space of `out` and receives the
// number of bytes produced. Answers false when the space is below base64_decoded_estimate(count).
bool base64_decode_skipping(const char* text, size_t count, unsigned char* out, size_t* length);

// The writer of the stream addresses: the standard alphabet, or with `urlSafe` the one whose
// last two characters are '-' and '_'; with `wrap`, CR LF after every 76 characters.
std::string base64_encode_variant(std::string_view bytes, bool urlSafe, bool wrap);
// The standard alphabet without line breaks.
std::string base64_to_string(std::string_view bytes);

class Base64Helper {
public:
    // The wrapped Base64 text of the string's UTF-8 bytes.
    static std::string getEncordString(std::string_view text);
    static std::string getEncordData(std::string_view bytes);
    static std::string getEncodedDataWithoutWarpped(std::string_view bytes);
    // The decoded bytes as UTF-8 text; nil when they are not valid UTF-8.
    static std::optional<std::string> getDecordString(std::string_view text);
    static std::string getDecordData(std::string_view text);
};
