/*
 * Keeps the indicator's state in one process-wide atomic flag, usable without a lock.
 */
#include "kit/net/NetworkActivity.h"

#include <atomic>

namespace kit {

namespace {
std::atomic<bool> gVisible{false};
}

void setNetworkActivityIndicatorVisible(bool visible) { gVisible = visible; }
bool networkActivityIndicatorVisible() { return gVisible; }

}  // namespace kit
