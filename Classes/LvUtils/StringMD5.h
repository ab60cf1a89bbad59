#pragma once
#include <string>
#include <string_view>

// MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string md5sum(std::string_view text);
