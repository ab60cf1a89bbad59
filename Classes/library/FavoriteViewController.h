#pragma once
// The my-music tab: the account's lists and its own login form.
#include <memory>

#include "LvModel/KvFolder.h"
#include "online/NetSongListViewDataSource.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class DemandHistoryVC;

class FavoriteViewController : public SectionScreen,
                               public FolderCellViewDelegate,
                               public Rotate3dAnimationDelegate,
                               public NetSongListViewDataSource {
public:
    // Puts the focus in the tab's login form; without the form there is nothing to focus.
    void showKeyboard() {}

    // ---- The dedication history, opened from the dedications tile ----
    // A dedications tile opens a new history dialog unless a list of the tab is open.
    void handleFolderOpened(const KvFolderPtr& folder) override;
    void onOpenRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onOpenRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onExitRotate3dAnimationStart(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;
    // The tab's server lists page through these; the history pages by itself.
    void requestNextPage() override {}
    void refreshPage() override { requestNextPage(); }
    const std::shared_ptr<DemandHistoryVC>& demandHistoryVC() const { return demandHistoryVC_; }
    bool isSongListOpen() const { return isSongListOpen_; }

private:
    std::shared_ptr<DemandHistoryVC> demandHistoryVC_;
    bool isSongListOpen_ = false;
    // ---- end of the dedication history ----
};
