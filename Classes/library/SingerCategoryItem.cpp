/*
 * Gives a singer group its index key, using "#" without a name.
 */
#include "library/SingerCategoryItem.h"

#include "LvModel/IndexLetter.h"

std::string SingerCategoryItem::getTheSingerNameFirst() const {
    if (singerName_.empty()) return "#";
    return sectionLetterForName(singerName_);
}
