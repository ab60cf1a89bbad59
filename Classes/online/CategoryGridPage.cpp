/*
 * Builds and lays out a grid of tiles in a table, with a pull-down header and a spinner with a
 * tip, from the GridShape the subclass passes in. The table asks this class for its row count,
 * which comes from tileCount() and the tiles per row of the current orientation; a layout
 * therefore sets that number before it reloads the table. The views exist only between loadView
 * and viewDidUnload, and the methods that touch them check for that. Two tables of texts turn
 * result codes into messages.
 */
#include "online/CategoryGridPage.h"

#include <algorithm>

#include "player/LvPlayEngine.h"
#include "protocol/MsgResponseData.h"
#include "shell/TileRowCell.h"

using namespace kit;

namespace {
const Place kViewPlace{{0, 40, 1024, 506}, {0, 40, 768, 766}};
const Place kSpinnerPlace{{430, 230, 30, 30}, {329, 330, 30, 30}};
// The tip starts 10 points right of the spinner, which is 30 wide: 430 + 30 + 10 = 470 in
// landscape, 329 + 30 + 10 = 369 in portrait.
const Place kTipPlace{{470, 230, 300, 30}, {369, 330, 300, 30}};
constexpr int kPortraitPerRow = 4;
}  // namespace

void CategoryGridPage::loadView() {
    auto v = makeClearView({0, 0, 1024, 882});
    setView(v);
    auto me = std::static_pointer_cast<CategoryGridPage>(selfPtr());
    _contentTable = makeTileGridTable(shape_.loadedTable, me);
    v->addSubview(_contentTable);

    _refreshPrePageView = View::make<RefreshHeaderView>(Rect{0, -40, 1024, 40});
    _refreshPrePageView->setBackgroundColor(Color::clear());
    _refreshPrePageView->setDelegate(std::weak_ptr<RefreshHeaderDelegate>(me));
    // The header is a subview of the table, so it scrolls with the rows; at y -40 and 40 high it
    // lies just above the first one.
    _contentTable->addSubview(_refreshPrePageView);

    _activityView = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    _activityView->setFrame(kSpinnerPlace.land);
    v->addSubview(_activityView);
    _activityTip = std::make_shared<Label>(kTipPlace.land);
    _activityTip->setBackgroundColor(Color::clear());
    _activityTip->setTextColor(Color::white());
    _activityTip->setTextAlignment(TextAlignment::Left);
    _activityTip->setFont(Font::system(16));
    _activityTip->setAdjustsFontSizeToFitWidth(true);
    _activityTip->setNumberOfLines(0);
    _activityTip->setHidden(true);
    v->addSubview(_activityTip);
    itemCountPerLine_ = shape_.landscapePerRow;
    // Makes the next reLayout place everything, even in landscape; until then the landscape count
    // set above applies.
    _orientation = 0;
}

void CategoryGridPage::viewDidUnload() {
    if (_contentTable) {
        // The table is detached first, so that it cannot ask this page for rows if something else
        // still holds it.
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    _contentTable.reset();
    _refreshPrePageView.reset();
    _activityView.reset();
    _activityTip.reset();
}

void CategoryGridPage::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void CategoryGridPage::reLayout(int o, double) {
    if (_contentTable && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kViewPlace.of(portrait));
        _activityView->setFrame(kSpinnerPlace.of(portrait));
        _activityTip->setFrame(kTipPlace.of(portrait));
        _contentTable->setFrame(shape_.table.of(portrait));
        // Reads the table's y, so the table must already have its new frame.
        _refreshPrePageView->setFrame({portrait ? -160.0 : 0.0, _contentTable->frame().y() - 42, 1024, 60});
        // numberOfRowsInSection divides by this value, so it has to change before the reload
        // below.
        itemCountPerLine_ = portrait ? kPortraitPerRow : shape_.landscapePerRow;
        // The rows are filled for the orientation they are laid out in.
        _orientation = o;
        _contentTable->reloadData();
        placeOwnViews(portrait);
    }
    _orientation = o;
}

void CategoryGridPage::startActivityTip() {
    // The spinner and the tip are made and dropped together, so one check covers both.
    if (!_activityView) return;
    _activityView->startAnimating();
    _activityTip->setText(shape_.activityTip);
    _activityTip->setHidden(false);
    _activityTip->setNeedsDisplay();
}

void CategoryGridPage::stopActvityTip() {
    if (!_activityView) return;
    _activityView->stopAnimating();
    _activityTip->setHidden(true);
}

void CategoryGridPage::finishLoadViewData() {
    // The flag falls first because the header asks for it through
    // refreshHeaderDataSourceIsLoading; it falls even if the views are gone.
    _loadingPrePage = false;
    if (_refreshPrePageView && _contentTable) _refreshPrePageView->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
}

int CategoryGridPage::numberOfRowsInSection(TableView*, int) {
    // The count is 0 until loadView sets it, and the lower bound of 1 keeps the division valid.
    // The division rounds up: 10 tiles at 4 per row give 13 / 4 = 3 rows, 8 tiles give 11 / 4 = 2,
    // and no tiles give 3 / 4 = 0.
    const int perLine = std::max(1, itemCountPerLine_);
    return (int(tileCount()) + perLine - 1) / perLine;
}

bool CategoryGridPage::playsList(int32_t type, const std::string& title) {
    auto engine = LvPlayEngine::sharePlayEngine();
    // Both must match: lists of one type are told apart by their title, so a renamed list no
    // longer counts as playing.
    return engine->playListType() == type && engine->getListTitle() == title;
}

void CategoryGridPage::reloadGrid() {
    if (_contentTable) _contentTable->reloadData();
}

const char* CategoryGridPage::listFailureText(int32_t code) {
    switch (code) {
        case kResultTimeout: return "请求超时。";
        case kResultNoSession:
        case kResultNetError: return "连接错误，请检查网络。";
        case kResultEmpty: return "没有列表数据，请稍候重试。";
        // The caller has to check for nullptr before showing the text.
        default: return nullptr;
    }
}

const char* CategoryGridPage::songsFailureText(int32_t code) {
    switch (code) {
        case kResultTimeout: return "连接超时，请稍候重试。";
        case kResultNoSession:
        case kResultNetError: return "网络连接异常，请检查网络后重试。";
        // Unlike listFailureText this never returns nullptr; kResultEmpty also ends up here.
        default: return "载入歌曲列表失败，请重新载入。";
    }
}
