/*
 * Walks both strings side by side, taking digit runs as whole numbers where both have a digit and
 * single bytes elsewhere, until a difference decides.
 */
#include "LvUtils/StringVersion.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int isBiger(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Leading zeros carry no value.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // With leading zeros skipped, the longer run is the larger number, so "10" beats "9"
            // and no run can overflow an integer.
            size_t li = ei - si, lj = ej - sj;
            if (li != lj) return li < lj ? -1 : 1;
            int c = a.substr(si, li).compare(b.substr(sj, lj));
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned, so bytes above 127 sort after ASCII whatever the sign of char.
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
