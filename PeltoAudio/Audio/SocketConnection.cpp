/*
 * Connects, writes and reads one TCP socket in the background, handing received bytes and the
 * first failure to a weakly held delegate. The queue runs the connect ahead of the writes, and a
 * successful connect starts the reader thread. The "sockfd" lock guards the state they share but
 * is let go around connect, read, write and delegate calls, so close() can get in meanwhile.
 */
#include "PeltoAudio/Audio/SocketConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "PeltoAudio/Audio/VoiceLocks.h"

namespace {
std::recursive_mutex& sockfdLock() { return voiceLock("sockfd"); }
}  // namespace

SocketConnection::SocketConnection(std::string hostname, int port, int timeoutMs,
                                   std::weak_ptr<SocketConnectDelegate> delegate)
    : hostname_(std::move(hostname)), port_(port), timeoutMs_(timeoutMs), _delegate(std::move(delegate)),
      _writeQueue(std::make_unique<kit::OperationQueue>(1)) {
    _writeQueue->addOperation([this] { connect(); });
}

// Must not run on the reader thread or in a queued operation, since it waits for both. The queue
// goes first because a connect still running may yet set reader_; the join is unlocked because
// readLoop() takes the lock.
SocketConnection::~SocketConnection() {
    close();
    // Waits for the running operation; queued ones were cancelled.
    _writeQueue.reset();
    std::thread reader;
    {
        std::lock_guard lock(sockfdLock());
        reader = std::move(reader_);
    }
    if (reader.joinable()) reader.join();
}

void SocketConnection::sendData(std::vector<uint8_t> bytes) {
    std::lock_guard lock(sockfdLock());
    if (closed_ || !_writeQueue) return;
    _writeQueue->addOperation([this, bytes = std::move(bytes)] { write(bytes); });
}

void SocketConnection::close() {
    std::lock_guard lock(sockfdLock());
    if (closed_) return;
    closed_ = true;
    _delegate.reset();
    _writeQueue->cancelAllOperations();
    socket_.close();
    _sockfd = -1;
}

bool SocketConnection::startedReadLoop() {
    std::lock_guard lock(sockfdLock());
    return reader_.joinable();
}

// Taking the delegate away under the lock lets only the first failure through: after a failed
// write (2), the reader's fail(1) finds nobody to call.
void SocketConnection::fail(int code) {
    std::shared_ptr<SocketConnectDelegate> delegate;
    {
        std::lock_guard lock(sockfdLock());
        delegate = _delegate.lock();
        _delegate.reset();
        _sockfd = -1;
    }
    if (delegate) delegate->onError(code);
}

void SocketConnection::connect() {
    {
        std::lock_guard lock(sockfdLock());
        if (closed_) return;
    }
    switch (socket_.connect(hostname_, port_)) {
    case kit::TcpSocket::ConnectError::None:
        break;
    case kit::TcpSocket::ConnectError::Socket:
        std::printf("Error when socket\n");
        return fail(0);
    case kit::TcpSocket::ConnectError::Lookup:
        std::printf("Error when gethostbyname\n");
        return fail(0);
    case kit::TcpSocket::ConnectError::Connect:
        std::printf("Error when connect\n");
        return fail(0);
    }
    socket_.setReceiveTimeout(timeoutMs_);
    std::lock_guard lock(sockfdLock());
    // close() may have come during the connect; without this second look _sockfd would go from -1
    // back to 1 and a reader would start.
    if (closed_) return;
    _sockfd = 1;
    reader_ = std::thread([this] { readLoop(); });
}

void SocketConnection::write(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
        {
            std::lock_guard lock(sockfdLock());
            // Closed, or the connect failed: nothing more goes out.
            if (closed_ || _sockfd < 0) return;
        }
        const size_t n = std::min(kPieceBytes, bytes.size() - at);
        if (!socket_.writeAll(bytes.data() + at, n)) return fail(2);
    }
}

void SocketConnection::readLoop() {
    uint8_t buffer[kPieceBytes];
    for (;;) {
        {
            std::lock_guard lock(sockfdLock());
            if (closed_ || _sockfd < 0) return;
        }
        const long n = socket_.read(buffer, sizeof buffer);
        // Zero and negative results both end the loop as code 1, silently after close(), which has
        // dropped the delegate.
        if (n <= 0) return fail(1);
        std::shared_ptr<SocketConnectDelegate> delegate;
        {
            std::lock_guard lock(sockfdLock());
            delegate = _delegate.lock();
        }
        if (delegate) delegate->onDataReceive(buffer, static_cast<int>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
