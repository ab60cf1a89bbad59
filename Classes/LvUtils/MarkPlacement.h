#pragma once
// Where a membership mark goes after a one-line text.
#include <string>

#include "kit/ui/Font.h"

// The text's width as wrapped within 320 × 2000 points, capped at the field's width, cut to whole
// points, plus the offset.
double markXAfterText(const std::string& text, const kit::Font& font, double fieldWidth, double offset);
