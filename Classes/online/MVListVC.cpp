#include "online/MVListVC.h"

#include <cstdio>

#include "shell/OrientationLayout.h"

using namespace kit;

std::shared_ptr<MVListVC> MVListVC::create() { return std::shared_ptr<MVListVC>(new MVListVC()); }

MVListVC::~MVListVC() = default;

void MVListVC::loadView() {
    SongListDialog::loadView();
    _reloading = true;
    _contentTable->setHidden(true);
    addLoadPanels(_connectErrorView, _contentTipView);
    _orientation = 0;
}

void MVListVC::viewDidLoad() {
    SongListDialog::viewDidLoad();
    // "0首MV" until the first page tells the total.
    setMVSum(sum_);
    if (!songArray_.empty()) _contentTable->setHidden(false);
    refreshSongList();
}

void MVListVC::viewDidUnload() {
    _connectErrorView.reset();
    _contentTipView.reset();
    dirID_.clear();
    SongListDialog::viewDidUnload();
}

void MVListVC::viewWillAppear(bool animated) {
    SongListDialog::viewWillAppear(animated);
    reLayout(interfaceOrientation(), 0);
}

void MVListVC::willRotateToInterfaceOrientation(int o, double duration) {
    SongListDialog::willRotateToInterfaceOrientation(o, duration);
    reLayout(o, duration);
}

void MVListVC::reLayout(int o, double duration) {
    reLayoutSL(o, duration);
    if (_contentTable && orientationClassChanges(_orientation, o))
        placeLoadPanels(orientation::isPortrait(o), _connectErrorView.get(), _contentTipView.get());
    _orientation = o;
}

void MVListVC::setMVSum(int32_t sum) {
    sum_ = sum;
    char info[32];
    std::snprintf(info, sizeof info, "%d首MV", sum);
    setListInfo(info);
}

void MVListVC::appendMVListArray(const std::vector<std::shared_ptr<MVItem>>& items) {
    stopActivity();
    if (_connectErrorView) _connectErrorView->setHidden(true);
    if (_contentTable) _contentTable->setHidden(false);
    for (const auto& item : items)
        if (item) songArray_.push_back(std::make_shared<KvMV>(item));
    refreshSongList();
    finishLoadViewData();
}

void MVListVC::requestFailure(const std::string& text) {
    finishLoadViewData();
    stopActivity();
    std::weak_ptr<MVListVC> weak = me();
    showLoadFailure(text, !songArray_.empty(), _connectErrorView.get(), _contentTipView.get(), [weak] {
        if (auto d = weak.lock()) d->requestFirstPage();
    });
}

void MVListVC::requestFirstPage() {
    setActivity(true, kReloadTip);
    auto source = mvListDataDelegate_.lock();
    if (!source) return;
    if (_connectErrorView) _connectErrorView->setHidden(true);
    source->refreshMVListPage();
}
