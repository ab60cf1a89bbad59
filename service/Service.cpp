/*
 * Runs a local HTTP server that serves catalogue files, added routes and deliberately faulty
 * answers for testing clients. A request is logged, may take one fault, and then goes to a route,
 * a catalogue file or a stream path, in that order; control paths branch off before all this. One
 * mutex guards the faults, log, routes, file cache and stop state, and one condition variable
 * wakes delayed, stalled and idle waits. start() brings up the listening thread, the optional idle
 * watcher and the voice server; stop() must wake the waiting handlers before it joins.
 */
#include "service/Service.h"
#include "service/Reports.h"
#include "service/StatUpload.h"
#include "service/TabletSession.h"
#include "service/WebPages.h"
#include "service/VoiceServer.h"
#include "service/XmlProtocol.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "service/Range.h"

namespace lirvo::service {

namespace {

constexpr const char* kControlPrefix = "/__control/";
// A stalled request gives up after this long even when nobody releases it.
constexpr int kMaxStallMs = 120000;
// The upper bound for one write of a file body, so the drop and stall limits are looked at again
// between slices.
constexpr size_t kSliceBytes = 16384;

// Requests whose Range header the HTTP library refuses before routing reach the service
// through its error handler; this marks a request the service has already answered.
thread_local bool tDispatched = false;

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// HTTP header names ignore case. The casts matter because tolower is undefined for a negative
// char.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A catalogue path: plain names in folders, nothing that climbs out.
bool safeRelativePath(const std::string& p) {
    // The trailing "/" is refused here because getline yields no empty last part for it, so the
    // loop below wouldn't notice.
    if (p.empty() || p.front() == '/' || p.back() == '/' || p.size() > 512) return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
    std::stringstream ss(p);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

std::string contentTypeFor(const std::string& path) {
    auto ends = [&](const char* ext) {
        std::string e(ext);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".mp3")) return "audio/mpeg";
    if (ends(".png")) return "image/png";
    if (ends(".jpg")) return "image/jpeg";
    if (ends(".lrc")) return "text/plain; charset=utf-8";
    if (ends(".json")) return "application/json";
    return "application/octet-stream";
}

// What a web server's error page looks like: the bytes a careless client would store as a song.
std::string errorPage(int status) {
    const std::string code = std::to_string(status);
    return "<!DOCTYPE html>\n<html><head><title>" + code + " Error</title></head>\n<body><h1>" + code +
           " Error</h1><p>The server could not answer this request.</p></body></html>\n";
}

// Moves a part's answer by `shift` bytes inside the body, keeping its length where it fits.
void shiftRange(RangeAnswer& a, int64_t shift, size_t size) {
    // Needs a body of at least one byte, which a 206 answer guarantees. For 900-999 of 1000 bytes
    // and a shift of 50 the offset becomes 950 and the length drops from 100 to 50, giving "bytes
    // 950-999/1000".
    const auto total = static_cast<int64_t>(size);
    a.offset = std::clamp<int64_t>(a.offset + shift, 0, total - 1);
    a.length = std::min(a.length, total - a.offset);
    a.contentRange = "bytes " + std::to_string(a.offset) + "-" + std::to_string(a.offset + a.length - 1) + "/" +
                     std::to_string(total);
}

}  // namespace

// Gives the first value when a name is repeated, and "" when it is absent; hasHeader tells an
// absent header from an empty one.
std::string LoggedRequest::header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (equalsNoCase(k, name)) return v;
    return "";
}

bool LoggedRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](auto& kv) { return equalsNoCase(kv.first, name); });
}

std::string Service::defaultDataDir() {
#ifdef LIRVO_SERVICE_DATA_DIR
    return LIRVO_SERVICE_DATA_DIR;
#else
    return "catalogue";
#endif
}

Service::Service(Options options) : options_(std::move(options)) {
    if (options_.dataDir.empty()) options_.dataDir = defaultDataDir();
    // The XML protocol comes first because Reports::install looks it up to add its switches hook.
    XmlProtocol::install(*this);
    TabletSession::install(*this);
    installStatUpload(*this);
    Reports::install(*this);
    installWebPages(*this);
    // The callback looks the catalogue up at each call, so it gives the name of the first song at
    // that time, or "" without protocol or songs.
    voice_ = VoiceServer::install(*this, [this]() -> std::string {
        auto xml = XmlProtocol::of(*this);
        if (!xml) return {};
        const auto& songs = xml->catalogue().value("/songs"_json_pointer, nlohmann::json::array());
        return songs.empty() ? std::string() : songs[0].value("name", std::string());
    });
}

// Joins the threads; destroying a std::thread that is still joinable would end the process.
Service::~Service() { stop(); }

bool Service::start() {
    if (server_) return true;
    server_ = std::make_unique<httplib::Server>();
    // The workers start here, before the port is announced: started by the listening loop, they
    // kept the first connection waiting while 64 threads were made (seconds under the thread
    // sanitizer on a loaded machine, past a client's read time-out).
    auto* workers = new httplib::ThreadPool(64);
    // The library asks for its queue when it begins to listen and owns what it gets. The first
    // call hands over the pool made above; a later one gets a fresh pool, since the first would
    // already be gone.
    server_->new_task_queue = [workers]() mutable -> httplib::TaskQueue* {
        httplib::TaskQueue* made = workers ? workers : new httplib::ThreadPool(64);
        workers = nullptr;
        return made;
    };
    server_->set_keep_alive_timeout(2);
    server_->set_read_timeout(10);
    server_->set_write_timeout(10);
    server_->set_payload_max_length(64 * 1024 * 1024);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    // One pattern takes every path of a method, so the choice of route is left to dispatch.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    // Every answered request ends here: the next one on this thread starts unmarked.
    server_->set_logger([](const httplib::Request&, const httplib::Response&) { tDispatched = false; });
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            // The library calls this handler for its own refusals and for error statuses set by
            // dispatch. Unhandled keeps the answer dispatch has already written.
            if (tDispatched) {
                tDispatched = false;
                return httplib::Server::HandlerResponse::Unhandled;
            }
            // The library refuses a Range header with a blank after "=" before routing;
            // the service reads such ranges itself.
            if (res.status == 416 && req.has_header("Range")) {
                // Clears the library's 416 and its headers, so dispatch starts from a blank
                // answer.
                res = httplib::Response();
                dispatch(req, res);
                tDispatched = false;
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }));

    int port = options_.port > 0 ? (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1)
                                 : server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        // No listening loop will take over the pool on this path, so its threads are ended and it
        // is deleted here. Resetting server_ lets start() be tried again.
        workers->shutdown();
        delete workers;
        server_.reset();
        return false;
    }
    port_ = port;
    {
        std::lock_guard lock(mutex_);
        // Needed for a start after a stop(); otherwise delays and stalls would end at once and
        // drop their connections.
        stopping_ = false;
        lastRequest_ = std::chrono::steady_clock::now();
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the listening loop runs would be lost and leave the loop running for
    // ever; wait (bounded) until it runs.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (options_.idleExitSeconds > 0) idleThread_ = std::thread([this] { idleWatch(); });
    // A failed voice server undoes the whole start, so the caller never has half a service
    // running.
    if (voice_ && !voice_->start()) {
        stop();
        return false;
    }
    return true;
}

void Service::idleWatch() {
    std::unique_lock lock(mutex_);
    const auto idle = std::chrono::duration<double>(options_.idleExitSeconds);
    while (!stopping_) {
        // Computed anew in each round, because dispatch moves lastRequest_ and notifies. A wake-up
        // for another reason just leads to the same deadline again.
        auto deadline = lastRequest_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(idle);
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            // Only the listening loop is ended, with the mutex released. This thread can't join
            // itself, so the joins are left to stop(), which wait() calls once the loop has
            // returned.
            server_->stop();
            return;
        }
        wake_.wait_until(lock, deadline);
    }
}

void Service::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set and announced before the joins: a stalled handler would otherwise hold up the end of
        // the listening thread for as long as kMaxStallMs.
        stopping_ = true;
    }
    wake_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    if (idleThread_.joinable()) idleThread_.join();
    // Only after both joins, since the listening thread and idleWatch use server_. The tests for
    // null and joinable make a second stop() harmless.
    server_.reset();
    if (voice_) voice_->stop();
}

int Service::voicePort() const { return voice_ ? voice_->port() : 0; }

// Blocks until the listening loop ends, for instance by the idle watcher, and then clears up the
// rest.
void Service::wait() {
    if (thread_.joinable()) thread_.join();
    stop();
}

bool Service::running() const { return server_ && server_->is_running(); }

void Service::addFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
    // Remembers the release count at the time of adding, which lets a held request tell whether a
    // release has come since, even one before the request arrived.
    faults_.back().addedAtRelease = releaseGeneration_;
}

void Service::clearFaults() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // A waiting request works on its own copy of the fault, so emptying the list alone wouldn't
    // free it. The lock is let go first because releaseStalls takes it again.
    releaseStalls();
}

void Service::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        // A counter rather than a flag: it frees the requests that stall now, while a stall that
        // begins later waits for the next release.
        ++releaseGeneration_;
    }
    wake_.notify_all();
}

std::vector<LoggedRequest> Service::requests() const { return requestsTo(""); }

std::vector<LoggedRequest> Service::requestsTo(const std::string& pathPrefix) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedRequest> out;
    for (auto& r : log_)
        if (startsWith(r->path, pathPrefix)) out.push_back(*r);
    return out;
}

void Service::clearLog() {
    std::lock_guard lock(mutex_);
    // A request still being answered keeps its entry through its own shared pointer and can write
    // the status after the log is cleared.
    log_.clear();
}

void Service::addRoute(const std::string& method, const std::string& pathPrefix, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{method, pathPrefix, std::move(handler)});
}

void Service::addFileGate(const std::string& pathPrefix, FileGate gate) {
    std::lock_guard lock(mutex_);
    fileGates_.emplace_back(pathPrefix, std::move(gate));
}

std::optional<Fault> Service::takeFault(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    // Faults are tried in the order they were added and at most one is taken. With startAt 3, the
    // first two matching requests count up `seen` and go on to the next fault; the third takes
    // this one.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!startsWith(path, it->pathPrefix) || (!it->method.empty() && it->method != method)) continue;
        // A fault that starts later lets the earlier matching requests pass untouched.
        if (++it->seen < it->startAt) continue;
        Fault f = *it;
        // The copy is made first because erase destroys the original. A count of 2 serves two
        // requests and then vanishes; zero or a negative count never runs out.
        if (it->count > 0 && --it->count == 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

bool Service::pause(int ms) {
    std::unique_lock lock(mutex_);
    // wait_for gives the predicate's value, so the result is true when the full delay has passed
    // and false when the service is stopping.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

bool Service::stallUntilReleased() {
    std::unique_lock lock(mutex_);
    const uint64_t generation = releaseGeneration_;
    // The predicate compares with the generation read under the same lock, so wake-ups for other
    // requests don't end the stall and a release can't slip in between.
    wake_.wait_for(lock, std::chrono::milliseconds(kMaxStallMs),
                   [&] { return stopping_ || releaseGeneration_ != generation; });
    return !stopping_;
}

std::shared_ptr<const std::string> Service::loadFile(const std::string& relative) {
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(relative);
        if (it != files_.end()) return it->second;
    }
    const std::string path = options_.dataDir + "/" + relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    // The file is read without the lock, so a slow disk doesn't hold up other requests. Two
    // threads may read the same file at once; the later result replaces the earlier, which lives
    // on through the shared pointers of its answers. Once stored, the bytes are reused even if the
    // file changes on disk.
    auto data = std::make_shared<const std::string>(ss.str());
    std::lock_guard lock(mutex_);
    files_[relative] = data;
    return data;
}

void Service::dispatch(const httplib::Request& req, httplib::Response& res) {
    tDispatched = true;
    // The service reads ranges itself; the library must not cut the answer again.
    const_cast<httplib::Request&>(req).ranges.clear();

    // Control requests return before the log, the faults and the idle clock, so polling them
    // neither disturbs a test nor keeps an idle service alive.
    if (startsWith(req.path, kControlPrefix)) {
        control(req, res);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        lastRequest_ = std::chrono::steady_clock::now();
    }
    wake_.notify_all();

    auto entry = std::make_shared<LoggedRequest>();
    entry->method = req.method;
    entry->path = req.path;
    entry->target = req.target;
    for (auto& [k, v] : req.headers) entry->headers.emplace_back(k, v);
    entry->body = req.body;
    {
        std::lock_guard lock(mutex_);
        // Logged before any fault acts, so a request that is still delayed or stalled can already
        // be seen; its status follows at the end.
        log_.push_back(entry);
    }

    std::optional<Fault> fault = takeFault(req.method, req.path);
    bool answered = true;
    // The effects come in a fixed order, delay, stall, hold, then status. A delay cut short by
    // stop() drops the connection.
    if (fault && fault->delayMs > 0 && !pause(fault->delayMs)) answered = false;
    if (answered && fault && fault->stall) {
        stallUntilReleased();
        // A stall ends in a dropped connection even after a release; a hold, below, goes on to the
        // ordinary answer.
        answered = false;
    }
    if (answered && fault && fault->hold) {
        std::unique_lock lock(mutex_);
        // With a fault added at generation 3, a release raises the count to 4, and a request that
        // comes only afterwards passes without waiting.
        wake_.wait_for(lock, std::chrono::milliseconds(kMaxStallMs),
                       [&] { return stopping_ || releaseGeneration_ != fault->addedAtRelease; });
        answered = !stopping_;
    }
    if (!answered) {
        // Closing without a head: the client sees the connection drop.
        res.status = 500;
        // One byte is promised and the provider refuses it on its first call, which makes the
        // library give the connection up. The 500 set above is what the log entry keeps.
        res.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
    } else if (fault && fault->status) {
        res.status = fault->status;
        if (fault->htmlBody)
            res.set_content(errorPage(fault->status), "text/html");
        else
            res.set_content("fault " + std::to_string(fault->status) + "\n", "text/plain");
    } else {
        // Copied under the lock and called without it, since handlers may call service methods
        // that take the mutex.
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // The loop doesn't stop at a match, so the route added last wins over earlier ones
            // with a matching prefix.
            for (auto& r : routes_)
                if ((r.method == req.method) && startsWith(req.path, r.prefix)) handler = r.handler;
        }
        // A route handler isn't given the fault: the range, drop-after and stall-after effects
        // reach only answers from serveFile and serveStream.
        if (handler)
            handler(req, res);
        else if (!serveFile(req, res, fault) && !serveStream(req, res, fault)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
        }
    }
    std::lock_guard lock(mutex_);
    entry->status = res.status;
}

bool Service::serveFile(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault) {
    if (req.method != "GET") return false;
    static const char* kRoots[] = {"/music/", "/pic/", "/lrc/", "/mv/"};
    std::string relative;
    for (const char* root : kRoots)
        if (startsWith(req.path, root)) relative = req.path.substr(1);
    if (relative.empty() || !safeRelativePath(relative)) return false;
    // Gates are copied for the same reason as route handlers. Each matching gate must agree; the
    // first that returns false gives 403.
    std::vector<FileGate> gates;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [prefix, gate] : fileGates_)
            if (startsWith(req.path, prefix)) gates.push_back(gate);
    }
    for (const auto& gate : gates) {
        if (gate(req)) continue;
        res.status = 403;
        res.set_content("forbidden\n", "text/plain");
        return true;
    }
    return serveRelative(req, relative, res, fault);
}

void Service::setStreamKeys(StreamKeys keys) {
    std::lock_guard lock(mutex_);
    streamKeys_ = std::move(keys);
}

StreamKeys Service::streamKeys() const {
    std::lock_guard lock(mutex_);
    return streamKeys_;
}

bool Service::serveStream(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault) {
    // Reached only when serveFile found nothing, so an existing file under the catalogue folders
    // takes precedence over a stream path.
    if (req.method != "GET" || (!endsWith(req.path, ".mp3") && !endsWith(req.path, ".m4a"))) return false;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    auto target = streamTargetOf(req.path, streamKeys(), now);
    if (!target) {
        res.status = 403;
        res.set_content("invalid stream token\n", "text/plain");
        return true;
    }
    const std::string id = std::to_string(target->songId);
    // Song 12 becomes "music/12.mp3" or, in high quality, "music/12_hq.mp3"; a path ending in
    // ".m4a" gets the same MP3 files.
    return serveRelative(req, "music/" + id + (target->highQuality ? "_hq.mp3" : ".mp3"), res, fault);
}

bool Service::serveRelative(const httplib::Request& req, const std::string& relative, httplib::Response& res,
                            const std::optional<Fault>& fault) {
    auto data = loadFile(relative);
    if (!data) return false;

    std::optional<ByteRange> range;
    // A header that parseRange can't read leaves `range` empty, so it is answered with the whole
    // body and 200, just as with ignoreRange.
    if (req.has_header("Range") && !(fault && fault->ignoreRange)) range = parseRange(req.get_header_value("Range"));
    RangeAnswer answer = answerRange(range, static_cast<int64_t>(data->size()));
    if (fault && fault->rangeShift != 0 && answer.status == 206) shiftRange(answer, fault->rangeShift, data->size());
    // Runs after the shift and uses the shifted offset. For bytes 200-299 of a 1000-byte file and
    // a claimed total of 5000, the header says "bytes 200-4999/5000" while the 800 bytes that
    // exist from 200 on are sent. The default -1 is never above the offset and so switches this
    // off.
    if (fault && fault->claimedTotal > answer.offset && answer.status == 206) {
        answer.contentRange = "bytes " + std::to_string(answer.offset) + "-" + std::to_string(fault->claimedTotal - 1) +
                              "/" + std::to_string(fault->claimedTotal);
        answer.length = static_cast<int64_t>(data->size()) - answer.offset;
    }
    res.status = answer.status;
    res.set_header("Accept-Ranges", "bytes");
    if (!answer.contentRange.empty() && !(fault && fault->noContentRange && answer.status == 206))
        res.set_header("Content-Range", answer.contentRange);
    if (answer.status == 416) {
        res.set_content("", "text/plain");
        return true;
    }
    // Both limits count from the start of this answer's body, not of the file; a negative value
    // means no limit, and 0 acts before the first byte.
    const int64_t dropAfter = fault ? fault->dropAfterBytes : -1;
    const int64_t stallAfter = fault ? fault->stallAfterBytes : -1;
    const int64_t offset = answer.offset;
    // The lambda runs after this function has returned, so it holds `data` by shared pointer and
    // the other values by copy.
    res.set_content_provider(
        static_cast<size_t>(answer.length), contentTypeFor(relative),
        [this, data, offset, dropAfter, stallAfter](size_t off, size_t len, httplib::DataSink& sink) {
            const auto at = static_cast<int64_t>(off);
            if (dropAfter >= 0 && at >= dropAfter) return false;
            if (stallAfter >= 0 && at >= stallAfter) {
                stallUntilReleased();
                return false;
            }
            // With dropAfter 20000 the calls write 16384 and then 3616 bytes, and the third, at
            // 20000, returns false. Exactly that many bytes go out before the connection breaks.
            int64_t n = static_cast<int64_t>(std::min(len, kSliceBytes));
            if (dropAfter >= 0) n = std::min(n, dropAfter - at);
            if (stallAfter >= 0) n = std::min(n, stallAfter - at);
            return sink.write(data->data() + offset + at, static_cast<size_t>(n));
        });
    return true;
}

void Service::control(const httplib::Request& req, httplib::Response& res) {
    using nlohmann::json;
    const std::string what = req.path.substr(std::string(kControlPrefix).size());
    if (what == "ping") {
        res.set_content("pong\n", "text/plain");
    } else if (what == "fault" && req.method == "POST") {
        // With exceptions turned off, broken JSON gives a discarded value, which is no object and
        // gets the 400 below.
        json j = json::parse(req.body, nullptr, false);
        if (!j.is_object()) {
            res.status = 400;
            res.set_content("fault needs a JSON object\n", "text/plain");
            return;
        }
        Fault f;
        // The defaults leave each effect off, so a fault needs only the keys it uses. Without
        // "path" the prefix is empty and matches every path outside the control prefix; without
        // "count" the fault stays until a reset.
        f.pathPrefix = j.value("path", std::string());
        f.delayMs = j.value("delay_ms", 0);
        f.dropAfterBytes = j.value("drop_after", static_cast<int64_t>(-1));
        f.status = j.value("status", 0);
        f.ignoreRange = j.value("ignore_range", false);
        f.stall = j.value("stall", false);
        f.hold = j.value("hold", false);
        f.stallAfterBytes = j.value("stall_after", static_cast<int64_t>(-1));
        f.count = j.value("count", -1);
        f.startAt = j.value("start_at", 1);
        f.htmlBody = j.value("html", false);
        f.noContentRange = j.value("no_content_range", false);
        f.rangeShift = j.value("range_shift", static_cast<int64_t>(0));
        f.claimedTotal = j.value("claimed_total", static_cast<int64_t>(-1));
        f.method = j.value("method", std::string());
        addFault(f);
        res.set_content("ok\n", "text/plain");
    } else if (what == "reset" && req.method == "POST") {
        clearFaults();
        res.set_content("ok\n", "text/plain");
    } else if (what == "release" && req.method == "POST") {
        releaseStalls();
        res.set_content("ok\n", "text/plain");
    } else if (what == "log" && req.method == "GET") {
        json out = json::array();
        // Works on copies, so the mutex isn't held while the JSON is built.
        for (auto& r : requests()) {
            json headers = json::object();
            // A JSON object has one value per key, so of a repeated header only the last value is
            // shown.
            for (auto& [k, v] : r.headers) headers[k] = v;
            out.push_back({{"method", r.method}, {"path", r.path}, {"target", r.target}, {"status", r.status},
                           {"headers", headers}, {"body_size", r.body.size()}});
        }
        res.set_content(out.dump(), "application/json");
    } else if (what == "log" && req.method == "DELETE") {
        clearLog();
        res.set_content("ok\n", "text/plain");
    } else {
        res.status = 404;
        res.set_content("unknown control\n", "text/plain");
    }
}

}  // namespace lirvo::service
