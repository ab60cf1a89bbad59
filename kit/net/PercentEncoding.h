#pragma once
// Percent-encoding of a value for a query or a form field: every byte but the unreserved ones
// (letters, digits, "-", ".", "_", "~") becomes %XX, so a value can add no parameter, field or
// path of its own. UTF-8 text is encoded byte by byte. No state: any thread.
#include <string>
#include <string_view>

namespace kit {

// `keep` names further bytes left as they are, such as "/" for a path.
std::string percentEncoded(std::string_view value, std::string_view keep = {});
// The same appended to `out`; and the encoded size, for a caller that sizes a longer string
// once before appending (the append itself does not measure again).
void appendPercentEncoded(std::string& out, std::string_view value, std::string_view keep = {});
size_t percentEncodedSize(std::string_view value, std::string_view keep = {});

}  // namespace kit
