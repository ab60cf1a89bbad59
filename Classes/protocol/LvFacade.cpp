#include "protocol/LvFacade.h"

#include <algorithm>

#include "kit/core/NotificationCenter.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionBase.h"
#include "protocol/CActionFavoList.h"
#include "protocol/CActionLyric.h"
#include "protocol/CActionMV.h"
#include "protocol/CActionNormalList.h"
#include "protocol/CActionOrderSong.h"
#include "protocol/CActionSearch.h"
#include "protocol/CNetMusicPage.h"
#include "protocol/Mini_TTURLRequestQueue.h"
#include "protocol/MsgResponseData.h"

namespace {
constexpr int32_t kCancelMessage = 69;
}  // namespace

LvFacade& LvFacade::SharedInstance() { return *kit::SharedInstance<LvFacade>::get(); }

void LvFacade::resetForTesting() {
    auto facade = kit::SharedInstance<LvFacade>::get();
    auto actions = facade->messages_;
    facade->messages_.clear();
    for (const auto& a : actions) a->drop();
    kit::SharedInstance<LvFacade>::reset();
}

void LvFacade::sendMessage(int32_t message, const std::shared_ptr<void>& delegate, const FacadeRequest* record) {
    std::weak_ptr<void> weakDelegate = delegate;
    if (message == kCancelMessage) {
        cancelMessageByDelegate(delegate);
        auto envelope = std::make_shared<MsgResponseData>(0, kResultNoSession, weakDelegate, nullptr);
        kit::NotificationCenter::defaultCenter().post(kNetMusicNotification, envelope);
        return;
    }
    if (CActionNormalList::handlesMessage(message)) {
        auto action = CActionNormalList::create();
        action->setData(1, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequestNew();
        return;
    }
    if (message == CActionLyric::kMessage) {
        auto action = CActionLyric::create();
        action->setData(CActionLyric::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequestNew();
        return;
    }
    if (CNetMusicPage::handlesMessage(message)) {
        auto action = CNetMusicPage::create();
        // The home page takes no record, whatever the caller passed.
        action->setData(CNetMusicPage::kCmdType, static_cast<uint32_t>(message), weakDelegate, nullptr);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequest();
        return;
    }
    if (message == CActionSearch::kMessage) {
        auto action = CActionSearch::create();
        action->setData(CActionSearch::kFacadeType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequestNew();
        return;
    }
    if (message == CActionMV::kMessage) {
        auto action = CActionMV::create();
        action->setData(CActionMV::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->doAsynchronousRequest();
        return;
    }
    // The account and dedication requests.
    if (CActionFavoList::handlesMessage(message)) {
        auto action = CActionFavoList::create();
        action->setData(CActionFavoList::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequestNew();
        return;
    }
    if (CActionOrderSong::handlesMessage(message)) {
        auto action = CActionOrderSong::create();
        action->setData(CActionOrderSong::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->requestAsync();
        return;
    }
    // The picture requests.
    if (message == CActionAlbumImage::kMessage) {
        auto action = CActionAlbumImage::create();
        action->setData(CActionAlbumImage::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequestNew();
        return;
    }
    if (message == CDownloadADPic::kMessage || message == CActionHeaderIcon::kMessage) {
        std::shared_ptr<CPictureGetAction> action;
        if (message == CDownloadADPic::kMessage) {
            action = CDownloadADPic::create();
            action->setData(CDownloadADPic::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        } else {
            action = CActionHeaderIcon::create();
            action->setData(CActionHeaderIcon::kCmdType, static_cast<uint32_t>(message), weakDelegate, record);
        }
        SharedInstance().appendUrlDeg(action);
        action->DoAsynchronousRequest();
        return;
    }
    // Every other number has no row: ignored.
}

void LvFacade::cancelMessageByDelegate(const std::shared_ptr<void>& delegate) {
    auto& facade = SharedInstance();
    auto snapshot = facade.messages_;
    for (const auto& action : snapshot) {
        if (!action->hasDelegate(delegate)) continue;
        action->drop();
        facade.removeUrlDeg(action.get());
    }
}

void LvFacade::cancelMessage(int32_t message, const std::shared_ptr<void>& delegate) {
    auto& facade = SharedInstance();
    auto snapshot = facade.messages_;
    for (const auto& action : snapshot) {
        if (static_cast<int32_t>(action->messageNumber()) != message || !action->hasDelegate(delegate)) continue;
        action->drop();
        facade.removeUrlDeg(action.get());
        return;
    }
}

void LvFacade::cancelAll() {
    auto& facade = SharedInstance();
    auto snapshot = std::move(facade.messages_);
    facade.messages_.clear();
    // The actions go first: the queue then reports its cancels to nobody, and they end silently.
    for (const auto& action : snapshot) action->drop();
    Mini_TTURLRequestQueue::mainQueue()->cancelAllRequests();
}

void LvFacade::appendUrlDeg(const std::shared_ptr<CActionBase>& action) {
    if (action) messages_.push_back(action);
}

void LvFacade::removeUrlDeg(const CActionBase* action) {
    auto it = std::find_if(messages_.begin(), messages_.end(), [action](const auto& a) { return a.get() == action; });
    if (it == messages_.end()) return;
    // The action may be running the call that removes it: let it finish before it goes.
    auto keep = *it;
    messages_.erase(it);
}
