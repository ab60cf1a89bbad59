#pragma once
// The shared request queue: one loader per request object, at most twenty loading at once,
// the rest started in arrival order by a short pacing timer.
//
// Threads: requests are sent, cancelled and answered on one thread, whose run loop drives the
// loaders' HTTP tasks (the main thread in the running system). _mutex guards the loaders, the
// waiting loaders, the counts and the pacing timer. It is never held while a delegate, a
// response object or a loader is called: delegates take locks of their own (a download's) and
// send or cancel requests from inside their callbacks, so holding it there would order the
// queue's lock before theirs in one place and after it in another.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/core/Timer.h"
#include "kit/net/HttpClient.h"
#include "protocol/Mini_TTURLRequest.h"

class Mini_TTURLRequestQueue;

// One HTTP exchange shared by the requests that joined it.
class Mini_TTRequestLoader : public std::enable_shared_from_this<Mini_TTRequestLoader> {
public:
    Mini_TTRequestLoader(const std::shared_ptr<Mini_TTURLRequest>& request,
                         const std::shared_ptr<Mini_TTURLRequestQueue>& queue);
    ~Mini_TTRequestLoader();

    const std::string& url() const { return _url; }
    const std::string& cacheKey() const { return _cacheKey; }
    const std::vector<std::shared_ptr<Mini_TTURLRequest>>& requests() const { return _requests; }
    void addRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
    bool isLoading() const { return _connection != nullptr; }
    int32_t retriesLeft() const { return _retriesLeft; }

    void load();
    // Cancels one request; the loader ends when it has none left.
    void cancel(const std::shared_ptr<Mini_TTURLRequest>& request);
    // Cancels every request in turn.
    void cancel();

private:
    void connectToURL();
    void loadBundleResource();
    void connectionDidReceiveResponse(const kit::HttpResponseHead& response);
    void connectionDidReceiveData(std::string_view chunk);
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const kit::Error& error);
    void failOversize();
    void dropConnection();

    std::string _url;
    std::weak_ptr<Mini_TTURLRequestQueue> _queue;
    std::string _cacheKey;
    int32_t _cachePolicy = 0;
    double _cacheExpirationAge = 0;
    std::vector<std::shared_ptr<Mini_TTURLRequest>> _requests;
    std::shared_ptr<kit::HttpTask> _connection;
    kit::HttpResponseHead _response;
    std::string _responseData;
    uint64_t _receivedLen = 0;
    int32_t _retriesLeft = 3;
    int32_t _leftDataLen = 0;
};

class Mini_TTURLRequestQueue : public std::enable_shared_from_this<Mini_TTURLRequestQueue> {
public:
    static constexpr int kMaxConcurrentLoads = 20;
    static constexpr double kLoaderQueueDelay = 0.3;
    static constexpr uint32_t kDefaultMaxContentLength = 104857600;  // 100 MiB
    static constexpr const char* kDefaultUserAgent =
        "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_0 like Mac OS X; en-us) AppleWebKit/525.181 (KHTML, like Gecko) "
        "Version/3.1.1 Mobile/5H11 Safari/525.20";

    static std::shared_ptr<Mini_TTURLRequestQueue> mainQueue();
    static void setMainQueue(std::shared_ptr<Mini_TTURLRequestQueue> queue);
    static void resetForTesting();

    Mini_TTURLRequestQueue() = default;

    bool sendRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
    void cancelRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
    void cancelRequestsWithDelegate(const Mini_TTURLRequestDelegate* delegate);
    void cancelAllRequests();

    bool suspended() const { return _suspended; }
    void setSuspended(bool suspended);
    uint32_t maxContentLength() const { return _maxContentLength; }
    void setMaxContentLength(uint32_t n) { _maxContentLength = n; }
    const std::string& userAgent() const { return _userAgent; }
    void setUserAgent(const std::string& ua) { _userAgent = ua; }
    float imageCompressionQuality() const { return _imageCompressionQuality; }
    void setImageCompressionQuality(float q) { _imageCompressionQuality = q; }

    // Loaders report back here.
    void didLoadRecvData(Mini_TTRequestLoader* loader, const kit::HttpResponseHead& response, const std::string& chunk);
    void didLoadResponse(Mini_TTRequestLoader* loader, const kit::HttpResponseHead& response, const std::string& data);
    void loader(Mini_TTRequestLoader* loader, const kit::Error& error);  // loader:didFailLoadWithError:
    void loaderDidCancel(Mini_TTRequestLoader* loader, bool wasLoading);

    // For tests.
    int32_t totalLoading() const { return _totalLoading; }
    size_t waitingCount() const { return _loaderQueue.size(); }
    size_t loaderCount() const { return _loaders.size(); }

private:
    void loadNextInQueueAfterLoader(Mini_TTRequestLoader* loader);
    void loadNextInQueue();
    void loadNextInQueueDelayed();
    // Under _mutex: forgets the loader if it is still the one registered for its key.
    void forgetLoaderLocked(Mini_TTRequestLoader* loader);

    std::mutex _mutex;
    std::map<std::string, std::shared_ptr<Mini_TTRequestLoader>> _loaders;
    std::deque<std::shared_ptr<Mini_TTRequestLoader>> _loaderQueue;
    std::shared_ptr<kit::Timer> _loaderQueueTimer;
    int32_t _totalLoading = 0;
    uint32_t _maxContentLength = kDefaultMaxContentLength;
    std::string _userAgent = kDefaultUserAgent;
    float _imageCompressionQuality = 0.6f;
    bool _suspended = false;
};

// The count of running connections behind the network activity indicator.
void Mini_TTNetworkRequestStarted();
void Mini_TTNetworkRequestStopped();
int Mini_TTNetworkRequestCount();
