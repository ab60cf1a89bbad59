#pragma once
// The requests of one purpose of a screen (a dialog's pages, a quick play), each sent through the
// facade under a requester made for it alone. An answer then reaches only the purpose, and the
// request, it was sent for: once a newer request of the same purpose goes out, or the purpose
// drops its request, the older answer finds its requester gone and matches nothing. A screen with
// two purposes keeps two of these instead of sending both under itself.
// Main thread only.
#include <cstdint>
#include <memory>

#include "protocol/FacadeRequest.h"
#include "protocol/MsgResponseData.h"

class FacadeRequester {
public:
    // Sends the message under a fresh requester; the one before is let go.
    void send(int32_t message, const FacadeRequest& record);
    // Whether the answer is for the request this purpose has in flight.
    bool isFor(const MsgResponseData& answer) const { return answer.isForDelegate(requester_); }
    bool isWaiting() const { return requester_ != nullptr; }
    // The answer came: nothing of this purpose is in flight any more.
    void done() { requester_.reset(); }
    // Withdraws the request at the facade, so that it posts nothing, and forgets it.
    void drop();

private:
    std::shared_ptr<int> requester_;
};
