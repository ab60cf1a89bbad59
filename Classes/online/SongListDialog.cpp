/*
 * Builds and lays out the shared frame of a song-list dialog, while subclasses supply the table's
 * rows. loadView() creates the views with provisional frames, and reLayoutSL() gives them their
 * places when the dialog appears or turns. The views can be unloaded while the dialog lives on, so
 * the setters check for them first. Download notices lead to a table reload through
 * handleDownloadItem(). A failed load ends in showLoadFailure(), which chooses between a toast and
 * the error panel.
 */
#include "online/SongListDialog.h"

#include "player/MusicDownloadManager.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {
constexpr int kBackgroundTag = 10002;
// The load-error and empty-list panels.
const Place kPanelPlace{{400, 198, 354, 109}, {277, 298, 354, 109}};
constexpr int kCloseButtonTag = 100100;
}  // namespace

SongListDialog::SongListDialog() { registerCloseNotification(); }

// The handlers hold a bare `this`, so they are dropped before the table is let go.
SongListDialog::~SongListDialog() {
    unregisterCloseNotification();
    detachTable();
}

// Does nothing before loadView() or after an unload, so the destructor can call it in either
// state.
void SongListDialog::detachTable() {
    if (!_contentTable) return;
    _contentTable->setDataSource({});
    _contentTable->setDelegate({});
}

// The table is detached first: once `_contentTable` is reset, detachTable() returns early, and a
// table still held elsewhere would keep its data source and delegate.
void SongListDialog::viewDidUnload() {
    detachTable();
    _bgImageView.reset();
    _listImage.reset();
    _listTitle.reset();
    _listInfo.reset();
    _contentIndicatorView.reset();
    _contentTable.reset();
    Rotate3dAnimationView::viewDidUnload();
}

void SongListDialog::registerCloseNotification() {
    // The observations die with the dialog, so the handlers may hold it by pointer.
    auto& center = NotificationCenter::defaultCenter();
    // Keeping the returned observation keeps the handler registered; clearing the vector ends both
    // registrations.
    downloadObservations_.push_back(center.addObserver(kDlTaskAdd, [this](const Notification&) { handleDownloadItem(); }));
    downloadObservations_.push_back(center.addObserver(kDlTaskRomve, [this](const Notification&) { handleDownloadItem(); }));
}

void SongListDialog::unregisterCloseNotification() { downloadObservations_.clear(); }

void SongListDialog::loadView() {
    Rotate3dAnimationView::loadView();
    _bgImageView = View::make<ImageView>(Rect{33, 6, 958, 536});
    _bgImageView->setImage(pictureByPath("content_bg"));
    _bgImageView->setTag(kBackgroundTag);
    _bgImageView->setUserInteractionEnabled(true);
    getRootView()->addSubview(_bgImageView);

    // The dialog owns the ground, which holds the button and its action. A strong pointer in that
    // action would close the circle and keep the dialog alive.
    std::weak_ptr<SongListDialog> weak = std::static_pointer_cast<SongListDialog>(selfPtr());
    _bgImageView->addSubview(makeBackButton({15, 8, 65, 32}, [weak] {
        if (auto d = weak.lock()) d->onClose();
    }));

    _listImage = View::make<ImageView>(Rect{11, 48, 156, 156});
    _listImage->setBackgroundColor(Color::clear());
    _bgImageView->addSubview(_listImage);

    _listTitle = View::make<Label>(Rect{12, 207, 156, 20});
    _listTitle->setBackgroundColor(Color::clear());
    _listTitle->setTextColor(Color::rgb255(43, 43, 43));
    _listTitle->setTextAlignment(TextAlignment::Center);
    _listTitle->setNumberOfLines(1);
    _listTitle->setFont(Font::system(16));
    _bgImageView->addSubview(_listTitle);

    _listInfo = View::make<Label>(Rect{12, 227, 156, 20});
    _listInfo->setBackgroundColor(Color::clear());
    _listInfo->setTextColor(Color::rgb255(56, 92, 121));
    _listInfo->setTextAlignment(TextAlignment::Center);
    _listInfo->setNumberOfLines(0);
    _listInfo->setFont(Font::system(14));
    _bgImageView->addSubview(_listInfo);

    _contentTable = View::make<TableView>(Rect{188, 40, 760, 495}, TableViewStyle::Plain);
    _contentTable->setAllowsSelection(true);
    _contentTable->setBackgroundColor(Color::clear());
    _contentTable->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    _contentTable->setSeparatorColor(Color::rgb255(242, 242, 242));
    _bgImageView->addSubview(_contentTable);

    _contentIndicatorView = std::make_shared<IndicatorView>(Rect{430, 230, 400, 30}, "");
    _contentIndicatorView->setActivityTipColor(Color::black(), Font::system(16));
    _bgImageView->addSubview(_contentIndicatorView);
    // Marks the new views as not yet laid out, so the next reLayoutSL() places them even if the
    // orientation is the same as before an unload.
    _orientationSL = 0;
}

// The button keeps `onClose` for as long as it lives, so a caller that owns the button should
// capture itself weakly, as loadView() does.
std::shared_ptr<Button> SongListDialog::makeBackButton(const Rect& frame, std::function<void()> onClose) {
    auto close = View::make<Button>(ButtonType::Custom, frame);
    close->setAccessibilityLabel("dcSongListDialogkillButton");
    close->setTag(kCloseButtonTag);
    close->setBackgroundImage(pictureByPath("dlg_back"), control_state::Normal);
    close->setBackgroundImage(pictureByPath("dlg_back_hl"), control_state::Highlighted);
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
        close->setTitle("  返回", state);
        close->setTitleColor(Color::white(), state);
        close->setTitleShadowColor(Color::black().withAlpha(0.5), state);
    }
    close->titleLabel()->setShadowOffset({0, 1});
    close->titleLabel()->setFont(Font::system(16));
    close->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    close->addAction([onClose = std::move(onClose)](Control*) { onClose(); }, control_event::TouchUpInside);
    return close;
}

// The views may be new, or the orientation may have changed while the dialog was hidden, so the
// layout is checked at each appearance, without animation time.
void SongListDialog::viewWillAppear(bool animated) {
    Rotate3dAnimationView::viewWillAppear(animated);
    reLayoutSL(interfaceOrientation(), 0);
}

void SongListDialog::willRotateToInterfaceOrientation(int o, double duration) {
    Rotate3dAnimationView::willRotateToInterfaceOrientation(o, duration);
    reLayoutSL(o, duration);
}

// The list dialog's own layout runs on each call; the rest is skipped without views or when the
// turn stays within one class, such as from one landscape side to the other.
void SongListDialog::reLayoutSL(int o, double duration) {
    reLayoutRA(o, duration);
    // Views released on unload are placed when they are built again.
    if (_contentTable && orientationClassChanges(_orientationSL, o)) {
        const bool portrait = orientation::isPortrait(o);
        // The table reaches the ground's right and bottom edges: 192 + 576 = 768 and 50 + 756 =
        // 806 in portrait, 192 + 832 = 1024 and 50 + 496 = 546 in landscape.
        _contentTable->setFrame(portrait ? Rect{192, 50, 576, 756} : Rect{192, 50, 832, 496});
        _bgImageView->setFrame(portrait ? Rect{0, 0, 768, 806} : Rect{0, 0, 1024, 546});
        _bgImageView->setImage(pictureByPath(portrait ? "content_bg_sp" : "content_bg"));
        _listTitle->setFrame({20, 239, 150, 24});
        _listInfo->setFrame({20, 260, 150, 20});
        _listImage->setFrame({21, 73, 147, 146});
        _contentIndicatorView->setFrame(portrait ? Rect{324, 300, 400, 30} : Rect{430, 230, 400, 30});
        // The rows are filled for the orientation being turned to: while the turn is announced the
        // status bar still shows the old one.
        _orientationSL = o;
        _contentTable->reloadData();
    }
    // Also recorded when nothing was placed, so the next call compares with the latest
    // orientation.
    _orientationSL = o;
}

// The label is the sole store of the name: a name set before loadView() is dropped, and one set
// earlier is lost on unload, so it has to be set again.
void SongListDialog::setSongListName(const std::string& name) {
    if (_listTitle) _listTitle->setText(name);
}

std::string SongListDialog::getSongListName() const { return _listTitle ? _listTitle->text() : std::string(); }

// The cover is set even without views. The picture goes to the view first, because the move leaves
// `icon` empty.
void SongListDialog::setListIcon(ImagePtr icon) {
    if (_listImage) _listImage->setImage(icon);
    setCover(std::move(icon));
}

void SongListDialog::setListInfo(const std::string& info) {
    if (_listInfo) _listInfo->setText(info);
}

// A download notice can arrive while the views are unloaded, hence the check.
void SongListDialog::refreshSongList() {
    if (_contentTable) _contentTable->reloadData();
}

// Suits rows whose content changed; added or removed rows need refreshSongList().
void SongListDialog::updateSongList(const std::vector<IndexPath>& rows) {
    if (!_contentTable) return;
    _contentTable->beginUpdates();
    _contentTable->reloadRowsAtIndexPaths(rows, TableViewRowAnimation::Fade);
    _contentTable->endUpdates();
}

// With `active` false the indicator stops but the tip stays as a message; stopActivity() hides the
// tip as well.
void SongListDialog::setActivity(bool active, const std::string& info) {
    if (!_contentIndicatorView) return;
    _contentIndicatorView->setActivityTip(info);
    _contentIndicatorView->hideTip(false);
    if (active) _contentIndicatorView->startActivity();
    else _contentIndicatorView->stopActivity();
}

void SongListDialog::stopActivity() {
    if (!_contentIndicatorView) return;
    _contentIndicatorView->stopActivity();
    _contentIndicatorView->hideTip(true);
}

void SongListDialog::onClose() { exitAndPopToRoot(); }

// Call after loadView(), since the panels go into the ground built there. Both start at the
// landscape place and reLayoutSL() does not move them, so the subclass calls placeLoadPanels() for
// the orientation.
void SongListDialog::addLoadPanels(std::shared_ptr<ConnectErrorView>& errorPanel, std::shared_ptr<ContentTipView>& tipPanel) {
    errorPanel = std::make_shared<ConnectErrorView>(kPanelPlace.land);
    errorPanel->setHidden(true);
    _bgImageView->addSubview(errorPanel);
    tipPanel = std::make_shared<ContentTipView>(kPanelPlace.land);
    tipPanel->setHidden(true);
    _bgImageView->addSubview(tipPanel);
}

void SongListDialog::placeLoadPanels(bool portrait, ConnectErrorView* errorPanel, ContentTipView* tipPanel) {
    if (errorPanel) errorPanel->setFrame(kPanelPlace.of(portrait));
    if (tipPanel) tipPanel->setFrame(kPanelPlace.of(portrait));
}

void SongListDialog::showLoadFailure(const std::string& text, bool hasRows, ConnectErrorView* errorPanel,
                                     kit::View* tipPanel, std::function<void()> reload) {
    if (hasRows) {
        // An earlier failure without rows may have hidden the table.
        if (_contentTable) _contentTable->setHidden(false);
        ToastView::popToastWithText(text);
        return;
    }
    // Without a panel the method stops here, before the table is hidden with nothing to take its
    // place.
    if (!errorPanel) return;
    errorPanel->setErrorInfo(text);
    errorPanel->setDelegate(selfPtr(), std::move(reload));
    errorPanel->setHidden(false);
    if (_contentTable) _contentTable->setHidden(true);
    if (tipPanel) tipPanel->setHidden(true);
}
