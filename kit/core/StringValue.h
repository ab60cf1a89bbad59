#pragma once
// Reading texts the way the platform's strings read them.
#include <string>
#include <string_view>

namespace kit {

// The text without white space and line ends (Unicode's, the ideographic space included) at
// either end.
std::string trimWhitespaceAndNewlines(std::string_view utf8);
// The integer a text starts with: leading white space, an optional sign, then decimal digits;
// 0 when there are none, held at the 64-bit limits when it passes them.
long long leadingInteger(std::string_view utf8);

}  // namespace kit
