/*
 * Answers one parsed request with one XML list. catalogueReply picks a row builder by `cid`, the
 * builder turns the demo catalogue's JSON into one XML text per row, and pageReply cuts out the
 * page asked for and wraps it. The music-video request goes through mvReply instead, because its
 * entries share one `group` and may follow adverts; both paths use pageOf, so ranges behave alike.
 * Generated singers and albums are stored nowhere: the ids sent in one reply carry all that is
 * needed to rebuild them when a later request brings them back, so the code that makes an id and
 * the code that reads it must change together.
 */
#include "service/CatalogueReplies.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "service/LyricReply.h"
#include "service/PictureReplies.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

using nlohmann::json;

constexpr int kKeywordCid = 110;
// The keyword answered with 75 songs, and the one answered with none.
constexpr const char* kLongKeyword = "情歌";
constexpr const char* kNothingKeyword = "查无此歌";
constexpr int kLongKeywordSongs = 75;
// Singer keys answered with generated singers, each with the three generated albums.
struct GeneratedSingers {
    // Serves both as the exact search word and as the start of each generated name.
    const char* key;
    // The ids run from here to firstId + count - 1, so 4001 to 4045 and 5001 to 5130. The ranges
    // must not overlap, since generatedSingerById takes the first that fits, and a catalogue
    // singer with an id inside one would have its albums hidden by generated ones.
    int firstId;
    int count;
};
constexpr GeneratedSingers kGeneratedSingers[] = {{"乐队", 4001, 45}, {"歌手", 5001, 130}};
// An album with 0 songs still gets its row in the singer's albums; only its song list is empty.
struct GeneratedAlbum {
    const char* name;
    int songs;
};
// The order is part of the album ids, which end in the place plus one. That place is read back as
// a single digit, so the table can hold nine albums at most.
constexpr GeneratedAlbum kGeneratedAlbums[] = {{"精选集", 10}, {"Live Sessions", 12}, {"未完成的专辑", 0}};
constexpr int kSingerSearchCid = 120;
constexpr int kAlbumSongsCid = 102;
constexpr int kHomePageCid = 101;
constexpr int kHomeListCid = 115;
constexpr int kChartGt = 9;
constexpr int kSingerRow = 7, kAlbumRow = 8;
constexpr int kAdvertEntry = 13, kVideoEntry = 19;
// Home-page entry types besides the adverts; 10 is named by its `href2`.
constexpr int kHomeEntryTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kLinkEntry = 10;
// A collection that goes round the videos again gives each round ids this far apart.
constexpr int64_t kRepeatVideoIdStep = 1000;
// The demo videos' nominal bit rate, for their sizes.
constexpr int64_t kVideoBytesPerSecond = 250000;

// Leaves `root` open; each reply appends the closing tag itself.
const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>";

// Works byte by byte. The unsigned char parameter matters because std::tolower is undefined for
// negative values, which the bytes of Chinese UTF-8 text would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Whether `text` holds `word`, Latin letters in either case; an empty word is in every text.
bool holds(const std::string& text, const std::string& word) { return lower(text).find(lower(word)) != std::string::npos; }

// A missing key or a value that is not an array reads as an empty list, so callers can loop
// without checks. The empty list is static because a reference is returned. The key is tested
// first because operator[] on a const json must not be given a missing key.
const json& listOf(const json& catalogue, const char* key) {
    static const json kEmpty = json::array();
    return catalogue.contains(key) && catalogue[key].is_array() ? catalogue[key] : kEmpty;
}

// A missing key gives "", but a key that is present with another type makes value() throw.
std::string str(const json& j, const char* key) { return j.value(key, std::string()); }

// The decoded text of a Base64 request element ("" when missing or not Base64).
std::string decodedText(const tinyxml2::XMLElement* root, const char* name) {
    return fromBase64(requestText(root, name)).value_or(std::string());
}

// The fallback stands in for an empty text only; a text that is not a number becomes 0 through
// atoi.
int intOf(const tinyxml2::XMLElement* root, const char* name, int fallback) {
    std::string t = requestText(root, name);
    return t.empty() ? fallback : std::atoi(t.c_str());
}

// Returns a pointer into the catalogue, valid only as long as the catalogue is, or null when no
// song has the id. The 64-bit default makes value() read the id as 64 bits.
const json* songById(const json& catalogue, int64_t id) {
    for (const auto& s : listOf(catalogue, "songs"))
        if (s.value("id", int64_t(0)) == id) return &s;
    return nullptr;
}

// The long keyword's songs: the catalogue's songs over and over, each pass under ids of its own,
// so that every row plays.
std::vector<std::string> longKeywordRows(const CatalogueSource& src) {
    std::vector<std::string> rows;
    const json& songs = listOf(src.catalogue, "songs");
    const int n = static_cast<int>(songs.size());
    // The test of n ends the loop at once for a catalogue without songs, before the division by n.
    for (int j = 0; j < kLongKeywordSongs && n > 0; ++j) {
        const json& s = songs[static_cast<size_t>(j % n)];
        // j / n is the number of the pass. With 20 songs, row 45 is song 5 in pass 2, so its id is
        // that song's id plus twice the step.
        const int64_t id = s.value("id", int64_t(0)) + kRepeatIdStep * (j / n);
        rows.push_back(src.songItem(s, std::to_string(id), 0));
    }
    return rows;
}

std::vector<std::string> keywordRows(const std::string& keyword, const CatalogueSource& src) {
    std::vector<std::string> rows;
    // An empty keyword has to be caught here, because holds would find it in every song.
    if (keyword.empty() || keyword == kNothingKeyword) return rows;
    if (keyword == kLongKeyword) return longKeywordRows(src);
    // The three fields are joined in one test, so a song that matches by name and by album still
    // gives a single row.
    for (const auto& s : listOf(src.catalogue, "songs"))
        if (holds(str(s, "name"), keyword) || holds(str(s, "singer"), keyword) || holds(str(s, "album"), keyword))
            rows.push_back(src.songItem(s, std::to_string(s.value("id", int64_t(0))), 0));
    return rows;
}

// The `cid`, `gt` and `gl` of the row are the request for this singer's songs. Base64 text holds
// no markup characters and goes in as it is, while the picture path has to be escaped.
std::string singerItem(const std::string& id, const std::string& name, size_t albumCount, const std::string& picture) {
    return el("item", el("type", std::to_string(kSingerRow)) + el("cid", "102") + el("gt", std::to_string(kSingerGt)) +
                          el("gl", id) + el("info1", base64(name)) + el("info2", base64(name)) +
                          el("info3", base64(std::to_string(albumCount))) + el("icon", escape(sizedPicturePath(picture))));
}

// A generated singer found by one of the singer keys above: "<key><n>", the catalogue's singer
// pictures in turn, and the three generated albums.
const GeneratedSingers* generatedSingersOf(const std::string& key) {
    // The key must match in full, unlike in the catalogue search: "乐队1" is no key and is looked up
    // among the catalogue's singers.
    for (const auto& g : kGeneratedSingers)
        if (key == g.key) return &g;
    return nullptr;
}

// Sets `index` to the singer's zero-based place in its range and leaves it alone when the result
// is null. For example 4045 gives index 44, and 4046 gives null.
const GeneratedSingers* generatedSingerById(int id, int* index) {
    for (const auto& g : kGeneratedSingers)
        if (id >= g.firstId && id < g.firstId + g.count) {
            *index = id - g.firstId;
            return &g;
        }
    return nullptr;
}

// Names count from 1, so id 4001 with index 0 is "乐队1".
std::string generatedSingerName(const GeneratedSingers& g, int index) { return g.key + std::to_string(index + 1); }

// The list must not be empty, as the index is taken modulo its size; callers check that first. The
// result refers into the list.
const json& cycled(const json& list, int index) { return list[static_cast<size_t>(index) % list.size()]; }

std::vector<std::string> generatedSingerRows(const GeneratedSingers& g, const CatalogueSource& src) {
    std::vector<std::string> rows;
    const json& singers = listOf(src.catalogue, "singers");
    // Without catalogue singers there is no picture to borrow, so no generated singers are listed.
    for (int i = 0; i < g.count && !singers.empty(); ++i)
        rows.push_back(singerItem(std::to_string(g.firstId + i), generatedSingerName(g, i), std::size(kGeneratedAlbums),
                                  str(cycled(singers, i), "picture")));
    return rows;
}

// A generated album's id: its singer's id followed by the album's place (1 to 3).
std::string generatedAlbumId(int singerId, size_t place) { return std::to_string(singerId) + std::to_string(place + 1); }

std::vector<std::string> generatedAlbumRows(const GeneratedSingers& g, int index, const CatalogueSource& src) {
    std::vector<std::string> rows;
    const json& albums = listOf(src.catalogue, "albums");
    const int singerId = g.firstId + index;
    // Adding the singer's index to the album's place starts each singer one cover further on than
    // the one before. Without catalogue albums there are no covers, hence no rows.
    for (size_t k = 0; k < std::size(kGeneratedAlbums) && !albums.empty(); ++k)
        rows.push_back(el("item", el("type", std::to_string(kAlbumRow)) + el("cid", "102") +
                                      el("gt", std::to_string(kAlbumGt)) + el("gl", generatedAlbumId(singerId, k)) +
                                      el("info1", base64(kGeneratedAlbums[k].name)) +
                                      el("info2", base64(generatedSingerName(g, index))) +
                                      el("info3", base64(std::to_string(kGeneratedAlbums[k].songs))) +
                                      el("icon", escape(sizedPicturePath(str(cycled(albums, index + int(k)), "cover"))))));
    return rows;
}

// The songs of a generated album; false when the id names none.
bool generatedAlbumSongRows(const std::string& albumId, const CatalogueSource& src, std::vector<std::string>& rows) {
    // At least one digit for the singer and one for the place are needed.
    if (albumId.size() < 2) return false;
    int index = 0;
    // Undoes generatedAlbumId: "40032" splits into singer 4003 and last digit 2, which is place 1,
    // "Live Sessions".
    const int singerId = std::atoi(albumId.substr(0, albumId.size() - 1).c_str());
    const int place = albumId.back() - '1';
    // A last character below '1' makes the place negative, so both ends are checked before it is
    // used as an index into the table.
    if (!generatedSingerById(singerId, &index) || place < 0 || place >= static_cast<int>(std::size(kGeneratedAlbums)))
        return false;
    const json& songs = listOf(src.catalogue, "songs");
    for (int j = 0; j < kGeneratedAlbums[place].songs && !songs.empty(); ++j) {
        // The start depends only on singer and album, so an album lists the same songs on every
        // request. With 20 songs, album "40032" has index 2 and place 1 and starts at 14 + 13 =
        // 27, which is song 7.
        const json& s = cycled(songs, index * 7 + place * 13 + j);
        rows.push_back(src.songItem(s, std::to_string(s.value("id", int64_t(0))), kAlbumGt));
    }
    // True even when no row was added, so the caller does not go on to search the catalogue for an
    // empty generated album.
    return true;
}

std::vector<std::string> singerRows(const std::string& name, const CatalogueSource& src) {
    // The generated keys come before the catalogue, so a catalogue singer whose name holds one of
    // them is not found by that key alone.
    if (const GeneratedSingers* g = generatedSingersOf(name)) return generatedSingerRows(*g, src);
    std::vector<std::string> rows;
    const json& albums = listOf(src.catalogue, "albums");
    for (const auto& g : listOf(src.catalogue, "singers")) {
        // An empty name, which is also what undecodable Base64 turns into, lists every catalogue
        // singer; an empty keyword in keywordRows finds nothing.
        if (!holds(str(g, "name"), name)) continue;
        const int id = g.value("id", 0);
        const auto albumCount =
            std::count_if(albums.begin(), albums.end(), [id](const json& a) { return a.value("singerId", 0) == id; });
        rows.push_back(singerItem(std::to_string(id), str(g, "name"), static_cast<size_t>(albumCount), str(g, "picture")));
    }
    return rows;
}

std::vector<std::string> albumRows(const std::string& singerId, const CatalogueSource& src) {
    int index = 0;
    // An id that is not a number becomes 0, which lies in neither generated range, and goes on to
    // the catalogue.
    if (const GeneratedSingers* g = generatedSingerById(std::atoi(singerId.c_str()), &index))
        return generatedAlbumRows(*g, index, src);
    std::vector<std::string> rows;
    std::string singerName;
    for (const auto& g : listOf(src.catalogue, "singers"))
        if (std::to_string(g.value("id", 0)) == singerId) singerName = str(g, "name");
    for (const auto& a : listOf(src.catalogue, "albums")) {
        // Ids are compared as text, so "07" does not find singer 7.
        if (std::to_string(a.value("singerId", 0)) != singerId) continue;
        rows.push_back(el("item", el("type", std::to_string(kAlbumRow)) + el("cid", "102") +
                                      el("gt", std::to_string(kAlbumGt)) + el("gl", std::to_string(a.value("id", 0))) +
                                      el("info1", base64(str(a, "name"))) + el("info2", base64(singerName)) +
                                      el("info3", base64(std::to_string(a.value("songIds", json::array()).size()))) +
                                      el("icon", escape(sizedPicturePath(str(a, "cover"))))));
    }
    return rows;
}

std::vector<std::string> albumSongRows(const std::string& albumId, const CatalogueSource& src) {
    std::vector<std::string> rows;
    // When this returns false it has added nothing, so the catalogue search starts with empty
    // rows.
    if (generatedAlbumSongRows(albumId, src, rows)) return rows;
    for (const auto& a : listOf(src.catalogue, "albums")) {
        if (std::to_string(a.value("id", 0)) != albumId) continue;
        // value() returns a copy, which the loop keeps alive, while the song pointer refers to the
        // catalogue itself. Ids without a song are skipped, and the album's own order is kept.
        for (const auto& id : a.value("songIds", json::array()))
            if (const json* s = songById(src.catalogue, id.get<int64_t>()))
                rows.push_back(src.songItem(*s, std::to_string(id.get<int64_t>()), kAlbumGt));
    }
    return rows;
}

// One advert of a carousel: what a tap does (`act`), the list it opens (`cid`, `gt`, `gl`), its
// picture by full address (`href2`) and, for a link, the address it opens (`href4`).
std::string advertItem(const json& ad, const CatalogueSource& src, const std::string& extra = {}) {
    // `extra` is finished XML and is put in unescaped; mvAdverts uses it for a video's stream.
    std::string item = el("type", std::to_string(ad.value("type", 1))) + el("act", std::to_string(ad.value("action", 0)));
    // Optional elements are left out rather than sent as 0 or empty, so an absent value stays
    // distinct from a zero.
    if (ad.contains("cid")) item += el("cid", std::to_string(ad.value("cid", 0)));
    if (ad.contains("gt")) item += el("gt", std::to_string(ad.value("gt", 0)));
    if (ad.contains("gl")) item += el("gl", escape(str(ad, "gl")));
    item += el("href2", escape(src.base + str(ad, "picture")));
    if (ad.contains("link")) item += el("href4", escape(src.base + str(ad, "link")));
    return el("item", item + extra + el("info1", base64(str(ad, "title"))) +
                          el("dir", "ad" + std::to_string(ad.value("id", 0))));
}

// The home page's advert carousel: song lists, a video collection, a link and one that plays a
// video.
std::string homeAdverts(const CatalogueSource& src) {
    std::string group;
    for (const auto& ad : listOf(src.catalogue, "adverts")) group += advertItem(ad, src);
    return el("item", el("type", std::to_string(kAdvertEntry)) + el("info1", base64("广告")) + el("group", group));
}

std::vector<std::string> homeRows(const CatalogueSource& src) {
    std::vector<std::string> rows;
    const json& songs = listOf(src.catalogue, "songs");
    if (!listOf(src.catalogue, "adverts").empty()) rows.push_back(homeAdverts(src));
    // Counts only the entries that take a song. With 4 songs, types 1 to 9 use picks 0 to 8, the
    // link entry uses none, and type 11 gets pick 9, which is song 1.
    size_t pick = 0;
    for (int type : kHomeEntryTypes) {
        if (type == kLinkEntry) {
            rows.push_back(el("item", el("type", std::to_string(type)) + el("act", "0") + el("href2", escape("每日精选"))));
            continue;
        }
        // Skips just this entry, so the link entry still appears when the catalogue has no songs.
        if (songs.empty()) continue;
        const json& s = songs[pick++ % songs.size()];
        rows.push_back(el("item", el("type", std::to_string(type)) + el("act", "1") +
                                      el("gl", std::to_string(s.value("id", int64_t(0)))) +
                                      el("href3", escape(src.base + str(s, "file"))) +
                                      el("info1", base64(str(s, "name"))) + el("info2", base64(str(s, "singer"))) +
                                      el("info3", base64(str(s, "album"))) +
                                      el("dur", std::to_string(s.value("seconds", 0)))));
    }
    return rows;
}

// The first singer with exactly this name decides. An unknown name or a missing flag counts as not
// Chinese, which puts the singer's videos in the "en" list.
bool isChineseSinger(const json& catalogue, const std::string& name) {
    for (const auto& g : listOf(catalogue, "singers"))
        if (str(g, "name") == name) return g.value("chinese", false);
    return false;
}

// `idStep` changes only the `gl` of the entry. The default file name is built from the video's own
// id, so a repeated entry still points to the same stream.
std::string mvItem(const json& mv, const CatalogueSource& src, int64_t idStep = 0) {
    const int seconds = mv.value("seconds", 0);
    // The 64-bit default also fixes the type value() returns, so a size beyond 2 GB is not cut.
    // Without a size in the catalogue, 300 seconds give 75000000 bytes.
    const int64_t size = mv.value("size", int64_t(seconds) * kVideoBytesPerSecond);
    const int64_t ownId = mv.value("id", 0);
    const std::string file = mv.value("file", "mv/" + std::to_string(ownId) + ".mp4");
    // A video not yet out has no stream address.
    const std::string stream = mv.value("noStream", false) ? std::string() : el("href6", escape(src.base + file));
    return el("item", el("type", std::to_string(kVideoEntry)) + el("act", "1") + el("cid", std::to_string(kMVCid)) +
                          el("gt", std::to_string(kMVListGt)) + el("gl", std::to_string(ownId + idStep)) +
                          el("dir", "mv") + stream + el("info1", base64(str(mv, "name"))) +
                          el("info2", base64(str(mv, "singer"))) + el("icon", escape(src.base + str(mv, "cover"))) +
                          el("size", std::to_string(size)) + el("sec", std::to_string(seconds)));
}

const json* videoById(const json& catalogue, int id) {
    for (const auto& mv : listOf(catalogue, "musicVideos"))
        if (mv.value("id", 0) == id) return &mv;
    return nullptr;
}

// The music-video adverts: one plays its video (with the video's stream), one opens a video
// list (request type 1 with its cid, gt and gl), one is a link.
std::string mvAdverts(const CatalogueSource& src) {
    std::string group;
    for (const auto& ad : listOf(src.catalogue, "mvAdverts")) {
        std::string video;
        // An advert whose `videoId` names no video is still listed, only without a stream address.
        if (const json* mv = ad.contains("videoId") ? videoById(src.catalogue, ad.value("videoId", 0)) : nullptr)
            video = el("href6", escape(src.base + mv->value("file", "mv/" + std::to_string(mv->value("id", 0)) + ".mp4")));
        group += advertItem(ad, src, video);
    }
    return el("item", el("type", std::to_string(kAdvertEntry)) + el("group", group));
}

// The videos of a list: "all", "zh", "en", or a collection of the catalogue, whose entries go
// round the videos again under ids of their own; nothing for any other list.
std::vector<std::string> mvListRows(const std::string& list, const CatalogueSource& src) {
    std::vector<std::string> videos;
    const json& all = listOf(src.catalogue, "musicVideos");
    for (const auto& c : listOf(src.catalogue, "mvCollections")) {
        // Collections are tried before the built-in names, and the first with this `gl` ends the
        // search, even when its length is 0.
        if (str(c, "gl") != list) continue;
        const int length = c.value("length", 0);
        // With 8 videos, entry 20 is video 4 in round 2, so its id is raised by 2000. An empty
        // video list ends the loop before the division by its size.
        for (int j = 0; j < length && !all.empty(); ++j)
            videos.push_back(mvItem(all[static_cast<size_t>(j) % all.size()], src,
                                    kRepeatVideoIdStep * static_cast<int64_t>(j / static_cast<int>(all.size()))));
        return videos;
    }
    if (list != "all" && list != "zh" && list != "en") return videos;
    for (const auto& mv : all) {
        const bool chinese = isChineseSinger(src.catalogue, str(mv, "singer"));
        // The comparison serves both languages: "zh" keeps the videos where the flag is true, "en"
        // those where it is false.
        if (list == "all" || (list == "zh") == chinese) videos.push_back(mvItem(mv, src));
    }
    return videos;
}

std::string mvReply(const tinyxml2::XMLElement* root, const CatalogueSource& src) {
    const bool ranged = root && root->FirstChildElement("sin");
    // `gl` counts only together with `sin`; without `sin` the request is for the page itself,
    // which shows all videos.
    const std::vector<std::string> videos = mvListRows(ranged ? requestText(root, "gl") : "all", src);
    std::string items;
    const int total = static_cast<int>(videos.size());
    const Page page = pageOf(total, intOf(root, "sin", 0), intOf(root, "ein", -1), ranged);
    if (!src.emptyLists) {
        // Adverts belong to the unranged page only and are not counted in `sum`.
        if (!ranged) items += mvAdverts(src);
        std::string group;
        for (int i = page.first; i <= page.last; ++i) group += videos[static_cast<size_t>(i)];
        // The page's videos form the `group` of a single entry, whereas pageReply puts its rows
        // straight into the body.
        items += el("item", el("type", std::to_string(kVideoEntry)) + el("group", group));
    }
    std::string meta = el("sin", std::to_string(page.first)) + el("ein", std::to_string(page.last)) +
                       el("sum", std::to_string(src.emptyLists ? 0 : total));
    return kXmlHead + el("meta", meta) + el("body", items) + "</root>";
}

}  // namespace

// Cid 102 is accepted only with the album `gt`; the other cids are accepted whatever their `gt`. A
// cid added here needs its own branch in catalogueReply, which otherwise answers it with the home
// page.
bool isCatalogueRequest(int cid, int gt) {
    return cid == kKeywordCid || cid == kSingerSearchCid || (cid == kAlbumSongsCid && gt == kAlbumGt) ||
           cid == kHomePageCid || cid == kHomeListCid || cid == kMVCid;
}

std::string catalogueReply(const tinyxml2::XMLElement* root, const CatalogueSource& src) {
    const int cid = intOf(root, "cid", -1);
    if (cid == kMVCid) return mvReply(root, src);
    std::vector<std::string> rows;
    if (cid == kKeywordCid)
        rows = keywordRows(decodedText(root, "music"), src);
    else if (cid == kSingerSearchCid && root && root->FirstChildElement("singer"))
        rows = singerRows(decodedText(root, "singer"), src);
    else if (cid == kSingerSearchCid)
        rows = albumRows(requestText(root, "gl"), src);
    else if (cid == kAlbumSongsCid)
        rows = albumSongRows(requestText(root, "gl"), src);
    else
        rows = homeRows(src);
    // Clearing before the paging makes `sum` 0 as well.
    if (src.emptyLists) rows.clear();
    // `sin` alone switches paging on; an `ein` without it has no effect.
    const bool ranged = root && root->FirstChildElement("sin");
    // An album's songs name the album they belong to.
    const std::string echo = cid == kAlbumSongsCid ? el("gl", escape(requestText(root, "gl"))) : std::string();
    // A ranged request without `ein` passes -1, which gives an empty page. The echoed `gl` is
    // escaped because it is text from the request.
    return pageReply(rows, intOf(root, "sin", 0), intOf(root, "ein", -1), ranged, echo);
}

// Both ends are inclusive, and an empty page is written as last = first - 1. With 45 rows, 40 to
// 59 becomes 40 to 44, while a start of 50 gives 50 to 49. An unranged empty list gives 0 to -1.
Page pageOf(int total, int sin, int ein, bool ranged) {
    const int first = ranged ? std::max(sin, 0) : 0;
    const int last = std::min(ranged ? ein : total - 1, total - 1);
    return {first, std::max(last, first - 1)};
}

std::string pageReply(const std::vector<std::string>& rows, int sin, int ein, bool ranged, const std::string& extraMeta) {
    const int total = static_cast<int>(rows.size());
    const Page page = pageOf(total, sin, ein, ranged);
    std::string items;
    // Needs no bounds check: pageOf never returns a negative first, and whenever last is not below
    // first it is at most total - 1.
    for (int i = page.first; i <= page.last; ++i) items += rows[static_cast<size_t>(i)];
    // `sin` and `ein` report the page after clamping, not the numbers asked for, while `sum`
    // counts the whole list.
    std::string meta = el("sin", std::to_string(page.first)) + el("ein", std::to_string(page.last)) +
                       el("sum", std::to_string(total)) + extraMeta;
    return kXmlHead + el("meta", meta) + el("body", items) + "</root>";
}

}  // namespace lirvo::service
