/*
 * Turns a name's first UTF-16 unit into a one-letter string, never an empty one.
 */
#include "LvModel/PinYinIndexHelper.h"

#include "LvModel/IndexLetter.h"

std::string PinYinIndexHelper::getPinYinIndex(const std::optional<std::string>& name) {
    if (!name || name->empty()) return "#";
    return std::string(1, indexLetterForCharacter(firstUtf16Unit(*name)));
}
