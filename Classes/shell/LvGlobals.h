#pragma once
// Process-wide facts kept by the first step of launching and read for the rest of the process.
#include <optional>
#include <string>

// The device's OS version text; nullopt before launching kept it.
extern std::optional<std::string> gSystemVersion;
// The device's hardware machine name ("hw.machine"); nullopt before launching kept it.
extern std::optional<std::string> gMachineName;

// Keeps the OS version and the machine name. Launching calls it first, before any thread starts.
void keepDeviceFactsAtLaunch();
