/*
 * Sends one POST and reports its outcome through at most one of three handlers. send() uses the
 * test sender when one is set; otherwise it creates a RequestLayerPost, which hands itself to its
 * request as a weak delegate. Every outcome passes through takeEnd(), and cancel() sets the same
 * done_ flag, so whichever comes first silences the rest. The caller has to keep the returned
 * pointer, because destroying the post cancels the exchange.
 */
#include "protocol/ProtocolPost.h"

#include <mutex>

#include "protocol/Mini_TTURLRequest.h"
#include "protocol/Mini_TTURLRequestDelegate.h"
#include "protocol/Mini_TTURLResponse.h"
#include "protocol/ProtocolSettings.h"

namespace {
std::mutex gSenderMutex;
ProtocolPost::Sender gSender;

// A POST through the shared request queue: "text/plain", the whole reply body kept. The post is
// the request's only delegate; once it has reported (or was cancelled) it hears nothing more.
class RequestLayerPost : public ProtocolPost,
                         public Mini_TTURLRequestDelegate,
                         public std::enable_shared_from_this<RequestLayerPost> {
public:
    explicit RequestLayerPost(ProtocolPostHandlers h) : handlers_(std::move(h)) {}
    ~RequestLayerPost() override { cancel(); }

    void start(const std::string& url, const std::string& body) {
        // weak_from_this() yields a usable pointer only once a shared_ptr owns the post, so this
        // cannot move into the constructor.
        request_ = Mini_TTURLRequest::requestWithURL(url, weak_from_this());
        request_->setResponse(std::make_shared<Mini_TTURLDataResponse>());
        request_->setHttpMethod(std::string("POST"));
        request_->setContentType(std::string("text/plain"));
        request_->setHttpBody(body);
        request_->send();
    }

    void cancel() override {
        if (done_) return;
        // Set before the request is cancelled, so that a report made from inside request->cancel()
        // finds the post done and reaches no handler.
        done_ = true;
        if (auto request = std::move(request_)) request->cancel();
    }

    void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override {
        if (!takeEnd()) return;
        auto data = request ? std::dynamic_pointer_cast<Mini_TTURLDataResponse>(request->response()) : nullptr;
        if (handlers_.finished) handlers_.finished(data ? std::optional<std::string>(data->data()) : std::nullopt);
    }
    void request(const std::shared_ptr<Mini_TTURLRequest>&, const kit::Error&) override {
        // takeEnd() stands first in the condition so that the exchange is closed even when no
        // handler was given.
        if (takeEnd() && handlers_.failed) handlers_.failed();
    }
    void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>&) override {
        if (takeEnd() && handlers_.cancelled) handlers_.cancelled();
    }

private:
    bool takeEnd() {
        if (done_) return false;
        done_ = true;
        request_.reset();
        return true;
    }

    ProtocolPostHandlers handlers_;
    std::shared_ptr<Mini_TTURLRequest> request_;
    bool done_ = false;
};
}  // namespace

std::shared_ptr<ProtocolPost> ProtocolPost::send(const std::string& body, ProtocolPostHandlers handlers) {
    // Copied so that the sender runs outside the lock; one that called setSenderForTesting() would
    // otherwise deadlock.
    Sender sender;
    {
        std::lock_guard lock(gSenderMutex);
        sender = gSender;
    }
    if (sender) return sender(ProtocolSettings::rootAddress(), body, std::move(handlers));
    auto post = std::make_shared<RequestLayerPost>(std::move(handlers));
    post->start(ProtocolSettings::rootAddress(), body);
    return post;
}

void ProtocolPost::setSenderForTesting(Sender sender) {
    std::lock_guard lock(gSenderMutex);
    gSender = std::move(sender);
}
