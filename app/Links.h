#pragma once
// Links from other programs ("lirvopad LINK"): the first player on a data root opens the link
// given on its command line after launch and listens on a socket in that data root; a later
// "lirvopad LINK" on the same data root hands its link over that socket and exits.
//
// The socket ("lirvopad.links", mode 0600) and its lock file ("lirvopad.links.lock", held while
// one player listens) live in the data root; only processes of the same user are heard or
// answered.
//
// Threads: LinkListener belongs to the main thread (its descriptors are watched by the main run
// loop, and links are opened there). handOverLink blocks its caller for at most its time-out and
// touches no shared state.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"

namespace lirvo::app {

// The longest link handed over or heard: a song's payload is a few hundred bytes.
inline constexpr size_t kMaxLinkBytes = 64 * 1024;

std::string linkSocketPath(const std::string& home);

enum class HandOver {
    Taken,       // the running player took the link
    NotTaken,    // the running player read the link and did not take it (not one of its links)
    NoInstance,  // no player listens on this data root
    Failed,      // a player listens but did not answer in time, or the link is too long
};
// Hands the link to the player listening on the data root; waits at most `realTimeout` real
// seconds for its answer.
HandOver handOverLink(const std::string& home, const std::string& link, double realTimeout = 5.0);

class LinkListener : public std::enable_shared_from_this<LinkListener> {
public:
    using Opener = std::function<bool(const std::string& link)>;
    // Listens on the data root's socket; nullptr (after a line on stderr) when another player
    // already listens there or the socket cannot be made. `open` answers whether it took a link.
    static std::shared_ptr<LinkListener> listen(const std::string& home, Opener open);
    ~LinkListener();
    LinkListener(const LinkListener&) = delete;
    LinkListener& operator=(const LinkListener&) = delete;

    // At most this many hand-overs are read at once; one more drops the oldest.
    static constexpr size_t kMaxConnections = 8;

private:
    struct Connection {
        int fd = -1;
        int watch = 0;
        std::string link;
    };
    LinkListener(std::string home, Opener open) : home_(std::move(home)), open_(std::move(open)) {}
    bool start();
    void accept();
    void read(int fd);
    void drop(int fd);

    std::string home_;
    Opener open_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int listenWatch_ = 0;
    std::vector<Connection> connections_;
};

// What a launched player does with links: the command line's link is opened on the next turn of
// the main loop, and later ones arrive through the listener (nullptr when another player
// listens). Opening goes through kit::Application, so the application delegate receives them.
std::shared_ptr<LinkListener> startLinks(const Options& options, const std::string& home);

}  // namespace lirvo::app
