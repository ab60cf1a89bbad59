#pragma once
// A plain IPv4 TCP client socket for protocols that frame their own bytes over one connection.
// Writes never raise SIGPIPE: a write to a peer that has gone answers an error. close() shuts the
// connection down, which wakes a read blocked on another thread at once; the descriptor itself
// is released when the last owner lets go, so a reader still inside read() never sees a reused
// descriptor.
//
// Threads: any. The descriptor is fixed once connect() has succeeded; connect() must not race
// with read() or write(). close() may be called from any thread at any time, any number of times.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kit {

class TcpSocket {
public:
    enum class ConnectError { None, Socket, Lookup, Connect };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // The first IPv4 address of a host name or dotted address; none when it has no IPv4 address.
    // Safe on any thread.
    static std::optional<uint32_t> lookupIPv4(const std::string& host);

    // Creates the socket, looks the host up and connects; blocks for as long as the system's
    // connect takes (no time-out of its own). Answers which step failed.
    ConnectError connect(const std::string& host, int port);
    // The longest a read waits for bytes; 0 waits for ever.
    bool setReceiveTimeout(int milliseconds);
    // Writes all of the bytes; false when the connection is closed or broken.
    bool writeAll(const void* bytes, size_t length);
    // Up to `capacity` bytes; 0 when the peer closed or close() was called, -1 on an error or
    // when the receive time-out passed.
    long read(void* buffer, size_t capacity);
    void close();
    bool isClosed() const { return closed_.load(); }

private:
    std::atomic<int> fd_{-1};
    std::atomic<bool> closed_{false};
};

}  // namespace kit
