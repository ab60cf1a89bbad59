/*
 * Measures the text to place a mark: a width of 130.7 in a field of 100.5 gives 100, plus the
 * offset.
 */
#include "LvUtils/MarkPlacement.h"

#include <algorithm>
#include <cmath>

double markXAfterText(const std::string& text, const kit::Font& font, double fieldWidth, double offset) {
    const double width = kit::text::sizeOf(text, font, {320, 2000}, kit::LineBreakMode::WordWrap).width;
    return std::floor(std::min(width, fieldWidth)) + offset;
}
