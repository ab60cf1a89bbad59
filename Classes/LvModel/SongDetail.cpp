/*
 * Turns songs from many sources, such as the device library, network entries, search results, the
 * play list and downloads, into row objects, and archives those rows. Each maker starts from a
 * fresh row and copies what its source offers, with shared templates serving sources that have the
 * same accessors; several SongDetailWithImage makers add origin, ids or quality. Encoding and
 * decoding deal with the fields of SongDetail, and one registration covers both classes. Rows have
 * no lock, so one must not be changed while another thread uses it.
 */
#include "LvModel/SongDetail.h"

#include <mutex>

#include "LvModel/IndexLetter.h"
#include "LvModel/LvMediaInfo.h"
#include "Utils/Parser/CNetMusicItem.h"
#include "Utils/Parser/CNormalListItem.h"
#include "Utils/Parser/CSearchItem.h"
#include "kit/media/MusicLibrary.h"
#include "player/DownloadTask.h"

namespace {

// A text is copied only when present, so an absent one leaves the row's own.
void copyIfPresent(const std::optional<std::string>& v, SongDetail& row, void (SongDetail::*set)(std::string)) {
    // A text that is present but empty still counts and replaces the old one.
    if (v) (row.*set)(*v);
}

// Item can be any class with songName, albumName and singerName accessors; Row may be SongDetail
// or a class derived from it.
template <class Row, class Item>
void copyNames(const Item& item, Row& row) {
    copyIfPresent(item.songName(), row, &SongDetail::setSongName);
    copyIfPresent(item.albumName(), row, &SongDetail::setAlbumName);
    copyIfPresent(item.singerName(), row, &SongDetail::setSingerName);
}

void fillFromMediaItem(const kit::MediaItem& item, SongDetail& row) {
    copyIfPresent(item.title, row, &SongDetail::setSongName);
    copyIfPresent(item.albumTitle, row, &SongDetail::setAlbumName);
    copyIfPresent(item.artist, row, &SongDetail::setSingerName);
    row.setDuration(item.playbackDuration);
}

// The title comes from name(), where copyNames would ask for songName(). The gl() value serves as
// the music id, and the duration is widened to double, so 215 becomes 215.0.
void fillFromNetMusicItem(const CNetMusicItem& item, SongDetail& row) {
    copyIfPresent(item.name(), row, &SongDetail::setSongName);
    copyIfPresent(item.albumName(), row, &SongDetail::setAlbumName);
    copyIfPresent(item.singerName(), row, &SongDetail::setSingerName);
    if (item.gl()) row.setMusicID(item.gl());
    row.setType(item.kind());
    row.setDuration(double(item.duration()));
}

// Row is the type of the source item here, not of the target row as in copyNames.
template <class Row>
void fillFromListRow(const Row& item, SongDetail& row) {
    copyNames(item, row);
    if (item.songId()) row.setMusicID(item.songId());
    row.setDuration(double(item.duration()));
}

// Runs the registration during static initialisation, so both row classes can be unarchived
// without an explicit call.
[[maybe_unused]] const bool gRegistered = (SongDetail::registerArchiveClass(), true);

}  // namespace

// ---- SongDetail ----

std::shared_ptr<SongDetail> SongDetail::initWithMPMediaItem(const kit::MediaItem& item) {
    // Gives a row even when the title is missing, unlike the method of the same name in
    // SongDetailWithImage.
    auto row = std::make_shared<SongDetail>();
    fillFromMediaItem(item, *row);
    return row;
}

std::shared_ptr<SongDetail> SongDetail::initWithNetMusicItem(const CNetMusicItem& item) {
    auto row = std::make_shared<SongDetail>();
    fillFromNetMusicItem(item, *row);
    return row;
}

// Worked out from the current name at each call, so setSongName also changes the section letter.
std::string SongDetail::getTheSongName() const { return sectionLetterForName(songName_); }

void SongDetail::encodeWithCoder(kit::Coder& coder) const {
    // An absent id writes no key, and decodeFields reads it back as an optional, which keeps "no
    // id" apart from an empty one.
    if (musicID_) coder.encode("musicId", *musicID_);
    coder.encode("name", songName_);
    coder.encode("album", albumName_);
    coder.encode("singer", singerName_);
    coder.encode("type", type_);
    coder.encode("sectionNum", sectionNum_);
    coder.encode("duration", duration_);
    // The flag tells decodeFields whether to look for an "iPodSong" object, so both lines must go
    // by the same test of song_.
    coder.encode("iPodSongFlag", song_ ? 1 : 0);
    if (song_) coder.encode("iPodSong", std::shared_ptr<kit::Codable>(song_));
}

// Keys and value types have to match encodeWithCoder. It expects a fresh row: song_ is left as it
// was when the flag is not 1.
void SongDetail::decodeFields(const kit::Decoder& d) {
    musicID_ = d.decodeOptionalString("musicId");
    songName_ = d.decodeString("name");
    albumName_ = d.decodeString("album");
    singerName_ = d.decodeString("singer");
    type_ = static_cast<int32_t>(d.decodeInteger("type"));
    duration_ = d.decodeDouble("duration");
    if (d.decodeInteger("iPodSongFlag") == 1) song_ = d.decodeObject<IPodMusicInfoItem>("iPodSong");
}

std::shared_ptr<SongDetail> SongDetail::initWithCoder(const kit::Decoder& decoder) {
    auto row = std::make_shared<SongDetail>();
    row->decodeFields(decoder);
    return row;
}

void SongDetail::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A row can carry an IPodMusicInfoItem, so that class must be known to the archiver before
        // such a row is decoded.
        IPodMusicInfoItem::registerArchiveClass();
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            return initWithCoder(d);
        });
        // SongDetailWithImage inherits encodeWithCoder unchanged, so only the base fields come
        // back; playing, selection, source and quality start from their defaults.
        kit::KeyedArchiver::registerClass(SongDetailWithImage::kArchiveClassName,
                                          [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
                                              auto row = std::make_shared<SongDetailWithImage>();
                                              row->decodeFields(d);
                                              return row;
                                          });
    });
}

// ---- SongDetailWithImage ----

SongDetailWithImagePtr SongDetailWithImage::initWithLvMusicInfoItem(const IPodMusicInfoItemPtr& item) {
    auto row = std::make_shared<SongDetailWithImage>();
    if (item) copyNames(*item, *row);
    // A null item gives a row with default values, not a null pointer.
    if (!item) return row;
    row->setDuration(item->duration());
    // The row shares ownership of the item, and encodeWithCoder archives it along with the row.
    row->setSong(item);
    row->isBroken_ = item->trackStatus() == 1;
    row->persistentID_ = item->persistentID();
    // A persistent id marks a device-library song (2); without one the item counts as downloaded
    // (1). This maker never yields 0, online.
    row->sourceType_ = item->persistentID() ? 2 : 1;
    row->setMusicID(item->musicid());
    row->qualitType_ = item->qualityType();
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithMediaInfoItem(const std::shared_ptr<LvMediaInfo>& info) {
    auto row = std::make_shared<SongDetailWithImage>();
    if (!info) return row;
    row->setSongName(info->songName());
    row->setAlbumName(info->albumName());
    row->setSingerName(info->singerName());
    if (info->musicId()) row->setMusicID(info->musicId());
    row->setDuration(info->duration());
    // For type 2 the music id doubles as the persistent id. Type 1 also sets the download mark,
    // and other types count as online with no persistent id.
    switch (info->musicType()) {
        case 2:
            row->sourceType_ = 2;
            row->persistentID_ = info->musicId();
            break;
        case 1:
            row->sourceType_ = 1;
            row->isDownloadFile_ = true;
            break;
        default: row->sourceType_ = 0; break;
    }
    row->qualitType_ = info->hqType1();
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithTitle(const std::optional<std::string>& title,
                                                          const std::optional<std::string>& albumTitle,
                                                          const std::optional<std::string>& artist, double duration) {
    auto row = std::make_shared<SongDetailWithImage>();
    copyIfPresent(title, *row, &SongDetail::setSongName);
    copyIfPresent(albumTitle, *row, &SongDetail::setAlbumName);
    copyIfPresent(artist, *row, &SongDetail::setSingerName);
    row->setDuration(duration);
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithMPMediaItem(const kit::MediaItem& item) {
    // Only an absent title is refused; an empty one still gets a row.
    if (!item.title) return nullptr;
    auto row = std::make_shared<SongDetailWithImage>();
    fillFromMediaItem(item, *row);
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithNetMusicItem(const CNetMusicItem& item) {
    auto row = std::make_shared<SongDetailWithImage>();
    fillFromNetMusicItem(item, *row);
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithNormalListItem(const CNormalListItem& item) {
    auto row = std::make_shared<SongDetailWithImage>();
    fillFromListRow(item, *row);
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithSearchItem(const CSearchItem& item) {
    auto row = std::make_shared<SongDetailWithImage>();
    fillFromListRow(item, *row);
    row->iSubItemNum_ = item.albumCount();
    row->iGT_ = item.gt();
    // Keeps the song id a second time, copied even when absent, whereas fillFromListRow sets the
    // music id only from a present one.
    row->iGL_ = item.songId();
    return row;
}

SongDetailWithImagePtr SongDetailWithImage::initWithDownloadTask(const DownloadTask& task) {
    auto row = std::make_shared<SongDetailWithImage>();
    copyIfPresent(task.name(), *row, &SongDetail::setSongName);
    copyIfPresent(task.album(), *row, &SongDetail::setAlbumName);
    copyIfPresent(task.singer(), *row, &SongDetail::setSingerName);
    row->setDuration(double(task.duration()));
    row->isBroken_ = false;
    row->sourceType_ = 1;
    // The download id fills both id fields, so a set persistentID() alone does not prove a
    // device-library song; sourceType_ tells them apart.
    row->persistentID_ = task.dlId();
    row->setMusicID(task.dlId());
    return row;
}
