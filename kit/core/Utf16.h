#pragma once
// Where the system counts characters it counts UTF-16 units, as the platform's strings did.
#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// Bytes of the UTF-8 character that starts at byte `i` (an invalid byte counts as a character
// of its own); 0 at or past the end.
size_t utf8CharBytes(std::string_view utf8, size_t i);
// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view utf8);
// The text with every maximal invalid subpart replaced by one U+FFFD; well-formed text comes
// back unchanged.
std::string toValidUtf8(std::string_view utf8);
// Number of UTF-16 units of a UTF-8 text (invalid bytes count as one unit each).
size_t utf16Length(std::string_view utf8);
// The longest prefix of at most `units` UTF-16 units; never cuts inside a character.
std::string utf16Prefix(std::string_view utf8, size_t units);
// The text from UTF-16 unit `from` for `units` units, widened so no character is cut.
std::string utf16Substring(std::string_view utf8, size_t from, size_t units);

}  // namespace kit
