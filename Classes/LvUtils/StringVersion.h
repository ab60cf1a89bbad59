#pragma once
// Version strings compared as a person reads them: runs of digits by their value, other
// characters one by one, and a text that is a prefix of the other as the smaller
// ("10.0" > "5.0.1", "5.0.0" > "5.0").
#include <string_view>

// -1 when `receiver` comes first, 0 when the same, 1 when it comes after `other`.
int isBiger(std::string_view receiver, std::string_view other);
