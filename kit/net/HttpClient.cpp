/*
 * Runs HTTP exchanges on libcurl's socket interface without blocking the thread that starts them.
 * A session kept per thread lets the run loop wait on curl's sockets and timer, and feeds what
 * becomes ready back into curl. Curl's callbacks then turn the wire data into events queued on the
 * task, and the session hands those to the caller's callbacks once curl has returned, so user code
 * does not run inside curl. The session's list keeps a started task alive until it ends, while the
 * task refers back weakly. Apart from the atomic flags used by cancellation and the mutex around
 * the resolve hook, the state has no locking and belongs to the thread of the loop.
 */
#include "kit/net/HttpClient.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"

namespace kit {

// ---------------------------------------------------------------------------------------------
// Headers

bool HttpHeaders::nameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127
    // would be where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
    for (auto& [k, v] : items_)
        if (nameEquals(k, name)) return v;
    return std::nullopt;
}

void HttpHeaders::set(const std::string& name, const std::string& value) {
    // Removing first leaves a single entry under the name, but also moves the field to the end of
    // the order.
    remove(name);
    items_.emplace_back(name, value);
}

void HttpHeaders::add(const std::string& name, const std::string& value) { items_.emplace_back(name, value); }

void HttpHeaders::remove(std::string_view name) {
    // Erases each match, so repeated fields under one name go together; an unknown name changes
    // nothing.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](auto& kv) { return nameEquals(kv.first, name); }),
                 items_.end());
}

// Builds the number digit by digit: "120" goes 1, 12, 120. A sign, a letter or a comma gives -1,
// so "12a" counts as unreadable rather than as 12.
int64_t HttpResponseHead::contentLength() const {
    auto v = headers.get("Content-Length");
    if (!v || v->empty()) return -1;
    int64_t n = 0;
    for (char c : *v) {
        if (c == ' ' || c == '\t') continue;
        if (c < '0' || c > '9') return -1;
        // Checked before multiplying, because signed overflow is undefined. The largest n let
        // through is 922337203685477579, and ten times that plus 9 still fits in an int64_t.
        if (n > (INT64_MAX - 9) / 10) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

const char* httpErrorKindName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::BadAddress: return "bad address";
        case HttpErrorKind::HostNotFound: return "host not found";
        case HttpErrorKind::TimedOut: return "timed out";
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumeration.
        case HttpErrorKind::Other: break;
    }
    return "other";
}

// ---------------------------------------------------------------------------------------------
// The per-loop session

namespace {

// Guards gResolveHook, which is shared by the threads that start requests.
std::mutex gHookMutex;
HttpTask::ResolveHook gResolveHook;

// Sessions on several threads may be created at the same moment; call_once makes the global set-up
// run once and has the others wait for it.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds curl's codes into the few kinds callers tell apart; the exact code still travels in
// HttpError::curlCode.
HttpErrorKind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpErrorKind::BadAddress;
        case CURLE_COULDNT_RESOLVE_HOST: return HttpErrorKind::HostNotFound;
        case CURLE_OPERATION_TIMEDOUT: return HttpErrorKind::TimedOut;
        default: return HttpErrorKind::Other;
    }
}

// The pieces of an address needed to route a request. The other fields are to be used when `good`
// is true; a failed parse leaves them empty.
struct AddressParts {
    bool good = false;
    std::string scheme, host, port;
    // The host as written in the address, with its port when one is written.
    std::string authority;
};

// An http or https address taken apart; `port` is the scheme's when none is written.
AddressParts addressParts(const std::string& url) {
    AddressParts out;
    CURLU* u = curl_url();
    // Copies one component out and frees curl's own string. A component that is absent gives
    // nullopt; curl_free accepts null.
    auto part = [u](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        std::optional<std::string> value;
        if (curl_url_get(u, which, &text, flags) == CURLUE_OK && text) value = text;
        curl_free(text);
        return value;
    };
    // With no flags set, curl refuses an address without a scheme, so "example.com/a" is not good.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        out.scheme = part(CURLUPART_SCHEME, 0).value_or("");
        out.host = part(CURLUPART_HOST, 0).value_or("");
        out.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
        auto written = part(CURLUPART_PORT, 0);
        out.authority = written ? out.host + ":" + *written : out.host;
    }
    curl_url_cleanup(u);
    for (auto& c : out.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.good = !out.host.empty() && (out.scheme == "http" || out.scheme == "https");
    return out;
}

// Also strips CR and LF, so the blank line that closes a response head becomes an empty string.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace

// Joins one curl multi handle to one run loop. It holds strong references to its tasks until
// forget(), and its loop handlers hold it weakly, so a late wake-up after its end does nothing.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    static std::shared_ptr<HttpSession> current() {
        thread_local std::shared_ptr<HttpSession> session;
        if (!session) {
            // Set up in two steps because init() calls shared_from_this(), which throws until a
            // shared_ptr owns the object.
            session = std::make_shared<HttpSession>(RunLoop::currentShared());
            session->init();
        }
        return session;
    }

    explicit HttpSession(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}

    ~HttpSession() {
        // The watches go before the timer descriptor is closed, so that the loop is not left
        // waiting on a closed descriptor number.
        for (auto& [fd, id] : watches_) loop_->removeWatch(id);
        if (timerWatch_) loop_->removeWatch(timerWatch_);
        if (timerFd_ >= 0) close(timerFd_);
        for (auto& t : tasks_) {
            t->cancelled_ = true;
            t->active_ = false;
            t->releaseCurl();
        }
        if (multi_) curl_multi_cleanup(multi_);
    }

    RunLoop& loop() { return *loop_; }
    CURLM* multi() { return multi_; }

    void adopt(const std::shared_ptr<HttpTask>& task) { tasks_.push_back(task); }

    // May drop the last reference to the task, so a caller inside the task must hold one of its
    // own.
    void forget(HttpTask* task) {
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [task](auto& t) { return t.get() == task; }),
                     tasks_.end());
    }

    // Runs curl's due work and delivers whatever it produced, on a later turn of the loop.
    void scheduleDrive() {
        // Several requests for a drive within one turn collapse into a single posted call.
        if (drivePosted_) return;
        drivePosted_ = true;
        std::weak_ptr<HttpSession> weak = shared_from_this();
        loop_->post([weak] {
            if (auto s = weak.lock()) {
                // Cleared before the work, so that a callback run by action() can ask for another
                // turn.
                s->drivePosted_ = false;
                s->action(CURL_SOCKET_TIMEOUT, 0);
            }
        });
    }

    // The one way into curl's transfer work. Finished transfers are collected before dispatching,
    // so the ending is queued behind the last data and can be delivered in the same turn. `keep`
    // holds the session while user callbacks run.
    void action(curl_socket_t fd, int flags) {
        auto keep = shared_from_this();
        int running = 0;
        curl_multi_socket_action(multi_, fd, flags, &running);
        collectDone();
        dispatchAll();
    }

    void dispatchAll() {
        // A copy, because callbacks may start tasks or end them, which changes tasks_ during the
        // walk; it also keeps each task alive until its turn.
        auto snapshot = tasks_;
        for (auto& t : snapshot)
            if (!t->events_.empty() || t->cancelled_) t->deliverPending();
    }

private:
    void init() {
        globalInit();
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpSession::socketCallback);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpSession::timerCallback);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        // curl's own time keeping is real time: a timerfd, not kit::Clock. Time-outs that the
        // system waits on are kit timers of each task.
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        std::weak_ptr<HttpSession> weak = shared_from_this();
        timerWatch_ = loop_->addWatch(timerFd_, POLLIN, [weak](short) {
            auto s = weak.lock();
            if (!s) return;
            uint64_t expirations;
            // A timerfd stays readable until it is read; without this the loop would wake again
            // and again. The count itself is not needed.
            [[maybe_unused]] ssize_t n = read(s->timerFd_, &expirations, sizeof expirations);
            s->action(CURL_SOCKET_TIMEOUT, 0);
        });
    }

    void collectDone() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            HttpTask* task = nullptr;
            // Recovers the task that start() stored as the handle's private pointer.
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&task));
            if (!task) continue;
            // Copied out first, because finishWith() removes the handle from the multi, after
            // which curl's message is no longer valid.
            CURLcode code = msg->data.result;
            if (code == CURLE_OK) {
                task->finishWith(std::nullopt);
            } else {
                HttpError e{kindOf(code), static_cast<int>(code), curl_easy_strerror(code)};
                task->finishWith(e);
            }
        }
    }

    // Curl calls this when its interest in a socket changes. `what` is the whole new interest, not
    // a difference, so the old watch is dropped and a fresh one made.
    static int socketCallback(CURL*, curl_socket_t fd, int what, void* userp, void*) {
        auto* self = static_cast<HttpSession*>(userp);
        auto it = self->watches_.find(fd);
        if (it != self->watches_.end()) {
            self->loop_->removeWatch(it->second);
            self->watches_.erase(it);
        }
        if (what == CURL_POLL_REMOVE) return 0;
        short events = 0;
        if (what & CURL_POLL_IN) events |= POLLIN;
        if (what & CURL_POLL_OUT) events |= POLLOUT;
        std::weak_ptr<HttpSession> weak = self->weak_from_this();
        self->watches_[fd] = self->loop_->addWatch(fd, events, [weak, fd](short revents) {
            auto s = weak.lock();
            if (!s) return;
            int flags = 0;
            // A hang-up counts as readable so that curl reads the socket and finds the end of the
            // stream itself.
            if (revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
            if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
            if (revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
            s->action(fd, flags);
        });
        return 0;
    }

    // Curl asks for one wake-up, replacing the previous one. A negative time-out leaves the spec
    // zero, which disarms the timer; 1500 ms becomes 1 s and 500000000 ns. It just arms the
    // descriptor, since curl must not be re-entered from its own callback.
    static int timerCallback(CURLM*, long timeoutMs, void* userp) {
        auto* self = static_cast<HttpSession*>(userp);
        itimerspec spec{};
        if (timeoutMs >= 0) {
            if (timeoutMs == 0) {
                spec.it_value.tv_nsec = 1;  // zero would disarm
            } else {
                spec.it_value.tv_sec = timeoutMs / 1000;
                spec.it_value.tv_nsec = (timeoutMs % 1000) * 1000000L;
            }
        }
        timerfd_settime(self->timerFd_, 0, &spec, nullptr);
        return 0;
    }

    std::shared_ptr<RunLoop> loop_;
    CURLM* multi_ = nullptr;
    int timerFd_ = -1;
    int timerWatch_ = 0;
    // Socket to the id of its loop watch; at most one watch per socket.
    std::map<curl_socket_t, int> watches_;
    std::vector<std::shared_ptr<HttpTask>> tasks_;
    // True while a drive is posted and has not yet begun.
    bool drivePosted_ = false;
};

// ---------------------------------------------------------------------------------------------
// Tasks

HttpTask::HttpTask(HttpRequest request, HttpCallbacks callbacks)
    : request_(std::move(request)), callbacks_(std::move(callbacks)) {}

HttpTask::~HttpTask() { releaseCurl(); }

void HttpTask::setResolveHook(ResolveHook hook) {
    std::lock_guard lock(gHookMutex);
    gResolveHook = std::move(hook);
}

std::shared_ptr<HttpTask> HttpTask::start(HttpRequest request, HttpCallbacks callbacks) {
    auto session = HttpSession::current();
    auto task = std::make_shared<HttpTask>(std::move(request), std::move(callbacks));
    task->session_ = session;
    // Adopted before anything can fail, because dispatchAll() finds queued failures through the
    // session's list. It also lets the caller drop the returned pointer without ending the
    // request.
    session->adopt(task);

    // Queues the failure and lets a later turn deliver it, so the caller has the task in hand
    // before onFail runs.
    auto failSoon = [&](HttpErrorKind kind, const std::string& message) {
        task->events_.push_back(Event{Event::Fail, {}, {}, HttpError{kind, 0, message}});
        session->scheduleDrive();
        return task;
    };

    // A reference, so the header changes made to task->request_ below are seen when the header
    // list is built.
    const HttpRequest& req = task->request_;
    AddressParts address = addressParts(req.url);
    if (!address.good) return failSoon(HttpErrorKind::BadAddress, "bad address");
    // Where the connection goes: the address's host, or the host the request is sent through.
    std::string connectHost = address.host, connectPort = address.port;
    if (!req.viaHost.empty()) {
        // Parsed under the address's scheme, so a viaHost without a port gets that scheme's
        // default: "edge" for an https address connects to port 443.
        AddressParts via = addressParts(address.scheme + "://" + req.viaHost + "/");
        if (!via.good) return failSoon(HttpErrorKind::BadAddress, "bad address");
        connectHost = via.host;
        connectPort = via.port;
        task->request_.headers.set("host", address.authority);
    }

    std::optional<std::string> mapped;
    {
        // The hook runs with the lock held, so it must not call setResolveHook(), which takes the
        // same non-recursive mutex.
        std::lock_guard lock(gHookMutex);
        if (gResolveHook) mapped = gResolveHook(connectHost);
    }
    if (mapped && mapped->empty()) return failSoon(HttpErrorKind::HostNotFound, "host not found");

    CURL* easy = curl_easy_init();
    task->easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    // Curl gets raw pointers to the task here and below; they stay valid because releaseCurl()
    // destroys the handle no later than the task's destructor.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, task.get());
    // Keeps curl from using signals, which are process-wide and unsuitable with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTask::curlWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTask::curlHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Each request carries its own cookies; no jar is kept between requests.
    if (mapped) {
        std::string entry = connectHost + ":" + connectPort + ":" + *mapped;
        task->resolveList_ = curl_slist_append(nullptr, entry.c_str());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, static_cast<curl_slist*>(task->resolveList_));
    }
    if (!req.viaHost.empty()) {
        // Form is host:port:connect-host:connect-port. It redirects the connection alone; the URL,
        // and for https the name checked in the certificate, remain the address's own.
        std::string entry = address.host + ":" + address.port + ":" + connectHost + ":" + connectPort;
        task->connectToList_ = curl_slist_append(nullptr, entry.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, static_cast<curl_slist*>(task->connectToList_));
        // The request names the host it goes through: no proxy of the environment comes between.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    if (req.keepAlive) {
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        if (!req.headers.has("Connection")) task->request_.headers.set("Connection", "keep-alive");
    }

    std::string method = req.method;
    for (auto& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must come before COPYPOSTFIELDS, which copies that many bytes; otherwise curl
        // would measure the body with strlen and stop at a NUL.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        // Replaces the verb on the request line. When a body follows, setting the post fields
        // makes curl send it, still under this verb.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (!req.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
        }
    }

    curl_slist* list = nullptr;
    bool hasContentType = false;
    for (auto& [name, value] : req.headers.items()) {
        if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;  // a header that would split the request is never sent
        if (HttpHeaders::nameEquals(name, "Content-Type")) hasContentType = true;
        // To curl "Name:" means leave the header out, while "Name;" sends it with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // Stops curl from adding its default form content type to a POST whose caller named none.
    if (method == "POST" && !hasContentType) list = curl_slist_append(list, "Content-Type:");
    // Suppresses curl's own "Expect: 100-continue", which could hold a larger body back while it
    // waits for the server.
    list = curl_slist_append(list, "Expect:");
    task->headerList_ = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (req.timeout > 0) {
        // The task owns the timer, so a strong capture here would form a cycle.
        std::weak_ptr<HttpTask> weak = task;
        task->timeoutTimer_ = Timer::scheduleOn(session->loop(), req.timeout, false, [weak](Timer&) {
            // finishWith() clears easy_, so a transfer whose ending is already queued is not
            // failed a second time by a late timer.
            if (auto t = weak.lock())
                if (t->active_ && t->easy_) {
                    t->finishWith(HttpError{HttpErrorKind::TimedOut, CURLE_OPERATION_TIMEDOUT, "timed out"});
                    t->deliverPending();
                }
        });
    }

    // Adding the handle makes curl request a timer, and that wake-up starts the transfer on a
    // later turn. If adding fails, releaseCurl() also stops the time-out timer before the failure
    // is queued.
    if (curl_multi_add_handle(session->multi(), easy) != CURLM_OK) {
        task->releaseCurl();
        return failSoon(HttpErrorKind::Other, "cannot start the request");
    }
    return task;
}

// Can be called repeatedly, since each resource is nulled once freed. The handle leaves the multi
// before it is cleaned up, and the lists are freed last because curl keeps pointers to them rather
// than copies.
void HttpTask::releaseCurl() {
    if (easy_) {
        if (auto s = session_.lock()) curl_multi_remove_handle(s->multi(), easy_);
        curl_easy_cleanup(static_cast<CURL*>(easy_));
        easy_ = nullptr;
    }
    if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    if (resolveList_) curl_slist_free_all(static_cast<curl_slist*>(resolveList_));
    if (connectToList_) curl_slist_free_all(static_cast<curl_slist*>(connectToList_));
    headerList_ = resolveList_ = connectToList_ = nullptr;
    if (timeoutTimer_) {
        timeoutTimer_->invalidate();
        timeoutTimer_.reset();
    }
}

// Queues the ending without running callbacks; deliverPending() does that. A success whose head
// was not queued yet gets one first, so onResponse still precedes onFinish. The status must be
// read before releaseCurl() destroys the handle.
void HttpTask::finishWith(std::optional<HttpError> error) {
    if (!error && !headDelivered_) {
        long status = 0;
        if (easy_) curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
        if (pendingHead_.status == 0) pendingHead_.status = static_cast<int>(status);
        headDelivered_ = true;
        events_.push_back(Event{Event::Head, pendingHead_, {}, {}});
    }
    releaseCurl();
    if (error)
        events_.push_back(Event{Event::Fail, {}, {}, *error});
    else
        events_.push_back(Event{Event::Finish, {}, {}, {}});
}

void HttpTask::deliverPending() {
    // forget() below may release the session's reference, so this one keeps the object alive to
    // the end of the method.
    auto self = shared_from_this();
    // A callback that leads back here returns at once; the outer loop picks up whatever was queued
    // meanwhile.
    if (dispatching_) return;
    dispatching_ = true;
    bool ended = false;
    // Rechecks cancelled_ after each callback, so cancelling inside one stops the rest. Pausing is
    // not checked: it stops the socket, while chunks already queued are still delivered.
    while (!events_.empty() && !cancelled_) {
        Event e = std::move(events_.front());
        events_.pop_front();
        switch (e.type) {
            case Event::Head:
                if (callbacks_.onResponse) callbacks_.onResponse(e.head);
                break;
            case Event::Data:
                // Subtracted before onData, so the chunk being handed over no longer counts as
                // queued.
                queuedBytes_ -= std::min(queuedBytes_, e.data.size());
                if (callbacks_.onData) callbacks_.onData(e.data);
                break;
            case Event::Finish:
                active_ = false;
                ended = true;
                if (callbacks_.onFinish) callbacks_.onFinish();
                break;
            case Event::Fail:
                active_ = false;
                ended = true;
                if (callbacks_.onFail) callbacks_.onFail(e.error);
                break;
        }
        if (ended) break;
    }
    dispatching_ = false;
    if (ended || cancelled_) {
        events_.clear();
        queuedBytes_ = 0;
        // Drops what the callbacks captured, which breaks the cycle when one of them holds the
        // task itself. This waits until the loop is over, so a running callback is not destroyed.
        callbacks_ = HttpCallbacks{};
        releaseCurl();
        if (auto s = session_.lock()) s->forget(this);
    }
}

void HttpTask::cancel() {
    // The exchange lets one call through, even when several threads cancel together.
    if (cancelled_.exchange(true)) return;
    active_ = false;
    auto s = session_.lock();
    if (!s) return;
    if (!s->loop().isCurrent()) {
        // Curl's handles belong to the loop's thread, so the clean-up is posted there; `self`
        // keeps the task alive until it runs.
        auto self = shared_from_this();
        s->loop().post([self] { self->deliverPending(); });
        return;
    }
    releaseCurl();
    // Within a callback, the deliverPending() already running sees cancelled_ and does the final
    // clean-up.
    if (!dispatching_) deliverPending();
}

void HttpTask::pauseReceiving() {
    // Without a curl handle there is nothing to pause, so the flag stays false.
    if (paused_ || !easy_) return;
    paused_ = true;
    curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_RECV);
}

void HttpTask::resumeReceiving() {
    if (!paused_) return;
    // Cleared before curl is unpaused, because curl may call onWire() from within that call and
    // would be told to pause again.
    paused_ = false;
    if (!easy_) return;
    // Unpausing may hand over held data at once; it is delivered on a later turn.
    curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
    if (auto s = session_.lock()) s->scheduleDrive();
}

size_t HttpTask::curlWrite(char* ptr, size_t size, size_t nmemb, void* userp) {
    return static_cast<HttpTask*>(userp)->onWire(ptr, size * nmemb);
}

size_t HttpTask::curlHeader(char* ptr, size_t size, size_t nmemb, void* userp) {
    static_cast<HttpTask*>(userp)->onHeaderLine(std::string_view(ptr, size * nmemb));
    return size * nmemb;
}

size_t HttpTask::onWire(const char* data, size_t n) {
    // Accepting fewer bytes than offered makes curl abort the transfer.
    if (cancelled_) return 0;
    if (paused_) return CURL_WRITEFUNC_PAUSE;
    // Asked before anything is taken: on a refusal curl keeps this chunk and offers it again after
    // resuming, so no bytes are lost or counted twice.
    if (n && callbacks_.acceptsMore && !callbacks_.acceptsMore(queuedBytes_)) {
        paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Body data has come without a queued head, so the head gathered so far goes out first to keep
    // the order.
    if (!headDelivered_) {
        headDelivered_ = true;
        events_.push_back(Event{Event::Head, pendingHead_, {}, {}});
    }
    if (n) {
        events_.push_back(Event{Event::Data, {}, std::string(data, n), {}});
        queuedBytes_ += n;
    }
    return n;
}

void HttpTask::onHeaderLine(std::string_view line) {
    if (headDelivered_) return;  // trailers
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line starts a new answer, so fields of an interim reply or a followed
        // redirect do not leak into the final head.
        pendingHead_ = HttpResponseHead{};
        size_t sp = line.find(' ');
        // For "HTTP/1.1 404 Not Found" the first space is at 8 and the three characters from 9
        // give 404. A line without a space leaves the status 0.
        if (sp != std::string_view::npos) pendingHead_.status = std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
        return;
    }
    std::string t = trim(line);
    if (t.empty()) {
        int status = pendingHead_.status;
        // Interim 1xx replies are not reported; the real head follows.
        if (status >= 100 && status < 200) return;
        if (request_.followRedirects && status >= 300 && status < 400 && pendingHead_.headers.has("Location"))
            return;  // curl follows it; the final answer's head comes next
        char* effective = nullptr;
        if (easy_) curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_EFFECTIVE_URL, &effective);
        // The string belongs to the curl handle, so it is copied while the handle exists; the
        // request's own address stands in if curl gives none.
        pendingHead_.url = effective ? effective : request_.url;
        headDelivered_ = true;
        events_.push_back(Event{Event::Head, pendingHead_, {}, {}});
        return;
    }
    size_t colon = t.find(':');
    if (colon == std::string::npos) return;
    pendingHead_.headers.add(trim(std::string_view(t).substr(0, colon)), trim(std::string_view(t).substr(colon + 1)));
}

}  // namespace kit
