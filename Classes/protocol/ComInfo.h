#pragma once
// Device and carrier facts sent with the session requests of the protocol objects. No state;
// any thread.
#include <optional>
#include <string>

class ComInfo {
public:
    // Always NO here: this system has no jailbreak to detect, and the presence of a shell
    // (the original probe) would report every Linux machine as one.
    static bool getJailBroken();
    // The current subscriber's carrier: "" on an OS version below "4" and when no carrier is
    // known, which is always the case on a device without telephony.
    static std::string getMCC();
    static std::string getMNC();
    static std::optional<std::string> getNetworkName();
};
