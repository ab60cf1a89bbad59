#pragma once
// The catalogue requests of the XML protocol beside the plain lists, answered from the demo
// catalogue:
//   cid 110            songs (type 9) whose name, singer or album holds the Base64 keyword `music`;
//                      "情歌" finds 75 (the catalogue's songs in turn, each pass under ids of its
//                      own), "查无此歌" none;
//   cid 120 + `singer` singers (type 7) whose name holds the Base64 text, each with its album count
//                      and its picture key; "乐队" and "歌手" find 45 and 130 generated singers
//                      ("乐队1", ...), each with three generated albums of 10, 12 and 0 songs;
//   cid 120            the albums (type 8) of the singer `gl` names, each with its song count and
//                      its cover's picture key;
//   cid 102, gt 4      the songs of the album `gl` names, with that `gl` in the reply's `meta`;
// A picture key is a path under "/pic/c/" to which the client adds the size and ".jpg".
//   cid 101 and 115    the home page's entries: the advert carousel (type 13 with a group of
//                      five adverts: a 45-song and a 12-song list (cid 102, gt 1 and 13), the
//                      45-video collection (action 0, gt 19), a link (action 4, `href4`) to a page
//                      of the service and an action-1 advert; pictures by full address, one of
//                      them missing) and one entry of every other type (10 named by `href2`);
//   cid 129            the music-video page: the adverts (type 13: one of type 19 that plays its
//                      video, `href6`; one that opens every video, action 0, gt 19; a link, action
//                      4) and the videos (type 19, with 64-bit sizes and full cover addresses; the
//                      last has no `href6`); with `sin` one page of the video list `gl` names
//                      ("all", "zh", "en", the collection "hot45" of 45 and the empty "none").
// Lists follow `sin` and `ein` when the request gives them; the empty-lists switch empties them.
// Stateless: called on the service's request threads, it only reads the loaded catalogue.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace lirvo::service {

inline constexpr int kSingerGt = 3;  // a singer's songs (cid 102), a singer's albums (cid 120)
inline constexpr int kAlbumGt = 4;   // an album's songs (cid 102)
inline constexpr int kMVCid = 129;
inline constexpr int kMVListGt = 19;

struct CatalogueSource {
    const nlohmann::json& catalogue;
    std::string base;  // "http://127.0.0.1:PORT/"
    // A song row (type 9) with the given id and gt.
    std::function<std::string(const nlohmann::json& song, const std::string& id, int gt)> songItem;
    bool emptyLists = false;
};

// Whether the request is one of those above.
bool isCatalogueRequest(int cid, int gt);
// The XML text of the reply (not yet framed).
std::string catalogueReply(const tinyxml2::XMLElement* root, const CatalogueSource& source);

// The rows from `sin` to `ein` (all rows when not ranged), clamped to the list.
struct Page {
    int first;
    int last;
};
Page pageOf(int total, int sin, int ein, bool ranged);
// A list reply: the page's rows in `body` under a `meta` of the page, the total and `extraMeta`.
std::string pageReply(const std::vector<std::string>& rows, int sin, int ein, bool ranged,
                      const std::string& extraMeta = {});

}  // namespace lirvo::service
