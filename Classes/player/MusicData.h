#pragma once
// The in-memory covers of the screens: entries found by song id, by song, singer and album
// names, or by a free key; at most 101 are held. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/ImageData.h"
#include "kit/core/SharedInstance.h"

using Picture = std::shared_ptr<kit::ImageData>;
using OptText = std::optional<std::string>;

class MusicItem {
public:
    MusicItem(OptText musicName, OptText singer, OptText album, OptText musicID)
        : musicName(std::move(musicName)), singer(std::move(singer)), album(std::move(album)), musicID(std::move(musicID)) {}
    explicit MusicItem(OptText key) : iKey(std::move(key)) {}
    static std::shared_ptr<MusicItem> initWithMusicName(OptText name, OptText singer, OptText album, OptText id) {
        return std::make_shared<MusicItem>(std::move(name), std::move(singer), std::move(album), std::move(id));
    }
    static std::shared_ptr<MusicItem> initWithKey(OptText key) { return std::make_shared<MusicItem>(std::move(key)); }

    OptText musicName;
    OptText singer;
    OptText album;
    OptText musicID;
    Picture songImage;
    OptText iKey;
};

class MusicData {
public:
    static constexpr size_t kKeptItems = 100;

    static MusicData& getInstance();
    static void resetForTesting();

    std::shared_ptr<MusicItem> findItemByMusicId(const OptText& musicId) const;
    std::shared_ptr<MusicItem> findItemByKey(const OptText& key) const;
    // A nil singer or album matches only entries without one; a nil name finds nothing.
    std::shared_ptr<MusicItem> findItemByMusicName(const OptText& name, const OptText& singer, const OptText& album) const;
    // Past 100 entries the oldest go first, so that at most 101 are held.
    void addMusicItem(std::shared_ptr<MusicItem> item);
    // Drops everything when more than 100 entries are held (a memory warning).
    void checkItemSize();
    void clearMusicArray();
    bool modifyMusicItemImageByMusicID(const OptText& musicId, Picture image);
    bool modifyMusicItemImageByMusicName(const OptText& name, const OptText& singer, const OptText& album, Picture image);
    bool modifyMusicItemImageByKey(const OptText& key, Picture image);
    Picture getMusicItemImageByMusicID(const OptText& musicId) const;
    Picture getMusicItemImageByMusicName(const OptText& name, const OptText& singer, const OptText& album) const;

    const std::vector<std::shared_ptr<MusicItem>>& musicArray() const { return musicArray_; }

    // Advert pictures: a list of n placeholders ("no_artwork.png") whose slots are replaced one
    // by one. An index outside the list reads nil and replaces nothing.
    static constexpr const char* kPlaceholderPicture = "no_artwork.png";
    void resetADPicArrayBySize(int32_t n);
    Picture getADPicByIndex(int32_t index) const;
    void replaceADPicArrayByIndex(int32_t index, Picture image);
    void clearADPicArray();
    int32_t getADPicArrayCount() const { return static_cast<int32_t>(adPicArray_.size()); }

private:
    template <class>
    friend class kit::SharedInstance;
    MusicData();
    std::vector<std::shared_ptr<MusicItem>> musicArray_;
    std::vector<Picture> adPicArray_;
};
