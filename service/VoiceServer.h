#pragma once
// The local stand-in for the voice-recognition server, on a loopback port of its own. A client
// sends one voice input as hand-made HTTP POSTs over one TCP connection, each carrying one
// packet (start, data …, end); the server checks every request and packet, answers the start
// with a session id, each data packet with a short response and the end with the result text
// (JSON in GB18030 after the reply header, then "\n\r\n\r"). It decodes the session's G.726
// stream into a WAV file and keeps a log of every connection for tests to read. Its answers
// follow the switches posted to the XML protocol's switch endpoint.
//
// Threads: the accept loop and each connection run on threads of their own; tests and main()
// call the public members from theirs. mutex_ guards the log, the switches and the connection
// list; no socket call is made while holding it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace lirvo::service {

class Service;

struct VoiceSwitches {
    std::vector<std::string> texts;  // the recognised texts; empty: the default text
    int n = -1;                      // "n" as sent; -1: the number of texts
    std::string raw;                 // sent instead of the JSON when not empty
    int startReplyBytes = 24;        // the start reply's body length
    bool silent = false;             // never answer anything
    bool closeAfterEnd = false;      // close the connection right after the end reply
    bool closeMidSession = false;    // close at the first data packet, unanswered
    int pieceBytes = 0;              // cut every reply into pieces of this size (0: whole)
    int endDelayMs = 0;              // wait before the end reply
};

struct VoiceRequest {
    std::string head;              // request line and headers, up to and with the blank line
    std::vector<uint8_t> packet;   // the body
    int type = 0;                  // the packet type on the wire (1 start, 4 data, 3 end)
    int blockId = 0;
    int64_t sessionId = 0;         // the header's 64-bit field
};

struct VoiceConnection {
    std::vector<VoiceRequest> requests;
    std::vector<std::string> problems;  // every check that failed
    int64_t sessionId = 0;              // given in the start reply
    bool ended = false;                 // an end packet was answered
    bool closed = false;                // the connection is over
    std::vector<int16_t> decoded;       // the session's speech, 8000 Hz
    std::string wavPath;                // where the decoded speech was written ("" when none)
};

class VoiceServer {
public:
    static std::shared_ptr<VoiceServer> install(Service& service, std::function<std::string()> defaultText);
    static std::shared_ptr<VoiceServer> of(const Service& service);

    VoiceServer() = default;
    ~VoiceServer();
    VoiceServer(const VoiceServer&) = delete;
    VoiceServer& operator=(const VoiceServer&) = delete;

    // Binds 127.0.0.1 (port 0: a free one) and accepts on a thread of its own.
    bool start(int port = 0);
    void stop();
    int port() const { return port_; }

    // The client value the start packets must carry.
    void setClientValue(uint32_t value);
    // Where the decoded WAV files go; none are written when empty.
    void setWavFolder(std::string folder);
    void setSwitches(VoiceSwitches s);
    void takeSwitches(const nlohmann::json& all);

    std::vector<VoiceConnection> connections() const;
    // Forgets every connection so far (open ones go on without being logged).
    void clearLog();
    // Waits (bounded in real time) until the log satisfies `done`.
    bool waitFor(const std::function<bool(const std::vector<VoiceConnection>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    void acceptLoop();
    void serve(int fd, std::shared_ptr<VoiceConnection> log);
    bool reply(int fd, const std::string& bytes, int pieceBytes);
    void finishSession(VoiceConnection& log);
    void problem(VoiceConnection& log, std::string what);

    std::function<std::string()> defaultText_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    uint32_t clientValue_ = 0;
    std::string wavFolder_;
    VoiceSwitches switches_;
    std::vector<std::shared_ptr<VoiceConnection>> log_;  // each connection writes its own entry
    std::vector<int> openFds_;
    std::vector<std::thread> threads_;
    uint64_t nextSession_ = 0x100000000ULL + 0x2B3C;
};

}  // namespace lirvo::service
