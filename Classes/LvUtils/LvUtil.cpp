#include "LvUtils/LvUtil.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

std::string LvUtil::millisecond(double seconds) {
    // The small bias keeps a whole number of milliseconds that binary fractions cannot hold
    // exactly (1.001 s) from truncating to the millisecond below.
    double ms = std::fabs(seconds) * 1000.0 + 1e-6;
    uint64_t whole = ms >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, whole);
    return buf;
}
