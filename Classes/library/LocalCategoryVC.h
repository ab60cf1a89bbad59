#pragma once
// What the local-music tab's singer and album pages share: a page of the tab whose tiles are
// built from a copy of one grouping of the device library, on the tab's build thread, and shown
// once the build has ended. The tab keeps both pages for its whole life and lays them out, and
// tells them of turns and appearances.
//
// Threads: loadData runs on the tab's build thread and reads only the copy it is given and the
// page's own build state; everything else runs on the main thread.
#include <memory>

#include "kit/ui/ViewController.h"
#include "player/LvIPodMediaMgr.h"

class MyListViewController;

class LocalCategoryVC : public kit::ViewController {
public:
    // A clear page, the size of the tab's content.
    void loadView() override;
    // Builds the page from a copy of its grouping; called on the build thread.
    virtual void loadData(const LvIPodMediaMgr::SongGroups& grouping) { (void)grouping; }

    // The local-music tab, which pushes the song pages; not retained.
    std::shared_ptr<MyListViewController> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<MyListViewController> tab) { parent_ = std::move(tab); }

private:
    std::weak_ptr<MyListViewController> parent_;
};
