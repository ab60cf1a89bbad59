/*
 * Runs requests through loaders, with a limit on how many load at once. sendRequest makes a loader
 * for a request and either starts it or puts it in the waiting line; the loader opens the
 * connection, collects the body and reports back to the queue, which tells the delegates. When a
 * load ends, its slot is given back and loadNextInQueue starts waiting loaders. _mutex guards the
 * loader map, the waiting line, the timer and the slot count; delegates are called and loads
 * started outside it, because both can lead back into the queue.
 */
#include "protocol/Mini_TTURLRequestQueue.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "protocol/Mini_TTUserInfo.h"

namespace {

constexpr double kRequestTimeout = 100.0;
// The body buffer starts with the announced length as capacity, up to this much.
constexpr size_t kMaxInitialCapacity = 1 << 20;

std::mutex gActivityMutex;
// Connections under way, over all loaders. The indicator changes only between 0 and 1: after two
// starts and one stop it is still visible.
int gActivityCount = 0;

std::mutex gMainQueueMutex;
std::shared_ptr<Mini_TTURLRequestQueue>& mainQueueSlot() {
    // Never deleted, so the slot can still be used by code that runs while static objects are
    // being destroyed.
    static auto* slot = new std::shared_ptr<Mini_TTURLRequestQueue>();
    return *slot;
}

}  // namespace

void Mini_TTNetworkRequestStarted() {
    std::lock_guard lock(gActivityMutex);
    if (++gActivityCount == 1) kit::setNetworkActivityIndicatorVisible(true);
}

void Mini_TTNetworkRequestStopped() {
    std::lock_guard lock(gActivityMutex);
    // A stop without a start is ignored, so the count never drops below 0 and the next start shows
    // the indicator again.
    if (gActivityCount <= 0) return;
    if (--gActivityCount == 0) kit::setNetworkActivityIndicatorVisible(false);
}

int Mini_TTNetworkRequestCount() {
    std::lock_guard lock(gActivityMutex);
    return gActivityCount;
}

// ---------------------------------------------------------------------------------------------
// Loader

Mini_TTRequestLoader::Mini_TTRequestLoader(const std::shared_ptr<Mini_TTURLRequest>& request,
                                           const std::shared_ptr<Mini_TTURLRequestQueue>& queue)
    : _url(request->url()),
      _queue(queue),
      _cacheKey(request->cacheKey()),
      _cachePolicy(request->cachePolicy()),
      _cacheExpirationAge(request->cacheExpirationAge()) {
    // Address, key and cache settings were copied above; method, body and headers are read from
    // the request only when the connection is opened.
    _requests.push_back(request);
}

Mini_TTRequestLoader::~Mini_TTRequestLoader() {
    if (_connection) _connection->cancel();
}

void Mini_TTRequestLoader::addRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
    // A request object sent again while it loads is answered once, with the loader.
    if (std::find(_requests.begin(), _requests.end(), request) == _requests.end()) _requests.push_back(request);
}

void Mini_TTRequestLoader::load() {
    if (_connection) return;
    if (_url.rfind("bundle://", 0) == 0)
        loadBundleResource();
    else
        connectToURL();
}

void Mini_TTRequestLoader::loadBundleResource() {
    // bundle://name or bundle://dir/name: a file of the application's own resources.
    std::string rest = _url.substr(9);
    std::string host = rest.substr(0, rest.find('/'));
    std::string path = rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/') + 1);
    std::string relative = path.empty() ? host : host + "/" + path;
    std::string bytes;
    // A name with two dots in a row anywhere is treated as not found, even one like "a..b.png", so
    // the path cannot climb out of the resources directory.
    bool found = relative.find("..") == std::string::npos && !relative.empty();
    if (found) {
        std::ifstream in(std::string(LIRVO_SOURCE_DIR) + "/resources/" + relative, std::ios::binary);
        found = static_cast<bool>(in);
        if (found) {
            std::ostringstream ss;
            ss << in.rdbuf();
            bytes = ss.str();
        }
    }
    std::weak_ptr<Mini_TTRequestLoader> weak = shared_from_this();
    // The outcome is posted rather than reported here, so that send returns before a delegate
    // hears it. By then the loader may be gone or its requests cancelled, which is checked first.
    kit::RunLoop::current().post([weak, found, bytes] {
        auto self = weak.lock();
        if (!self || self->_requests.empty()) return;
        auto queue = self->_queue.lock();
        if (!queue) return;
        if (!found) {
            queue->loader(self.get(), kit::Error{kit::kCocoaErrorDomain, kit::kCocoaErrorFileReadNoSuchFile,
                                                 "no such resource"});
            return;
        }
        // A made-up head with status 200 lets a resource take the same path through response
        // objects and delegates as a network reply.
        kit::HttpResponseHead head;
        head.status = 200;
        head.url = self->_url;
        head.headers.set("Content-Length", std::to_string(bytes.size()));
        self->_response = head;
        queue->didLoadRecvData(self.get(), head, bytes);
        // A delegate may cancel while it receives the data; with no request left there is nothing
        // to finish.
        if (!self->_requests.empty()) queue->didLoadResponse(self.get(), head, bytes);
    });
}

void Mini_TTRequestLoader::connectToURL() {
    auto queue = _queue.lock();
    if (!queue) return;
    // Counted once per connection. Finish, failure, the size cap and cancelling an open connection
    // each give it back with one stop, and a new way to end must do the same.
    Mini_TTNetworkRequestStarted();
    kit::HttpRequest req(_url);
    req.timeout = kRequestTimeout;
    req.headers.set("User-Agent", queue->userAgent());
    // Method, type, body and range belong to a single request, so they are used only when the
    // loader serves exactly one. Otherwise a default request with just the user agent goes out.
    if (_requests.size() == 1) {
        auto& request = _requests.front();
        if (request->httpMethod()) req.method = *request->httpMethod();
        if (auto type = request->contentType()) req.headers.set("Content-Type", *type);
        if (auto body = request->httpBody()) req.body = *body;
        if (auto range = std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(request->response())) {
            req.headers.set("Range", range->rangeHeaderValue());
            if (range->nHostHeader()) req.headers.set("referer", *range->nHostHeader());
            if (range->nCookieHeader()) req.headers.set("cookie", *range->nCookieHeader());
        }
    }
    // The loader owns the task through _connection. Strong references in the callbacks would make
    // a cycle that keeps both alive.
    std::weak_ptr<Mini_TTRequestLoader> weak = shared_from_this();
    kit::HttpCallbacks callbacks;
    callbacks.onResponse = [weak](const kit::HttpResponseHead& head) {
        if (auto self = weak.lock()) self->connectionDidReceiveResponse(head);
    };
    callbacks.onData = [weak](std::string_view chunk) {
        if (auto self = weak.lock()) self->connectionDidReceiveData(chunk);
    };
    callbacks.onFinish = [weak] {
        if (auto self = weak.lock()) self->connectionDidFinishLoading();
    };
    callbacks.onFail = [weak](const kit::HttpError& e) {
        if (auto self = weak.lock()) self->connectionDidFailWithError(kit::urlErrorFrom(e));
    };
    _connection = kit::HttpTask::start(std::move(req), std::move(callbacks));
}

void Mini_TTRequestLoader::connectionDidReceiveResponse(const kit::HttpResponseHead& response) {
    // Reporting to the queue can remove this loader from its map; the local reference keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    auto queue = _queue.lock();
    _response = response;
    // A length below 0 counts as 0 and passes this check; connectionDidReceiveData then applies
    // the cap to the bytes that arrive. A cap of 0 means no limit.
    int64_t length = std::max<int64_t>(response.contentLength(), 0);
    if (queue && queue->maxContentLength() != 0 && static_cast<uint64_t>(length) > queue->maxContentLength()) {
        failOversize();
        return;
    }
    if (!_requests.empty())
        if (auto range = std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(_requests.front()->response())) {
            // The range response learns status and lengths before any data arrives. A length
            // beyond int32_t is stored as INT32_MAX: 3000000000 becomes 2147483647.
            range->setNStatusCode(response.status);
            range->setNContentLen(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
            if (auto contentRange = response.headers.get("Content-Range")) range->readContentRange(*contentRange);
        }
    _leftDataLen = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    _responseData.clear();
    _responseData.shrink_to_fit();
    // Only the first allocation is limited, not the body: with 5 MB announced, 1 MiB is reserved
    // and the string grows as data comes in.
    _responseData.reserve(std::min<size_t>(static_cast<size_t>(length), kMaxInitialCapacity));
    _receivedLen = 0;
}

void Mini_TTRequestLoader::connectionDidReceiveData(std::string_view chunk) {
    auto keep = shared_from_this();
    auto queue = _queue.lock();
    if (!queue) return;
    // Counted before the check, so the chunk that crosses the cap is neither stored nor passed on.
    // With a cap of 1000 and chunks of 600 and 500, delegates see the first and then the error.
    _receivedLen += chunk.size();
    // The cap holds for what arrives too, not only for what the head announced.
    if (queue->maxContentLength() != 0 && _receivedLen > queue->maxContentLength()) {
        failOversize();
        return;
    }
    _responseData.append(chunk);
    _leftDataLen -= static_cast<int32_t>(chunk.size());
    queue->didLoadRecvData(this, _response, std::string(chunk));
}

void Mini_TTRequestLoader::connectionDidFinishLoading() {
    auto keep = shared_from_this();
    Mini_TTNetworkRequestStopped();
    auto queue = _queue.lock();
    // Moved out first, because dropConnection clears _responseData.
    std::string body = std::move(_responseData);
    dropConnection();
    if (!queue) return;
    // HTTP errors count as failures, with the status as error code. The response object does not
    // get to process the body, though its chunks have already gone to the delegates.
    if (_response.status >= 400) {
        queue->loader(this, kit::Error{kit::kURLErrorDomain, _response.status, "HTTP status " +
                                                                                  std::to_string(_response.status)});
        return;
    }
    queue->didLoadResponse(this, _response, body);
}

void Mini_TTRequestLoader::connectionDidFailWithError(const kit::Error& error) {
    auto keep = shared_from_this();
    Mini_TTNetworkRequestStopped();
    dropConnection();
    // Only an unknown host is tried again, as long as _retriesLeft lasts. The connection had to be
    // dropped first, since load does nothing while one exists. The loader keeps its slot in the
    // queue, and delegates hear nothing of the failed try.
    if (error.is(kit::kURLErrorDomain, kit::kURLErrorCannotFindHost) && _retriesLeft > 0) {
        --_retriesLeft;
        load();
        return;
    }
    if (auto queue = _queue.lock()) queue->loader(this, error);
}

void Mini_TTRequestLoader::failOversize() {
    // Over the size cap the exchange fails rather than being cancelled, so that every caller
    // hears exactly one outcome.
    Mini_TTNetworkRequestStopped();
    dropConnection();
    kit::log::warn("reply over the size cap dropped: %s", _url.c_str());
    if (auto queue = _queue.lock())
        queue->loader(this, kit::Error{kit::kURLErrorDomain, kit::kURLErrorDataLengthExceedsMaximum,
                                       "the reply is larger than allowed"});
}

// Does not touch the activity count; the callers do that themselves.
void Mini_TTRequestLoader::dropConnection() {
    if (_connection) {
        _connection->cancel();
        _connection.reset();
    }
    _responseData.clear();
    _responseData.shrink_to_fit();
}

void Mini_TTRequestLoader::cancel(const std::shared_ptr<Mini_TTURLRequest>& request) {
    auto keep = shared_from_this();
    if (std::find(_requests.begin(), _requests.end(), request) == _requests.end()) return;
    for (auto& d : request->delegates()) d->requestDidCancelLoad(request);
    request->setIsLoading(false);
    _requests.erase(std::remove(_requests.begin(), _requests.end(), request), _requests.end());
    // Other requests still want the reply, so the connection goes on for them.
    if (!_requests.empty()) return;
    // Read before dropConnection resets _connection; the queue uses it to decide whether to give
    // back a slot.
    const bool wasLoading = _connection != nullptr;
    if (wasLoading) {
        Mini_TTNetworkRequestStopped();
        dropConnection();
    }
    if (auto queue = _queue.lock()) queue->loaderDidCancel(this, wasLoading);
}

void Mini_TTRequestLoader::cancel() {
    // Copied because each cancel erases its request from _requests.
    auto requests = _requests;
    for (auto& r : requests) cancel(r);
}

// ---------------------------------------------------------------------------------------------
// Queue

std::shared_ptr<Mini_TTURLRequestQueue> Mini_TTURLRequestQueue::mainQueue() {
    std::lock_guard lock(gMainQueueMutex);
    auto& slot = mainQueueSlot();
    if (!slot) slot = std::make_shared<Mini_TTURLRequestQueue>();
    return slot;
}

void Mini_TTURLRequestQueue::setMainQueue(std::shared_ptr<Mini_TTURLRequestQueue> queue) {
    std::lock_guard lock(gMainQueueMutex);
    mainQueueSlot() = std::move(queue);
}

void Mini_TTURLRequestQueue::resetForTesting() {
    std::shared_ptr<Mini_TTURLRequestQueue> old;
    {
        std::lock_guard lock(gMainQueueMutex);
        // The slot is emptied under the lock, but the old queue is cancelled after it is released:
        // a delegate that calls mainQueue meanwhile would otherwise block on the same mutex.
        old = std::move(mainQueueSlot());
    }
    if (old) {
        old->cancelAllRequests();
        std::lock_guard lock(old->_mutex);
        old->_loaderQueue.clear();
        if (old->_loaderQueueTimer) old->_loaderQueueTimer->invalidate();
    }
}

bool Mini_TTURLRequestQueue::sendRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
    if (!request) return false;
    auto keep = shared_from_this();
    for (auto& d : request->delegates()) d->requestDidStartLoad(request);
    // Delegates hear the start and then the error; no loader is made and no slot taken.
    if (request->url().empty()) {
        kit::Error error{kit::kURLErrorDomain, kit::kURLErrorBadURL, "no address"};
        for (auto& d : request->delegates()) d->request(request, error);
        return false;
    }
    request->setIsLoading(true);
    const std::string key = request->cacheKey();
    std::shared_ptr<Mini_TTRequestLoader> start;
    {
        std::lock_guard lock(_mutex);
        if (request->httpMethod() != std::optional<std::string>("POST")) {
            // The key contains the request's identity, so a hit means the same object was sent
            // again while its loader is still listed. The loader then answers it once.
            auto it = _loaders.find(key);
            if (it != _loaders.end()) {
                it->second->addRequest(request);
                return false;
            }
        }
        auto loader = std::make_shared<Mini_TTRequestLoader>(request, keep);
        _loaders[key] = loader;
        if (_suspended || _totalLoading >= kMaxConcurrentLoads) {
            _loaderQueue.push_back(loader);
        } else {
            // The slot is taken under the lock, before the load starts, so two threads cannot both
            // claim the last one.
            ++_totalLoading;
            start = loader;
        }
    }
    if (start) start->load();
    return false;
}

void Mini_TTURLRequestQueue::cancelRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
    if (!request) return;
    auto keep = shared_from_this();
    std::shared_ptr<Mini_TTRequestLoader> loader;
    {
        std::lock_guard lock(_mutex);
        auto it = _loaders.find(request->cacheKey());
        if (it == _loaders.end()) return;
        loader = it->second;
    }
    // Called without the lock, because the loader comes back through loaderDidCancel, which takes
    // it.
    loader->cancel(request);
    if (!loader->requests().empty()) return;
    std::lock_guard lock(_mutex);
    // A loader that was still waiting leaves the line as well, so it is not started for nobody.
    _loaderQueue.erase(std::remove(_loaderQueue.begin(), _loaderQueue.end(), loader), _loaderQueue.end());
}

void Mini_TTURLRequestQueue::cancelRequestsWithDelegate(const Mini_TTURLRequestDelegate* delegate) {
    // Matches are gathered first: cancelRequest takes the lock itself and changes the map walked
    // here.
    std::vector<std::shared_ptr<Mini_TTURLRequest>> matches;
    {
        std::lock_guard lock(_mutex);
        for (auto& [key, loader] : _loaders)
            for (auto& request : loader->requests()) {
                // A request also matches when the object in its userInfo has the delegate's
                // address, even if it was never added as a delegate.
                bool match = request->hasDelegate(delegate);
                if (!match)
                    if (auto info = std::any_cast<std::shared_ptr<Mini_TTUserInfo>>(&request->userInfo()))
                        match = *info && (*info)->weakObject().get() == static_cast<const void*>(delegate);
                if (match) matches.push_back(request);
            }
    }
    for (auto& r : matches) cancelRequest(r);
}

void Mini_TTURLRequestQueue::cancelAllRequests() {
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<Mini_TTRequestLoader>> loaders;
    {
        std::lock_guard lock(_mutex);
        // Copied, as each cancel may erase its loader from _loaders.
        for (auto& [key, loader] : _loaders) loaders.push_back(loader);
    }
    for (auto& loader : loaders) loader->cancel();
}

void Mini_TTURLRequestQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(_mutex);
        // Loads already under way continue; sendRequest puts new loaders in the waiting line while
        // this is set.
        _suspended = suspended;
        if (suspended && _loaderQueueTimer) {
            _loaderQueueTimer->invalidate();
            _loaderQueueTimer.reset();
        }
    }
    if (!suspended) loadNextInQueue();
}

void Mini_TTURLRequestQueue::didLoadRecvData(Mini_TTRequestLoader* loader, const kit::HttpResponseHead&,
                                             const std::string& chunk) {
    // A copy, since a delegate may cancel a request during the loop.
    auto requests = loader->requests();
    for (auto& request : requests)
        for (auto& d : request->delegates()) d->requestDidRecvData(request, chunk);
}

void Mini_TTURLRequestQueue::didLoadResponse(Mini_TTRequestLoader* loader, const kit::HttpResponseHead& response,
                                             const std::string& data) {
    auto keep = loader->shared_from_this();
    auto requests = loader->requests();
    // All response objects process the body before any delegate hears of success. One error fails
    // every request of the loader, so none is told it finished and then that it failed.
    for (auto& request : requests) {
        if (!request->response()) continue;
        if (auto error = request->response()->request(request, response, data)) {
            this->loader(loader, *error);
            return;
        }
    }
    for (auto& request : requests) {
        request->setTimestamp(kit::Clock::wallNow());
        request->setIsLoading(false);
        for (auto& d : request->delegates()) d->requestDidFinishLoad(request);
    }
    loadNextInQueueAfterLoader(loader);
}

void Mini_TTURLRequestQueue::loader(Mini_TTRequestLoader* loader, const kit::Error& error) {
    auto keep = loader->shared_from_this();
    auto requests = loader->requests();
    // All requests are marked as no longer loading before the first delegate is called, so a
    // delegate sees the same state on each of them.
    for (auto& request : requests) request->setIsLoading(false);
    for (auto& request : requests)
        for (auto& d : request->delegates()) d->request(request, error);
    loadNextInQueueAfterLoader(loader);
}

void Mini_TTURLRequestQueue::loaderDidCancel(Mini_TTRequestLoader* loader, bool wasLoading) {
    if (wasLoading) return loadNextInQueueAfterLoader(loader);
    std::lock_guard lock(_mutex);
    forgetLoaderLocked(loader);
}

void Mini_TTURLRequestQueue::forgetLoaderLocked(Mini_TTRequestLoader* loader) {
    auto it = _loaders.find(loader->cacheKey());
    // The caller must hold _mutex. A POST sent again replaces the entry under its key; comparing
    // the pointer keeps the end of the older loader from removing the newer one.
    if (it != _loaders.end() && it->second.get() == loader) _loaders.erase(it);
}

void Mini_TTURLRequestQueue::loadNextInQueueAfterLoader(Mini_TTRequestLoader* loader) {
    {
        std::lock_guard lock(_mutex);
        if (_totalLoading > 0) --_totalLoading;
        forgetLoaderLocked(loader);
    }
    loadNextInQueue();
}

void Mini_TTURLRequestQueue::loadNextInQueue() {
    std::vector<std::shared_ptr<Mini_TTRequestLoader>> start;
    {
        std::lock_guard lock(_mutex);
        if (_loaderQueueTimer) {
            _loaderQueueTimer->invalidate();
            _loaderQueueTimer.reset();
        }
        // Fills the free slots in order of arrival. If the limit were 4, with 3 loading and 5
        // waiting, one would start and 4 would stay for the timer below.
        for (int i = 0; i < kMaxConcurrentLoads && _totalLoading < kMaxConcurrentLoads && !_loaderQueue.empty(); ++i) {
            auto loader = _loaderQueue.front();
            _loaderQueue.pop_front();
            // A loader whose requests were all cancelled while it waited has nobody to answer.
            if (loader->requests().empty()) continue;
            ++_totalLoading;
            start.push_back(std::move(loader));
        }
        // Whatever is left is looked at again after the delay, or sooner when a load ends, which
        // replaces this timer. The weak pointer keeps the timer from holding the queue alive.
        if (!_loaderQueue.empty() && !_loaderQueueTimer) {
            std::weak_ptr<Mini_TTURLRequestQueue> weak = shared_from_this();
            _loaderQueueTimer = kit::Timer::schedule(kLoaderQueueDelay, false, [weak](kit::Timer&) {
                if (auto q = weak.lock()) q->loadNextInQueueDelayed();
            });
        }
    }
    // Started after the lock is released, since a load can report back to the queue.
    for (auto& loader : start) loader->load();
}

void Mini_TTURLRequestQueue::loadNextInQueueDelayed() { loadNextInQueue(); }
