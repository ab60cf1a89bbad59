/*
 * Sends a download-key request through the facade and turns the notification that answers it into
 * a song download. The manager itself is the requester, and the callback uses that identity to
 * pick its own answers out of the shared notification. The song and quality for the download come
 * from the answer's holder, so no request state is kept here.
 */
#include "protocol/DownloadKeyManager.h"

#include "Utils/Parser/CCmdDownloadKey.h"
#include "kit/core/SharedInstance.h"
#include "protocol/CActionDownloadKey.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/LirvoPadAppDelegate.h"

std::shared_ptr<DownloadKeyManager> DownloadKeyManager::sharedInstance() {
    auto manager = kit::SharedInstance<DownloadKeyManager>::get();
    manager->observe();
    return manager;
}

void DownloadKeyManager::resetForTesting() { kit::SharedInstance<DownloadKeyManager>::reset(); }

void DownloadKeyManager::observe() {
    // One observation is enough: a second would start the same download twice for one answer.
    if (observation_.active()) return;
    std::weak_ptr<DownloadKeyManager> weak = weak_from_this();
    observation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kDownloadKeyNotification, [weak](const kit::Notification& n) {
            if (auto self = weak.lock()) self->getTokenKeyResponseCallBack(n);
        });
}

void DownloadKeyManager::getTokenKeyForMediaObject(const LvMediaInfoPtr& song, int32_t qualityType,
                                                   const std::optional<std::string>& kivoNum) {
    if (!song) return;
    observe();
    FacadeDownloadKeyRequest record;
    record.account = kivoNum;
    record.musicId = song->musicId();
    record.song = song;
    record.qualityType = qualityType;
    FacadeRequest request = record;
    LvFacade::sendMessage(CActionDownloadKey::kMessage, shared_from_this(), &request);
}

void DownloadKeyManager::getTokenKeyResponseCallBack(const kit::Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    // Other requesters' answers arrive under the same notification name and are dropped here.
    if (!envelope || !envelope->isForDelegate(shared_from_this())) return;
    if (envelope->actionCmdId() != CActionDownloadKey::kMessage) return;
    auto* cmd = envelope->dataAs<CCmdDownloadKey>();
    if (!cmd || !cmd->ltk()) return;
    auto app = LirvoPadAppDelegate::shareInstance();
    if (!app) return;
    // Each negative remainder is passed on as -1: -5 becomes -1, while 0 and 3 stay as they are.
    app->doDownloadSong(cmd->song(), cmd->qualityType(), cmd->ltk(), cmd->left() < 0 ? -1 : cmd->left());
}
