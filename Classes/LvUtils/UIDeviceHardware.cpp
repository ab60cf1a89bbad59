/*
 * Asks the device for its machine name and looks it up in a fixed table, so "iPhone2,1" becomes
 * "iPhone 3GS".
 */
#include "LvUtils/UIDeviceHardware.h"

#include <map>

#include "kit/store/Device.h"

std::string UIDeviceHardware::platform() { return kit::Device::machineName(); }

std::string UIDeviceHardware::platformString() { return platformString(platform()); }

std::string UIDeviceHardware::platformString(const std::string& id) {
    // Built once, on the first call, and only read afterwards. Both simulator identifiers share
    // one name, so a name cannot be turned back into its identifier.
    static const std::map<std::string, std::string> names = {
        {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},      {"iPod1,1", "iPod Touch 1G"},   {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},   {"iPod4,1", "iPod Touch 4G"},   {"iPad1,1", "iPad"},
        {"i386", "iPhone Simulator"},   {"x86_64", "iPhone Simulator"},
    };
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
}
