#include "protocol/ProtocolPost.h"

#include <mutex>

#include "kit/core/RunLoop.h"
#include "protocol/ProtocolSettings.h"

namespace {
std::mutex gSenderMutex;
ProtocolPost::Sender gSender;

// Without a request layer every post fails, on a later turn of the loop as a real one would.
class UnsentPost : public ProtocolPost, public std::enable_shared_from_this<UnsentPost> {
public:
    explicit UnsentPost(ProtocolPostHandlers h) : handlers_(std::move(h)) {}
    void start() {
        std::weak_ptr<UnsentPost> weak = shared_from_this();
        kit::RunLoop::current().post([weak] {
            auto self = weak.lock();
            if (!self || self->cancelled_) return;
            self->cancelled_ = true;
            if (self->handlers_.failed) self->handlers_.failed();
        });
    }
    void cancel() override { cancelled_ = true; }

private:
    ProtocolPostHandlers handlers_;
    bool cancelled_ = false;
};
}  // namespace

std::shared_ptr<ProtocolPost> ProtocolPost::send(const std::string& body, ProtocolPostHandlers handlers) {
    Sender sender;
    {
        std::lock_guard lock(gSenderMutex);
        sender = gSender;
    }
    if (sender) return sender(ProtocolSettings::rootAddress(), body, std::move(handlers));
    auto post = std::make_shared<UnsentPost>(std::move(handlers));
    post->start();
    return post;
}

void ProtocolPost::setSenderForTesting(Sender sender) {
    std::lock_guard lock(gSenderMutex);
    gSender = std::move(sender);
}
