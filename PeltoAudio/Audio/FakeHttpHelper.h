#pragma once
// Carries the packets of one voice input to the voice-recognition server, each as the body of
// its own hand-made HTTP POST over one connection, and frames the server's replies: the start
// reply (the 24 reply-header bytes after the first response head), bytes arrived, and the end
// reply (from after the last response head up to and with the end marker "\n\r\n\r").
//
// Threads: made, used and closed on the engine's threads. The connection's threads reach only
// the receiver below (framing state and the engine, held weakly), never the helper itself, so
// the helper and its connection are never destroyed on those threads. Every delivery (replies
// and errors alike) is posted to the main run loop, in the order found, and calls the engine
// holding "lockAudio"; close() forgets the engine under the same lock, so nothing reaches the
// engine after it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/SocketConnection.h"

// What the transport delivers: type 0 start reply, 1 bytes arrived, 2 end reply; error code
// non-zero for every failure. `data` is null when there are no bytes to hand over.
class AudioResponseHandler {
public:
    virtual ~AudioResponseHandler() = default;
    virtual void onResponse(int type, int errorCode, const std::vector<uint8_t>* data) = 0;
};

class FakeHttpHelper {
public:
    FakeHttpHelper(std::weak_ptr<AudioResponseHandler> audioEngine, const std::string& host, int port, int timeoutMs,
                   const std::string& page);
    ~FakeHttpHelper();
    FakeHttpHelper(const FakeHttpHelper&) = delete;
    FakeHttpHelper& operator=(const FakeHttpHelper&) = delete;

    // The request text for a packet of `length` bytes.
    static std::string requestText(const std::string& page, const std::string& host, int port, size_t length);

    void sendData(const std::vector<uint8_t>& packet);
    void close();
    bool startedReadLoop() { return _connection->startedReadLoop(); }

private:
    class Receiver;
    std::string _server, _page;
    int _port;
    std::shared_ptr<Receiver> receiver_;
    std::unique_ptr<SocketConnection> _connection;
};
