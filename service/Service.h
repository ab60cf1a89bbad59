#pragma once
// lirvo-service: the local stand-in for the online music service, on 127.0.0.1 only. It serves
// the demo catalogue's files (song streams and ranged downloads, pictures, lyrics), logs every
// request for tests to read, and injects faults switched through its control endpoint.
//
// Threads: requests are answered on the HTTP library's pool threads; tests and main() call the
// public members from their own thread. mutex_ guards the faults, the log, the file cache, the
// routes and the stop flag; nothing waits holding it but the condition waits of a delay or a
// stall, which release it while they wait.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/StreamToken.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lirvo::service {

struct Fault {
    // Requests whose path begins with this (every non-control request when empty).
    std::string pathPrefix;
    int delayMs = 0;             // wait before answering
    int64_t dropAfterBytes = -1;  // close the connection after this many body bytes
    int status = 0;              // answer this HTTP status instead
    bool ignoreRange = false;    // answer 200 with the whole body whatever the Range
    bool stall = false;          // accept and never answer (until released or stopped)
    bool hold = false;           // answer as usual, but only after the next release
    int64_t stallAfterBytes = -1;  // send the head and this many body bytes, then go silent
    int count = -1;              // how many requests it applies to; -1 for all
    int startAt = 1;             // the first matching request it applies to (1: the first)
    bool htmlBody = false;       // a status answer carries an HTML error page
    bool noContentRange = false;  // a 206 answer leaves out its Content-Range
    int64_t rangeShift = 0;      // a 206 answer starts this many bytes off the asked first byte
    // A 206 answer names this total in its Content-Range, yet its body runs on to the file's end.
    int64_t claimedTotal = -1;
    std::string method;          // only requests of this method ("POST"); any when empty
    // Matching requests seen so far, and the release count when the fault was added (kept by
    // the service): a held request waits for a release after that, even one made before it came.
    int seen = 0;
    uint64_t addedAtRelease = 0;
};

struct LoggedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int status = 0;

    std::string header(const std::string& name) const;  // "" when absent; any case
    bool hasHeader(const std::string& name) const;
};

struct Options {
    int port = 0;                  // 0: a free port
    std::string dataDir;           // the generated catalogue; default: the build's
    double idleExitSeconds = 0;    // exit after this long without a request; 0 never
};

class Service {
public:
    explicit Service(Options options = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own. Answers false when it cannot bind.
    bool start();
    void stop();
    bool running() const;
    int port() const { return port_; }
    // The voice-recognition stand-in's own loopback port (VoiceServer.h).
    int voicePort() const;
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& dataDir() const { return options_.dataDir; }
    // Blocks until the service stops (idle exit or stop()).
    void wait();

    // Faults, first match wins.
    void addFault(const Fault& fault);
    void clearFaults();
    // Lets stalled requests go (they then close without an answer).
    void releaseStalls();

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsTo(const std::string& pathPrefix) const;
    void clearLog();

    // Extra handlers by path prefix (the protocol's endpoints). Answers via the response.
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void addRoute(const std::string& method, const std::string& pathPrefix, Handler handler);
    // A gate decides whether a file GET under its prefix may be served; a refused one is 403.
    using FileGate = std::function<bool(const httplib::Request&)>;
    void addFileGate(const std::string& pathPrefix, FileGate gate);

    static std::string defaultDataDir();

    // The keys the stream hosts decipher tokens with (StreamToken.h).
    void setStreamKeys(StreamKeys keys);
    StreamKeys streamKeys() const;

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);
    void control(const httplib::Request& req, httplib::Response& res);
    bool serveFile(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault);
    // A song stream address; false when the path is none.
    bool serveStream(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault);
    bool serveRelative(const httplib::Request& req, const std::string& relative, httplib::Response& res,
                       const std::optional<Fault>& fault);
    std::optional<Fault> takeFault(const std::string& method, const std::string& path);
    // Waits up to `ms` real milliseconds or until stopping; answers false when stopping.
    bool pause(int ms);
    bool stallUntilReleased();
    std::shared_ptr<const std::string> loadFile(const std::string& relative);
    void idleWatch();

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::shared_ptr<class VoiceServer> voice_;
    std::thread thread_;
    std::thread idleThread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t releaseGeneration_ = 0;
    std::vector<Fault> faults_;
    // Entered when a request arrives (so a stalled one shows), its status filled in at the end.
    std::vector<std::shared_ptr<LoggedRequest>> log_;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    struct Route {
        std::string method, prefix;
        Handler handler;
    };
    std::vector<Route> routes_;
    std::vector<std::pair<std::string, FileGate>> fileGates_;
    std::chrono::steady_clock::time_point lastRequest_;
    StreamKeys streamKeys_;
};

}  // namespace lirvo::service
