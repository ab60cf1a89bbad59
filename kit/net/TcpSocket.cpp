/*
 * Opens one connection and moves bytes over it with blocking calls. connect() comes first and
 * stores the descriptor; writeAll() and read() then loop over it, repeating calls that a signal
 * interrupted. close() marks the socket and shuts it down, and the loops check that mark; the
 * destructor releases the descriptor. A closed socket cannot be connected again.
 */
#include "kit/net/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kit {

TcpSocket::~TcpSocket() {
    if (fd_.load() >= 0) ::close(fd_.load());
}

std::optional<uint32_t> TcpSocket::lookupIPv4(const std::string& host) {
    if (host.empty()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // getaddrinfo is reentrant, unlike gethostbyname.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    std::optional<uint32_t> address;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            // Already in network byte order, so connect() stores it without converting it.
            address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    return address;
}

TcpSocket::ConnectError TcpSocket::connect(const std::string& host, int port) {
    if (closed_.load()) return ConnectError::Socket;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ConnectError::Socket;
    // Stored before the lookup, so the destructor releases the descriptor even when a later step
    // fails.
    fd_ = fd;
    const auto address = lookupIPv4(host);
    if (!address) return ConnectError::Lookup;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = *address;
    int rc;
    do {
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return ConnectError::Connect;
    // A close() that came while connecting could not shut a socket down that was not connected.
    if (closed_.load()) {
        ::shutdown(fd_, SHUT_RDWR);
        return ConnectError::Connect;
    }
    return ConnectError::None;
}

bool TcpSocket::setReceiveTimeout(int milliseconds) {
    if (fd_ < 0) return false;
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 microseconds.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool TcpSocket::writeAll(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        if (fd_ < 0 || closed_.load()) return false;
        const ssize_t n = ::send(fd_, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The kernel may take part of the data: if it accepts 4096 of 10000 bytes, the next turn
        // sends the remaining 5904.
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

long TcpSocket::read(void* buffer, size_t capacity) {
    if (fd_ < 0) return -1;
    for (;;) {
        if (closed_.load()) return 0;
        const ssize_t n = ::recv(fd_, buffer, capacity, 0);
        if (n < 0 && errno == EINTR) continue;
        // Checked again because close() may have come during the wait. Whatever recv answered
        // then, the caller sees an end and not an error.
        if (closed_.load()) return 0;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

void TcpSocket::close() {
    // The exchange lets the first caller through; later or simultaneous ones return at once.
    if (closed_.exchange(true)) return;
    // Shutting down, not closing, wakes a blocked recv and keeps the number from being reused
    // while a reader still holds it.
    if (const int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace kit
