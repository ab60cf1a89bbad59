#pragma once
// The XML request protocol of the service's root address: the session request (cid 100) and the
// list requests (cid 102 charts, hot singers and a singer's songs; 123 radio channels; 124 a
// channel's songs; 118 hot words; the catalogue requests of CatalogueReplies.h), answered from the
// demo catalogue in the reply frame ("@", the XML length as a big-endian 32-bit number, then a
// gzip stream). Switches make it refuse the client's region, leave out the session id, answer
// empty or shortened lists or a broken frame. The account and dedication requests (cid 113 and 125) are
// answered by the AccountDesk.
// Threads: the service's handler threads answer requests at once; the lock guards the switches,
// their hooks and the catalogue loaded on first use, and no hook runs while it is held.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service/AccountReplies.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace lirvo::service {

class Service;

struct XmlSwitches {
    bool forbidden = false;    // the session id is "FORBIDDEN"
    bool noSid = false;        // the session reply carries no session id
    bool emptyLists = false;   // every list reply has no items
    bool brokenFrame = false;  // every reply is a frame that does not unwrap
    int listLimit = -1;        // the plain list replies hold at most this many rows (-1: all)
    int hotWords = 0;          // the hot words answer this many words ("hot_words"); 0: the catalogue's
    AccountSwitches accounts = {};  // the login's and the dedications' answer codes
};

class XmlProtocol {
public:
    // Adds the protocol's routes to the service ("/" and the switch endpoint "/xml/switches",
    // which takes a JSON object of the switches' names).
    static std::shared_ptr<XmlProtocol> install(Service& service);
    // The protocol installed on that service (null when none or when the service is gone).
    static std::shared_ptr<XmlProtocol> of(const Service& service);

    XmlProtocol(std::string dataDir, std::function<int()> port);

    void setSwitches(const XmlSwitches& s);
    XmlSwitches switches() const;
    // Called with the whole switch object on every "/xml/switches", so that other routes of the
    // service take their own switches from it.
    void addSwitchesHook(std::function<void(const nlohmann::json&)> hook);

    // The demo catalogue (loaded on first use; unchanged afterwards).
    const nlohmann::json& catalogue();
    // The reply bytes for one request body.
    std::string answer(const std::string& requestBody);

    // The chart sizes by (gt, gl), in message order; one is over 100 rows and one is empty.
    static int chartLength(int gt, int gl);
    // Three pages of 60 hot singers are shown; the list holds more.
    static constexpr int kHotSingerCount = 200;
    // The hot singer rows with many songs (more than one page of a dialog), with none, and with a
    // picture key that finds no picture.
    static constexpr int kManySongsSinger = 0;
    static constexpr int kManySongsCount = 35;
    static constexpr int kNoSongsSinger = 12;
    static constexpr int kNoPictureSinger = 7;

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void handleSwitches(const httplib::Request& req, httplib::Response& res);
    std::string sessionReply(const std::string& uid);
    std::string listReply(int cid, int gt, const std::string& gl, int sin, int ein, bool ranged);
    std::string songItem(const nlohmann::json& song, const std::string& id, int gt);

    std::string dataDir_;
    std::function<int()> port_;
    mutable std::mutex mutex_;
    XmlSwitches switches_;
    std::vector<std::function<void(const nlohmann::json&)>> switchesHooks_;
    nlohmann::json catalogue_;
    bool loaded_ = false;
    std::atomic<uint64_t> nextSession_{1};
    std::atomic<uint64_t> nextUser_{1};
    std::unique_ptr<AccountDesk> accounts_;
};

}  // namespace lirvo::service
