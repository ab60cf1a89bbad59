/*
 * Answers the XML requests posted to the service's root address with framed replies built from the
 * demo catalogue. A request goes from handle to answer, which parses the body, picks a reply
 * builder by its cid and wraps the resulting XML in a frame. Posts to the switch endpoint replace
 * the shared switches under the lock and then run the hooks; the reply code works on copies of the
 * switches, so a change takes effect without a restart. install must run before of can find a
 * protocol, and it also sets the gates in front of the music and video files.
 */
#include "service/XmlProtocol.h"
#include "service/PictureReplies.h"

#include <httplib.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "service/CatalogueReplies.h"
#include "service/Feedback.h"
#include "service/LyricReply.h"
#include "service/Service.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

using nlohmann::json;

std::mutex gRegistryMutex;
// The map is allocated once and not freed, so it stays usable while other static objects are being
// destroyed. It holds weak pointers so that an entry does not keep a protocol alive past its
// service. Hold gRegistryMutex around each access.
std::map<const Service*, std::weak_ptr<XmlProtocol>>& registry() {
    static auto* r = new std::map<const Service*, std::weak_ptr<XmlProtocol>>();
    return *r;
}

std::string brokenFrame(const std::string& xml) {
    // The head is five bytes, '@' and the four length bytes, so spoiling starts at index 5. The
    // first gzip byte 0x1F becomes 0x45, which makes inflating fail while the announced length
    // still reads correctly.
    std::string f = frame(xml);
    // Keep the head, spoil the stream.
    for (size_t i = 5; i < f.size(); ++i) f[i] = static_cast<char>(f[i] ^ 0x5A);
    return f;
}

int intOf(const tinyxml2::XMLElement* root, const char* name, int fallback) {
    // The fallback stands in only for a missing or empty element. Text that is not a number, such
    // as "abc", goes through atoi and gives 0.
    std::string t = requestText(root, name);
    return t.empty() ? fallback : std::atoi(t.c_str());
}

struct Chart {
    int gt, gl, length;
};
constexpr Chart kCharts[] = {
    {9, 5, 42},   {9, 0, 120},  {9, 1, 64},   {9, 2, 30},   {9, 3, 20},   {10, 123, 50}, {10, 112, 45}, {10, 113, 40},
    {10, 108, 35}, {10, 107, 25}, {10, 102, 15}, {10, 104, 12}, {10, 117, 8}, {10, 105, 5},  {10, 106, 0},
    // The home page's recommended songs (one more than its six board pages hold) and the song
    // lists of its adverts.
    {14, 5, 73},  {1, 701, 45},  {13, 702, 12},
};
constexpr int kChannelGt = 7;
constexpr int kChannelSongsCid = 124;
// One row of the new-song chart comes from the search service, whose songs carry ids that begin
// with "-" (the song's own id after it), so a song row shows the search service's mark.
constexpr int kSearchServiceChartGt = 9, kSearchServiceChartGl = 5, kSearchServiceRow = 2;

// The hot words: the catalogue's, or `count` words beginning with them.
std::vector<std::string> hotWordList(const json& catalogueWords, int count) {
    static const char* kMore[] = {"星河", "海边", "Summer", "远方", "River", "故乡", "Golden", "雨季", "Velvet", "青春"};
    std::vector<std::string> words;
    for (const auto& w : catalogueWords)
        if (w.is_string()) words.push_back(w.get<std::string>());
    // Zero means neither padding nor trimming: the catalogue's words go out as they are.
    if (count <= 0) return words;
    // i counts the filler words, not the whole list. The first ten are used plain; from the
    // eleventh on the index is appended so that the fillers stay distinct: with 5 catalogue words
    // and a count of 16, the last word is "星河10".
    for (size_t i = 0; static_cast<int>(words.size()) < count; ++i)
        words.push_back(std::string(kMore[i % std::size(kMore)]) + (i < std::size(kMore) ? "" : std::to_string(i)));
    // Covers the other case, a catalogue with more words than count.
    words.resize(static_cast<size_t>(count));
    return words;
}

// The "mv_hold" switch: while it is on, every music-video file request waits unanswered, so a
// screen that shows while a video loads stays on screen until the switch goes off (bounded, so a
// forgotten switch cannot keep a worker for ever).
void installMovieHold(Service& service, XmlProtocol& protocol) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool on = false;
    };
    // Both closures below outlive this call, so they share the state through a shared pointer.
    auto hold = std::make_shared<Hold>();
    protocol.addSwitchesHook([hold](const json& j) {
        {
            std::lock_guard lock(hold->mutex);
            // A switch post without mv_hold counts as off and releases the waiting requests.
            hold->on = j.value("mv_hold", false);
        }
        hold->changed.notify_all();
    });
    service.addFileGate("/mv/", [hold](const httplib::Request&) {
        std::unique_lock lock(hold->mutex);
        // The wait gives up the lock while it sleeps, so the hook can change the flag. It returns
        // at once when the flag is off, and the gate gives the same answer after a release as
        // after the 60 seconds run out.
        hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return !hold->on; });
        return true;
    });
}

}  // namespace

std::shared_ptr<XmlProtocol> XmlProtocol::install(Service& service) {
    const Service* key = &service;
    // The port is asked for at each use, so a port assigned after install is still the one written
    // into replies. The callback keeps a bare pointer to the service, which therefore has to
    // outlive calls to the protocol.
    auto protocol = std::make_shared<XmlProtocol>(service.dataDir(), [key] { return key->port(); });
    // The routes own the protocol, so it lives exactly as long as its service.
    service.addRoute("POST", "/", [protocol](const httplib::Request& req, httplib::Response& res) {
        protocol->handle(req, res);
    });
    service.addRoute("POST", "/xml/switches", [protocol](const httplib::Request& req, httplib::Response& res) {
        protocol->handleSwitches(req, res);
    });
    installPictures(service, *protocol);
    // A song's high-quality file needs a download key handed out for it.
    std::weak_ptr<XmlProtocol> weak = protocol;
    // The gate holds only a weak pointer; once the protocol is gone, lock gives null and
    // high-quality files are refused. Paths without the suffix need no key.
    service.addFileGate("/music/", [weak](const httplib::Request& req) {
        static const std::string kSuffix = "_hq.mp3";
        const std::string& path = req.path;
        if (path.size() <= kSuffix.size() || path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            return true;
        auto self = weak.lock();
        // Cuts out the song id between the 7 characters of "/music/" and the suffix:
        // "/music/1000001_hq.mp3" has 21 characters, so 21 - 7 - 7 = 7 are taken, giving
        // "1000001".
        const std::string id = path.substr(7, path.size() - 7 - kSuffix.size());
        return self && req.has_param("k") && self->accounts_->acceptsKey(id, req.get_param_value("k"));
    });
    installMovieHold(service, *protocol);
    std::lock_guard lock(gRegistryMutex);
    // Assigning rather than inserting lets a new service at the address of an earlier one replace
    // the expired entry.
    registry()[key] = protocol;
    return protocol;
}

std::shared_ptr<XmlProtocol> XmlProtocol::of(const Service& service) {
    std::lock_guard lock(gRegistryMutex);
    auto it = registry().find(&service);
    // An entry whose protocol has died gives null from lock, the same answer as no entry.
    return it == registry().end() ? nullptr : it->second.lock();
}

// The account desk is given the members port_ and dataDir_, not the moved-from parameters, so both
// must stay declared before accounts_.
XmlProtocol::XmlProtocol(std::string dataDir, std::function<int()> port)
    : dataDir_(std::move(dataDir)), port_(std::move(port)),
      accounts_(std::make_unique<AccountDesk>([this]() -> const json& { return catalogue(); }, port_, dataDir_)) {}

void XmlProtocol::setSwitches(const XmlSwitches& s) {
    std::lock_guard lock(mutex_);
    switches_ = s;
}

void XmlProtocol::addSwitchesHook(std::function<void(const nlohmann::json&)> hook) {
    std::lock_guard lock(mutex_);
    switchesHooks_.push_back(std::move(hook));
}

// Returns a copy, so callers read it without the lock. A request that calls this more than once
// can see a change made in between.
XmlSwitches XmlProtocol::switches() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

int XmlProtocol::chartLength(int gt, int gl) {
    for (const auto& c : kCharts)
        if (c.gt == gt && c.gl == gl) return c.length;
    // Unlisted pairs get 20 rows. That differs from a listed length of 0, as for (10, 106), which
    // gives an empty chart.
    return 20;
}

// Callers use the returned reference after the lock is released, which works only because
// catalogue_ is not written again once loaded_ is set. The mutex is not recursive, so do not call
// this while holding it.
const json& XmlProtocol::catalogue() {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        std::ifstream in(dataDir_ + "/catalogue.json");
        // A missing or malformed file parses to a discarded value instead of throwing and ends up
        // as an empty object. loaded_ is set in that case too, so the file is not tried again.
        catalogue_ = json::parse(in, nullptr, false);
        if (!catalogue_.is_object()) catalogue_ = json::object();
        loaded_ = true;
    }
    return catalogue_;
}

void XmlProtocol::handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path != "/") {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    // Feedback shares the root address with the XML requests, so it has to be picked out before
    // the body is parsed as XML.
    if (isFeedbackBody(req.body)) {
        // The feedback post: acknowledged when well formed, and kept in the request log.
        if (decodeFeedback(req.body)) {
            res.set_content("ok\n", "text/plain");
        } else {
            res.status = 400;
            res.set_content("malformed feedback\n", "text/plain");
        }
        return;
    }
    res.set_content(answer(req.body), "application/octet-stream");
}

void XmlProtocol::handleSwitches(const httplib::Request& req, httplib::Response& res) {
    json j = json::parse(req.body, nullptr, false);
    if (!j.is_object()) {
        res.status = 400;
        res.set_content("switches need a JSON object\n", "text/plain");
        return;
    }
    // Starts from the defaults, not from the current switches: a post states the whole set, and
    // "{}" resets it.
    XmlSwitches s;
    s.forbidden = j.value("forbidden", false);
    s.noSid = j.value("no_sid", false);
    s.emptyLists = j.value("empty_lists", false);
    s.brokenFrame = j.value("broken_frame", false);
    // An integer switch sent as another JSON type is ignored and keeps its default. A negative
    // limit means no limit.
    if (j.contains("list_limit") && j["list_limit"].is_number_integer()) s.listLimit = j["list_limit"].get<int>();
    // A negative count becomes 0, which selects the catalogue's own words.
    if (j.contains("hot_words") && j["hot_words"].is_number_integer()) s.hotWords = std::max(0, j["hot_words"].get<int>());
    if (j.contains("login_ret") && j["login_ret"].is_number_integer()) s.accounts.loginRet = j["login_ret"].get<int>();
    s.accounts.loginKeepsLock = j.value("login_keeps_lock", false);
    if (j.contains("order_ret") && j["order_ret"].is_number_integer()) s.accounts.orderRet = j["order_ret"].get<int>();
    s.accounts.keyNoLtk = j.value("key_no_ltk", false);
    if (j.contains("key_left") && j["key_left"].is_number_integer()) s.accounts.keyLeft = j["key_left"].get<int>();
    s.accounts.listSongsEmpty = j.value("favor_songs_empty", false);
    setSwitches(s);
    std::vector<std::function<void(const json&)>> hooks;
    {
        std::lock_guard lock(mutex_);
        // The hooks are copied under the lock and run after its release, because a hook calling
        // back into the protocol would otherwise block on the same mutex. They run after
        // setSwitches, so they already see the new values.
        hooks = switchesHooks_;
    }
    for (auto& hook : hooks) hook(j);
    res.set_content("ok\n", "text/plain");
}

std::string XmlProtocol::answer(const std::string& requestBody) {
    tinyxml2::XMLDocument doc;
    doc.Parse(requestBody.data(), requestBody.size());
    const tinyxml2::XMLElement* root = doc.RootElement();
    // A body that does not parse leaves no root element; intOf and requestText accept the null,
    // and the cid becomes -1.
    const int cid = intOf(root, "cid", -1);
    std::string xml;
    if (cid == 100) {
        xml = sessionReply(requestText(root, "uid"));
    } else if (cid == kLyricCid) {
        xml = lyricReply(root, catalogue(), dataDir_);
    } else if (cid == kPictureLookupCid) {
        xml = pictureLookupReply(root, catalogue());
    } else if (cid == kFavorCid) {
        xml = accounts_->favorReply(root, switches().accounts);
    } else if (cid == kOrderSongCid) {
        xml = accounts_->orderSongReply(root, switches().accounts);
    } else if (cid == kDownloadKeyCid) {
        xml = accounts_->downloadKeyReply(root, switches().accounts);
    } else if (isCatalogueRequest(cid, intOf(root, "gt", 0))) {
        auto song = [this](const nlohmann::json& s, const std::string& id, int gt) { return songItem(s, id, gt); };
        xml = catalogueReply(root, {catalogue(), "http://127.0.0.1:" + std::to_string(port_()) + "/", song,
                                    switches().emptyLists});
    } else {
        // Records whether sin was sent at all, since a missing sin and a sin of 0 both read as 0
        // below.
        const bool ranged = root && root->FirstChildElement("sin");
        xml = listReply(cid, intOf(root, "gt", 0), requestText(root, "gl"), intOf(root, "sin", 0), intOf(root, "ein", -1),
                        ranged);
    }
    // Every branch ends here, so the broken-frame switch covers all reply kinds.
    return switches().brokenFrame ? brokenFrame(xml) : frame(xml);
}

std::string XmlProtocol::sessionReply(const std::string& uid) {
    const XmlSwitches s = switches();
    // An empty or placeholder user id is replaced by a fresh one, the first being "U100001"; other
    // ids are kept.
    std::string user = uid.empty() || uid == "UnknownUserId" ? "U" + std::to_string(100000 + nextUser_++) : uid;
    std::string body = el("uid", escape(user));
    // Leaving the session id out wins over the forbidden switch.
    if (!s.noSid) {
        char sid[32];
        // Multiplying by an odd constant spreads the counter while keeping the ids distinct:
        // session 1 gives "S9E3779B1" and session 2 "S13C6EF362". Eight digits is a minimum; the
        // longest possible id, 17 characters, fits the buffer.
        std::snprintf(sid, sizeof sid, "S%08llX", static_cast<unsigned long long>(nextSession_++ * 2654435761ULL));
        body += el("sid", s.forbidden ? "FORBIDDEN" : sid);
    }
    body += el("pds", "127.0.0.1:" + std::to_string(port_()));
    body += el("mt", base64("iPad"));
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + el("body", el("session", body)) + "</root>";
}

// The id comes separately from the song because a list may show the same song under a shifted or
// prefixed id; file, cover and lyric paths still come from the song itself. Fields absent from the
// catalogue turn into empty texts or 0.
std::string XmlProtocol::songItem(const json& song, const std::string& id, int gt) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port_()) + "/";
    std::string item = el("type", "9") + el("act", song.value("copyright", false) ? "1" : "0") + el("cid", "102") +
                       el("gt", std::to_string(gt)) + el("gl", escape(id)) +
                       el("href2", escape(base + song.value("file", std::string()))) +
                       el("href3", escape(base + song.value("file", std::string()))) +
                       el("info1", base64(song.value("name", std::string()))) +
                       el("info2", base64(song.value("singer", std::string()))) +
                       el("info3", base64(song.value("album", std::string()))) +
                       el("size2", std::to_string(song.value("size", 0))) +
                       el("dur", std::to_string(song.value("seconds", 0))) +
                       el("icon", escape(sizedPicturePath(song.value("cover", std::string())))) +
                       el("lrc", escape(song.value("lyric", std::string())));
    // A song with a high-quality file offers it (its download still needs a key).
    if (song.contains("hqFile")) {
        item += el("hq5", "1") + el("href5", escape(base + song.value("hqFile", std::string()))) +
                el("size5", std::to_string(song.value("hqSize", 0)));
    }
    return el("item", item);
}

std::string XmlProtocol::listReply(int cid, int gt, const std::string& gl, int sin, int ein, bool ranged) {
    const json& cat = catalogue();
    // Choosing between a reference and a temporary yields a value, so this is a copy of the song
    // list, kept alive by the reference. The pointers songById returns point into it and end with
    // this call.
    const json& songs = cat.contains("songs") ? cat["songs"] : json::array();
    auto songById = [&](int64_t id) -> const json* {
        for (const auto& s : songs)
            if (s.value("id", int64_t(0)) == id) return &s;
        return nullptr;
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(port_()) + "/";
    std::vector<std::string> rows;
    std::string dir;
    // Ids with no matching song are skipped, so the list can be shorter than its ids.
    auto addSongs = [&](const json& ids, int rowGt) {
        for (const auto& id : ids)
            if (const json* s = songById(id.get<int64_t>())) rows.push_back(songItem(*s, std::to_string(id.get<int64_t>()), rowGt));
    };

    if (cid == 102 && gt == 0) {  // hot singers
        const json& singers = cat.contains("singers") ? cat["singers"] : json::array();
        for (int i = 0; i < kHotSingerCount && !singers.empty(); ++i) {
            // Rows past the catalogue's singers reuse its records under made-up names: with 12
            // singers, row index 12 takes record 0 but is called "歌手13", and index 13 becomes
            // "Singer 14".
            const json& real = singers[static_cast<size_t>(i) % singers.size()];
            std::string name = i < static_cast<int>(singers.size())
                                   ? real.value("name", std::string())
                                   : (i % 2 ? "Singer " : "歌手") + std::to_string(i + 1);
            // The key of the picture the client asks for in a size ("<key>150.jpg").
            const std::string picture = i == kNoPictureSinger ? "pic/singer_missing.png" : real.value("picture", std::string());
            rows.push_back(el("item", el("type", "3") + el("cid", "102") + el("gt", std::to_string(kSingerGt)) +
                                          el("gl", std::to_string(3001 + i)) + el("info1", base64(name)) +
                                          el("info2", base64(real.value("chinese", false) ? "华语歌手" : "欧美歌手")) +
                                          el("icon", escape(sizedPicturePath(picture)))));
        }
    } else if (cid == 102 && gt == kSingerGt) {  // a singer's songs
        const json& singers = cat.contains("singers") ? cat["singers"] : json::array();
        // Undoes the 3001 + i given out in the hot singer rows. Text that is no number gives
        // -3001, which the range check rejects.
        const int index = std::atoi(gl.c_str()) - 3001;
        if (!singers.empty() && index >= 0 && index < kHotSingerCount && index != kNoSongsSinger) {
            const json& ids = singers[static_cast<size_t>(index) % singers.size()].value("songIds", json::array());
            if (index != kManySongsSinger || ids.empty()) {
                addSongs(ids, gt);
            } else {
                // Past the singer's own songs the list repeats them, each as an entry of its own.
                for (int j = 0; j < kManySongsCount; ++j) {
                    // With 6 songs, j = 34 picks song 34 % 6 = 4 in repeat round 34 / 6 = 5, so
                    // its id is raised by five steps and differs from the earlier rows of that
                    // song.
                    const int64_t id = ids[static_cast<size_t>(j) % ids.size()].get<int64_t>();
                    if (const json* s = songById(id))
                        rows.push_back(songItem(*s, std::to_string(id + kRepeatIdStep * (j / static_cast<int>(ids.size()))), gt));
                }
            }
        }
    } else if (cid == 102) {  // charts and the other fixed lists
        const int glNumber = std::atoi(gl.c_str());
        const int length = chartLength(gt, glNumber);
        // A fixed list names itself by its keys ("14005": the recommended songs).
        dir = std::to_string(gt * 1000 + glNumber);
        const size_t n = songs.size();
        for (int j = 0; j < length && n > 0; ++j) {
            // The keys choose the starting song and each row moves on by 5. For (9, 5) and 64
            // songs the start is (279 + 35) % 64 = 58, then 63, then 4. A song comes back only
            // after all the others as long as the song count is not a multiple of 5.
            const size_t pick = (static_cast<size_t>(gt * 31 + glNumber * 7) + static_cast<size_t>(j) * 5) % n;
            const json& s = songs[pick];
            // Past the catalogue's size a chart repeats a song as another entry of its own.
            int64_t id = s.value("id", int64_t(0)) + kRepeatIdStep * (j / static_cast<int>(n));
            // j counts from zero, so this is the chart's third row; with the 64 generated songs it
            // shows "-1000005".
            const bool searchService =
                gt == kSearchServiceChartGt && glNumber == kSearchServiceChartGl && j == kSearchServiceRow;
            rows.push_back(songItem(s, (searchService ? "-" : "") + std::to_string(id), gt));
        }
    } else if (cid == 123) {  // radio channels, named by their frequency
        for (const auto& c : cat.value("radioChannels", json::array()))
            rows.push_back(el("item", el("type", "7") + el("cid", std::to_string(kChannelSongsCid)) +
                                          el("gt", std::to_string(kChannelGt)) +
                                          el("gl", std::to_string(c.value("id", 0))) +
                                          el("info1", base64(c.value("frequency", c.value("name", std::string())))) +
                                          el("info2", base64(c.value("name", std::string()))) +
                                          el("icon", escape(base + c.value("picture", std::string())))));
    } else if (cid == kChannelSongsCid) {  // a channel's songs, under the channel's list id
        // The ids are compared as text, so gl must be the plain decimal form. An unknown channel
        // leaves both the rows and dir empty.
        for (const auto& c : cat.value("radioChannels", json::array()))
            if (std::to_string(c.value("id", 0)) == gl) {
                addSongs(c.value("songIds", json::array()), gt);
                dir = "fm" + gl;
            }
    } else if (cid == 118) {  // hot words
        for (const std::string& w : hotWordList(cat.value("hotWords", json::array()), switches().hotWords))
            rows.push_back(el("item", el("type", "2") + el("info1", base64(w))));
    }

    const XmlSwitches s = switches();
    // Rows are cleared or cut before paging, so pageReply sees only the shortened list; dir is
    // still sent. The sign test comes first because -1 cast to size_t would be a huge number.
    if (s.emptyLists) rows.clear();
    if (s.listLimit >= 0 && rows.size() > static_cast<size_t>(s.listLimit)) rows.resize(static_cast<size_t>(s.listLimit));
    return pageReply(rows, sin, ein, ranged, dir.empty() ? std::string() : el("dir", escape(dir)));
}

}  // namespace lirvo::service
