#include "library/FavoriteViewController.h"

#include "account/DemandHistoryVC.h"
#include "kit/ui/Image.h"

// ---- The dedication history, opened from the dedications tile ----

void FavoriteViewController::handleFolderOpened(const KvFolderPtr& folder) {
    if (!folder || folder->itemType() != kKvFolderDedicationInbox || isSongListOpen_) return;
    demandHistoryVC_ = DemandHistoryVC::create();
    auto me = std::static_pointer_cast<FavoriteViewController>(selfPtr());
    demandHistoryVC_->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me));
    demandHistoryVC_->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me));
    // The tile's badge goes; the tile grid shows it on its next reload.
    if (folder->demandCount() > 0) folder->setDemandCount(0);
    demandHistoryVC_->setKvFolder(folder);
    isSongListOpen_ = true;
    if (auto stack = fatherDelegate().lock()) stack->showSongList(demandHistoryVC_, folder);
    demandHistoryVC_->setActivity(true, "正在获取歌曲列表");
    demandHistoryVC_->setSongListName("我的点歌");
    demandHistoryVC_->setListIcon(kit::Image::named("favorite_diange_cover.png"));
    demandHistoryVC_->refreshSongList();
}

void FavoriteViewController::onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->showCover();
}

void FavoriteViewController::onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->hideCover();
}

void FavoriteViewController::onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (dialog) dialog->showCover();
}

void FavoriteViewController::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (!dialog || dialog != std::static_pointer_cast<Rotate3dAnimationView>(demandHistoryVC_)) return;
    isSongListOpen_ = false;
    demandHistoryVC_.reset();
}

// ---- end of the dedication history ----
