/*
 * Adds the report routes to a service and holds the switches that alter their answers. Each route
 * parses the posted document, checks its cid and either refuses with 400 or sends a framed answer;
 * the statistics route unpacks gzip first, and the lyric route borrows the XML protocol's
 * catalogue. The switches arrive through a hook of the XML protocol or by a direct call, and a
 * mutex guards them because handlers read them on other threads. A process-wide registry finds the
 * object that belongs to a service.
 */
#include "service/Reports.h"

#include <httplib.h>
#include <tinyxml2.h>

#include <map>

#include "service/LyricReply.h"
#include "service/Service.h"
#include "service/XmlProtocol.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

std::mutex gRegistryMutex;
std::map<const Service*, std::weak_ptr<Reports>>& registry() {
    // Allocated once and not deleted, so the map can still be used while other static objects are
    // being destroyed. Its weak pointers don't keep a Reports alive.
    static auto* r = new std::map<const Service*, std::weak_ptr<Reports>>();
    return *r;
}

const std::string kOkDocument = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body><ret>0</ret></body></root>";

// The request document's root, when it is one and carries the cid.
const tinyxml2::XMLElement* requestRoot(tinyxml2::XMLDocument& doc, const std::string& text, int cid) {
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return nullptr;
    const auto* root = doc.RootElement();
    // The cid is compared as text, so "0269" is not 269. The root returned belongs to `doc`, which
    // must outlive its use.
    if (!root || requestText(root, "cid") != std::to_string(cid)) return nullptr;
    return root;
}

void answer(httplib::Response& res, const std::string& bytes) {
    res.status = 200;
    res.set_content(bytes, "application/octet-stream");
}

void refuse(httplib::Response& res) {
    res.status = 400;
    res.set_content("bad request\n", "text/plain");
}

std::string actDataReply(const ReportSwitches& s) {
    std::string text;
    switch (s.actData) {
        case ReportSwitches::ActData::Code: text = nlohmann::json{{"code", s.actDataCode}, {"msg", "ok"}}.dump(); break;
        case ReportSwitches::ActData::NoCode: text = nlohmann::json{{"msg", "ok"}}.dump(); break;
        // The text stays empty but is still framed below, so the client gets an answer without
        // JSON rather than a failed request.
        case ReportSwitches::ActData::Empty: break;
        case ReportSwitches::ActData::BrokenJson: text = "{\"code\": 0,"; break;
    }
    return frame(text);
}

}  // namespace

// Must run after XmlProtocol::install on the same service: the hook is added only if the protocol
// is found at that moment. Without it the switches can be changed only through setSwitches.
std::shared_ptr<Reports> Reports::install(Service& service) {
    auto reports = std::make_shared<Reports>();
    std::weak_ptr<Reports> weak = reports;
    Service* svc = &service;
    // The routes keep the switches alive as long as the service.
    service.addRoute("POST", kActDataPath, [reports](const httplib::Request& req, httplib::Response& res) {
        tinyxml2::XMLDocument doc;
        if (!requestRoot(doc, req.body, 269)) return refuse(res);
        answer(res, actDataReply(reports->switches()));
    });
    service.addRoute("POST", kErrorMonitorPath, [](const httplib::Request& req, httplib::Response& res) {
        tinyxml2::XMLDocument doc;
        if (!requestRoot(doc, req.body, 256)) return refuse(res);
        answer(res, frame(kOkDocument));
    });
    service.addRoute("POST", kStatCollectPath, [](const httplib::Request& req, httplib::Response& res) {
        auto text = statDocument(req.body);
        tinyxml2::XMLDocument doc;
        // `text` is tested before it is dereferenced; a body that doesn't unpack is refused like a
        // wrong document.
        if (!text || !requestRoot(doc, *text, 228)) return refuse(res);
        answer(res, frame(kOkDocument));
    });
    service.addRoute("POST", kReportLyricPath, [reports, svc](const httplib::Request& req, httplib::Response& res) {
        // The protocol is looked up for each request, and the shared pointer keeps it alive until
        // the reply is built.
        auto xml = XmlProtocol::of(*svc);
        tinyxml2::XMLDocument doc;
        const auto* root = requestRoot(doc, req.body, kLyricCid);
        if (!xml || !root) return refuse(res);
        std::string reply = lyricReply(root, xml->catalogue(), svc->dataDir());
        if (reports->switches().lyricTwice) {
            const size_t from = reply.find("<item>"), to = reply.find("</item>");
            if (from != std::string::npos && to != std::string::npos) {
                // 7 is the length of "</item>". In "<body><item>A</item></body>" `from` is 6 and
                // `to` is 13, so 14 characters are copied and put in again at position 20, right
                // behind the first item. A reply without items stays as it is.
                const std::string item = reply.substr(from, to + 7 - from);
                reply.insert(to + 7, item);
            }
        }
        answer(res, frame(reply));
    });
    // The hook holds a weak pointer, so it doesn't prolong the life of the Reports and does
    // nothing once that is gone.
    if (auto xml = XmlProtocol::of(service))
        xml->addSwitchesHook([weak](const nlohmann::json& all) {
            if (auto s = weak.lock()) s->takeSwitches(all);
        });
    std::lock_guard lock(gRegistryMutex);
    // Assignment replaces an entry left by an earlier service at the same address.
    registry()[&service] = reports;
    return reports;
}

std::shared_ptr<Reports> Reports::of(const Service& service) {
    std::lock_guard lock(gRegistryMutex);
    auto it = registry().find(&service);
    // Null for a service that had no install, and also when the Reports has gone but its entry
    // remains.
    return it == registry().end() ? nullptr : it->second.lock();
}

void Reports::setSwitches(const ReportSwitches& s) {
    std::lock_guard lock(mutex_);
    switches_ = s;
}

// Returns a copy, so a handler works on one consistent set even if the switches change meanwhile.
ReportSwitches Reports::switches() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

// kMaxReportText is passed as the bound for the unpacked text, since a small gzip body can grow
// far beyond its own size.
std::optional<std::string> Reports::statDocument(const std::string& body) { return gunzip(body, kMaxReportText); }

void Reports::takeSwitches(const nlohmann::json& all) {
    // Starts from the defaults, so a switches document without "reports", or with a key left out,
    // resets what an earlier one had set. An unknown "actdata" word means Code.
    ReportSwitches s;
    auto it = all.find("reports");
    if (it != all.end() && it->is_object()) {
        const std::string actData = it->value("actdata", std::string("code"));
        if (actData == "no_code") s.actData = ReportSwitches::ActData::NoCode;
        else if (actData == "empty") s.actData = ReportSwitches::ActData::Empty;
        else if (actData == "broken_json") s.actData = ReportSwitches::ActData::BrokenJson;
        s.actDataCode = it->value("actdata_code", 0);
        s.lyricTwice = it->value("lyric_twice", false);
    }
    setSwitches(s);
}

}  // namespace lirvo::service
