#pragma once
// Removing one listener from a manager's list of non-retained holders: gone listeners are
// dropped first (one being freed may be unregistering now), then the first holder of the
// listener goes; a listener registered twice keeps its second registration.
#include <algorithm>
#include <vector>

template <class Holder, class Listener>
void removeFirstListener(std::vector<Holder>& holders, const Listener* listener) {
    std::erase_if(holders, [](const Holder& h) { return h.isGone(); });
    auto it = std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.delegate().get() == listener; });
    if (it != holders.end()) holders.erase(it);
}
