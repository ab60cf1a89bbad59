/*
 * Builds, guards and archives singer and album records, which share an id and two picture
 * addresses. Database rows and archives are resolved to an object through SongInfoManager and
 * further fields are then written onto that object, while initWithID makes a separate record.
 * Picture lookups work from the id in the common base, and the subclasses supply the folders and
 * the kind word. Fields are read and written under mutex_, which the encoders hold while a helper
 * takes it again, so it must stay re-lockable by its owner.
 */
#include "LvModel/SingerInfo.h"

#include <mutex>

#include "LvModel/ContentValues.h"
#include "LvModel/SongInfoManager.h"
#include "LvUtils/LirvoFileManager.h"
#include "kit/store/Files.h"

namespace {
// The comma expression registers both classes during static initialisation, so archives can be
// decoded without an explicit call first; the bool exists only to make that happen.
[[maybe_unused]] const bool gRegistered = (SingerInfo::registerArchiveClass(), AlbumInfo::registerArchiveClass(), true);
}  // namespace

std::string PictureClusterInfo::getImageByImageOption(int32_t option) const {
    // Copies the id once under the lock, so the zero test and the file name use the same value
    // even if setRecordId runs meanwhile. Id 123 with option 3 gives "123.png" joined to
    // smallFolder().
    const uint32_t id = recordId();
    if (id == 0) return {};
    return kit::Files::join(option == kSmallPicture ? smallFolder() : bigFolder(), std::to_string(id) + ".png");
}

std::string PictureClusterInfo::getImageUrlByImageOption(int32_t option) const {
    // One lock spans the id and both addresses, so the choice rests on a single state of the
    // record. For id 0 no service address can be built, so the stored text is returned even when
    // it is empty.
    std::lock_guard lock(mutex_);
    if (id_ == 0) return option == kSmallPicture ? smallImageUrl_ : bigImageUrl_;
    const std::string kind = pictureKind();
    std::string stored, folder, size;
    // Stored address, folder and size are picked together: option 2 takes 300, option 1 takes 500,
    // and the rest, kSmallPicture included, take 150 in a folder without a size suffix.
    switch (option) {
        case 2: stored = bigImageUrl_, folder = kind + "_300", size = "300"; break;
        case 1: stored = bigImageUrl_, folder = kind + "_500", size = "500"; break;
        default: stored = smallImageUrl_, folder = kind, size = "150"; break;
    }
    if (!stored.empty()) return stored;
    // The id's last two digits, without zero padding, name the subfolder: singer 12345 with option
    // 2 gives /music/photo/singer_300/45/300_singerpic_12345_0.jpg, while singer 205 would go to
    // subfolder 5.
    const std::string id = std::to_string(id_);
    return "http://" + SongInfoManager::pictureHost() + "/music/photo/" + folder + "/" + std::to_string(id_ % 100) +
           "/" + size + "_" + kind + "pic_" + id + "_0.jpg";
}

uint32_t PictureClusterInfo::recordId() const {
    std::lock_guard lock(mutex_);
    return id_;
}

void PictureClusterInfo::setRecordId(uint32_t id) {
    std::lock_guard lock(mutex_);
    id_ = id;
}

int32_t PictureClusterInfo::offlineCount() const {
    std::lock_guard lock(mutex_);
    return offlineCount_;
}

void PictureClusterInfo::setOfflineCount(int32_t v) {
    std::lock_guard lock(mutex_);
    offlineCount_ = v;
}

// Returned by value, so the caller holds a copy that a later setBigImageUrl on another thread
// cannot change.
std::string PictureClusterInfo::bigImageUrl() const {
    std::lock_guard lock(mutex_);
    return bigImageUrl_;
}

void PictureClusterInfo::setBigImageUrl(std::string v) {
    std::lock_guard lock(mutex_);
    bigImageUrl_ = std::move(v);
}

std::string PictureClusterInfo::smallImageUrl() const {
    std::lock_guard lock(mutex_);
    return smallImageUrl_;
}

void PictureClusterInfo::setSmallImageUrl(std::string v) {
    std::lock_guard lock(mutex_);
    smallImageUrl_ = std::move(v);
}

// The id is left to the subclasses, which write it under "singerId" or "albumId".
void PictureClusterInfo::encodePictureFields(kit::Coder& coder) const {
    std::lock_guard lock(mutex_);
    coder.encode("offlineCount", offlineCount_);
    coder.encode("bigImageUrl", bigImageUrl_);
    coder.encode("smallImageUrl", smallImageUrl_);
}

// Replaces all three fields of a record that other holders may already share. The id is not read
// here, because the record was looked up by it.
void PictureClusterInfo::decodePictureFields(const kit::Decoder& d) {
    std::lock_guard lock(mutex_);
    offlineCount_ = static_cast<int32_t>(d.decodeInteger("offlineCount"));
    bigImageUrl_ = d.decodeString("bigImageUrl");
    smallImageUrl_ = d.decodeString("smallImageUrl");
}

// Singers.

std::shared_ptr<SingerInfo> SingerInfo::initWithID(uint32_t singerId) {
    // Does not ask SongInfoManager: two calls with the same id give two separate objects, each
    // with its name still unset.
    auto singer = std::make_shared<SingerInfo>();
    singer->setType(kSinger);
    singer->setSingerId(singerId);
    return singer;
}

// A missing singer name becomes an empty string for the lookup, while a missing index is passed on
// as absent.
std::shared_ptr<SingerInfo> SingerInfo::translateData(const ContentValues& row) {
    return SongInfoManager::sharedSongInfoManager()->getSingerWithId(
        row.getUnsignedInt("K_SONG_RESERVE11"), row.getString("singer").value_or(""),
        row.getString("singerindex"));
}

int32_t SingerInfo::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void SingerInfo::setCount(int32_t v) {
    std::lock_guard lock(mutex_);
    count_ = v;
}

std::string SingerInfo::smallFolder() const { return LirvoFileManager::getArtistDirPath(); }
std::string SingerInfo::bigFolder() const { return LirvoFileManager::getArtistBigDirPath(); }

std::string SingerInfo::description() const {
    std::lock_guard lock(mutex_);
    return ClusterInfo::description() + "\nsingerId=" + std::to_string(id_) + "\ncount=" + std::to_string(count_) +
           "\nofflineCount=" + std::to_string(offlineCount_) + "\nbigImageUrl=" + bigImageUrl_ +
           "\nsmallImageUrl=" + smallImageUrl_;
}

void SingerInfo::encodeWithCoder(kit::Coder& coder) const {
    ClusterInfo::encodeWithCoder(coder);
    // Taken only after the base class has written its part; encodePictureFields then locks mutex_
    // a second time on this thread.
    std::lock_guard lock(mutex_);
    coder.encode("singerId", id_);
    coder.encode("count", count_);
    encodePictureFields(coder);
}

void SingerInfo::registerArchiveClass() {
    static std::once_flag once;
    // The static initialiser above already gets here, and the flag turns further calls into
    // no-ops.
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            // Decoding asks the manager for the record instead of making one, so the archived
            // type, count and picture fields replace what that object held. A null result ends the
            // decoding without an object.
            auto singer = SongInfoManager::sharedSongInfoManager()->getSingerWithId(
                static_cast<uint32_t>(d.decodeInteger("singerId")), d.decodeString("name"),
                d.decodeOptionalString("name_Index"));
            if (!singer) return nullptr;
            singer->setType(static_cast<int32_t>(d.decodeInteger("type")));
            singer->setCount(static_cast<int32_t>(d.decodeInteger("count")));
            singer->decodePictureFields(d);
            return singer;
        });
    });
}

// Albums.

std::shared_ptr<AlbumInfo> AlbumInfo::initWithID(uint32_t albumId) {
    auto album = std::make_shared<AlbumInfo>();
    album->setType(kAlbum);
    album->setAlbumId(albumId);
    return album;
}

std::shared_ptr<AlbumInfo> AlbumInfo::translateData(const ContentValues& row) {
    auto album = SongInfoManager::sharedSongInfoManager()->getAlbumWithId(
        static_cast<uint32_t>(row.getInt("K_SONG_RESERVE10")), row.getString("album").value_or(""),
        row.getString("albumindex"));
    // The lookup result is tested before use, and a missing or empty singer text leaves the name
    // the shared album already has.
    if (auto singer = row.getString("singer"); album && singer && !singer->empty()) album->setSinger_name(*singer);
    return album;
}

std::string AlbumInfo::albumURL() const {
    std::lock_guard lock(mutex_);
    return albumURL_;
}

void AlbumInfo::setAlbumURL(std::string v) {
    std::lock_guard lock(mutex_);
    albumURL_ = std::move(v);
}

std::string AlbumInfo::singer_name() const {
    std::lock_guard lock(mutex_);
    return singer_name_;
}

void AlbumInfo::setSinger_name(std::string v) {
    std::lock_guard lock(mutex_);
    singer_name_ = std::move(v);
}

std::string AlbumInfo::smallFolder() const { return LirvoFileManager::getAlbumDirPath(); }
std::string AlbumInfo::bigFolder() const { return LirvoFileManager::getAlbumBigDirPath(); }

std::string AlbumInfo::description() const {
    std::lock_guard lock(mutex_);
    return ClusterInfo::description() + "\nalbumId=" + std::to_string(id_) + "\nalbumURL=" + albumURL_ +
           "\nsinger_name=" + singer_name_ + "\nofflineCount=" + std::to_string(offlineCount_) +
           "\nbigImageUrl=" + bigImageUrl_ + "\nsmallImageUrl=" + smallImageUrl_;
}

void AlbumInfo::encodeWithCoder(kit::Coder& coder) const {
    ClusterInfo::encodeWithCoder(coder);
    std::lock_guard lock(mutex_);
    coder.encode("albumId", id_);
    coder.encode("singer_name", singer_name_);
    encodePictureFields(coder);
}

void AlbumInfo::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            // Works as for singers; the singer name is no part of the lookup, so it is set on the
            // album afterwards.
            auto album = SongInfoManager::sharedSongInfoManager()->getAlbumWithId(
                static_cast<uint32_t>(d.decodeInteger("albumId")), d.decodeString("name"),
                d.decodeOptionalString("name_Index"));
            if (!album) return nullptr;
            album->setType(static_cast<int32_t>(d.decodeInteger("type")));
            album->setSinger_name(d.decodeString("singer_name"));
            album->decodePictureFields(d);
            return album;
        });
    });
}
