#pragma once
// Settings of the server protocols: where the protocol server is, the hosts of the protocol
// objects and the keep-alive proxy they post through, and the client identification values
// the session requests carry (each the same for every request of one build). Any thread: one
// lock guards the values and nothing else is done while holding it.
#include <optional>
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

    // The hosts of the protocol objects ("name" or "name:port"). Each follows the host of the
    // root address unless set on its own.
    enum class Host { Protocol, Xml, Json, KeepAliveProxy, Alternative1, Alternative2 };
    static std::string host(Host which);
    // nil returns the host to following the root address.
    static void setHost(Host which, std::optional<std::string> host);
    // The tablet session request's client value: 32 upper-case hexadecimal digits, not the
    // session request's.
    static std::string tabletClientIdentification();
    static void setTabletClientIdentification(std::string value);
    // Back to the built-in values. For tests.
    static void resetForTesting();
};
