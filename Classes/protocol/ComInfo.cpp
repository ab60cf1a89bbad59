#include "protocol/ComInfo.h"

bool ComInfo::getJailBroken() { return false; }

// The device has no telephony: its answer is "no carrier", whatever the OS version.
std::string ComInfo::getMCC() { return {}; }

std::string ComInfo::getMNC() { return {}; }

std::optional<std::string> ComInfo::getNetworkName() { return std::string(); }
