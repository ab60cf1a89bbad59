#pragma once
// One POST of an XML body to the protocol server through the request layer, as the request
// actions and the session manager send it ("text/plain", the reply body kept whole). The callbacks run on the run loop
// of the thread that sent it, never from inside send(); at most one of them runs, and none
// after cancel().
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct ProtocolPostHandlers {
    // The exchange ended; the body is nil when it ended without a response object.
    std::function<void(const std::optional<std::string>& body)> finished;
    // The request layer reported a failed load (no connection, HTTP status 400 or more, ...).
    std::function<void()> failed;
    // The request layer dropped the exchange on its own (an oversize reply, a cancel of all).
    std::function<void()> cancelled;
};

class ProtocolPost {
public:
    virtual ~ProtocolPost() = default;
    // No callback runs after this. Idempotent.
    virtual void cancel() = 0;

    // Sends the body to the protocol server's root address.
    static std::shared_ptr<ProtocolPost> send(const std::string& body, ProtocolPostHandlers handlers);

    // Replaces how posts are sent (a fake exchange for unit tests); an empty function restores
    // the request layer.
    using Sender = std::function<std::shared_ptr<ProtocolPost>(const std::string& url, const std::string& body,
                                                               ProtocolPostHandlers handlers)>;
    static void setSenderForTesting(Sender sender);
};
