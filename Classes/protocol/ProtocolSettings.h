#pragma once
// Settings of the server protocols: where the protocol server is, the hosts of the protocol
// objects and the keep-alive proxy they post through, and the client identification values
// the session requests carry (each the same for every request of one build). Any thread: one
// lock guards the values and nothing else is done while holding it.
#include <cstdint>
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

    // The hosts of the protocol objects and of the service's web pages ("name" or "name:port").
    // Each follows the host of the root address unless set on its own.
    // The stream hosts serve the song streams by quality: 24, 48 and 96 kbps M4A, 128 and
    // 320 kbps MP3 (token-protected) and the plain MP3 stream without a token.
    enum class Host {
        Protocol,
        Xml,
        Json,
        KeepAliveProxy,
        Alternative1,
        Alternative2,
        StreamM4a24,
        StreamMp3128,
        StreamPlain,
        StreamM4a48,
        StreamM4a96,
        StreamMp3320,
        // The service's web pages (the membership download page).
        Web,
        // The voice-recognition server ("name" or "name:port"; the voice client's own port when
        // none is named).
        Voice,
    };
    static std::string host(Host which);
    // nil returns the host to following the root address.
    static void setHost(Host which, std::optional<std::string> host);
    // The tablet session request's client value: 32 upper-case hexadecimal digits, not the
    // session request's.
    static std::string tabletClientIdentification();
    static void setTabletClientIdentification(std::string value);
    // The keys that prove a stream token to the stream servers: the first 16 bytes of the text
    // are the TEA key (a shorter text is padded with zero bytes).
    enum class StreamKey { Mp3, M4a };
    static std::string streamKey(StreamKey which);
    static void setStreamKey(StreamKey which, std::string key);
    // The value a voice client's start packet carries so the voice server knows the client.
    static uint32_t voiceClientValue();
    static void setVoiceClientValue(uint32_t value);
    // Back to the built-in values. For tests.
    static void resetForTesting();
};
