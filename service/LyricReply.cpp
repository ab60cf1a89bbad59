/*
 * Builds the XML answer to a lyric request by searching the songs of the catalogue. A `cacheid` is
 * tried first; without one, `gt` chooses between a single song and a list of candidates, and
 * another `gt` gives an empty body. Search words arrive in Base64 and are decoded before
 * comparing, while names, singers and lyric texts go out in Base64. The lyric is read from disk
 * for each item that carries one.
 */
#include "service/LyricReply.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

using nlohmann::json;

// A Base64 word of the request; "(null)" and broken Base64 match nothing.
std::optional<std::string> word(const tinyxml2::XMLElement* root, const char* name) {
    const std::string text = requestText(root, name);
    if (text == "(null)") return std::nullopt;
    return fromBase64(text);
}

// A song without a lyric path and a file that can't be opened both give "", so the item is still
// sent, with an empty `txt`.
std::string readLyric(const std::string& dataDir, const json& song) {
    const std::string relative = song.value("lyric", std::string());
    if (relative.empty()) return "";
    std::ifstream in(dataDir + "/" + relative, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string idOf(const json& song) { return std::to_string(song.value("id", int64_t(0))); }

std::string textItem(const json& song, const std::string& dataDir) {
    return el("item", el("type", "9") + el("gl", idOf(song)) + el("info1", base64(song.value("name", std::string()))) +
                          el("info2", base64(song.value("singer", std::string()))) +
                          el("txt", base64(readLyric(dataDir, song))));
}

std::string candidateItem(const json& song) {
    return el("item", el("type", std::to_string(kLyricCandidateType)) + el("href1", "lrc-" + idOf(song)) +
                          el("info1", base64(song.value("name", std::string()))) +
                          el("info2", base64(song.value("singer", std::string()))));
}

}  // namespace

std::string lyricReply(const tinyxml2::XMLElement* root, const json& catalogue, const std::string& dataDir) {
    const json songs = catalogue.value("songs", json::array());
    std::string items;
    const std::string cacheId = requestText(root, "cacheid");
    if (!cacheId.empty()) {
        // The ids are compared as whole text, and the loop has no break: if two songs shared an
        // id, the later one would be answered.
        for (const auto& s : songs)
            if ("lrc-" + idOf(s) == cacheId) items = textItem(s, dataDir);
    } else if (requestText(root, "gt") == "1") {
        const std::string gl = requestText(root, "gl");
        const auto music = word(root, "music");
        const auto singer = word(root, "singer");
        // A repeated chart entry asks by its own id: the lyric is its song's. A search-service
        // entry carries its song's id after a "-".
        std::optional<int64_t> entryId;
        const std::string digits = gl.rfind('-', 0) == 0 ? gl.substr(1) : gl;
        char* end = nullptr;
        // strtoll stops at the first character that is no digit, so "12x" is refused by the test
        // of *end. An empty text also ends on '\0' and needs its own test.
        if (const long long id = std::strtoll(digits.c_str(), &end, 10); !digits.empty() && *end == '\0' && id >= 0)
            entryId = id;
        for (const auto& s : songs) {
            // For song 7 the entry ids 7, 1000007 and 2000007 match: 2000007 - 7 is a multiple of
            // the step.
            const bool byId = entryId && isEntryOfSong(*entryId, s.value("id", int64_t(0)));
            // Names count only when `gl` is empty; an unknown id doesn't fall back to them.
            const bool byNames = gl.empty() && music && singer && s.value("name", std::string()) == *music &&
                                 s.value("singer", std::string()) == *singer;
            if (byId || byNames) {
                items = textItem(s, dataDir);
                break;
            }
        }
    } else if (requestText(root, "gt") == "0") {
        const auto music = word(root, "music");
        const auto singer = word(root, "singer");
        size_t n = 0;
        for (const auto& s : songs) {
            // A missing word ends the search at once, before any song is compared.
            if (!music || !singer || n >= kMaxLyricCandidates) break;
            if (s.value("name", std::string()).find(*music) == std::string::npos ||
                s.value("singer", std::string()).find(*singer) == std::string::npos)
                continue;
            items += candidateItem(s);
            ++n;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + el("body", items) + "</root>";
}

}  // namespace lirvo::service
