/*
 * Sets glibc's heap top padding; with other C libraries it does nothing.
 */
#include "kit/core/Heap.h"

#include <malloc.h>

namespace kit {

namespace {
constexpr int kTopPad = 1024 * 1024;
}

void keepHeapSlack() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

}  // namespace kit
