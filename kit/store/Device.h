#pragma once
// Facts about the device: the OS version it reports (a setting, default "6.0"), its machine
// name, a per-install identifier and the application's version.
#include <string>

namespace kit::Device {

std::string systemVersion();
void setSystemVersion(const std::string& version);
// The model text the device reports of itself: the kind of device the app runs as ("iPad").
std::string model();
// The hardware model ("hw.machine" on the original platform; the CPU architecture here).
std::string machineName();
// Random on first use, then kept in the sandbox: stable for the life of an install.
std::string identifier();
// The bundle's version string.
std::string appVersion();
void setAppVersion(const std::string& version);

}  // namespace kit::Device
