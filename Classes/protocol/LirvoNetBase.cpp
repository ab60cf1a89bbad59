/*
 * Runs one HTTP exchange and relays its progress to a weakly held delegate. startConnection
 * chooses the route and method, then ties the task's callbacks to the private handlers, which
 * update receivedData_ before telling the delegate. A start that fails is reported by a delayed
 * fireError, a transfer that fails at once by onFail. The delegate must be set before
 * startConnection, because its type takes part in choosing the route.
 */
#include "protocol/LirvoNetBase.h"

#include "LvSetup/SetupHelper.h"
#include "LvUtils/ComHelper.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "protocol/NetStatusManager.h"
#include "protocol/ProtocolBaseJason.h"
#include "protocol/ProtocolSettings.h"

std::shared_ptr<LirvoNetBase> LirvoNetBase::initNetBaseWithURL(std::string url, std::optional<std::string> postData) {
    return std::shared_ptr<LirvoNetBase>(new LirvoNetBase(std::move(url), std::move(postData)));
}

LirvoNetBase::~LirvoNetBase() {
    if (request_) request_->cancel();
}

// The delay means the delegate hears of a failed start after startConnection has returned, not
// from inside it.
void LirvoNetBase::fireErrorLater(int32_t code) {
    std::weak_ptr<LirvoNetBase> weak = weak_from_this();
    kit::performAfter(shared_from_this(), kErrorDelay, [weak, code] {
        if (auto self = weak.lock()) self->fireError(code);
    });
}

void LirvoNetBase::startConnection() {
    if (!NetStatusManager::sharedNetStatusManager().IsEnableInternet()) {
        fireErrorLater(kErrorNoNetwork);
        return;
    }
    // Bodies go through the keep-alive proxy, and so does every exchange of a JSON protocol
    // object under a server choice other than 0.
    const bool json = std::dynamic_pointer_cast<ProtocolBaseJason>(delegate()) != nullptr;
    // An empty body still counts as a body here: has_value tests for presence, so "" gives a POST
    // through the proxy.
    useKeepAliveAgent_ = basePostData_.has_value() || (json && SetupHelper::getDefaultBaseBovaHost() != 0);
    kit::HttpRequest request(baseURL_);
    if (useKeepAliveAgent_) {
        // Only the address's host part changes: its path and query keep their text, and the
        // "host" header names the host with its port.
        request.viaHost = ProtocolSettings::host(ProtocolSettings::Host::KeepAliveProxy);
        request.keepAlive = true;
    }
    if (basePostData_) {
        request.method = "POST";
        request.body = *basePostData_;
        request.headers.set("Content-Length", std::to_string(basePostData_->size()));
    }
    request.timeout = kTimeout;
    kit::log::debug("Request[%s] 's header: via %s, %zu header(s)", baseURL_.c_str(),
                    useKeepAliveAgent_ ? request.viaHost.c_str() : "-", request.headers.items().size());

    // The callbacks hold weak references because request_ owns the task. Strong ones could keep
    // this object alive through its own task, and the destructor would not run to cancel it.
    std::weak_ptr<LirvoNetBase> weak = weak_from_this();
    kit::HttpCallbacks callbacks;
    callbacks.onResponse = [weak](const kit::HttpResponseHead& head) {
        if (auto self = weak.lock()) self->onResponse(head);
    };
    callbacks.onData = [weak](std::string_view chunk) {
        if (auto self = weak.lock()) self->onData(chunk);
    };
    callbacks.onFinish = [weak] {
        if (auto self = weak.lock()) self->onFinish();
    };
    callbacks.onFail = [weak](const kit::HttpError&) {
        if (auto self = weak.lock()) self->onFail();
    };
    request_ = kit::HttpTask::start(std::move(request), std::move(callbacks));
    if (request_)
        receivedData_ = std::string();
    else
        fireErrorLater(kErrorNoRequest);
}

void LirvoNetBase::cancelConnection() {
    // Moving the pointer out empties request_ before cancel runs, so a second call finds nothing
    // to cancel.
    if (auto request = std::move(request_)) request->cancel();
}

void LirvoNetBase::fireError(int32_t code) {
    // The delegate may drop its last reference to this object during the call; keep holds it until
    // the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->netBase(*this, code);
}

void LirvoNetBase::onResponse(const kit::HttpResponseHead& head) {
    receivedData_ = std::string();
    kit::log::debug("RESPONSE CODE:%d", head.status);
    if (auto d = delegate()) d->netBase(*this, head);
}

void LirvoNetBase::onData(std::string_view chunk) {
    if (!receivedData_) receivedData_ = std::string();
    // Tested before appending, so the buffer stays within the limit: a reply of exactly 4,194,304
    // bytes passes, and one more byte fails it.
    if (receivedData_->size() + chunk.size() > kMaxReplyBytes) {
        kit::log::warn("protocol object: the reply passed %zu bytes", kMaxReplyBytes);
        cancelConnection();
        onFail();
        return;
    }
    receivedData_->append(chunk);
    if (auto d = delegate()) d->netBase(*this, chunk);
}

void LirvoNetBase::onFinish() {
    auto keep = shared_from_this();
    // The task is released first, but receivedData_ stays for the delegate to read.
    request_.reset();
    if (auto d = delegate()) d->netBaseDidFinishLoading(*this);
}

void LirvoNetBase::onFail() {
    auto keep = shared_from_this();
    if (auto request = std::move(request_)) request->cancel();
    // Partial data is dropped before the delegate is told, so after a failure it finds nil and not
    // half a reply.
    receivedData_.reset();
    if (auto d = delegate()) d->netBase(*this, kErrorHttpFailed);
}
