/*
 * Supplies the two steps of a cover request that are particular to music videos, filling in the
 * record and recognising the reply by its address, while CoverTask decides when they run.
 */
#include "online/ImageMVTask.h"

#include "Utils/Parser/CCmdAlbum.h"

namespace {
constexpr int32_t kKindByAddress = 3;
}  // namespace

FacadePictureRequest ImageMVTask::pictureRecord() const {
    // Dereferenced without a test, as requestImage() builds the record only after hasObject() has
    // held.
    const MVItem& item = *objectData_;
    FacadePictureRequest record;
    record.kind = kKindByAddress;
    record.listType = kMusicVideoListType;
    if (item.icon()) {
        record.pictureUrl = item.icon();
    } else {
        record.songName = item.info1();
        record.singerName = item.info2();
        record.albumName = item.info3();
    }
    return record;
}

bool ImageMVTask::isAnswerFor(const CCmdAlbum& holder) const {
    return objectData_->icon() && holder.picUrl() == objectData_->icon();
}

void ImageMVTask::tellListener(const std::shared_ptr<kit::ImageData>& picture) {
    if (auto listener = delegate_.lock()) listener->imageMVRequestCallback(this, picture);
}
