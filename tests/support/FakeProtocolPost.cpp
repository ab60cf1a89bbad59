/*
 * Stands in for the network under ProtocolPost and builds framed XML replies for it. The
 * constructor installs a sender that turns each request into a Post, kept in order and also handed
 * to the client, so the client's cancel and the test's answer act on the same object. An answer
 * runs the client's handler at once, on the caller's stack.
 */
#include "support/FakeProtocolPost.h"

#include "Utils/Parser/Base64.h"
#include "support/ReplyFrameBuilder.h"

namespace testsupport {

bool FakeProtocolServer::Post::reply(const std::string& bytes) {
    if (!open()) return false;
    // Marked before the handler runs, so a handler that tries to answer the same post again is
    // refused. The other three answers keep this order too.
    answered = true;
    if (handlers.finished) handlers.finished(bytes);
    return true;
}

bool FakeProtocolServer::Post::replyWithoutResponse() {
    if (!open()) return false;
    answered = true;
    if (handlers.finished) handlers.finished(std::nullopt);
    return true;
}

bool FakeProtocolServer::Post::fail() {
    if (!open()) return false;
    answered = true;
    if (handlers.failed) handlers.failed();
    return true;
}

bool FakeProtocolServer::Post::dropByLayer() {
    if (!open()) return false;
    answered = true;
    if (handlers.cancelled) handlers.cancelled();
    return true;
}

FakeProtocolServer::FakeProtocolServer() {
    // The sender captures this, so the server must outlive its use; the destructor takes the
    // sender out again.
    ProtocolPost::setSenderForTesting([this](const std::string& url, const std::string& body, ProtocolPostHandlers h) {
        auto p = std::make_shared<Post>();
        p->url = url;
        p->body = body;
        p->handlers = std::move(h);
        posts_.push_back(p);
        return p;
    });
}

FakeProtocolServer::~FakeProtocolServer() { ProtocolPost::setSenderForTesting(nullptr); }

std::string FakeProtocolServer::sessionReply(const std::optional<std::string>& sid, const std::string& uid,
                                             const std::string& pds) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body><session><uid>" + uid + "</uid>";
    // An absent sid leaves the element out entirely, while an empty string still writes an empty
    // element.
    if (sid) xml += "<sid>" + *sid + "</sid>";
    xml += "<pds>" + pds + "</pds></session></body></root>";
    return testframe::frame(xml);
}

std::string FakeProtocolServer::listReply(const std::vector<int>& types, int sin, int ein, int sum) {
    // The three numbers are written as given and not compared with the item count, so a test can
    // describe one page of a longer list.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><meta><sin>" + std::to_string(sin) +
                      "</sin><ein>" + std::to_string(ein) + "</ein><sum>" + std::to_string(sum) +
                      "</sum></meta><body>";
    // With types {3, 5} the second item has type 5, gl "id1", duration 101 and the Base64 form of
    // "Song 1".
    for (size_t i = 0; i < types.size(); ++i) {
        std::string n = std::to_string(i);
        xml += "<item><type>" + std::to_string(types[i]) + "</type><gl>id" + n + "</gl><info1>" +
               base64EncodeString("Song " + n) + "</info1><dur>" + std::to_string(100 + i) +
               "</dur><href3>http://127.0.0.1/music/" + n + ".mp3</href3><act>1</act></item>";
    }
    xml += "</body></root>";
    return testframe::frame(xml);
}

}  // namespace testsupport
