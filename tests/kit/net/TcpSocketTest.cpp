/*
 * Exercises a blocking TCP socket against a plain loopback listener in the same process. Most
 * tests connect, accept the peer's descriptor and then drive both ends by hand. Between them they
 * fix what read answers: the byte count, 0 when the peer or the socket itself is closed, and -1 on
 * a timeout.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "kit/net/TcpSocket.h"

namespace {

// A loopback listener that accepts one peer.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        // The port stays zero, so the system picks a free one. getsockname then reads it back for
        // the tests to connect to.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    int accept() { return ::accept(fd, nullptr, nullptr); }
    ~Listener() { ::close(fd); }
};

TEST(TcpSocket, ConnectsWritesAndReadsOverLoopback) {
    Listener l;
    kit::TcpSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", l.port), kit::TcpSocket::ConnectError::None);
    // The kernel completes the connection in the listen queue, so connect returns before accept is
    // called and one thread can do both.
    const int peer = l.accept();
    ASSERT_TRUE(s.writeAll("ping", 4));
    char got[8] = {};
    // TCP may deliver the four bytes in pieces; the flag makes recv wait for all of them.
    ASSERT_EQ(::recv(peer, got, 4, MSG_WAITALL), 4);
    EXPECT_STREQ(got, "ping");
    ASSERT_EQ(::send(peer, "pong", 4, 0), 4);
    char back[8] = {};
    // Short reads are added up for the same reason. The size passed leaves one byte free, so the
    // zeroed array stays a terminated string.
    long n = 0;
    while (n < 4) n += s.read(back + n, sizeof back - 1 - n);
    EXPECT_STREQ(back, "pong");
    ::close(peer);
    EXPECT_EQ(s.read(back, sizeof back), 0);  // the peer closed
}

TEST(TcpSocket, WriteToAClosedPeerIsAnErrorNotASignal) {
    Listener l;
    kit::TcpSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", l.port), kit::TcpSocket::ConnectError::None);
    ::close(l.accept());
    // Writing to a reset connection normally raises SIGPIPE, which would end the whole test
    // program. The socket has to return false instead.
    std::vector<char> big(1 << 16, 'x');
    bool failed = false;
    // The first writes may still be taken by the kernel; one after the reset must fail.
    for (int i = 0; i < 200 && !failed; ++i) {
        failed = !s.writeAll(big.data(), big.size());
        if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(failed);
}

TEST(TcpSocket, CloseWakesABlockedRead) {
    Listener l;
    kit::TcpSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", l.port), kit::TcpSocket::ConnectError::None);
    const int peer = l.accept();
    // The read blocks on a thread of its own, so that the close can come from this one.
    auto reader = std::async(std::launch::async, [&] {
        char b[16];
        return s.read(b, sizeof b);
    });
    // Give the reader time to block; the close must end it whether or not it had.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.close();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // A read ended by a local close answers 0, as it does when the peer closes, and later writes
    // fail.
    EXPECT_EQ(reader.get(), 0);
    EXPECT_FALSE(s.writeAll("x", 1));
    ::close(peer);
}

TEST(TcpSocket, HostsWithoutAnIPv4AddressFailTheLookup) {
    EXPECT_FALSE(kit::TcpSocket::lookupIPv4("::1"));
    EXPECT_FALSE(kit::TcpSocket::lookupIPv4(""));
    // The address comes back in network byte order, hence the htonl.
    EXPECT_EQ(kit::TcpSocket::lookupIPv4("127.0.0.1"), htonl(INADDR_LOOPBACK));
    kit::TcpSocket s;
    EXPECT_EQ(s.connect("::1", 80), kit::TcpSocket::ConnectError::Lookup);
}

TEST(TcpSocket, ReceiveTimeoutEndsARead) {
    Listener l;
    kit::TcpSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", l.port), kit::TcpSocket::ConnectError::None);
    const int peer = l.accept();
    // The peer stays open and sends nothing, so only the timeout can end the read. Its -1 keeps it
    // apart from the 0 of a closed connection.
    ASSERT_TRUE(s.setReceiveTimeout(20));
    char b[4];
    EXPECT_EQ(s.read(b, sizeof b), -1);
    ::close(peer);
}

}  // namespace
