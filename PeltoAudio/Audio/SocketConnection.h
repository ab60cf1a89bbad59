#pragma once
// One TCP connection of a voice input: a serial write queue that connects first and then writes
// each packet in pieces of at most 4096 bytes, and a read loop on a thread of its own that hands
// every received piece to the delegate. Errors: 0 connect failed, 1 read failed or connection
// closed (or the receive time-out passed), 2 write failed; after one, the delegate is forgotten.
//
// Threads: made, used and destroyed on the caller's threads, never on its own: the queue's
// thread and the read thread reach only the delegate, held weakly. "sockfd" guards the
// descriptor state and the delegate and is never held while the delegate is called. The
// destructor closes, then waits for the queue's operation and the read thread to end.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/OperationQueue.h"
#include "kit/net/TcpSocket.h"

class SocketConnectDelegate {
public:
    virtual ~SocketConnectDelegate() = default;
    virtual void onDataReceive(const uint8_t* bytes, int length) = 0;
    virtual void onError(int code) = 0;
};

class SocketConnection {
public:
    static constexpr size_t kPieceBytes = 4096;

    SocketConnection(std::string hostname, int port, int timeoutMs, std::weak_ptr<SocketConnectDelegate> delegate);
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    void sendData(std::vector<uint8_t> bytes);
    void close();
    // Whether a read loop was started (for tests).
    bool startedReadLoop();

private:
    void connect();
    void write(const std::vector<uint8_t>& bytes);
    void readLoop();
    // Reports to the delegate, then forgets it.
    void fail(int code);

    const std::string hostname_;
    const int port_;
    const int timeoutMs_;
    kit::TcpSocket socket_;
    int _sockfd = -1;  // "sockfd": 1 while open, -1 before connecting, after a failure or close
    bool closed_ = false;                        // "sockfd"
    std::weak_ptr<SocketConnectDelegate> _delegate;  // "sockfd"
    std::thread reader_;                         // "sockfd"
    std::unique_ptr<kit::OperationQueue> _writeQueue;
};
