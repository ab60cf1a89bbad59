#pragma once
// The account and dedication requests of the XML protocol, answered from the demo catalogue's
// accounts:
//   cid 113 (`favor`): reqtype 1 or 2 log in (the password is compared as its digest; each
//     login hands out a fresh `auth` and credential), 4 the account's server lists and 3 the
//     songs of one list (both only with the account's current `auth`), 6 log out. A login
//     through the region lock (session id "FORBIDDEN") is answered with a fresh session id.
//   cid 127 (`super`, req 4): the key of one high-quality download of one song, for an account
//     that is logged in; each login has kKeysPerAccount keys. The song's high-quality file is
//     served only with a key handed out for that song (acceptsKey).
//   cid 125 (`o`): the dedication requests 1 to 8 and 10 (only with the account's current
//     credential): dedicating a song, new dedications, the history, buddy groups, a group's
//     buddies, recent buddies, dedications left and deleting a history entry.
// Switches force the login's or the dedications' answer code, or empty the songs of every list.
//
// Threads: the service's request threads call the replies at once; `mutex_` guards the logins,
// the history and the counters. Nothing is called out while holding it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace lirvo::service {

inline constexpr int kFavorCid = 113;
inline constexpr int kOrderSongCid = 125;
inline constexpr int kDownloadKeyCid = 127;

struct AccountSwitches {
    std::optional<int> loginRet = std::nullopt;  // the answer code of every login (101 adds a picture and a key)
    bool loginKeepsLock = false;   // a login through the region lock is answered "FORBIDDEN"
    std::optional<int> orderRet = std::nullopt;  // the answer code of every dedication request
    bool keyNoLtk = false;                       // a download-key answer leaves out its key
    std::optional<int> keyLeft = std::nullopt;   // the count of keys left every answer gives
    bool listSongsEmpty = false;                 // the songs of a server list (reqtype 3) come without songs
};

class AccountDesk {
public:
    AccountDesk(std::function<const nlohmann::json&()> catalogue, std::function<int()> port, std::string dataDir);

    // The XML texts of the replies (not yet framed).
    std::string favorReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches);
    std::string orderSongReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches);
    std::string downloadKeyReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches);
    // Whether the key was handed out for that song id.
    bool acceptsKey(const std::string& songId, const std::string& key);

    static constexpr int kKeysPerAccount = 5;

    // The standard server lists of an account without lists of its own; one of them has id "0"
    // and gives no row.
    static constexpr int kListCount = 3;

private:
    struct Login {
        std::string auth;
        std::string credential;
    };
    struct Dedication {
        std::string id;
        std::string from, to;  // account numbers
        size_t song = 0;       // index into the catalogue's songs
        std::string message;
        std::string date;
        bool seen = false;     // the receiver has looked at the history since
        bool hiddenFrom = false, hiddenTo = false;  // deleted by one side
    };
    struct Buddy {
        std::string kivo, name, face;
        int gender = 0;
    };

    const nlohmann::json* account(const std::string& kivo) const;
    std::string base() const;
    std::string fresh(const char* prefix);
    struct ServerList {
        std::string id;
        std::string name;
        int songs = 0;
        bool withRemoved = false;  // every fourth entry is one the account removed
    };
    // The account's own lists ("lists" in the catalogue), else the standard ones.
    static std::vector<ServerList> listsOf(const nlohmann::json& account, size_t index);
    // The `d` elements of the account's lists (only `onlyId`'s when given), with their songs when
    // asked (none with `noSongs`).
    std::string folders(const std::string& kivo, bool withSongs, const std::string& onlyId, bool noSongs);
    std::vector<Buddy> group(int gid) const;
    std::optional<Buddy> buddyOf(const std::string& kivo, const std::string& other) const;
    std::string buddyItem(const Buddy& b) const;
    std::string historyItem(const Dedication& d, const std::string& viewer) const;
    void seedHistory();
    std::string orderBody(const tinyxml2::XMLElement* o, const std::string& kivo, int req);

    std::function<const nlohmann::json&()> catalogue_;
    std::function<int()> port_;
    std::string dataDir_;
    std::mutex mutex_;
    std::map<std::string, Login> logins_;
    std::map<std::string, int> left_;  // dedications left this month, per account
    std::map<std::string, int> keysGiven_;          // download keys handed out since the login, per account
    std::map<std::string, std::string> keys_;       // key -> song id
    std::vector<Dedication> history_;  // oldest first
    bool seeded_ = false;
    uint64_t counter_ = 1;
};

}  // namespace lirvo::service
