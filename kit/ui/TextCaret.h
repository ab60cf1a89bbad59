#pragma once
// Placing a caret in wrapped text, for views that edit many lines (main thread, like all text
// measurement).
#include <cstddef>
#include <string_view>

#include "kit/ui/Font.h"

namespace kit::text {

// Where a caret before the byte `index` stands in the text wrapped at `width` (word wrap, left
// aligned): x from the left edge, y the top of its line.
Point caretPoint(std::string_view text, const Font& font, double width, size_t index);

}  // namespace kit::text
