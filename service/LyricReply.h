#pragma once
// The lyric request of the XML protocol (cid 111), answered from the demo catalogue:
//   a `cacheid` ("lrc-<song id>")  -> one item carrying that song's lyric text;
//   gt 1 (by song)                 -> one item with the lyric of the song `gl` names, or of the
//                                     song whose name and singer match `music` and `singer`;
//   gt 0 (by two key words)        -> candidates (type 12) of the songs whose name holds the
//                                     first word and whose singer holds the second (an empty
//                                     word matches all), at most 10.
// Anything not found gives a reply without items. A search-service entry ("-" before the song's
// id) is its song's. The functions keep no state: any handler thread may call them.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace lirvo::service {

// A chart longer than the catalogue repeats songs as entries of their own: the k-th repeat of a
// song carries the song's id plus k times this step.
inline constexpr int64_t kRepeatIdStep = 1000000;
// Whether a chart entry id names the song itself or one of its repeats.
inline constexpr bool isEntryOfSong(int64_t entryId, int64_t songId) {
    return entryId >= songId && (entryId - songId) % kRepeatIdStep == 0;
}

inline constexpr int kLyricCid = 111;
inline constexpr int kLyricCandidateType = 12;
inline constexpr size_t kMaxLyricCandidates = 10;

// The XML text of the reply (not yet framed).
std::string lyricReply(const tinyxml2::XMLElement* root, const nlohmann::json& catalogue, const std::string& dataDir);

}  // namespace lirvo::service
