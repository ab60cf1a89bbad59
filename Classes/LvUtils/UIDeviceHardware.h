#pragma once
// The device's hardware model.
#include <string>

class UIDeviceHardware {
public:
    // The hardware model identifier ("hw.machine").
    static std::string platform();
    // A readable name for a few known identifiers; others answered unchanged.
    static std::string platformString();
    static std::string platformString(const std::string& identifier);
};
