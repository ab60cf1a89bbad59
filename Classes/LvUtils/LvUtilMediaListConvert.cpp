/*
 * Turns four kinds of song source (online lists, search results, device songs and download tasks)
 * into the one LvMediaInfo record. Two helpers fill the fields that related sources share, and
 * each public method then adds what is particular to its source. A missing source gives nullopt,
 * while a source without entries gives an empty list, and the order of entries is kept. The online
 * converters skip missing rows; the two local ones give up the whole list at the first incomplete
 * entry.
 */
#include "LvUtils/LvUtilMediaListConvert.h"

#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"

namespace {
// An absent text becomes an empty one, so a record made from an online row cannot tell the two
// apart.
std::string text(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// What list rows and search rows both carry. The record keeps its own copies of the texts, so
// it stays valid after the holder is gone.
template <class Row>
LvMediaInfoPtr onlineRecord(const Row& row) {
    auto r = std::make_shared<LvMediaInfo>();
    r->setSongName(text(row.songName()));
    r->setSingerName(text(row.singerName()));
    r->setAlbumName(text(row.albumName()));
    r->setIAlbumURL(text(row.albumPicUrl()));
    r->setMusicId(row.songId());
    r->setUrl(text(row.url()));
    r->setHqUrl1(text(row.hqUrl()));
    r->setICid(row.cid());
    r->setIGT(row.gt());
    r->setHqType1(row.hqType());
    r->setHqSize1(row.hqSize());
    r->setDuration(static_cast<double>(row.duration()));
    r->setFileSize(row.size());
    r->setNetMediaAction(row.action());
    // Type 0 goes with online rows. localRecord sets no type, so its callers must: 2 for a song
    // with a persistent id, 1 for one known by its file path.
    r->setMusicType(0);
    r->setQrcUrl(text(row.qrcUrl()));
    r->setLrcUrl(text(row.lrcUrl()));
    return r;
}

// What a device song and a finished download both carry; the caller has checked the names exist.
LvMediaInfoPtr localRecord(const std::string& song, const std::string& singer, const std::string& album,
                           double duration, int32_t action, int32_t quality) {
    auto r = std::make_shared<LvMediaInfo>();
    r->setSongName(song);
    r->setSingerName(singer);
    r->setAlbumName(album);
    r->setDuration(duration);
    r->setNetMediaAction(action);
    r->setHqType1(quality);
    return r;
}
}  // namespace

std::optional<LvMediaInfoList> LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(const CCmdNormalList* list) {
    if (!list) return std::nullopt;
    LvMediaInfoList out;
    out.reserve(list->items().size());
    for (const auto& row : list->items()) {
        // Missing rows are dropped, so the result can be shorter than the source: three rows with
        // one null give two records, and positions in the two lists may then differ.
        if (!row) continue;
        auto r = onlineRecord(*row);
        // onlineRecord leaves this field alone because its source differs: a list row has its own
        // value, a search row does not.
        r->setIGL(text(row->gl()));
        r->setITagL(row->tag());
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
        auto r = onlineRecord(*row);
        r->setAlbumCount(row->albumCount());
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
        // All or nothing: one null item or one absent name discards the records already built. The
        // null test must stay first, as the others dereference the item. Only absence is tested,
        // so a name that is present but empty passes.
        if (!item || !item->songName() || !item->albumName() || !item->singerName()) return std::nullopt;
        auto r = localRecord(*item->songName(), *item->singerName(), *item->albumName(), item->duration(),
                             item->netMediaAction(), item->qualityType());
        // The persistent id decides both the type and where the song is found. With one, it
        // becomes the music id and the asset URL is filled; without one, the item's own music id
        // and file name are used. Only one of the two locations is set.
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

std::optional<LvMediaInfoList> LvUtilMediaListConvert::getLvMediaInfoArrayWithDLTaskList(
    const std::optional<std::vector<DownloadTaskPtr>>& tasks) {
    if (!tasks) return std::nullopt;
    LvMediaInfoList out;
    out.reserve(tasks->size());
    for (const auto& task : *tasks) {
        // The id and URL are required besides the three names because both are copied into the
        // record. As with device songs, one bad entry voids the result: five tasks of which one
        // has no album give nullopt, not four records.
        if (!task || !task->name() || !task->singer() || !task->album() || !task->dlId() || task->url().empty())
            return std::nullopt;
        // Fetched once, so the path that is checked for emptiness is the same one the record
        // receives. The move further down is its last use.
        std::string path = task->getAbsFilePath();
        if (path.empty()) return std::nullopt;
        auto r = localRecord(*task->name(), *task->singer(), *task->album(), static_cast<double>(task->duration()),
                             task->netMediaAction(), task->qualityType());
        r->setMusicId(task->dlId());
        r->setUrl(task->url());
        r->setFilePath(std::move(path));
        // Downloads share type 1 with device items that have no persistent id, as both are reached
        // through their file path.
        r->setMusicType(1);
        out.push_back(std::move(r));
    }
    return out;
}
