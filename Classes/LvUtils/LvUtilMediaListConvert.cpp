#include "LvUtils/LvUtilMediaListConvert.h"

#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"

namespace {
std::string text(const std::optional<std::string>& v) { return v.value_or(std::string()); }
}  // namespace

std::optional<LvMediaInfoList> LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(const CCmdNormalList* list) {
    if (!list) return std::nullopt;
    LvMediaInfoList out;
    out.reserve(list->items().size());
    for (const auto& row : list->items()) {
        if (!row) continue;
        auto r = std::make_shared<LvMediaInfo>();
        r->setSongName(text(row->songName()));
        r->setSingerName(text(row->singerName()));
        r->setAlbumName(text(row->albumName()));
        r->setIAlbumURL(text(row->albumPicUrl()));
        r->setMusicId(row->songId());
        r->setUrl(text(row->url()));
        r->setHqUrl1(text(row->hqUrl()));
        r->setICid(row->cid());
        r->setIGT(row->gt());
        r->setIGL(text(row->gl()));
        r->setHqType1(row->hqType());
        r->setHqSize1(row->hqSize());
        r->setDuration(static_cast<double>(row->duration()));
        r->setFileSize(row->size());
        r->setNetMediaAction(row->action());
        r->setITagL(row->tag());
        r->setMusicType(0);
        r->setQrcUrl(text(row->qrcUrl()));
        r->setLrcUrl(text(row->lrcUrl()));
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<LvMediaInfoList> LvUtilMediaListConvert::getLvMediaInfoArrayWithSearchList(const CCmdSearch* list) {
    if (!list) return std::nullopt;
    LvMediaInfoList out;
    out.reserve(list->items().size());
    for (const auto& row : list->items()) {
        if (!row) continue;
        auto r = std::make_shared<LvMediaInfo>();
        r->setSongName(text(row->songName()));
        r->setSingerName(text(row->singerName()));
        r->setAlbumName(text(row->albumName()));
        r->setIAlbumURL(text(row->albumPicUrl()));
        r->setMusicId(row->songId());
        r->setUrl(text(row->url()));
        r->setHqUrl1(text(row->hqUrl()));
        r->setHqType1(row->hqType());
        r->setHqSize1(row->hqSize());
        r->setDuration(static_cast<double>(row->duration()));
        r->setFileSize(row->size());
        r->setNetMediaAction(row->action());
        r->setMusicType(0);
        r->setQrcUrl(text(row->qrcUrl()));
        r->setLrcUrl(text(row->lrcUrl()));
        r->setAlbumCount(row->albumCount());
        r->setICid(row->cid());
        r->setIGT(row->gt());
        // A search row has no list id of its own: its song id stands in.
        r->setIGL(text(row->songId()));
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<LvMediaInfoList> LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(
    const std::optional<std::vector<IPodMusicInfoItemPtr>>& items) {
    if (!items) return std::nullopt;
    LvMediaInfoList out;
    out.reserve(items->size());
    for (const auto& item : *items) {
        if (!item || !item->songName() || !item->albumName() || !item->singerName()) return std::nullopt;
        auto r = std::make_shared<LvMediaInfo>();
        r->setSongName(*item->songName());
        r->setSingerName(*item->singerName());
        r->setAlbumName(*item->albumName());
        r->setDuration(item->duration());
        r->setNetMediaAction(item->netMediaAction());
        r->setHqType1(item->qualityType());
        if (item->persistentID()) {
            r->setMusicType(2);
            r->setMusicId(item->persistentID());
            r->setIPodURL(text(item->assetURL()));
        } else {
            r->setMusicType(1);
            r->setMusicId(item->musicid());
            r->setFilePath(text(item->filename()));
        }
        out.push_back(std::move(r));
    }
    return out;
}
