#pragma once
// Settings of the XML protocol: where the protocol server is, and the client identification
// value every session request carries (the same for every request of one build).
#include <string>

// The protocol version every request carries (`v`).
inline constexpr int kProtocolVersion = 171;

class ProtocolSettings {
public:
    // The protocol server's root address, with its trailing "/".
    static std::string rootAddress();
    static void setRootAddress(std::string address);
    // 32 upper-case hexadecimal digits.
    static std::string clientIdentification();
    static void setClientIdentification(std::string value);
    // Back to the built-in values. For tests.
    static void resetForTesting();
};
