#pragma once
// A music video as a tile of the music-video list shows it: name, singer, duration and size as
// text, the cover address and, once loaded, the cover. Main thread only.
#include <memory>
#include <string>

#include "LvUtils/LvUtil.h"
#include "Utils/Parser/MVItem.h"
#include "kit/core/ImageData.h"

class KvMV {
public:
    explicit KvMV(std::shared_ptr<MVItem> item) : mvItem_(std::move(item)) {
        if (!mvItem_) return;
        mvName_ = mvItem_->info1().value_or(std::string());
        mvSinger_ = mvItem_->info2().value_or(std::string());
        mvDuration_ = LvUtil::formainterval(mvItem_->dur());
        mvSize_ = LvUtil::formatBytes(mvItem_->size());
        mvImageURL_ = mvItem_->icon().value_or(std::string());
    }

    const std::string& mvName() const { return mvName_; }
    const std::string& mvSinger() const { return mvSinger_; }
    const std::string& mvDuration() const { return mvDuration_; }
    const std::string& mvSize() const { return mvSize_; }
    const std::string& mvImageURL() const { return mvImageURL_; }
    const std::shared_ptr<kit::ImageData>& mvImage() const { return mvImage_; }
    void setMvImage(std::shared_ptr<kit::ImageData> image) { mvImage_ = std::move(image); }
    // The cover under the name the tile rows use for their models' pictures.
    const std::shared_ptr<kit::ImageData>& iconImage() const { return mvImage_; }
    const std::shared_ptr<MVItem>& mvItem() const { return mvItem_; }

private:
    std::shared_ptr<MVItem> mvItem_;
    std::string mvName_, mvSinger_, mvDuration_, mvSize_, mvImageURL_;
    std::shared_ptr<kit::ImageData> mvImage_;
};

using KvMVPtr = std::shared_ptr<KvMV>;
