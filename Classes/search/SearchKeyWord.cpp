#include "search/SearchKeyWord.h"

#include <functional>

// Compares mode and text, leaving the total out.
bool SearchKeyWord::isEqual(const SearchKeyWord* other) const {
    if (other == this) return true;
    if (!other || !keyWord_ || !other->keyWord_) return false;
    return type_ == other->type_ && *keyWord_ == *other->keyWord_;
}

size_t SearchKeyWord::hash() const {
    // No total here either, so equal keys hash alike.
    const size_t text = keyWord_ ? std::hash<std::string>{}(*keyWord_) : 0;
    return text * 97 + size_t(type_) + 28227;
}
