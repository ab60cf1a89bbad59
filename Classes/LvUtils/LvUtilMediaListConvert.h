#pragma once
// Turns what the protocol and the device library deliver into song records, in input order.
// Each converter answers nil (nullopt) for a nil input and an empty list for an empty one.
#include <optional>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "player/DownloadTask.h"
#include "player/IPodMusicInfoItem.h"

class CCmdNormalList;
class CCmdSearch;

using LvMediaInfoList = std::vector<LvMediaInfoPtr>;

class LvUtilMediaListConvert {
public:
    // The rows of a list reply (charts, singers, channels, favourites, home page, adverts).
    static std::optional<LvMediaInfoList> getLvMediaInfoArrayWithNormalList(const CCmdNormalList* list);
    // The rows of a search reply.
    static std::optional<LvMediaInfoList> getLvMediaInfoArrayWithSearchList(const CCmdSearch* list);
    // Device-library songs and user-list items; nil as a whole as soon as one item lacks a song,
    // album or singer name, so that the caller gets no partial list.
    static std::optional<LvMediaInfoList> getLvMediaInfoArrayWithIPodArray(
        const std::optional<std::vector<IPodMusicInfoItemPtr>>& items);
    // Download tasks as downloaded songs; nil as a whole as soon as one task lacks its name,
    // singer, album, id, address or file path.
    static std::optional<LvMediaInfoList> getLvMediaInfoArrayWithDLTaskList(
        const std::optional<std::vector<DownloadTaskPtr>>& tasks);
};
