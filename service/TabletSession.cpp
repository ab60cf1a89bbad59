/*
 * Answers a POST on the session path with a framed XML reply holding a uid and a sid, or with one
 * of the faults picked by the switches. install() ties the route to a shared session and registers
 * it by Service, so of() can find it again. Switches come in through the XML protocol's hook;
 * requests copy them under mutex_, which also guards the client value and the session counter.
 * handle() tests the two connection and server faults first, then the client value, and only then
 * fills in missing ids and builds the reply.
 */
#include "service/TabletSession.h"

#include <httplib.h>
#include <tinyxml2.h>

#include <cstdio>
#include <map>

#include "service/Service.h"
#include "service/XmlProtocol.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

std::mutex gRegistryMutex;
// The map is allocated once and never freed, so it still exists for calls made during static
// destruction. Callers hold gRegistryMutex.
std::map<const Service*, std::weak_ptr<TabletSession>>& registry() {
    static auto* r = new std::map<const Service*, std::weak_ptr<TabletSession>>();
    return *r;
}

// An unknown name falls back to Given, the same as the default.
TabletSwitches::Notice noticeNamed(const std::string& name) {
    if (name == "missing") return TabletSwitches::Notice::Missing;
    if (name == "empty") return TabletSwitches::Notice::Empty;
    if (name == "invalid") return TabletSwitches::Notice::Invalid;
    return TabletSwitches::Notice::Given;
}

}  // namespace

std::shared_ptr<TabletSession> TabletSession::install(Service& service) {
    auto session = std::make_shared<TabletSession>();
    service.addRoute("POST", kTabletSessionPath, [session](const httplib::Request& req, httplib::Response& res) {
        session->handle(req, res);
    });
    // The route's lambda owns the session. The hook holds it weakly, so it does nothing once the
    // session is gone.
    std::weak_ptr<TabletSession> weak = session;
    if (auto xml = XmlProtocol::of(service))
        xml->addSwitchesHook([weak](const nlohmann::json& all) {
            if (auto s = weak.lock()) s->takeSwitches(all);
        });
    std::lock_guard lock(gRegistryMutex);
    registry()[&service] = session;
    return session;
}

std::shared_ptr<TabletSession> TabletSession::of(const Service& service) {
    std::lock_guard lock(gRegistryMutex);
    auto it = registry().find(&service);
    // An entry whose session has been destroyed gives null as well, because lock() on an expired
    // pointer does.
    return it == registry().end() ? nullptr : it->second.lock();
}

void TabletSession::setSwitches(const TabletSwitches& s) {
    std::lock_guard lock(mutex_);
    switches_ = s;
}

TabletSwitches TabletSession::switches() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

void TabletSession::setClientIdentification(std::string value) {
    std::lock_guard lock(mutex_);
    clientIdentification_ = std::move(value);
}

std::string TabletSession::clientIdentification() const {
    std::lock_guard lock(mutex_);
    return clientIdentification_;
}

void TabletSession::takeSwitches(const nlohmann::json& all) {
    // Starting from the defaults means a post without "getsession", or without one of its keys,
    // resets those switches rather than keeping their earlier values.
    TabletSwitches s;
    auto it = all.find("getsession");
    if (it != all.end() && it->is_object()) {
        const auto& j = *it;
        s.down128 = j.value("down128", 1);
        s.repeatDown128 = j.value("repeat_down128", false);
        s.notice = noticeNamed(j.value("notice", std::string("given")));
        s.shortReply = j.value("short_reply", false);
        s.brokenBody = j.value("broken_body", false);
        s.serverError = j.value("server_error", false);
        s.noReply = j.value("no_reply", false);
    }
    setSwitches(s);
}

std::string TabletSession::replyXml(const std::string& uid, const std::string& sid) {
    const TabletSwitches s = switches();
    std::string down = el("down128", std::to_string(s.down128));
    if (s.repeatDown128) down += el("down128", std::to_string(s.down128));
    std::string notice;
    switch (s.notice) {
        case TabletSwitches::Notice::Given: notice = el("limitmsg", base64(kTabletLimitMessage)); break;
        case TabletSwitches::Notice::Empty: notice = el("limitmsg", ""); break;
        // Bytes that are no UTF-8 text once decoded.
        case TabletSwitches::Notice::Invalid: notice = el("limitmsg", base64("\xff\xfe\xfd")); break;
        // No element at all, unlike Empty, which sends one without text.
        case TabletSwitches::Notice::Missing: break;
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" +
           el("body", el("session", el("uid", escape(uid)) + el("sid", escape(sid))) + el("copyright", down + notice)) +
           "</root>";
}

void TabletSession::handle(const httplib::Request& req, httplib::Response& res) {
    const TabletSwitches s = switches();
    if (s.noReply) {
        // Closing without a head: the client sees the connection drop.
        res.status = 500;
        res.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (s.serverError) {
        res.status = 500;
        res.set_content("the session service is down\n", "text/plain");
        return;
    }
    tinyxml2::XMLDocument doc;
    doc.Parse(req.body.data(), req.body.size());
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (requestText(root, "eno") != clientIdentification()) {
        res.status = 403;
        res.set_content("unknown client\n", "text/plain");
        return;
    }
    std::string uid = requestText(root, "uid");
    std::string sid = requestText(root, "sid");
    uint64_t n;
    {
        // Requests run on several threads, so the number is taken under the lock. It is used up
        // even when the request brings both ids.
        std::lock_guard lock(mutex_);
        n = nextSession_++;
    }
    // The first request has n = 1, so without a uid it gets "P200001".
    if (uid.empty()) uid = "P" + std::to_string(200000 + n);
    if (sid.empty()) {
        char text[32];
        // n = 1 gives "T85EBCA77" and n = 2 gives "T10BD794EE". A 64-bit value has at most 16
        // hexadecimal digits, so the buffer is large enough.
        std::snprintf(text, sizeof text, "T%08llX", static_cast<unsigned long long>(n * 2246822519ULL));
        sid = text;
    }
    std::string reply = frame(replyXml(uid, sid));
    // Leaves only the head. The loop below then finds nothing to change, so this switch wins over
    // brokenBody.
    if (s.shortReply) reply.resize(5);
    // The five head bytes stay intact, so the fault shows up only when the client unpacks the
    // body.
    if (s.brokenBody)
        for (size_t i = 5; i < reply.size(); ++i) reply[i] = static_cast<char>(reply[i] ^ 0x5A);
    res.set_content(reply, "application/octet-stream");
}

}  // namespace lirvo::service
