// The application delegate's links from other programs: "LirvoHD://" with a play or download
// command and a song written as hexadecimal JSON. A link is outside input: the song it names
// is taken only when every field has the expected kind, and its stream address only when it is
// a web address, so no link can make a player read a local file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "LvUtils/BCD.h"
#include "kit/core/Log.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "player/LvPlayEngine.h"
#include "protocol/URLFactory.h"
#include "shell/LirvoPadAppDelegate.h"

namespace {

constexpr std::string_view kScheme = "LirvoHD";
constexpr std::string_view kPlayPrefix = "LirvoHD://from=webPlayer&action=play&data=";
constexpr std::string_view kDownloadPrefix = "LirvoHD://from=webPlayer&action=download&data=";
// How much of an unreadable payload the log keeps.
constexpr size_t kLoggedTextBytes = 512;

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The scheme as an address parser reads it: the name before the first ":" when it is one
// (a letter, then letters, digits, "+", "-" or "."); nullopt otherwise.
std::optional<std::string_view> schemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(url[0])) return std::nullopt;
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return url.substr(0, colon);
}

// Every occurrence removed in one pass from the left, as a text replacement does.
std::string withoutEvery(std::string_view text, std::string_view part) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, from)) {
        out.append(text.substr(from, at - from));
        from = at + part.size();
    }
    out.append(text.substr(from));
    return out;
}

// Only web addresses may become a stream or a download: "http://" or "https://" (any case)
// followed by a host.
bool isWebAddress(std::string_view url) {
    auto scheme = schemeOf(url);
    if (!scheme) return false;
    std::string lower(*scheme);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "http" && lower != "https") return false;
    const std::string_view rest = url.substr(scheme->size() + 1);
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/' && rest[2] != '?' && rest[2] != '#';
}

// A text from outside on one log line: control characters escaped, cut on a character.
std::string textForLog(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < kLoggedTextBytes;) {
        const size_t n = std::max<size_t>(1, kit::utf8CharBytes(text, i));
        const auto c = static_cast<unsigned char>(text[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    if (out.size() >= kLoggedTextBytes) out += "…";
    return out;
}

std::string descriptionOf(const void* object) {
    char text[64];
    std::snprintf(text, sizeof text, "<LirvoPadAppDelegate: %p>", object);
    return text;
}

std::string sampleLink(std::string_view prefix) {
    const nlohmann::json song = {
        {"song_ID", 1000001},
        {"song_Type", 0},
        {"song_Name", "晚风"},
        {"song_Singer", "林夕"},
        {"song_Album", "夜曲"},
        {"song_WapDownLoadURL", ""},
        {"song_WapLiveURL", ""},
        {"song_WifiURL", URLFactory::getURLByUid("", 1000001, 2)},
    };
    return std::string(prefix) + BCD::hexStringFromData(song.dump());
}

}  // namespace

bool LirvoPadAppDelegate::openURL(kit::Application* /*application*/, const std::optional<std::string>& url,
                                  const std::optional<std::string>& /*sourceApplication*/,
                                  const std::any& /*annotation*/) {
    if (!url || schemeOf(*url) != kScheme) return false;
    if (url->find(kPlayPrefix) != std::string::npos) {
        onPlayMusic(kit::trimWhitespaceAndNewlines(withoutEvery(*url, kPlayPrefix)));
        return true;
    }
    if (url->find(kDownloadPrefix) != std::string::npos) {
        onDownloadMusic(kit::trimWhitespaceAndNewlines(withoutEvery(*url, kDownloadPrefix)));
        return true;
    }
    return false;
}

LvMediaInfoPtr LirvoPadAppDelegate::songOfLinkPayload(const std::string& payload, const std::string& who) {
    const auto text = BCD::dataFromHexString(payload);
    if (!text) return nullptr;
    const auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        kit::log::info("%s -- 解析Talvi消息错误：%s", who.c_str(), textForLog(*text).c_str());
        return nullptr;
    }
    // Valid JSON of another shape, or a field of another kind, counts as a missing key.
    if (!json.is_object()) return nullptr;
    auto field = [&json](const char* key) -> const nlohmann::json* {
        auto it = json.find(key);
        return it == json.end() || it->is_null() ? nullptr : &*it;
    };
    const auto* id = field("song_ID");
    const auto* name = field("song_Name");
    const auto* singer = field("song_Singer");
    const auto* album = field("song_Album");
    const auto* address = field("song_WifiURL");
    if (!id || !field("song_Type") || !name || !singer || !album || !field("song_WapDownLoadURL") ||
        !field("song_WapLiveURL") || !address)
        return nullptr;
    if (!id->is_number_integer() || !name->is_string() || !singer->is_string() || !album->is_string() ||
        !address->is_string() || !isWebAddress(address->get_ref<const std::string&>()))
        return nullptr;

    auto song = std::make_shared<LvMediaInfo>();
    song->setSongName(name->get<std::string>());
    song->setSingerName(singer->get<std::string>());
    song->setAlbumName(album->get<std::string>());
    song->setMusicType(0);
    song->setMusicId(id->is_number_unsigned() ? std::to_string(id->get<uint64_t>()) : std::to_string(id->get<int64_t>()));
    song->setUrl(address->get<std::string>());
    return song;
}

void LirvoPadAppDelegate::onPlayMusic(const std::string& payload) {
    if (auto song = songOfLinkPayload(payload, descriptionOf(this))) LvPlayEngine::sharePlayEngine()->play(song);
}

void LirvoPadAppDelegate::onDownloadMusic(const std::string& payload) {
    if (auto song = songOfLinkPayload(payload, descriptionOf(this))) downloadSong(song);
}

void LirvoPadAppDelegate::testOpenUrlPlay() { openURL(nullptr, sampleLink(kPlayPrefix), std::nullopt, std::any()); }

void LirvoPadAppDelegate::testOpenUrlDownload() {
    openURL(nullptr, sampleLink(kDownloadPrefix), std::nullopt, std::any());
}
