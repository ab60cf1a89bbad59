#pragma once
// What the screens of the dedication flow ask of their container; every operation is optional.
#include "LvModel/LvMediaInfo.h"
#include "account/KivoBuddy.h"

class DemandSongVCDelegate {
public:
    virtual ~DemandSongVCDelegate() = default;
    // A buddy was chosen for the song: the message page follows.
    virtual void demandBuddyDidFinishWithBuddy(const KivoBuddyPtr& /*buddy*/, const LvMediaInfoPtr& /*media*/) {}
    // The flow ends.
    virtual void demandSongDidCancel() {}
    // Back to the buddy list.
    virtual void demandSongPopup() {}
};
