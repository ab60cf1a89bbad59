#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding) of the XML request protocol's text fields.
#include <cstddef>
#include <string>
#include <string_view>

// Buffer size for the encoded text of n bytes and its terminating NUL.
size_t base64_encoded_size(size_t n);
// Writes the encoded text and a NUL into `out` (at least base64_encoded_size(count) bytes);
// returns the characters written plus 1.
size_t base64_encode(char* out, const unsigned char* bytes, size_t count);
// Buffer size covering the bytes of the leading run of alphabet characters of `text` and a NUL.
size_t base64_decoded_size(const char* text);
// Decodes the leading run of alphabet characters (the first "=", blank, line break, other
// character or NUL ends it) into `out` (at least base64_decoded_size(text) bytes), adds a NUL
// and returns the number of decoded bytes.
size_t base64_decode(unsigned char* out, const char* text);

// The same over strings: the encoded text of `bytes`, and the bytes of the leading run of
// alphabet characters of `text`.
std::string base64EncodeString(std::string_view bytes);
std::string base64DecodeString(std::string_view text);
