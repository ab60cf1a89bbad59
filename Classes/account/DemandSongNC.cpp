/*
 * Wires the dedication flow together: the buddy list and each message page get this container as a
 * weak parent, and their callbacks come back here as a push, a pop or the dismissal of the whole
 * sheet.
 */
#include "account/DemandSongNC.h"

#include "account/DemandBuddysVC.h"
#include "account/DemandSongVC.h"

std::shared_ptr<DemandSongNC> DemandSongNC::createForMedia(const LvMediaInfoPtr& media) {
    auto list = DemandBuddysVC::create(media);
    list->setGroups({});
    auto nc = std::make_shared<DemandSongNC>();
    nc->setRootViewController(list);
    nc->setNavigationBarHidden(false);
    nc->setModalPresentationStyle(kit::ModalPresentationStyle::FormSheet);
    // Passed weakly because the container already holds the list as its root; the cast names the
    // delegate side.
    list->setParent(std::weak_ptr<DemandSongVCDelegate>(std::static_pointer_cast<DemandSongNC>(nc->selfPtr())));
    return nc;
}

void DemandSongNC::demandBuddyDidFinishWithBuddy(const KivoBuddyPtr& buddy, const LvMediaInfoPtr& media) {
    auto page = DemandSongVC::create(buddy, media);
    page->setParent(std::weak_ptr<DemandSongVCDelegate>(std::static_pointer_cast<DemandSongNC>(selfPtr())));
    pushViewController(page, true);
}

void DemandSongNC::demandSongPopup() { popViewControllerAnimated(true); }

void DemandSongNC::close() { dismissViewControllerAnimated(true); }
