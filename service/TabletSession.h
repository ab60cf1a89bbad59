#pragma once
// The tablet session request "/fcgi-bin/getsession": a POST of the device's facts (the tablet
// form with `sid`, the phone form without) answered with 5 head bytes and a gzip XML document:
// `session/{uid,sid}` and `copyright/{down128,limitmsg}` (the notice as Base64 of UTF-8). The
// request's `eno` must be the service's tablet client value, else 403. Every request, with its
// "host" header, stays in the service's request log. Switches, given as the object "getsession"
// of "/xml/switches":
//   {"down128": 0|1|2, "repeat_down128": true, "notice": "given"|"missing"|"empty"|"invalid",
//    "short_reply": true, "broken_body": true, "server_error": true, "no_reply": true}
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace lirvo::service {

class Service;

inline constexpr const char* kTabletSessionPath = "/fcgi-bin/getsession";
// The notice the service gives about download limits.
inline constexpr const char* kTabletLimitMessage = "下载服务仅对登录用户开放。";

struct TabletSwitches {
    enum class Notice { Given, Missing, Empty, Invalid };
    int down128 = 1;
    bool repeatDown128 = false;  // two down128 elements
    Notice notice = Notice::Given;
    bool shortReply = false;   // a reply of 5 bytes
    bool brokenBody = false;   // the head, then bytes that do not inflate
    bool serverError = false;  // HTTP 500 with a body
    bool noReply = false;      // the connection closes without an answer
};

class TabletSession {
public:
    // Adds the route to the service and its switches to the service's "/xml/switches".
    static std::shared_ptr<TabletSession> install(Service& service);
    static std::shared_ptr<TabletSession> of(const Service& service);

    void setSwitches(const TabletSwitches& s);
    TabletSwitches switches() const;
    // The client value the requests must carry (32 upper-case hexadecimal digits).
    void setClientIdentification(std::string value);
    std::string clientIdentification() const;

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void takeSwitches(const nlohmann::json& all);
    std::string replyXml(const std::string& uid, const std::string& sid);

    mutable std::mutex mutex_;
    TabletSwitches switches_;
    std::string clientIdentification_ = "C4E19B07A2D853F6E0B7194C6D2A8F35";
    uint64_t nextSession_ = 1;
};

}  // namespace lirvo::service
