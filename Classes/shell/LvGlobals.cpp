/*
 * Defines the two launch facts and fills both from kit::Device, without any locking.
 */
#include "shell/LvGlobals.h"

#include "kit/store/Device.h"

std::optional<std::string> gSystemVersion;
std::optional<std::string> gMachineName;

void keepDeviceFactsAtLaunch() {
    gSystemVersion = kit::Device::systemVersion();
    gMachineName = kit::Device::machineName();
}
