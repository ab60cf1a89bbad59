/*
 * Builds song records from a device-library item, a download task or an archive, and gives them
 * their index section and their identity. Each of the three makers fills the names first and calls
 * computeSortNum last, because the section is derived from the song name. The section then feeds
 * back into getTheSongNameFirst, which supplies the sort key. Encoding and decoding share their
 * key strings, so a key has to change in both or in neither.
 */
#include "player/IPodMusicInfoItem.h"

#include <mutex>

#include "LvModel/IndexLetter.h"
#include "LvModel/TextHash.h"
#include "kit/core/IndexedCollation.h"
#include "kit/media/MusicLibrary.h"
#include "player/DownloadTask.h"

namespace {
// An absent text writes no key at all, which keeps it distinct from a stored "".
void encodeText(kit::Coder& coder, const char* key, const std::optional<std::string>& v) {
    if (v) coder.encode(key, *v);
}
// Registered as soon as the class is linked in, so that archives read before any record is
// made still know it.
[[maybe_unused]] const bool gRegistered = (IPodMusicInfoItem::registerArchiveClass(), true);
}  // namespace

IPodMusicInfoItemPtr IPodMusicInfoItem::initWithMPMediaItem(const kit::MediaItem& media) {
    auto item = std::make_shared<IPodMusicInfoItem>();
    item->songName_ = media.title.value_or(std::string());
    item->albumName_ = media.albumTitle.value_or(std::string());
    item->singerName_ = media.artist.value_or(std::string());
    item->assetURL_ = media.assetURL;
    item->duration_ = media.playbackDuration;
    item->persistentID_ = std::to_string(media.persistentID);
    item->netMediaAction_ = -1;
    item->computeSortNum();
    return item;
}

// The task is not const because getAbsFilePath may have to make its file name first. persistentID_
// stays unset, which marks the record as a download.
IPodMusicInfoItemPtr IPodMusicInfoItem::initWithDownloadMusic(DownloadTask& task) {
    auto item = std::make_shared<IPodMusicInfoItem>();
    item->songName_ = task.name();
    item->albumName_ = task.album();
    item->singerName_ = task.singer();
    item->duration_ = static_cast<double>(task.duration());
    item->qualityType_ = task.qualityType();
    item->musicid_ = task.dlId();
    item->filename_ = task.getAbsFilePath();
    item->netMediaAction_ = task.netMediaAction();
    item->computeSortNum();
    return item;
}

std::string IPodMusicInfoItem::getTheSongName() const { return songName_.value_or(std::string()); }

std::string IPodMusicInfoItem::getTheSongNameFirst() const {
    const std::string name = getTheSongName();
    if (name.empty()) return {};
    // This answer depends on sortNum_, so it is only right once computeSortNum has run for the
    // present name.
    if (sortNum_ == kit::IndexedCollation::kOtherSection) return "ZZZ";
    return sectionLetterForName(name);
}

void IPodMusicInfoItem::computeSortNum() {
    // The reset matters when a section is computed again. A record already in the other section
    // would answer "ZZZ" here and be filed by that text instead of its own first letter.
    // setSongName does not call this, so a renamed record keeps its old section.
    sortNum_ = 0;
    sortNum_ = kit::IndexedCollation::current().sectionForString(getTheSongNameFirst());
}

bool IPodMusicInfoItem::isEqual(const IPodMusicInfoItem* other) const {
    if (other == this) return true;
    // Without an id on both sides only the same object is equal. The same download at quality 0
    // and at 320 counts as two songs.
    if (!other || !musicid_ || !other->musicid_) return false;
    return *musicid_ == *other->musicid_ && songName_ == other->songName_ && qualityType_ == other->qualityType_;
}

// Quality is not mixed in, so two qualities of one song collide, which isEqual then resolves.
// Unsigned arithmetic makes overflow wrap harmlessly.
uint32_t IPodMusicInfoItem::hash() const {
    uint32_t id = musicid_ ? lvTextHash(*musicid_) : 0u;
    uint32_t name = songName_ ? lvTextHash(*songName_) : 0u;
    return id * 97u + name + 28227u;
}

// The section, playing flag and rights flags are not written. The section is computed again on
// reading, but the rights flags come back as 0, even for a device song that held -1.
void IPodMusicInfoItem::encodeWithCoder(kit::Coder& coder) const {
    encodeText(coder, "songName", songName_);
    encodeText(coder, "albumName", albumName_);
    encodeText(coder, "singerName", singerName_);
    encodeText(coder, "assertURL", assetURL_);  // the key's spelling is the archive's own
    coder.encode("duration", duration_);
    encodeText(coder, "persistentID", persistentID_);
    coder.encode("trackStatus", trackStatus_);
    encodeText(coder, "musicid", musicid_);
    coder.encode("qualityType", qualityType_);
    encodeText(coder, "filename", filename_);
}

IPodMusicInfoItemPtr IPodMusicInfoItem::initWithCoder(const kit::Decoder& d) {
    auto item = std::make_shared<IPodMusicInfoItem>();
    item->songName_ = d.decodeOptionalString("songName");
    item->albumName_ = d.decodeOptionalString("albumName");
    item->singerName_ = d.decodeOptionalString("singerName");
    item->assetURL_ = d.decodeOptionalString("assertURL");
    item->duration_ = d.decodeDouble("duration");
    item->persistentID_ = d.decodeOptionalString("persistentID");
    item->trackStatus_ = static_cast<int32_t>(d.decodeInteger("trackStatus"));
    item->musicid_ = d.decodeOptionalString("musicid");
    item->qualityType_ = static_cast<int32_t>(d.decodeInteger("qualityType"));
    item->filename_ = d.decodeOptionalString("filename");
    item->computeSortNum();
    return item;
}

void IPodMusicInfoItem::registerArchiveClass() {
    static std::once_flag once;
    // The call at load time and later ones from other code share this flag, so the class is
    // registered once even when threads race.
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            return initWithCoder(d);
        });
    });
}
