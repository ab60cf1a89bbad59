/*
 * Fetches an advert's picture through the facade and passes it to the current delegate. requestAD
 * raises isRequesting, and an answer addressed to this task or cancelRequest lowers it, so one
 * request runs at a time.
 */
#include "online/ADTask.h"

#include "Utils/Parser/CCmdADPic.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"

std::shared_ptr<ADTask> ADTask::create() {
    auto task = std::shared_ptr<ADTask>(new ADTask());
    // Weak, because the task owns the observation: a strong capture would keep the task from being
    // released.
    std::weak_ptr<ADTask> weak = task;
    task->observation_ = kit::NotificationCenter::defaultCenter().addObserver(kADPicNotification, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->responseADPic(n);
    });
    return task;
}

ADTask::~ADTask() { observation_.remove(); }

void ADTask::requestAD() {
    if (imageURL_.empty() || isRequesting) return;
    isRequesting = true;
    FacadeRequest record = FacadeADPicRequest{0, imageURL_};
    LvFacade::sendMessage(CDownloadADPic::kMessage, shared_from_this(), &record);
}

void ADTask::cancelRequest() {
    isRequesting = false;
    LvFacade::cancelMessageByDelegate(shared_from_this());
}

void ADTask::responseADPic(const kit::Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    if (!envelope || !envelope->isForDelegate(shared_from_this())) return;
    isRequesting = false;
    if (envelope->actionCmdId() != CDownloadADPic::kMessage) return;
    if (const auto* holder = envelope->dataAs<CCmdADPic>(); holder && holder->picture()) {
        isUseDefaultImage_ = false;
        image_ = kit::Image::withData(*holder->picture());
    }
    // Without a picture in the answer the delegate gets the image held so far, such as the default
    // one.
    if (auto listener = delegate_.lock()) listener->adTaskImageResponse(image_);
}
