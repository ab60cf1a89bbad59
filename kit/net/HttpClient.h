#pragma once
// Asynchronous HTTP on libcurl: one multi handle per run loop that sends requests, driven by
// that loop's descriptor watches. Every callback of a task arrives on the run loop of the
// thread that started it, in order: response head, body chunks, then finish or failure.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// Header fields in arrival order; names compare without regard to case.
class HttpHeaders {
public:
    // The first value under the name.
    std::optional<std::string> get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    // Replaces every value under the name with one.
    void set(const std::string& name, const std::string& value);
    void add(const std::string& name, const std::string& value);
    void remove(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    static bool nameEquals(std::string_view a, std::string_view b);

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

struct HttpRequest {
    HttpRequest() = default;
    explicit HttpRequest(std::string address) : url(std::move(address)) {}

    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::string body;
    // Whole-exchange time-out in kit::Clock seconds; 0 waits for ever.
    double timeout = 60.0;
    bool followRedirects = true;
    // When set ("name" or "name:port"), the request goes to this host instead of the address's
    // own, and its "host" header names the address's host as written there, port included. The
    // address is sent as it is: its path and query keep their text.
    std::string viaHost;
    // Asks for a persistent connection ("Connection: keep-alive" and TCP keep-alive probes); it
    // stays in the loop's pool for the next request to the same place.
    bool keepAlive = false;
};

struct HttpResponseHead {
    int status = 0;
    HttpHeaders headers;
    // The address that answered, after redirects.
    std::string url;
    // "Content-Length" as a number; -1 when absent or unreadable.
    int64_t contentLength() const;
};

enum class HttpErrorKind { BadAddress, HostNotFound, TimedOut, Other };

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Other;
    int curlCode = 0;
    std::string message;
};

const char* httpErrorKindName(HttpErrorKind kind);

struct HttpCallbacks {
    std::function<void(const HttpResponseHead&)> onResponse;
    std::function<void(std::string_view chunk)> onData;
    std::function<void()> onFinish;
    std::function<void(const HttpError&)> onFail;
    // Back-pressure, asked before each chunk is taken off the socket with the bytes already
    // taken and not yet handed to onData: answering false pauses receiving until
    // resumeReceiving(). Must not call into the task.
    std::function<bool(size_t queuedBytes)> acceptsMore;
};

class HttpSession;

class HttpTask : public std::enable_shared_from_this<HttpTask> {
public:
    // Starts the request on the calling thread's run loop. Failures (a bad address too) are
    // reported through onFail on a later turn of that loop, never from inside start().
    static std::shared_ptr<HttpTask> start(HttpRequest request, HttpCallbacks callbacks);

    // No callback runs after cancel() returns (on the owning thread). Idempotent.
    void cancel();
    // True from start until finished, failed or cancelled.
    bool isActive() const { return active_.load(); }
    // Back-pressure: while paused the transfer stops reading from the socket.
    void pauseReceiving();
    void resumeReceiving();
    bool isReceivingPaused() const { return paused_; }

    const HttpRequest& request() const { return request_; }

    // For tests: decides how host names resolve. Answers an address to use, "" to make the
    // name unknown (host not found), or nullopt to ask the system resolver.
    using ResolveHook = std::function<std::optional<std::string>(const std::string& host)>;
    static void setResolveHook(ResolveHook hook);

    HttpTask(HttpRequest request, HttpCallbacks callbacks);
    ~HttpTask();
    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;

private:
    friend class HttpSession;
    struct Event {
        enum Type { Head, Data, Finish, Fail } type;
        HttpResponseHead head;
        std::string data;
        HttpError error;
    };
    void deliverPending();
    void finishWith(std::optional<HttpError> error);
    void releaseCurl();
    // curl's write and header callbacks.
    static size_t curlWrite(char* ptr, size_t size, size_t nmemb, void* userp);
    static size_t curlHeader(char* ptr, size_t size, size_t nmemb, void* userp);
    size_t onWire(const char* data, size_t n);
    void onHeaderLine(std::string_view line);

    HttpRequest request_;
    HttpCallbacks callbacks_;
    std::atomic<bool> active_{true};
    std::atomic<bool> cancelled_{false};
    bool paused_ = false;
    void* easy_ = nullptr;         // CURL*
    void* headerList_ = nullptr;   // curl_slist*
    void* resolveList_ = nullptr;  // curl_slist*
    void* connectToList_ = nullptr;  // curl_slist*
    std::weak_ptr<HttpSession> session_;
    std::deque<Event> events_;
    bool dispatching_ = false;
    size_t queuedBytes_ = 0;
    // Head being read from the wire.
    HttpResponseHead pendingHead_;
    bool headDelivered_ = false;
    bool inHead_ = false;
    std::shared_ptr<class Timer> timeoutTimer_;
};

}  // namespace kit
