/*
 * Turns a message number into a running action and keeps track of it until it ends. sendMessage
 * goes down a table of rows; the first row that matches creates an action, hands it the number, a
 * weak delegate and the record, puts it in messages_ and starts it. The cancel functions drop
 * actions found in that same list and take them out. They walk a copy of it, because dropping or
 * removing an action can change the list during the loop.
 */
#include "protocol/LvFacade.h"

#include <algorithm>

#include "kit/core/NotificationCenter.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionBase.h"
#include "protocol/CActionDownloadKey.h"
#include "protocol/CActionFeedback.h"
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
// sendMessage answers this number itself: it cancels the delegate's actions and creates none.
constexpr int32_t kCancelMessage = 69;
}  // namespace

LvFacade& LvFacade::SharedInstance() { return *kit::SharedInstance<LvFacade>::get(); }

void LvFacade::resetForTesting() {
    auto facade = kit::SharedInstance<LvFacade>::get();
    auto actions = facade->messages_;
    // The list is emptied before the drops, so an action that tries to remove itself while it is
    // dropped finds nothing to remove, and the loop runs on the copy.
    facade->messages_.clear();
    for (const auto& a : actions) a->drop();
    kit::SharedInstance<LvFacade>::reset();
}

void LvFacade::sendMessage(int32_t message, const std::shared_ptr<void>& delegate, const FacadeRequest* record) {
    // Actions and the notification get this weak pointer, so the facade's own handling does not
    // keep the caller alive.
    std::weak_ptr<void> weakDelegate = delegate;
    if (message == kCancelMessage) {
        cancelMessageByDelegate(delegate);
        // Cancelling posts nothing, so this envelope is the one notification of the call. It goes
        // out last: an observer that looks at messages() then finds the delegate's actions already
        // gone.
        auto envelope = std::make_shared<MsgResponseData>(0, kResultNoSession, weakDelegate, nullptr);
        kit::NotificationCenter::defaultCenter().post(kNetMusicNotification, envelope);
        return;
    }
    // Each row: the action class, its command type, its record, and how it starts.
    auto launch = [&](auto action, uint32_t cmdType, const FacadeRequest* rowRecord, auto start) {
        action->setData(cmdType, static_cast<uint32_t>(message), weakDelegate, rowRecord);
        // Listed before it starts: an action that ends during its own start can then be found by
        // removeUrlDeg. Listed afterwards, it would stay in messages_ with nothing left to remove
        // it.
        SharedInstance().appendUrlDeg(action);
        ((*action).*start)();
    };
    // Rows are tried from top to bottom and the first match returns, so a number claimed by two
    // rows goes to the upper one.
    if (CActionNormalList::handlesMessage(message))
        return launch(CActionNormalList::create(), 1, record, &CActionNormalList::DoAsynchronousRequestNew);
    if (message == CActionLyric::kMessage)
        return launch(CActionLyric::create(), CActionLyric::kCmdType, record, &CActionLyric::DoAsynchronousRequestNew);
    // The home page takes no record, whatever the caller passed.
    if (CNetMusicPage::handlesMessage(message))
        return launch(CNetMusicPage::create(), CNetMusicPage::kCmdType, nullptr, static_cast<void (CNetMusicPage::*)()>(&CNetMusicPage::DoAsynchronousRequest));
    if (message == CActionSearch::kMessage)
        return launch(CActionSearch::create(), CActionSearch::kFacadeType, record, &CActionSearch::DoAsynchronousRequestNew);
    if (message == CActionMV::kMessage)
        return launch(CActionMV::create(), CActionMV::kCmdType, record, &CActionMV::doAsynchronousRequest);
    // The account and dedication requests.
    if (CActionFavoList::handlesMessage(message))
        return launch(CActionFavoList::create(), CActionFavoList::kCmdType, record, &CActionFavoList::DoAsynchronousRequestNew);
    if (CActionOrderSong::handlesMessage(message))
        return launch(CActionOrderSong::create(), CActionOrderSong::kCmdType, record, &CActionOrderSong::requestAsync);
    // The picture requests.
    if (message == CActionAlbumImage::kMessage)
        return launch(CActionAlbumImage::create(), CActionAlbumImage::kCmdType, record, &CActionAlbumImage::DoAsynchronousRequestNew);
    // The cast picks the member without arguments; the auto parameter of launch cannot be deduced
    // from an overloaded name alone.
    if (message == CDownloadADPic::kMessage)
        return launch(CDownloadADPic::create(), CDownloadADPic::kCmdType, record, static_cast<void (CPictureGetAction::*)()>(&CPictureGetAction::DoAsynchronousRequest));
    if (message == CActionHeaderIcon::kMessage)
        return launch(CActionHeaderIcon::create(), CActionHeaderIcon::kCmdType, record, &CActionHeaderIcon::DoAsynchronousRequest);
    if (message == CActionDownloadKey::kMessage)
        return launch(CActionDownloadKey::create(), CActionDownloadKey::kCmdType, record, &CActionDownloadKey::requestAsync);
    if (message == CActionFeedback::kMessage)
        return launch(CActionFeedback::create(), CActionFeedback::kCmdType, record, &CActionFeedback::doAsynchronousRequestNew);
    // Every other number has no row: ignored.
}

void LvFacade::cancelMessageByDelegate(const std::shared_ptr<void>& delegate) {
    auto& facade = SharedInstance();
    // The copy holds a reference to each action, so none is destroyed between its drop and its
    // removal.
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
        // Stops at the oldest match, as new actions are appended at the end. Two sends of the same
        // message by one delegate need two calls.
        return;
    }
}

void LvFacade::cancelAll() {
    auto& facade = SharedInstance();
    auto snapshot = std::move(facade.messages_);
    // A moved-from vector has no promised content; clear makes the list surely empty before the
    // drops begin.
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
