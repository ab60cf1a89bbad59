/*
 * Runs a small HTTP server on loopback that takes voice sessions as packets inside POST bodies.
 * start() opens the socket and launches acceptLoop(), which gives an accepted connection a log
 * entry and a thread running serve(). That thread reads requests in turn, notes failed checks
 * through problem(), and on an end packet has finishSession() decode the audio before the result
 * text goes out. Log, switches and open descriptors are shared under mutex_; changed_ wakes
 * waitFor() and a pending end delay. stop() joins every thread and must run before the object
 * goes, so the destructor calls it.
 */
#include "service/VoiceServer.h"

#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spandsp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "service/Service.h"
#include "service/XmlProtocol.h"

namespace lirvo::service {
namespace {

// The value this client build's start packets carry (the player's setting of the same name).
constexpr uint32_t kDefaultClientValue = 0x5D3B0F21;
// Size of the packet header, little-endian throughout: length at 0, tag at 4, version at 8, type
// at 10, reserved at 12, block at 14, session at 16 (8 bytes).
constexpr size_t kHeader = 24;

std::mutex gRegistryMutex;
std::map<const Service*, std::weak_ptr<VoiceServer>>& registry() {
    static std::map<const Service*, std::weak_ptr<VoiceServer>> r;
    return r;
}

// Built from shifts, so reads work at any alignment and on any host byte order: 4D 00 00 00 read
// by u32() gives 77.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// The length is written as given and must count these 24 bytes plus whatever the caller appends.
// Low half before high half makes the session one little-endian 64-bit field.
std::string replyHeader(uint32_t length, uint16_t type, uint16_t block, uint64_t session) {
    std::string h;
    put32(h, length);
    h += "1NPI";
    put16(h, 0x0101);
    put16(h, type);
    put16(h, 0);
    put16(h, block);
    put32(h, uint32_t(session));
    put32(h, uint32_t(session >> 32));
    return h;
}

std::string httpResponse(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Falls back to the unchanged UTF-8 text when the converter cannot be opened or the input is not
// valid UTF-8. A GB18030 character takes at most four bytes, so the buffer cannot run out.
std::string toGb18030(const std::string& utf8) {
    iconv_t cd = ::iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    const size_t rc = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    if (rc == size_t(-1)) return utf8;
    // outLeft is the unused room, so this trims the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::string h = "RIFF";
    const auto data = uint32_t(samples.size() * 2);
    // The RIFF length leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // samples.
    put32(h, 36 + data);
    h += "WAVEfmt ";
    put32(h, 16);
    // PCM, one channel, 8000 samples and 16000 bytes a second, 2 bytes a frame, 16 bits a sample.
    // These must agree with what finishSession() decodes.
    put16(h, 1);
    put16(h, 1);
    put32(h, 8000);
    put32(h, 16000);
    put16(h, 2);
    put16(h, 16);
    h += "data";
    put32(h, data);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(h.data(), std::streamsize(h.size()));
    f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
    return bool(f);
}

// Reads until `out` holds `n` bytes; false when the connection ends first.
bool readExactly(int fd, std::string& out, size_t n) {
    char buf[4096];
    while (out.size() < n) {
        // Asks for no more than is still missing, so bytes of a following request stay in the
        // socket.
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) return false;
        out.append(buf, size_t(got));
    }
    return true;
}

// The request head up to and with its blank line, byte by byte so no body byte is taken.
bool readHead(int fd, std::string& head) {
    char c;
    // A head that has not ended after 8192 bytes counts as a failure, and serve() then drops the
    // connection.
    while (head.size() < 8192) {
        const ssize_t got = ::recv(fd, &c, 1, 0);
        if (got <= 0) return false;
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return true;
    }
    return false;
}

}  // namespace

// The caller must keep the returned pointer, since the registry and the switch hook hold only weak
// ones. Nothing listens until start() is called.
std::shared_ptr<VoiceServer> VoiceServer::install(Service& service, std::function<std::string()> defaultText) {
    auto server = std::make_shared<VoiceServer>();
    server->defaultText_ = std::move(defaultText);
    server->clientValue_ = kDefaultClientValue;
    std::weak_ptr<VoiceServer> weak = server;
    if (auto xml = XmlProtocol::of(service))
        xml->addSwitchesHook([weak](const nlohmann::json& all) {
            if (auto s = weak.lock()) s->takeSwitches(all);
        });
    std::lock_guard lock(gRegistryMutex);
    registry()[&service] = server;
    return server;
}

std::shared_ptr<VoiceServer> VoiceServer::of(const Service& service) {
    std::lock_guard lock(gRegistryMutex);
    auto it = registry().find(&service);
    return it == registry().end() ? nullptr : it->second.lock();
}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// first.
VoiceServer::~VoiceServer() { stop(); }

// On a server that is already listening this returns true and keeps the current port, whatever
// port is asked for.
bool VoiceServer::start(int port) {
    if (listenFd_ >= 0) return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof a;
    // getsockname() writes the bound address back into `a`, so with port 0 port_ receives the
    // number the system chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    port_ = ntohs(a.sin_port);
    {
        // An earlier stop() leaves the flag set; unless it is cleared before the accept thread
        // starts, that thread would refuse its first connection and end.
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters: wake the blocked connections, join the accept thread so no new ones can
// appear, shut down the late arrivals, then join the rest. The joins happen without mutex_,
// because serve() needs it to finish. A call on a stopped server does nothing.
void VoiceServer::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        if (listenFd_ < 0) return;
        stopping_ = true;
        // shutdown() makes a blocked recv() return but keeps the descriptor number in use; serve()
        // closes it itself.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(threads_);
    }
    // Cuts short an end delay in serve(), whose wait tests stopping_.
    changed_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        // Connections accepted while stopping.
        std::lock_guard lock(mutex_);
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
        for (auto& t : threads_) threads.push_back(std::move(t));
        threads_.clear();
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

void VoiceServer::setClientValue(uint32_t value) {
    std::lock_guard lock(mutex_);
    clientValue_ = value;
}

void VoiceServer::setWavFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    wavFolder_ = std::move(folder);
}

void VoiceServer::setSwitches(VoiceSwitches s) {
    std::lock_guard lock(mutex_);
    switches_ = std::move(s);
}

// Builds a full set from the defaults, so a post that leaves out a voice key resets that switch.
// An integer key holding some other type is treated as absent.
void VoiceServer::takeSwitches(const nlohmann::json& all) {
    VoiceSwitches s;
    if (auto it = all.find("voice_texts"); it != all.end() && it->is_array())
        for (auto& t : *it)
            if (t.is_string()) s.texts.push_back(t.get<std::string>());
    auto integer = [&](const char* key, int& into) {
        if (auto it = all.find(key); it != all.end() && it->is_number_integer()) into = it->get<int>();
    };
    integer("voice_n", s.n);
    integer("voice_start_reply_bytes", s.startReplyBytes);
    integer("voice_piece_bytes", s.pieceBytes);
    integer("voice_end_delay_ms", s.endDelayMs);
    // The reply header has 24 bytes, so that is the most to send. A value of -5 becomes 0; left
    // negative, it would turn into a huge size in serve() and send the whole header.
    s.startReplyBytes = std::clamp(s.startReplyBytes, 0, 24);
    s.pieceBytes = std::max(0, s.pieceBytes);
    s.endDelayMs = std::clamp(s.endDelayMs, 0, 60000);
    s.raw = all.value("voice_raw", std::string());
    s.silent = all.value("voice_silent", false);
    s.closeAfterEnd = all.value("voice_close_after_end", false);
    s.closeMidSession = all.value("voice_close_mid_session", false);
    setSwitches(std::move(s));
}

// Gives copies, because connection threads go on writing to the entries.
std::vector<VoiceConnection> VoiceServer::connections() const {
    std::lock_guard lock(mutex_);
    std::vector<VoiceConnection> copy;
    for (auto& c : log_) copy.push_back(*c);
    return copy;
}

void VoiceServer::clearLog() {
    std::lock_guard lock(mutex_);
    // A running serve() shares ownership of its entry, so its later writes stay valid.
    log_.clear();
}

// `done` runs with mutex_ held, so it must not call members that lock it, such as connections().
// It is tested before the first wait and after each wake-up; the result is false if it still fails
// when the time is up.
bool VoiceServer::waitFor(const std::function<bool(const std::vector<VoiceConnection>&)>& done,
                          std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        std::vector<VoiceConnection> copy;
        for (auto& c : log_) copy.push_back(*c);
        return done(copy);
    });
}

void VoiceServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client that left early is no reason to stop. Other errors
            // end the loop, including the one caused by stop() shutting down the listening socket.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        auto entry = std::make_shared<VoiceConnection>();
        // Entry, descriptor and thread are added under one lock, so stop() sees all of them or
        // none. Finished threads stay in threads_ until stop() joins them.
        log_.push_back(entry);
        openFds_.push_back(fd);
        threads_.emplace_back([this, fd, entry] { serve(fd, entry); });
    }
}

// Takes mutex_ itself, so callers must not hold it.
void VoiceServer::problem(VoiceConnection& log, std::string what) {
    {
        std::lock_guard lock(mutex_);
        log.problems.push_back(std::move(what));
    }
    changed_.notify_all();
}

// A short send counts as failure, like an error. With pieces of 32, a reply of 70 bytes goes out
// as 32, 32 and 6.
bool VoiceServer::reply(int fd, const std::string& bytes, int pieceBytes) {
    const size_t piece = pieceBytes > 0 ? size_t(pieceBytes) : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
        // which by default ends the process.
        if (::send(fd, bytes.data() + at, n, MSG_NOSIGNAL) != ssize_t(n)) return false;
        // Give each piece its own segment, so the client sees the reply arrive in parts.
        if (pieceBytes > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every way out of the loop is a break, so the cleanup after it always marks the entry closed and
// releases the descriptor. The session state is local, as only this thread uses it.
void VoiceServer::serve(int fd, std::shared_ptr<VoiceConnection> entry) {
    VoiceConnection& log = *entry;
    int64_t session = 0;
    uint16_t lastBlock = 0;
    bool started = false;
    for (;;) {
        VoiceRequest r;
        if (!readHead(fd, r.head)) break;
        // The request line and the headers this client sends, in its order.
        const size_t lineEnd = r.head.find("\r\n");
        const std::string line = r.head.substr(0, lineEnd);
        // The shortest valid line is "POST / HTTP/1.1", 6 + 9 = 15 characters. A bad line is
        // noted, but the request is still read.
        if (line.rfind("POST /", 0) != 0 || line.size() < 15 || line.compare(line.size() - 9, 9, " HTTP/1.1") != 0)
            problem(log, "request line: " + line);
        long length = -1;
        // The offset 18 skips the line break, the name, the colon and the space. Without the
        // header, length stays -1 and fails the range test.
        if (const size_t at = r.head.find("\r\nContent-Length: "); at != std::string::npos)
            length = std::strtol(r.head.c_str() + at + 18, nullptr, 10);
        // The lower bound makes the fixed header reads below valid, and the upper one caps a body
        // at 1 MiB. Without a usable length the start of the next request is unknown, so the
        // connection ends.
        if (length < 24 || length > (1 << 20)) {
            problem(log, "content length " + std::to_string(length));
            break;
        }
        std::string body;
        if (!readExactly(fd, body, size_t(length))) {
            problem(log, "body shorter than its content length");
            break;
        }
        r.packet.assign(body.begin(), body.end());
        const auto* p = r.packet.data();
        r.type = u16(p + 10);
        r.blockId = u16(p + 14);
        r.sessionId = int64_t((uint64_t(u32(p + 20)) << 32) | u32(p + 16));
        VoiceSwitches sw;
        uint32_t clientValue;
        {
            // One copy of the switches serves the whole request; a change made meanwhile counts
            // from the next one.
            std::lock_guard lock(mutex_);
            sw = switches_;
            clientValue = clientValue_;
            log.requests.push_back(r);
        }
        changed_.notify_all();
        // These header checks only add to the log; the packet is handled all the same.
        if (u32(p) != r.packet.size()) problem(log, "packet length field " + std::to_string(u32(p)));
        if (std::memcmp(p + 4, "1NPI", 4) != 0) problem(log, "magic");
        if (u16(p + 8) != 0x0101) problem(log, "version");
        if (u16(p + 12) != 0) problem(log, "reserved bytes");
        // The request is already logged, but its type is not handled, so a silent start opens no
        // session.
        if (sw.silent) continue;
        std::string answer;
        if (r.type == 1) {
            // The bytes expected after the header, 24 + 53 = 77 in total. Elements not listed are
            // zero, and the last is set to 2 below.
            static const uint8_t kBlock[53] = {6, 18, 0, 0, 0, 0, 0, 0, 0, 0, 4};
            std::vector<uint8_t> block(kBlock, kBlock + 53);
            block[52] = 2;
            if (r.packet.size() != 77 || !std::equal(block.begin(), block.end(), r.packet.begin() + 24))
                problem(log, "start block");
            if (r.blockId != 1) problem(log, "start block id " + std::to_string(r.blockId));
            // A start has no session yet, so the low half of that field carries the client value
            // and the high half must be zero.
            if (u32(p + 16) != clientValue || u32(p + 20) != 0) problem(log, "client value");
            if (started) problem(log, "a second start");
            {
                // Connections share the counter. It starts at 0x100002B3C, so ids need both halves
                // of the field; the second one is 0x100002C3D.
                std::lock_guard lock(mutex_);
                session = int64_t(nextSession_);
                nextSession_ += 0x101;
                log.sessionId = session;
            }
            started = true;
            lastBlock = 0;
            // The switch may cut the header short. The HTTP length then matches the cut body,
            // while the header's own length field still says 24.
            answer = replyHeader(kHeader, 1, 1, uint64_t(session)).substr(0, size_t(sw.startReplyBytes));
        } else if (r.type == 4) {
            if (!started || r.sessionId != session) problem(log, "data outside its session");
            // Blocks count from 1 after a start. Since lastBlock follows the packet received, a
            // gap is noted once: 1, 2, 4, 5 reports only the 4.
            if (r.blockId != lastBlock + 1) problem(log, "block " + std::to_string(r.blockId) + " after " + std::to_string(lastBlock));
            lastBlock = uint16_t(r.blockId);
            if (sw.closeMidSession) break;
            answer = "ok";
        } else if (r.type == 3) {
            if (!started || r.sessionId != session) problem(log, "end outside its session");
            // The end repeats the number of the last data block, or 0 when there was none.
            if (r.blockId != lastBlock) problem(log, "end block " + std::to_string(r.blockId));
            if (r.packet.size() != 24) problem(log, "end length");
            // Done before the reply, so a client that has its result can already find the samples
            // and the WAV path in the log.
            finishSession(log);
            if (sw.endDelayMs > 0) {
                // Waiting releases mutex_, so other connections carry on.
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, std::chrono::milliseconds(sw.endDelayMs), [&] { return stopping_; });
            }
            std::string text = sw.raw;
            if (text.empty()) {
                std::vector<std::string> texts = sw.texts;
                if (texts.empty() && defaultText_) texts.push_back(defaultText_());
                // A switch value of 0 or more goes out as "n" even when it differs from the number
                // of texts in "r".
                nlohmann::json result = {{"n", sw.n >= 0 ? sw.n : int(texts.size())}, {"r", nlohmann::json::array()}};
                int confidence = 90;
                // The value drops by one with each text: three texts get 90, 89 and 88.
                for (auto& t : texts) result["r"].push_back({{"t", t}, {"c", confidence--}});
                text = result.dump();
            }
            const std::string gb = toGb18030(text);
            // The length counts header, text and the four closing bytes: 10 bytes of text give 24
            // + 10 + 4 = 38.
            answer = replyHeader(uint32_t(kHeader + gb.size() + 4), 3, lastBlock, uint64_t(session)) + gb + "\n\r\n\r";
            started = false;
        } else {
            problem(log, "packet type " + std::to_string(r.type));
            break;
        }
        if (!reply(fd, httpResponse(answer), sw.pieceBytes)) break;
        if (r.type == 3) {
            {
                // Set only once the whole reply has been handed to the socket, so a failed send
                // leaves it false.
                std::lock_guard lock(mutex_);
                log.ended = true;
            }
            changed_.notify_all();
            if (sw.closeAfterEnd) break;
        }
    }
    {
        // Removal and close share one lock; otherwise stop() could shut down a number the system
        // has already reused.
        std::lock_guard lock(mutex_);
        log.closed = true;
        openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
        ::close(fd);
    }
    changed_.notify_all();
}

void VoiceServer::finishSession(VoiceConnection& log) {
    // The payloads in block order: the coding (2: G.726 at 32 kbit/s), then the codes.
    std::string stream;
    std::string folder;
    {
        std::lock_guard lock(mutex_);
        // Only the session the end closes: a connection may carry several in turn.
        const auto& rs = log.requests;
        // Walks back to just after the latest start. For start, data, end, start, data, end it
        // stops at index 4, the second data packet.
        size_t from = rs.size();
        while (from > 0 && rs[from - 1].type != 1) --from;
        for (size_t i = from; i < rs.size(); ++i)
            if (rs[i].type == 4) stream.append(rs[i].packet.begin() + kHeader, rs[i].packet.end());
        folder = wavFolder_;
    }
    // A session without data returns here with no problem noted; a stream too short for the coding
    // or with another coding is reported.
    if (stream.size() < 4 || u32(reinterpret_cast<const uint8_t*>(stream.data())) != 2) {
        if (!stream.empty()) problem(log, "stream coding");
        return;
    }
    // At 32 kbit/s and 8000 samples a second each sample takes 4 bits, so a byte holds two: a
    // stream of 404 bytes gives 400 * 2 = 800 samples.
    std::vector<int16_t> samples((stream.size() - 4) * 2);
    g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    samples.resize(size_t(g726_decode(s, samples.data(), reinterpret_cast<const uint8_t*>(stream.data()) + 4,
                                      int(stream.size() - 4))));
    g726_free(s);
    std::string path;
    if (!folder.empty()) {
        path = folder + "/voice-" + std::to_string(log.sessionId) + ".wav";
        // A failed write only clears the path; the samples are still kept in the log.
        if (!writeWav(path, samples)) path.clear();
    }
    // Decoding and file writing ran without the lock, so other connections did not wait for them.
    // A later session on this connection replaces both fields.
    std::lock_guard lock(mutex_);
    log.decoded = std::move(samples);
    log.wavPath = path;
}

}  // namespace lirvo::service
