/*
 * Sends packets as hand-written HTTP POST requests over one socket connection and finds the
 * replies in the raw bytes that come back. The Receiver appends what arrives to one buffer and
 * alternates between two searches: first for the end of a response head, then for the end marker
 * of the final reply. Each finding is posted to the main run loop and given to the engine under
 * the "lockAudio" lock. Closing cuts the engine off from whatever is still queued.
 */
#include "PeltoAudio/Audio/FakeHttpHelper.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "PeltoAudio/Audio/AudioPacket.h"
#include "PeltoAudio/Audio/VoiceLocks.h"
#include "kit/core/RunLoop.h"

namespace {

// The mutex is recursive, so the engine can take it again, or close the helper, from inside
// onResponse.
std::recursive_mutex& audioLock() { return voiceLock("lockAudio"); }

constexpr uint8_t kHeadEnd[] = {'\r', '\n', '\r', '\n'};
constexpr uint8_t kEndMarker[] = {'\n', '\r', '\n', '\r'};

// Where `what` (4 bytes) first begins in [from, end), or nullopt.
std::optional<size_t> findFirst(const std::vector<uint8_t>& bytes, size_t from, const uint8_t* what) {
    // Also keeps the start iterator below from passing the end of the buffer.
    if (from >= bytes.size()) return std::nullopt;
    auto it = std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what, what + 4);
    if (it == bytes.end()) return std::nullopt;
    return static_cast<size_t>(it - bytes.begin());
}

// Where the last `what` begins at or after `from` and before `before`, or nullopt.
std::optional<size_t> findLastBefore(const std::vector<uint8_t>& bytes, size_t from, size_t before, const uint8_t* what) {
    std::optional<size_t> found;
    // Each match replaces the one before, so the last stands. The second condition keeps memcmp
    // inside the buffer.
    for (size_t at = from; at < before && at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, what, 4) == 0) found = at;
    return found;
}

}  // namespace

// The connection's delegate: the framing state, touched only by the read thread, and the
// engine ("lockAudio").
class FakeHttpHelper::Receiver : public SocketConnectDelegate, public std::enable_shared_from_this<Receiver> {
public:
    explicit Receiver(std::weak_ptr<AudioResponseHandler> engine) : _audioEngine(std::move(engine)) {}

    // Taking the lock waits for a delivery running on another thread. Blocks that run later find
    // no engine and do nothing.
    void forgetEngine() {
        std::lock_guard lock(audioLock());
        _audioEngine.reset();
    }

    void onDataReceive(const uint8_t* bytes, int length) override {
        // Nothing is removed from the front, so _currentDetectPoint stays a valid offset from call
        // to call.
        _rcvData.insert(_rcvData.end(), bytes, bytes + length);
        // Type 1 reports the arrival of bytes and carries no data. It is posted before anything
        // found in those bytes.
        post(1, 0, std::nullopt);
        if (_firstResponse) {
            const auto h = findFirst(_rcvData, _currentDetectPoint, kHeadEnd);
            // The head may arrive before the packet header behind it. Until all kHeaderBytes are
            // there nothing moves, and the next call searches again from the same point.
            if (h && _rcvData.size() >= *h + 4 + voicepacket::kHeaderBytes) {
                post(0, 0, std::vector<uint8_t>(_rcvData.begin() + static_cast<long>(*h + 4),
                                                _rcvData.begin() + static_cast<long>(*h + 4 + voicepacket::kHeaderBytes)));
                _currentDetectPoint = *h + 4 + voicepacket::kHeaderBytes;
                _firstResponse = false;
            }
            return;
        }
        const auto q = findFirst(_rcvData, _currentDetectPoint, kEndMarker);
        if (!q) return;
        _firstResponse = true;
        // Several responses may lie before the marker, and the reply starts after the last head.
        // With a head end at 300 and the marker at 500, bytes 304 to 503 are posted, the marker
        // included.
        const auto p = findLastBefore(_rcvData, _currentDetectPoint, *q, kHeadEnd);
        // A marker with no response head before it cannot be a reply: the exchange failed.
        if (!p)
            post(2, -1, std::nullopt);
        else
            post(2, 0, std::vector<uint8_t>(_rcvData.begin() + static_cast<long>(*p + 4),
                                            _rcvData.begin() + static_cast<long>(*q + 4)));
        _currentDetectPoint = *q;
    }

    void onError(int) override {
        // Every failure is the same to the engine. It queues behind the replies already found,
        // so a server that closes right after its end reply still delivers the result.
        post(0, -1, std::nullopt);
    }

private:
    void post(int type, int code, std::optional<std::vector<uint8_t>> data) {
        // Capturing shared_from_this keeps the receiver alive until the block has run, even if the
        // helper is gone. It needs the receiver to be owned by a shared_ptr, as the constructor
        // arranges.
        kit::RunLoop::main().post([self = shared_from_this(), type, code, data = std::move(data)] {
            std::lock_guard lock(audioLock());
            // The engine gets a pointer into the block's own copy of the data, valid only during
            // the call.
            if (auto engine = self->_audioEngine.lock()) engine->onResponse(type, code, data ? &*data : nullptr);
        });
    }

    std::weak_ptr<AudioResponseHandler> _audioEngine;  // "lockAudio"
    bool _firstResponse = true;
    size_t _currentDetectPoint = 0;
    std::vector<uint8_t> _rcvData;
};

// Members are initialised in the order the class declares them, so receiver_ must be declared
// before _connection, which is built with it.
FakeHttpHelper::FakeHttpHelper(std::weak_ptr<AudioResponseHandler> audioEngine, const std::string& host, int port,
                               int timeoutMs, const std::string& page)
    : _server(host), _page(page), _port(port), receiver_(std::make_shared<Receiver>(std::move(audioEngine))),
      _connection(std::make_unique<SocketConnection>(host, port, timeoutMs, receiver_)) {}

FakeHttpHelper::~FakeHttpHelper() { close(); }

// length counts the packet alone. The empty line that ends the head must stay last, because the
// packet follows it directly.
std::string FakeHttpHelper::requestText(const std::string& page, const std::string& host, int port, size_t length) {
    return "POST " + page + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
           "\r\nUser-Agent: PeltoClient/1.0 CFNetwork/485.13.9 Darwin/11.2.0\r\nContent-Type: "
           "application/octet-stream\r\nAccept: */*\r\nAccept-Language: en-us\r\nAccept-Encoding: gzip, "
           "deflate\r\nCookie: u_ey=8\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

void FakeHttpHelper::sendData(const std::vector<uint8_t>& packet) {
    const std::string head = requestText(_page, _server, _port, packet.size());
    // Head and packet are joined in one buffer and handed over in a single call, so nothing can
    // come between them.
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    _connection->sendData(std::move(bytes));
}

// The destructor calls this too, so it can run a second time after an explicit close.
void FakeHttpHelper::close() {
    _connection->close();
    receiver_->forgetEngine();
}
