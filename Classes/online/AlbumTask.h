#pragma once
// The cover of one album of a searched singer: a picture task that keeps the picture it gets and
// knows its album's name, song count and row in the album table. Its song record carries the
// album's picture address, so the cover is asked for by address. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/TableView.h"
#include "online/ImageTask.h"

class AlbumTask : public ImageTask {
public:
    static std::shared_ptr<AlbumTask> create();

    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string v) { albumName_ = std::move(v); }
    // Offered; nothing sets or reads it.
    const std::string& albumUrl() const { return albumUrl_; }
    void setAlbumUrl(std::string v) { albumUrl_ = std::move(v); }
    int32_t albumCount() const { return albumCount_; }
    void setAlbumCount(int32_t v) { albumCount_ = v; }
    // The album's row in the album table; nil until it was shown.
    const std::optional<kit::IndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<kit::IndexPath> ip) { indexPath_ = ip; }

private:
    AlbumTask() = default;

    std::string albumName_;
    std::string albumUrl_;
    int32_t albumCount_ = 0;
    std::optional<kit::IndexPath> indexPath_;
};
