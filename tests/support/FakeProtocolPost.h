#pragma once
// Replaces the protocol server for unit tests of the session and the request actions: every
// POST is recorded, and the test answers it when it chooses (a reply body, no response object,
// a failure, a drop by the request layer). A post the client cancelled can no longer be answered.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ProtocolPost.h"

namespace testsupport {

class FakeProtocolServer {
public:
    struct Post : ProtocolPost {
        std::string url;
        std::string body;
        ProtocolPostHandlers handlers;
        bool cancelled = false;
        bool answered = false;
        void cancel() override { cancelled = true; }
        bool open() const { return !cancelled && !answered; }
        // Each answers only an open post; they report whether it was open.
        bool reply(const std::string& bytes);
        bool replyWithoutResponse();
        bool fail();
        bool dropByLayer();
    };

    // Installs itself as the sender; the destructor restores the request layer.
    FakeProtocolServer();
    ~FakeProtocolServer();
    FakeProtocolServer(const FakeProtocolServer&) = delete;
    FakeProtocolServer& operator=(const FakeProtocolServer&) = delete;

    const std::vector<std::shared_ptr<Post>>& posts() const { return posts_; }
    size_t count() const { return posts_.size(); }
    std::shared_ptr<Post> last() const { return posts_.empty() ? nullptr : posts_.back(); }

    // Reply frames of the session and the list replies.
    static std::string sessionReply(const std::optional<std::string>& sid, const std::string& uid = "u-1001",
                                    const std::string& pds = "127.0.0.1:9");
    // `types` gives one item per entry; item i has gl "id<i>" and info1 "Song <i>".
    static std::string listReply(const std::vector<int>& types, int sin, int ein, int sum);

private:
    std::vector<std::shared_ptr<Post>> posts_;
};

}  // namespace testsupport
