/*
 * Carries a cover request from sending to delivery. requestImage() subscribes to album
 * notifications, marks the task busy and sends the subclass's record with the task as delegate.
 * The reply returns as a notification, is matched by that delegate and then by isAnswerFor(), and
 * its picture goes to the listener. A task must be owned by a shared_ptr, because sending,
 * matching and cancelling use shared_from_this().
 */
#include "online/ImageTask.h"

#include "Utils/Parser/CCmdAlbum.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"

namespace {
// Music types of the song record.
constexpr int32_t kOnlineSong = 0;
constexpr int32_t kDownloadedSong = 1;
constexpr int32_t kDeviceSong = 2;
constexpr int32_t kKindOnline = 3;
}  // namespace

// ---- CoverTask ----

CoverTask::~CoverTask() { observation_.remove(); }

void CoverTask::requestImage() {
    if (!observation_.active()) {
        // Held weakly: a strong capture would keep the task alive while it listens, and the
        // destructor that ends the listening could not run.
        std::weak_ptr<CoverTask> weak = weak_from_this();
        observation_ = kit::NotificationCenter::defaultCenter().addObserver(kAlbumNotification, [weak](const kit::Notification& n) {
            if (auto self = weak.lock()) self->responseToImageResponse(n);
        });
    }
    if (isRequesting || !hasObject()) return;
    // Set before sending, so a reply posted during sendMessage() clears the mark for good.
    isRequesting = true;
    FacadeRequest request = pictureRecord();
    LvFacade::sendMessage(CActionAlbumImage::kMessage, shared_from_this(), &request);
}

void CoverTask::cancelRequest() {
    observation_.remove();
    isRequesting = false;
    forgetListener();
    LvFacade::cancelMessageByDelegate(shared_from_this());
}

void CoverTask::responseToImageResponse(const kit::Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    if (!envelope || !envelope->isForDelegate(shared_from_this())) return;
    // Cleared before the remaining tests, so a reply that fails them still lets requestImage()
    // send again.
    isRequesting = false;
    if (envelope->cmdId() != static_cast<int32_t>(CActionAlbumImage::kCmdType)) return;
    auto* cmd = envelope->dataAs<CCmdAlbum>();
    // The item is tested again because setObjectData() may have changed or removed it since the
    // request was sent.
    if (!cmd || !hasObject() || !isAnswerFor(*cmd)) return;
    const auto picture = cmd->picture();
    if (cache_) image_ = picture;
    if (picture) tellListener(picture);
}

// ---- ImageTask ----

FacadePictureRequest ImageTask::pictureRecord() const {
    const auto& s = *objectData_;
    FacadePictureRequest record;
    record.musicId = s.musicId();
    // An address outranks the music type: a downloaded song that has one is asked for as
    // kKindOnline, without names.
    if (!s.iAlbumURL().empty()) {
        record.kind = kKindOnline;
        record.pictureUrl = s.iAlbumURL();
        return record;
    }
    switch (s.musicType()) {
        case kOnlineSong: record.kind = kKindOnline; break;
        case kDownloadedSong: record.kind = CActionAlbumImage::kKindDownloaded; break;
        case kDeviceSong: record.kind = CActionAlbumImage::kKindLocal; break;
        default: record.kind = 0; break;
    }
    record.songName = s.songName();
    record.singerName = s.singerName();
    record.albumName = s.albumName();
    return record;
}

bool ImageTask::isAnswerFor(const CCmdAlbum& holder) const { return holder.musicId() == objectData_->musicId(); }

void ImageTask::tellListener(const std::shared_ptr<kit::ImageData>& picture) {
    if (auto listener = delegate_.lock()) listener->imageRequestCallback(this, picture);
}
