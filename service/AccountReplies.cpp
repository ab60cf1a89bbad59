/*
 * Builds the XML replies for account requests: logins and song lists, song dedications between
 * accounts, and keys for downloading songs. The public reply methods read the request, take the
 * mutex, change the state and wrap the result with document(); the other helpers take no lock
 * themselves. A login comes first, because dedications and download keys are refused while logins_
 * has no entry for the account. Songs, accounts and singers come from the catalogue callback,
 * while logins, history, quotas and keys live in the object. The switches passed with a request
 * force particular results.
 */
#include "service/AccountReplies.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "service/PictureReplies.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

using nlohmann::json;

// The session id that marks a region-locked client; favorReply compares the request's sid with it.
constexpr const char* kForbidden = "FORBIDDEN";
// These buddies have no catalogue account: group(2) makes them up with the ids 20001 to 20012.
constexpr int kMessengerBuddies = 12;
constexpr size_t kRecentBuddies = 10;

// Names of the lists given to an account whose catalogue entry has no "lists" array; the position
// also decides the id and song count in listsOf.
const char* const kListNames[AccountDesk::kListCount] = {"默认列表", "我喜欢", "Driving Mix"};
// Indexed by group id minus one, so the order must match the ids that group() understands. The
// third group has a name but no members.
const char* const kGroupNames[] = {"我的好友", "音乐伙伴", "陌生人"};

// Both arguments are finished XML and go in unchanged, so callers must escape or Base64-encode
// request and catalogue text first. An empty meta leaves the whole element out.
std::string document(const std::string& meta, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + (meta.empty() ? std::string() : el("meta", meta)) +
           el("body", body) + "</root>";
}

// The fallback covers only empty text. Text that does not start with a number gives 0 through
// atoi, whatever the fallback is.
int number(const std::string& text, int fallback) { return text.empty() ? fallback : std::atoi(text.c_str()); }

// A file that cannot be opened gives an empty string, the same as an empty file; the caller gets
// no error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Local time in the same year-month-day-hour-minute form as the dates in seedHistory. localtime_r
// fills a local struct, so concurrent calls share no buffer.
std::string nowStamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M", &tm);
    return buf;
}

// Returns a reference in both cases, hence the static empty array: a missing key or one of another
// type reads as a list with no entries. The result otherwise points into the catalogue and must
// not outlive it.
const json& listOf(const json& catalogue, const char* key) {
    static const json empty = json::array();
    return catalogue.contains(key) && catalogue[key].is_array() ? catalogue[key] : empty;
}

}  // namespace

// Both callbacks are kept and called again for each use. The catalogue callback must return a
// reference to an object that stays alive and unchanged during a reply, since the methods hold
// references and pointers into it.
AccountDesk::AccountDesk(std::function<const json&()> catalogue, std::function<int()> port, std::string dataDir)
    : catalogue_(std::move(catalogue)), port_(std::move(port)), dataDir_(std::move(dataDir)) {}

// Asks for the port each time, so addresses follow a port that becomes known or changes after
// construction.
std::string AccountDesk::base() const { return "http://127.0.0.1:" + std::to_string(port_()) + "/"; }

// Makes a new identifier by multiplying a running counter by an odd constant, which spreads
// neighbouring values and does not repeat before the 64-bit product wraps. The number is padded to
// at least 12 hex digits: counter 1 with prefix "S" gives S00009E3779B1. It changes counter_, so
// callers hold the mutex.
std::string AccountDesk::fresh(const char* prefix) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%012llX", prefix, static_cast<unsigned long long>(counter_++ * 0x9E3779B1ULL));
    return buf;
}

// The pointer leads into the catalogue itself, and the first account with a matching number wins.
// Null means the number is unknown.
const json* AccountDesk::account(const std::string& kivo) const {
    for (const auto& a : listOf(catalogue_(), "accounts"))
        if (a.value("kivoNum", std::string()) == kivo) return &a;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Logins and server lists (cid 113)

std::vector<AccountDesk::ServerList> AccountDesk::listsOf(const json& account, size_t index) {
    // The account's index keeps the ids of different accounts apart: index 1 with k 2 gives 2012.
    // This holds while an account has at most ten lists.
    auto standardId = [index](int k) { return std::to_string(2000 + 10 * static_cast<int>(index) + k); };
    std::vector<ServerList> out;
    // Lists given in the catalogue replace the standard ones entirely, so an empty array means an
    // account without lists. An entry without an id gets the one for its position.
    if (account.contains("lists") && account["lists"].is_array()) {
        int k = 0;
        for (const auto& l : account["lists"]) {
            out.push_back({l.value("id", standardId(k)), l.value("name", std::string()), l.value("songs", 0), false});
            ++k;
        }
        return out;
    }
    // The first standard list has the id "0" for every account. The song counts grow by three, 4,
    // 7 and 10 for the three names, and these lists carry removed entries.
    for (int k = 0; k < kListCount; ++k) out.push_back({k == 0 ? "0" : standardId(k), kListNames[k], 4 + 3 * k, true});
    return out;
}

// Writes one d element per list. An empty onlyId selects all lists, and an unknown account gives
// an empty string. noSongs drops the items but leaves the count in c as it was, so a reply can
// announce songs it does not contain.
std::string AccountDesk::folders(const std::string& kivo, bool withSongs, const std::string& onlyId, bool noSongs) {
    const json& cat = catalogue_();
    const json& songs = listOf(cat, "songs");
    const json& accounts = listOf(cat, "accounts");
    // The index is needed, not only the account, because list ids and the choice of songs are
    // computed from it.
    size_t a = 0;
    while (a < accounts.size() && accounts[a].value("kivoNum", std::string()) != kivo) ++a;
    if (a == accounts.size()) return std::string();
    std::string out;
    size_t k = 0;
    for (const ServerList& list : listsOf(accounts[a], a)) {
        // Counted before the filter, so a list requested alone has the same songs as it would
        // among all the others.
        const size_t position = k++;
        if (!onlyId.empty() && list.id != onlyId) continue;
        // With no songs the count becomes 0, which also keeps the loop below from taking a
        // remainder by zero.
        const int count = songs.empty() ? 0 : list.songs;
        std::string d = el("id", list.id) + el("dv", "1") + el("n", base64(list.name)) + el("c", std::to_string(count)) +
                        el("o", "1");
        for (int j = 0; withSongs && !noSongs && j < count; ++j) {
            // A fixed formula instead of a random choice, so repeated requests get the same songs.
            // Account 1, list position 2 and entry 3 give 7 + 22 + 15 = 44, which is song 4 in a
            // catalogue of ten.
            const json& s = songs[(a * 7 + position * 11 + static_cast<size_t>(j) * 5) % songs.size()];
            const std::string file = base() + s.value("file", std::string());
            // In the standard lists every fourth entry is one the account removed: the server
            // still lists it with `o` 0.
            const bool removed = list.withRemoved && j % 4 == 3;
            d += el("item", el("type", "9") + el("o", removed ? "0" : "1") + el("l", std::to_string(j)) +
                                el("act", s.value("copyright", false) ? "1" : "0") +
                                el("gl", std::to_string(s.value("id", 0))) + el("href2", escape(file)) +
                                el("href3", escape(file)) + el("info1", base64(s.value("name", std::string()))) +
                                el("info2", base64(s.value("singer", std::string()))) +
                                el("info3", base64(s.value("album", std::string()))) +
                                el("size2", std::to_string(s.value("size", 0))) +
                                el("dur", std::to_string(s.value("seconds", 0))) +
                                el("lrc", escape(s.value("lyric", std::string()))));
        }
        out += el("d", d);
    }
    return out;
}

// Handles login (reqtype 1 or 2), one list with its songs (3), all lists without songs (4) and
// logout (6); other types get ret -1. The sid, seq and reqtype of the request are repeated in the
// reply so that the client can match them.
std::string AccountDesk::favorReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches) {
    const auto* favor = root ? root->FirstChildElement("favor") : nullptr;
    const std::string sid = requestText(root, "sid");
    const std::string seq = requestText(favor, "seq");
    const std::string kivo = requestText(favor, "kivo");
    const int reqtype = number(requestText(favor, "reqtype"), 0);
    std::string meta = el("sid", escape(sid));
    std::string body = el("seq", escape(seq)) + el("reqtype", std::to_string(reqtype));
    std::lock_guard lock(mutex_);
    const json* who = account(kivo);
    auto current = logins_.find(kivo);
    // Evaluated before the branches change logins_. The auth value must be the one from the latest
    // login, because each login replaces the previous value.
    const bool authorised =
        who && current != logins_.end() && requestText(favor, "auth") == current->second.auth;

    if (reqtype == 1 || reqtype == 2) {
        // A login through the region lock obtains a session of its own, unless the lock holds.
        if (sid == kForbidden) meta = el("sid", switches.loginKeepsLock ? kForbidden : fresh("S"));
        // 205 means an unknown account and 203 a wrong password digest.
        int ret = 0;
        if (!who) ret = 205;
        else if (requestText(favor, "pass") != who->value("passwordDigest", std::string())) ret = 203;
        // The switch overrides the checks above in both directions. A forced 0 for an unknown
        // account still creates no login, as the success branch also requires who.
        if (switches.loginRet) ret = *switches.loginRet;
        body += el("ret", std::to_string(ret));
        // The checks above do not produce 101; it comes from the switch. The reply then carries a
        // verification picture and a new skey, and no login is made.
        if (ret == 101) {
            const std::string png = readFile(dataDir_ + "/" + catalogue_().value("verifyPicture", std::string()));
            body += el("skey", fresh("K")) + el("img", base64(png));
        } else if (ret == 0 && who) {
            // Creates the login or overwrites the existing one, so an earlier auth and credential
            // stop matching at once. The auth serves the list requests here, the credential the
            // dedication requests.
            Login& login = logins_[kivo];
            login.auth = fresh("AUTH");
            login.credential = fresh("A8");
            // A new login restores the full number of download keys.
            keysGiven_[kivo] = 0;
            const int level = who->value("level", 0);
            const json& singers = listOf(catalogue_(), "singers");
            const std::string face =
                singers.empty() ? std::string() : base() + singers[0].value("picture", std::string());
            body += el("auth", login.auth) + el("kivo", escape(kivo)) + el("dc", "0") +
                    el("sarnic", level >= 1 ? "1" : "0") + el("nickname", base64(who->value("nickname", std::string()))) +
                    el("a8crt", login.credential) + el("face", escape(face)) + el("leftday", std::to_string(level * 30)) +
                    folders(kivo, false, std::string(), false);
        }
    } else if (reqtype == 4) {
        body += el("ret", authorised ? "0" : "1");
        if (authorised) body += folders(kivo, false, std::string(), false);
    } else if (reqtype == 3) {
        std::string id;
        if (const auto* d = favor ? favor->FirstChildElement("d") : nullptr) id = requestText(d, "id");
        body += el("ret", authorised ? "0" : "1");
        // The id must not be empty here, since folders() would take that as a request for all
        // lists. Without an id the reply has ret 0 and no list.
        if (authorised && !id.empty()) body += folders(kivo, true, id, switches.listSongsEmpty);
    } else if (reqtype == 6) {
        // Erasing an account that has no login does nothing, so the answer is 0 in that case too.
        logins_.erase(kivo);
        body += el("ret", "0");
    } else {
        body += el("ret", "-1");
    }
    return document(meta, el("favor", body));
}

// ---------------------------------------------------------------------------------------------
// Dedications (cid 125)

std::vector<AccountDesk::Buddy> AccountDesk::group(int gid) const {
    // Group 1 holds the catalogue accounts and group 2 the made-up messenger buddies; any other id
    // gives an empty group. The account asking is not left out here, so callers filter it.
    std::vector<Buddy> out;
    const json& cat = catalogue_();
    const json& singers = listOf(cat, "singers");
    auto face = [&](size_t i) {
        return singers.empty() ? std::string() : base() + singers[i % singers.size()].value("picture", std::string());
    };
    if (gid == 1) {
        size_t i = 0;
        for (const auto& a : listOf(cat, "accounts")) {
            // Accounts kept for the my-music lists are nobody's friends.
            if (!a.value("buddy", true)) continue;
            // Braced initialisers are evaluated from left to right, so face(i) sees the index
            // before i++ raises it. Skipped accounts do not advance i, which keeps pictures and
            // genders in sequence.
            out.push_back({a.value("kivoNum", std::string()), a.value("nickname", std::string()), face(i), int(i++ % 3)});
        }
    } else if (gid == 2) {
        // Names alternate by parity: index 0 is 20001 "乐友1", index 1 is 20002 "Friend 2". Starting
        // the pictures at 3 shifts them against those of group 1.
        for (int i = 0; i < kMessengerBuddies; ++i)
            out.push_back({std::to_string(20001 + i), (i % 2 ? "Friend " : "乐友") + std::to_string(i + 1),
                           face(static_cast<size_t>(i) + 3), i % 3});
    }
    return out;
}

// Searches the accounts first, then the messenger buddies. Nobody is their own buddy, and accounts
// marked as no buddy are not found either.
std::optional<AccountDesk::Buddy> AccountDesk::buddyOf(const std::string& kivo, const std::string& other) const {
    if (other == kivo) return std::nullopt;
    for (int gid : {1, 2})
        for (const auto& b : group(gid))
            if (b.kivo == other) return b;
    return std::nullopt;
}

std::string AccountDesk::buddyItem(const Buddy& b) const {
    return el("item", el("fkivo", escape(b.kivo)) + el("n", base64(b.name)) + el("f", escape(b.face)) +
                          el("bg", std::to_string(b.gender)));
}

// Writes the entry from the viewer's side: the buddy shown is the other party, and tp is 1 for
// sent, 2 for received. A party that is no buddy appears with its number as name, no picture and
// gender 2.
std::string AccountDesk::historyItem(const Dedication& d, const std::string& viewer) const {
    const bool sent = d.from == viewer;
    const std::string other = sent ? d.to : d.from;
    const Buddy b = buddyOf(viewer, other).value_or(Buddy{other, other, std::string(), 2});
    const json& songs = listOf(catalogue_(), "songs");
    std::string item = el("msgid", escape(d.id)) + el("fkivo", escape(b.kivo)) + el("n", base64(b.name)) +
                       el("f", escape(b.face)) + el("bg", std::to_string(b.gender)) + el("tp", sent ? "1" : "2") +
                       el("c", base64(d.message)) + el("t", escape(d.date));
    // An index past the end of the catalogue leaves out the song fields but keeps the entry.
    if (d.song < songs.size()) {
        const json& s = songs[d.song];
        const std::string file = base() + s.value("file", std::string());
        item += el("type", "9") + el("hq5", "0") + el("act", s.value("copyright", false) ? "1" : "0") +
                el("gl", std::to_string(s.value("id", 0))) + el("href2", escape(file)) +
                el("info1", base64(s.value("name", std::string()))) +
                el("info2", base64(s.value("singer", std::string()))) +
                el("info3", base64(s.value("album", std::string()))) + el("size2", std::to_string(s.value("size", 0))) +
                el("dur", std::to_string(s.value("seconds", 0))) +
                el("icon", escape(sizedPicturePath(s.value("cover", std::string()))));
        // Older entries name only the low-quality address.
        if (d.song % 2 == 0) item += el("href3", escape(file));
    }
    return el("item", item);
}

// Fills the history once, on the first dedication request, with one dedication received and one
// sent per account. The caller holds the mutex. Without songs nothing is added and left_ stays
// unset, so later lookups there read 0.
void AccountDesk::seedHistory() {
    if (seeded_) return;
    seeded_ = true;
    const json& cat = catalogue_();
    const json& accounts = listOf(cat, "accounts");
    const size_t songs = listOf(cat, "songs").size();
    const char* messages[] = {"送你一首歌，祝你开心！", "Happy birthday!", ""};
    for (size_t i = 0; i < accounts.size() && songs > 0; ++i) {
        const std::string me = accounts[i].value("kivoNum", std::string());
        // The sender is the following account, and the last one wraps round to the first.
        const std::string next = accounts[(i + 1) % accounts.size()].value("kivoNum", std::string());
        left_[me] = accounts[i].value("dedicationsLeft", 0);
        history_.push_back({fresh("M"), next, me, (i * 3) % songs, messages[i % 3],
                            "2026-12-0" + std::to_string(i + 1) + "-20-15", false, false, false});
        history_.push_back({fresh("M"), me, std::to_string(20001 + i), (i * 3 + 1) % songs, messages[(i + 1) % 3],
                            "2026-11-2" + std::to_string(i) + "-09-05", true, false, false});
    }
}

// Runs one dedication request for an account that orderSongReply has already authorised, with the
// mutex held. Negative ret values name the reason for a refusal.
std::string AccountDesk::orderBody(const tinyxml2::XMLElement* o, const std::string& kivo, int req) {
    const json& songs = listOf(catalogue_(), "songs");
    // Each side hides an entry for itself, so a dedication deleted by its sender is still visible
    // to the receiver.
    auto visible = [&](const Dedication& d) {
        return (d.from == kivo && !d.hiddenFrom) || (d.to == kivo && !d.hiddenTo);
    };
    switch (req) {
        case 1:
            // Nothing more to do: reaching this point already proves the login and credential
            // valid.
            return el("ret", "0");
        case 2: {
            const std::string id = requestText(o, "id");
            const std::string to = requestText(o, "rkivo");
            // The size of the list stands for "not found", as no valid index can equal it.
            size_t song = songs.size();
            for (size_t i = 0; i < songs.size(); ++i)
                if (std::to_string(songs[i].value("id", 0)) == id) song = i;
            if (song == songs.size()) return el("ret", "-3");
            if (!buddyOf(kivo, to)) return el("ret", "-5");
            // Taken off only after song and buddy have been accepted, so a refused request costs
            // nothing. An account without an entry starts at 0 and is refused.
            int& left = left_[kivo];
            if (left <= 0) return el("ret", "-6");
            --left;
            // A message that is not valid Base64 is stored as an empty one; the dedication still
            // goes through.
            const std::string message = fromBase64(requestText(o, "c")).value_or(std::string());
            history_.push_back({fresh("M"), kivo, to, song, message, nowStamp(), false, false, false});
            return el("ret", "0") + el("msgid", escape(history_.back().id)) + el("msg", escape(message));
        }
        case 3: {
            std::string tips;
            int count = 0;
            for (const auto& d : history_) {
                // Reports new dedications without marking them as seen, so repeated requests
                // return the same ones until request 4 lists the history.
                if (d.to != kivo || d.seen || d.hiddenTo) continue;
                ++count;
                const std::string sender = buddyOf(kivo, d.from).value_or(Buddy{d.from, d.from, {}, 2}).name;
                const std::string name = d.song < songs.size() ? songs[d.song].value("name", std::string()) : "";
                tips += el("item", el("sn", base64(sender)) + el("mn", base64(name)));
            }
            return el("ret", "0") + el("new", std::to_string(count)) + (tips.empty() ? "" : el("is", tips));
        }
        case 4: {
            // Newest first, by order of insertion and not by date text. The pointers lead into
            // history_, so nothing may be added to it before the items are written.
            std::vector<const Dedication*> mine;
            for (auto it = history_.rbegin(); it != history_.rend(); ++it)
                if (visible(*it)) mine.push_back(&*it);
            const int total = static_cast<int>(mine.size());
            const int s = std::max(0, number(requestText(o, "s"), 0));
            // Both bounds are zero-based and inclusive. With 5 entries, s 3 and e 9 give entries 3
            // and 4 and report e as 4; an empty history gives s 0 and e -1.
            const int e = std::min(total - 1, number(requestText(o, "e"), total - 1));
            std::string items;
            for (int i = s; i <= e; ++i) items += historyItem(*mine[static_cast<size_t>(i)], kivo);
            // Must follow the building of the items. It marks everything this account received,
            // including entries outside the requested range.
            for (auto& d : history_)
                if (d.to == kivo) d.seen = true;
            return el("ret", "0") + el("sum", std::to_string(total)) + el("s", std::to_string(s)) +
                   el("e", std::to_string(std::max(e, s - 1))) + (items.empty() ? "" : el("is", items));
        }
        case 5: {
            const std::string gid = requestText(o, "gid");
            std::string items;
            int count = 0;
            for (const auto& b : group(number(gid, 0)))
                if (b.kivo != kivo) items += buddyItem(b), ++count;
            return el("ret", "0") + el("gid", escape(gid)) + el("num", std::to_string(count)) +
                   (items.empty() ? "" : el("is", items));
        }
        case 6: {
            std::vector<std::string> seen;
            std::string items;
            // Collects distinct receivers, latest first. One who is no buddy still takes a place
            // among the ten, so fewer items may come back.
            for (auto it = history_.rbegin(); it != history_.rend() && seen.size() < kRecentBuddies; ++it) {
                if (it->from != kivo || std::find(seen.begin(), seen.end(), it->to) != seen.end()) continue;
                seen.push_back(it->to);
                if (auto b = buddyOf(kivo, it->to)) items += buddyItem(*b);
            }
            return el("ret", "0") + (items.empty() ? "" : el("is", items));
        }
        case 7: {
            std::string gs;
            bool sent = false;
            // Hidden entries count too: deleting every sent dedication does not turn this back to
            // 0.
            for (const auto& d : history_) sent = sent || d.from == kivo;
            for (int gid = 1; gid <= 3; ++gid) {
                std::string buddies;
                int count = 0;
                for (const auto& b : group(gid))
                    if (b.kivo != kivo) buddies += buddyItem(b), ++count;
                gs += el("g", el("gid", std::to_string(gid)) + el("gn", base64(kGroupNames[gid - 1])) +
                                  el("num", std::to_string(count)) + (buddies.empty() ? "" : el("is", buddies)));
            }
            return el("ret", "0") + el("gnum", "3") + el("send", sent ? "1" : "0") + el("gs", gs);
        }
        case 8: {
            const int left = left_[kivo];
            std::string out = el("ret", "0") + el("avail", std::to_string(left)) + el("url", escape(base() + "sarnic"));
            if (left <= 0) out += el("tips", base64("本月的点歌次数已用完。"));
            return out;
        }
        case 10: {
            const std::string id = requestText(o, "mi");
            const int mf = number(requestText(o, "mf"), 0);
            for (auto& d : history_) {
                if (d.id != id) continue;
                // mf picks the side: 1 hides the entry for its sender, 2 for its receiver. An
                // entry already hidden, one where the account is not on that side, or another mf
                // value is passed over and ends in -4.
                bool& hidden = mf == 1 ? d.hiddenFrom : d.hiddenTo;
                if (hidden || (mf == 1 ? d.from : d.to) != kivo || (mf != 1 && mf != 2)) continue;
                hidden = true;
                return el("ret", "0");
            }
            return el("ret", "-4");
        }
        default:
            return el("ret", "-7");
    }
}

// Seeds the history, checks the login and hands over to orderBody. These requests are matched
// against the credential (a8), not the auth value used by favorReply.
std::string AccountDesk::orderSongReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches) {
    const auto* o = root ? root->FirstChildElement("o") : nullptr;
    const std::string kivo = requestText(o, "kivo");
    const int req = number(requestText(o, "req"), 0);
    std::lock_guard lock(mutex_);
    seedHistory();
    auto login = logins_.find(kivo);
    // The deletion carries no credential: a current login of the account suffices.
    const bool authorised =
        login != logins_.end() && (req == 10 || requestText(o, "a8") == login->second.credential);
    std::string body;
    // A forced result comes before the login check and skips orderBody, so no quota is used and
    // the history does not change.
    if (switches.orderRet) body = el("ret", std::to_string(*switches.orderRet));
    else if (!authorised) body = el("ret", "-1");
    else body = orderBody(o, kivo, req);
    return document(std::string(), el("o", body + el("kivo", escape(kivo))));
}

// ---------------------------------------------------------------------------------------------
// Download keys (cid 127)

std::string AccountDesk::downloadKeyReply(const tinyxml2::XMLElement* root, const AccountSwitches& switches) {
    const std::string kivo = requestText(root, "kivo");
    const auto* super = root ? root->FirstChildElement("super") : nullptr;
    const std::string id = requestText(super, "id");
    bool known = false;
    for (const auto& song : listOf(catalogue_(), "songs"))
        if (std::to_string(song.value("id", int64_t{0})) == id && song.contains("hqFile")) known = true;
    std::lock_guard lock(mutex_);
    int ret = 0;
    int left = 0;
    std::string key;
    if (logins_.find(kivo) == logins_.end()) {
        ret = -1;
    } else if (!known) {
        ret = 2;
    } else if (keysGiven_[kivo] >= kKeysPerAccount) {
        ret = 3;
    } else {
        // Counts the key first, then computes what remains, so the last permitted key reports 0.
        left = kKeysPerAccount - ++keysGiven_[kivo];
        // Keys look like the real service's: Base64, so they need escaping in an address.
        std::string raw = fresh("T").substr(1, 10);
        key = base64(raw);
        keys_[key] = id;
    }
    // The switches alter only the reply: the key has already been counted and stored, even when
    // ltk is withheld.
    if (switches.keyLeft) left = *switches.keyLeft;
    std::string body = el("ret", std::to_string(ret)) + el("left", std::to_string(left));
    if (!key.empty() && !switches.keyNoLtk) body += el("ltk", escape(key));
    return document(std::string(), el("super", body));
}

// A key fits only the song id it was issued for. Checking does not use it up, so the same key can
// be presented again.
bool AccountDesk::acceptsKey(const std::string& songId, const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(key);
    return it != keys_.end() && it->second == songId;
}

}  // namespace lirvo::service
