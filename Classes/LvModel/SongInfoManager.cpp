#include "LvModel/SongInfoManager.h"

#include "LvModel/FolderInfo.h"
#include "LvModel/PinYinIndexHelper.h"
#include "LvModel/SingerInfo.h"
#include "LvModel/SongInfo.h"
#include "LvUtils/ComHelper.h"
#include "kit/core/SharedInstance.h"
#include "protocol/ProtocolSettings.h"

namespace {
std::mutex gHostMutex;
std::optional<std::string> gPictureHost;
}  // namespace

std::shared_ptr<SongInfoManager> SongInfoManager::sharedSongInfoManager() {
    return kit::SharedInstance<SongInfoManager>::get();
}

void SongInfoManager::resetForTesting() {
    kit::SharedInstance<SongInfoManager>::reset();
    std::lock_guard lock(gHostMutex);
    gPictureHost.reset();
}

std::string SongInfoManager::pictureHost() {
    {
        std::lock_guard lock(gHostMutex);
        if (gPictureHost) return *gPictureHost;
    }
    return ProtocolSettings::host(ProtocolSettings::Host::Protocol);
}

void SongInfoManager::setPictureHost(std::optional<std::string> host) {
    std::lock_guard lock(gHostMutex);
    gPictureHost = std::move(host);
}

std::string SongInfoManager::keyWithSongId(int64_t songId, int32_t type) {
    return std::to_string(songId) + "-" + std::to_string(type);
}

std::string SongInfoManager::keyWithSong(const SongInfo& song) { return keyWithSongId(song.song_ID(), song.song_Type()); }

std::shared_ptr<SongInfo> SongInfoManager::getSongWithId(int64_t songId, int32_t type) {
    std::lock_guard lock(mutex_);
    auto it = songs_.find(keyWithSongId(songId, type));
    return it == songs_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<SongInfo> SongInfoManager::getSongWithId(int64_t songId, int32_t type,
                                                         const std::optional<std::string>& name,
                                                         const std::optional<std::string>& nameIndex) {
    std::lock_guard lock(mutex_);
    const std::string key = keyWithSongId(songId, type);
    if (auto found = getSongWithId(songId, type)) return found;
    auto song = SongInfo::initWithSongType(type, songId);
    songs_[key] = song;
    if (name) song->setName(*name);
    song->setName_Index(nameIndex ? *nameIndex : PinYinIndexHelper::getPinYinIndex(name));
    return song;
}

// Steps of a singer or album lookup, on maps that keep names and ids apart (a singer named "7"
// is not the singer with id 7):
//  1. The name counts only when it holds more than blanks; else it is "" (and, for albums, the
//     id 0). All records without a valid name share the one under "".
//  2. A name not yet known: a new record, under the name and, with an id, under the id.
//  3. A known name whose record has the id, or no id asked: that record.
//  4. The record has no id yet: it takes the id and stands under it too.
//  5. Both ids differ: the record under the asked id, else a new one under that id only.
// A record without an index letter then takes the given one or its name's.
template <class T>
std::shared_ptr<T> SongInfoManager::pictureRecord(std::map<std::string, std::shared_ptr<T>>& byName,
                                                  std::map<uint32_t, std::shared_ptr<T>>& byId, uint32_t id,
                                                  const std::string& name, const std::optional<std::string>& nameIndex,
                                                  bool dropIdOfInvalidName) {
    std::lock_guard lock(mutex_);
    const bool valid = ComHelper::isValidName(name);
    const std::string n = valid ? name : std::string();
    if (!valid && dropIdOfInvalidName) id = 0;
    auto make = [&] {
        auto record = T::initWithID(id);
        record->setName(n);
        return record;
    };
    std::shared_ptr<T> r;
    auto named = byName.find(n);
    if (named == byName.end()) {
        r = make();
        byName[n] = r;
        if (!n.empty() && id != 0) byId[id] = r;
    } else if (n.empty() || named->second->recordId() == id || id == 0) {
        r = named->second;
    } else if (named->second->recordId() == 0) {
        r = named->second;
        r->setRecordId(id);
        byId[id] = r;
    } else if (auto other = byId.find(id); other != byId.end()) {
        r = other->second;
    } else {
        r = make();
        byId[id] = r;
    }
    LV_ASSERT(r);
    if (r->name_Index().empty()) r->setName_Index(nameIndex ? *nameIndex : PinYinIndexHelper::getPinYinIndex(n));
    return r;
}

std::shared_ptr<SingerInfo> SongInfoManager::getSingerWithId(uint32_t singerId, const std::string& name,
                                                              const std::optional<std::string>& nameIndex) {
    return pictureRecord(singersByName_, singersById_, singerId, name, nameIndex, false);
}

std::shared_ptr<AlbumInfo> SongInfoManager::getAlbumWithId(uint32_t albumId, const std::string& name,
                                                            const std::optional<std::string>& nameIndex) {
    return pictureRecord(albumsByName_, albumsById_, albumId, name, nameIndex, true);
}

std::shared_ptr<FolderInfo> SongInfoManager::getFolderInfoWithKivo(uint32_t kivo, int32_t folderId) {
    std::lock_guard lock(mutex_);
    auto& slot = folders_[FolderInfo::getKeyByUin(kivo, folderId)];
    if (!slot) slot = FolderInfo::initWithKivo(kivo, folderId);
    return slot;
}

void SongInfoManager::removeSong(const std::shared_ptr<SongInfo>& song) {
    if (!song) return;
    std::lock_guard lock(mutex_);
    auto it = songs_.find(keyWithSong(*song));
    if (it != songs_.end() && it->second.lock() == song) songs_.erase(it);
}

void SongInfoManager::songReleased(const std::string& key) {
    auto manager = sharedSongInfoManager();
    std::lock_guard lock(manager->mutex_);
    auto it = manager->songs_.find(key);
    if (it != manager->songs_.end() && it->second.expired()) manager->songs_.erase(it);
}

void SongInfoManager::removeFolder(const std::shared_ptr<FolderInfo>& folder) {
    if (!folder) return;
    std::lock_guard lock(mutex_);
    auto it = folders_.find(FolderInfo::getKey(*folder));
    if (it != folders_.end() && it->second == folder) folders_.erase(it);
}

std::shared_ptr<kit::Image> SongInfoManager::getImageByKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = images_.find(key);
    return it == images_.end() ? nullptr : it->second;
}

void SongInfoManager::setImage(std::shared_ptr<kit::Image> image, const std::string& key) {
    std::lock_guard lock(mutex_);
    while (images_.size() >= kMaxImages) images_.erase(std::prev(images_.end()));
    images_[key] = std::move(image);
}

void SongInfoManager::removeImageByKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    images_.erase(key);
}

void SongInfoManager::removeAllImg() {
    std::lock_guard lock(mutex_);
    images_.clear();
}

size_t SongInfoManager::imageCount() {
    std::lock_guard lock(mutex_);
    return images_.size();
}

size_t SongInfoManager::songCount() {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& [key, song] : songs_) n += song.expired() ? 0 : 1;
    return n;
}
