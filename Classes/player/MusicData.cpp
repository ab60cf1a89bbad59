/*
 * Holds two independent in-memory lists: song entries with an optional cover, and a row of advert
 * pictures addressed by index. Song lookups are linear scans that return the first match, and the
 * modify and get methods are such a scan followed by a write or read on the shared entry. A cover
 * can only be set on an entry that was added before.
 */
#include "player/MusicData.h"

#include <algorithm>

#include "kit/core/SharedInstance.h"
#include "kit/ui/Image.h"

MusicData::MusicData() {
    musicArray_.reserve(10);
    adPicArray_.reserve(5);
}

MusicData& MusicData::getInstance() { return *kit::SharedInstance<MusicData>::get(); }
void MusicData::resetForTesting() { kit::SharedInstance<MusicData>::reset(); }

std::shared_ptr<MusicItem> MusicData::findItemByMusicId(const OptText& musicId) const {
    // Without this return a missing id would equal the missing id of an entry made from a key.
    if (!musicId) return nullptr;
    for (const auto& item : musicArray_)
        if (item->musicID == musicId) return item;
    return nullptr;
}

std::shared_ptr<MusicItem> MusicData::findItemByKey(const OptText& key) const {
    // Entries made from names have no key, so a missing key would match the first of them.
    if (!key) return nullptr;
    for (const auto& item : musicArray_)
        if (item->iKey == key) return item;
    return nullptr;
}

std::shared_ptr<MusicItem> MusicData::findItemByMusicName(const OptText& name, const OptText& singer,
                                                          const OptText& album) const {
    if (!name) return nullptr;
    // Optional equality: nil equals only nil.
    for (const auto& item : musicArray_)
        if (item->musicName == name && item->singer == singer && item->album == album) return item;
    return nullptr;
}

void MusicData::addMusicItem(std::shared_ptr<MusicItem> item) {
    if (!item) return;
    // Trimmed before the append, oldest first: 101 entries lose one and end at 101 again, while
    // exactly 100 lose none and also end at 101.
    if (musicArray_.size() > kKeptItems)
        musicArray_.erase(musicArray_.begin(), musicArray_.begin() + static_cast<std::ptrdiff_t>(musicArray_.size() - kKeptItems));
    musicArray_.push_back(std::move(item));
}

void MusicData::checkItemSize() {
    // Exactly 100 entries survive; the 101st makes the whole list go.
    if (musicArray_.size() > kKeptItems) musicArray_.clear();
}

void MusicData::clearMusicArray() { musicArray_.clear(); }

namespace {
bool setImage(const std::shared_ptr<MusicItem>& item, Picture image) {
    // Without a matching entry the picture is dropped and the caller gets false.
    if (!item) return false;
    item->songImage = std::move(image);
    return true;
}
// A null result means either no entry or an entry without a cover.
Picture imageOf(const std::shared_ptr<MusicItem>& item) { return item ? item->songImage : nullptr; }
}  // namespace

bool MusicData::modifyMusicItemImageByMusicID(const OptText& musicId, Picture image) {
    return setImage(findItemByMusicId(musicId), std::move(image));
}
bool MusicData::modifyMusicItemImageByMusicName(const OptText& name, const OptText& singer, const OptText& album,
                                                Picture image) {
    return setImage(findItemByMusicName(name, singer, album), std::move(image));
}
bool MusicData::modifyMusicItemImageByKey(const OptText& key, Picture image) {
    return setImage(findItemByKey(key), std::move(image));
}
Picture MusicData::getMusicItemImageByMusicID(const OptText& musicId) const { return imageOf(findItemByMusicId(musicId)); }
Picture MusicData::getMusicItemImageByMusicName(const OptText& name, const OptText& singer, const OptText& album) const {
    return imageOf(findItemByMusicName(name, singer, album));
}

void MusicData::resetADPicArrayBySize(int32_t n) {
    adPicArray_.clear();
    if (n <= 0) return;
    Picture placeholder;
    if (auto image = kit::Image::named(kPlaceholderPicture)) placeholder = std::make_shared<kit::ImageData>(image->data());
    // All slots share one placeholder, or are null if it could not be loaded; the count is n
    // either way. Replacing a slot swaps only its pointer, so the others keep theirs.
    adPicArray_.assign(static_cast<size_t>(n), placeholder);
}

Picture MusicData::getADPicByIndex(int32_t index) const {
    // Checked while still signed, as a negative index would become a huge size_t.
    if (index < 0 || index >= getADPicArrayCount()) return nullptr;
    return adPicArray_[static_cast<size_t>(index)];
}

void MusicData::replaceADPicArrayByIndex(int32_t index, Picture image) {
    if (index < 0 || index >= getADPicArrayCount()) return;
    adPicArray_[static_cast<size_t>(index)] = std::move(image);
}

void MusicData::clearADPicArray() { adPicArray_.clear(); }
