/*
 * Passes a link from one process to another over a Unix stream socket in the data root. The sender
 * connects, checks whose process answers, writes the link, closes its writing half and waits for a
 * one-byte answer. The listener takes a lock file, prepares its socket in a private folder and
 * renames it into place; from then on the main run loop calls it for new connections and arriving
 * bytes. The end of the stream is what marks a link as complete, so it is opened and answered only
 * then.
 */
#include "app/Links.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kit/core/Application.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"

namespace lirvo::app {
namespace {

constexpr const char* kSocketName = "lirvopad.links";
constexpr const char* kLockName = "lirvopad.links.lock";

// Sole owner of one descriptor, with -1 for none. Copying is off because two owners would close
// the same number twice, the second time perhaps hitting a descriptor opened since.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The address of a name inside a folder. It goes through the folder's descriptor under /proc,
// so a data root of any path length fits in a socket address.
struct SocketAddress {
    // Must stay open for as long as the address is used, since the path in `addr` names this
    // descriptor by its number.
    Fd folder;
    sockaddr_un addr{};
    socklen_t length = 0;
};

bool socketAddress(const std::string& dir, const std::string& name, SocketAddress& out) {
    out.folder.reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (out.folder.get() < 0) return false;
    // With the folder on descriptor 5, "lirvopad.links" becomes "/proc/self/fd/5/lirvopad.links",
    // 30 characters however deep the folder lies.
    const std::string path = "/proc/self/fd/" + std::to_string(out.folder.get()) + "/" + name;
    // A path that exactly fills the field is refused too, as the terminating zero needs a byte.
    if (path.size() >= sizeof out.addr.sun_path) return false;
    out.addr.sun_family = AF_UNIX;
    std::memcpy(out.addr.sun_path, path.c_str(), path.size() + 1);
    out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// Whether the process at the other end of a connected socket is this user's.
bool peerIsThisUser(int fd) {
    // The kernel supplies these credentials, not the peer itself. A failed query counts as another
    // user.
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Milliseconds left before a real-time deadline, at least 0.
int msLeft(std::chrono::steady_clock::time_point deadline) {
    // Once the deadline has passed this gives 0, which makes poll look once and return without
    // blocking; a negative number would make it wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// True means only that poll reported something, which may be an error or a hang-up; the caller's
// next send or recv finds out which. After a signal the wait resumes with the time left, not the
// full time.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

std::string linkSocketPath(const std::string& home) { return kit::Files::join(home, kSocketName); }

HandOver handOverLink(const std::string& home, const std::string& link, double realTimeout) {
    if (link.size() > kMaxLinkBytes) return HandOver::Failed;
    // One deadline covers waiting to send and waiting for the answer together: 5.0 seconds becomes
    // 5000 ms from here.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(realTimeout * 1000));
    SocketAddress address;
    if (!socketAddress(home, kSocketName, address)) return HandOver::NoInstance;
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sock.get() < 0) return HandOver::Failed;
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) != 0) {
        // No socket, or one left behind by a player that has ended.
        if (errno == ENOENT || errno == ECONNREFUSED) return HandOver::NoInstance;
        // This includes EAGAIN, which a non-blocking connect gives when the listener's queue is
        // full: a player is there, so NoInstance would be wrong.
        return HandOver::Failed;
    }
    // Checked before the first byte is sent, so another user's process never receives the link.
    if (!peerIsThisUser(sock.get())) return HandOver::Failed;

    // A send may take only part of the link, so each round goes on from what was sent. An empty
    // link skips the loop and arrives as a bare end of stream. MSG_NOSIGNAL turns a closed
    // connection into an error instead of a signal that would end the process.
    for (size_t sent = 0; sent < link.size();) {
        const ssize_t n = ::send(sock.get(), link.data() + sent, link.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && waitFor(sock.get(), POLLOUT, deadline)) {
            continue;
        } else {
            return HandOver::Failed;
        }
    }
    ::shutdown(sock.get(), SHUT_WR);

    // The answer: "1" taken, "0" not taken, then the end of the stream.
    std::string answer;
    // The listener answers only after it has seen the end of the stream, so the writing half has
    // to be shut down before this loop, or both sides would wait for each other.
    for (;;) {
        char buffer[16];
        const ssize_t n = ::recv(sock.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<size_t>(n));
            if (answer.size() > 1) return HandOver::Failed;
        } else if (n == 0) {
            break;
        } else if (errno == EINTR || (errno == EAGAIN && waitFor(sock.get(), POLLIN, deadline))) {
            continue;
        } else {
            return HandOver::Failed;
        }
    }
    if (answer == "1") return HandOver::Taken;
    if (answer == "0") return HandOver::NotTaken;
    // Reached when the stream ended without an answer, as when the listener dropped the
    // connection, or when the single byte was neither digit.
    return HandOver::Failed;
}

std::shared_ptr<LinkListener> LinkListener::listen(const std::string& home, Opener open) {
    // The object has to belong to a shared_ptr before start() runs, because start() takes a weak
    // pointer to it. If start() fails, the destructor releases whatever was already opened.
    std::shared_ptr<LinkListener> listener(new LinkListener(home, std::move(open)));
    if (!listener->start()) return nullptr;
    return listener;
}

bool LinkListener::start() {
    // One listener per data root: the lock is held for the listener's life and is let go by the
    // system when the process ends, so a socket left behind is simply replaced.
    lockFd_ = ::open(kit::Files::join(home_, kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        std::fprintf(stderr, "lirvopad: links from other programs are not heard: %s\n", std::strerror(errno));
        return false;
    }
    // LOCK_NB makes a second player give up at once instead of hanging until the first one ends.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "lirvopad: another player on this data folder hears links from other programs\n");
        return false;
    }

    // The socket is made in a folder only this user may enter, narrowed to 0600 there, then
    // renamed into place: at no moment can another user connect to it.
    std::string staging = kit::Files::join(home_, ".lirvopad-links-XXXXXX");
    // mkdtemp replaces the X's in place, so `staging` holds the real folder name afterwards.
    if (!::mkdtemp(staging.data())) {
        std::fprintf(stderr, "lirvopad: links from other programs are not heard: %s\n", std::strerror(errno));
        return false;
    }
    const std::string staged = kit::Files::join(staging, "s");
    bool ok = false;
    {
        SocketAddress address;
        Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        // The order matters: the socket is narrowed and already listening before the rename gives
        // it its public name, so whoever finds that name can connect. The rename also replaces a
        // leftover socket in one step. The first failure skips the rest.
        ok = sock.get() >= 0 && socketAddress(staging, "s", address) &&
             ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0 &&
             ::chmod(staged.c_str(), 0600) == 0 && ::listen(sock.get(), static_cast<int>(kMaxConnections)) == 0 &&
             ::rename(staged.c_str(), linkSocketPath(home_).c_str()) == 0;
        // Takes the descriptor out of `sock`, which would otherwise close it at the end of this
        // block.
        if (ok) listenFd_ = sock.release();
    }
    // Saved before the clean-up calls, which can overwrite errno; after a successful rename, for
    // one, the unlink finds nothing to remove.
    const int error = errno;
    ::unlink(staged.c_str());
    ::rmdir(staging.c_str());
    if (!ok) {
        std::fprintf(stderr, "lirvopad: links from other programs are not heard: %s\n", std::strerror(error));
        return false;
    }
    // The watch holds a weak pointer, so it neither keeps the listener alive nor calls into one
    // that is gone.
    std::weak_ptr<LinkListener> weak = weak_from_this();
    listenWatch_ = kit::RunLoop::main().addWatch(listenFd_, POLLIN, [weak](short) {
        if (auto me = weak.lock()) me->accept();
    });
    return true;
}

LinkListener::~LinkListener() {
    auto& loop = kit::RunLoop::main();
    for (auto& c : connections_) {
        // The watch goes before the descriptor is closed, as the system may give the same number
        // to the next file opened.
        loop.removeWatch(c.watch);
        ::close(c.fd);
    }
    // A listener that never got its socket skips this, so one refused by the lock does not delete
    // the running player's socket.
    if (listenFd_ >= 0) {
        loop.removeWatch(listenWatch_);
        ::close(listenFd_);
        // The lock is still held: the name is this listener's.
        ::unlink(linkSocketPath(home_).c_str());
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Takes every connection waiting at this wake-up and returns when accept4 has no more or fails.
void LinkListener::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // New connections are appended, so the front is the oldest. With 8 open, a ninth pushes it
        // out, and its sender sees the stream end without an answer and reports Failed.
        if (connections_.size() >= kMaxConnections) drop(connections_.front().fd);
        std::weak_ptr<LinkListener> weak = weak_from_this();
        const int watch = kit::RunLoop::main().addWatch(fd, POLLIN, [weak, fd](short) {
            if (auto me = weak.lock()) me->read(fd);
        });
        connections_.push_back({fd, watch, {}});
    }
}

// Runs once per wake-up and adds to the text gathered so far, since a link may arrive in several
// pieces. It goes on to open the link only when recv answers 0, the end of the stream.
void LinkListener::read(int fd) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection& c) { return c.fd == fd; });
    if (it == connections_.end()) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            it->link.append(buffer, static_cast<size_t>(n));
            // Checked after each piece, so a sender cannot make the text grow without limit. A
            // link of exactly 65536 bytes still passes; one byte more drops the connection
            // unanswered.
            if (it->link.size() > kMaxLinkBytes) return drop(fd);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing more for now: the connection stays, and the next wake-up continues with it.
        if (n < 0 && errno == EAGAIN) return;
        if (n < 0) return drop(fd);
        break;
    }
    // The whole link has arrived: open it, answer, and let the connection go.
    const std::string link = std::move(it->link);
    // The iterator is not used from here on. The opener runs outside code, and if that changed the
    // connections the iterator could be invalid; drop() searches again by descriptor.
    const bool taken = open_ && open_(link);
    const char answer = taken ? '1' : '0';
    if (::send(fd, &answer, 1, MSG_NOSIGNAL) != 1) {
        // The other side gave up waiting; the link was opened all the same.
    }
    drop(fd);
}

// Invalidates iterators into the connections, so callers must not use theirs afterwards. An
// unknown descriptor is ignored.
void LinkListener::drop(int fd) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection& c) { return c.fd == fd; });
    if (it == connections_.end()) return;
    kit::RunLoop::main().removeWatch(it->watch);
    ::close(it->fd);
    connections_.erase(it);
}

std::shared_ptr<LinkListener> startLinks(const Options& options, const std::string& home) {
    auto open = [](const std::string& link) { return kit::Application::shared().deliverURL(link); };
    // Posted whether or not listening succeeds below, so a player refused by the lock still opens
    // its own link. The lambda keeps a copy, as it runs after this function has returned.
    if (!options.link.empty())
        kit::RunLoop::main().post([link = options.link] { kit::Application::shared().deliverURL(link); });
    return LinkListener::listen(home, open);
}

}  // namespace lirvo::app
