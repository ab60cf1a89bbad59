/*
 * Answers questions about a song record from its stored codes: sameness, hash, rights and
 * high-quality link.
 */
#include "LvModel/LvMediaInfo.h"

#include <cstdio>

#include "LvModel/TextHash.h"

bool LvMediaInfo::isEqual(const LvMediaInfo* other) const {
    if (other == this) return true;
    if (!other) return false;
    if (!musicId_ || !other->musicId_) return false;
    if (musicType_ != other->musicType_) return false;
    if (*musicId_ != *other->musicId_) return false;
    return hqType1_ == other->hqType1_;
}

// Equal records get equal hashes because both inputs also take part in isEqual. Records differing
// only in hqType1 share a hash and are told apart by isEqual.
uint32_t LvMediaInfo::hash() const {
    uint32_t h = musicId_ ? lvTextHash(*musicId_) : 0u;
    return h * 97u + static_cast<uint32_t>(musicType_) + 28227u;
}

bool LvMediaInfo::hasCopyRight() const {
    if (musicType_ != 0 && musicType_ != 1) return false;
    if (iTagL_ == 1) return false;
    return netMediaAction_ == 1 || netMediaAction_ == 3;
}

bool LvMediaInfo::hasHighQuality1Link() const { return hqType1_ != 0 && !hqUrl1_.empty(); }

std::string LvMediaInfo::getTheSongNameFirstCharNum() const {
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", sortNum_);
    return buf;
}
