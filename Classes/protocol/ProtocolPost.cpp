#include "protocol/ProtocolPost.h"

#include <mutex>

#include "kit/net/HttpClient.h"
#include "protocol/ProtocolSettings.h"

namespace {
std::mutex gSenderMutex;
ProtocolPost::Sender gSender;

// A POST through the kit's HTTP client: "text/plain", the whole body kept, an HTTP status of 400
// or more a failed load.
class HttpPost : public ProtocolPost, public std::enable_shared_from_this<HttpPost> {
public:
    explicit HttpPost(ProtocolPostHandlers h) : handlers_(std::move(h)) {}
    void start(const std::string& url, const std::string& body) {
        kit::HttpRequest request(url);
        request.method = "POST";
        request.headers.set("Content-Type", "text/plain");
        request.body = body;
        request.timeout = kConnectionTimeout;
        std::weak_ptr<HttpPost> weak = shared_from_this();
        kit::HttpCallbacks callbacks;
        callbacks.onResponse = [weak](const kit::HttpResponseHead& head) {
            if (auto self = weak.lock()) self->status_ = head.status;
        };
        callbacks.onData = [weak](std::string_view chunk) {
            if (auto self = weak.lock()) self->body_.append(chunk);
        };
        callbacks.onFinish = [weak] {
            auto self = weak.lock();
            if (!self || self->done_) return;
            self->done_ = true;
            if (self->status_ >= 400) {
                if (self->handlers_.failed) self->handlers_.failed();
            } else if (self->handlers_.finished) {
                self->handlers_.finished(self->body_);
            }
        };
        callbacks.onFail = [weak](const kit::HttpError&) {
            auto self = weak.lock();
            if (!self || self->done_) return;
            self->done_ = true;
            if (self->handlers_.failed) self->handlers_.failed();
        };
        task_ = kit::HttpTask::start(std::move(request), std::move(callbacks));
    }
    void cancel() override {
        done_ = true;
        if (task_) task_->cancel();
    }
    ~HttpPost() override {
        if (task_) task_->cancel();
    }

private:
    static constexpr double kConnectionTimeout = 100.0;
    ProtocolPostHandlers handlers_;
    std::shared_ptr<kit::HttpTask> task_;
    std::string body_;
    int status_ = 0;
    bool done_ = false;
};
}  // namespace

std::shared_ptr<ProtocolPost> ProtocolPost::send(const std::string& body, ProtocolPostHandlers handlers) {
    Sender sender;
    {
        std::lock_guard lock(gSenderMutex);
        sender = gSender;
    }
    if (sender) return sender(ProtocolSettings::rootAddress(), body, std::move(handlers));
    auto post = std::make_shared<HttpPost>(std::move(handlers));
    post->start(ProtocolSettings::rootAddress(), body);
    return post;
}

void ProtocolPost::setSenderForTesting(Sender sender) {
    std::lock_guard lock(gSenderMutex);
    gSender = std::move(sender);
}
