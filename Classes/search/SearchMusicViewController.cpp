/*
 * Runs the search tab: in song mode a search opens a song list dialog, in singer mode it fills a
 * grid of tiles, and hot words offer ready-made song searches. Requests go out through songPages_,
 * singerPages_ and hotWords_, and their answers come back as notifications that are matched to the
 * sender before use. The search key is edited in place and may be the very object the last-search
 * cache holds, so records are cleared by hand when the text changes. Views exist between loadView
 * and viewDidUnload while the observers live as long as the tab, which is why handlers test view
 * pointers.
 */
#include "search/SearchMusicViewController.h"

#include <algorithm>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "kit/core/Random.h"
#include "kit/core/Timer.h"
#include "online/NetSongListViewController.h"
#include "online/SingerAlbumSongListVC.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionSearch.h"
#include "protocol/CSessionMgr.h"
#include "protocol/MsgResponseData.h"
#include "search/SearchCacheManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"
#include "shell/RegionNotice.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {

// Sent as the request number in requestHotWords and expected back as actionCmdId in a good answer.
constexpr int32_t kHotWordsMessage = 79;
constexpr const char* kHotWordsNotification = "Search_Hotwords_Notification";
constexpr const char* kWhiteListNotification = "WhiteListNotification";
// What a picture load of a tile asks for: an online picture, for a searched singer.
constexpr int32_t kPictureMusicType = 3;
constexpr int32_t kPictureObjectType = 10;
constexpr double kNoDataDelay = 0.5;
constexpr double kPictureDelay = 0.1;

// A place holds the landscape frame first and the portrait frame second. loadView builds with the
// first, and reLayout picks one with of(portrait).
const Place kRootPlace{{0, 0, 1024, 546}, {0, 0, 768, 806}};
const Place kTopBarPlace{{0, 0, 1024, 42}, {0, 0, 768, 42}};
const Place kTypeButtonPlace{{193, 5, 87, 33}, {61, 7, 87, 33}};
const Place kSearchBarPlace{{281, 5, 470, 33}, {149, 7, 470, 33}};
const Place kAudioButtonPlace{{720, 6, 26, 27}, {588, 8, 26, 27}};
const Place kSearchButtonPlace{{750, 5, 70, 33}, {618, 7, 70, 33}};
// The area stays 1024 wide in portrait and is shifted to stay centred: (768 - 1024) / 2 = -128.
// The buttons inside therefore need no new positions after a turn.
const Place kHotWordPlace{{0, 7, 1024, 600}, {-128, 167, 1024, 600}};
const Place kTablePlace{{18, 40, 988, 506}, {12, 40, 744, 766}};
const Place kActivityPlace{{430, 240, 30, 30}, {329, 330, 30, 30}};
const Place kActivityTextPlace{{470, 240, 300, 30}, {369, 330, 300, 30}};
const Place kNoticePlace{{239, 66, 546, 441}, {121, 166, 546, 441}};
// The footer's x and size; its y follows the tiles.
const Place kFooterPlace{{0, 0, 1024, 50}, {-160, 0, 1024, 50}};

// What the bar and the type button show in one mode. The picture name has no extension;
// applySearchType appends ".png".
struct ModeLook {
    const char* placeholder;
    const char* picture;
    const char* title;
};
const ModeLook kSingerMode{"请输入歌手名", "search_artist", "          搜歌手"};
const ModeLook kSongMode{"请输入歌曲名", "search_music", "搜歌曲"};

// A missing session and a network error share one text. A code not listed here, known or not,
// reads as nothing found.
const char* failureText(int32_t code) {
    switch (code) {
        case kResultNoSession:
        case kResultNetError: return SearchMusicViewController::kNetworkTip;
        case kResultTimeout: return SearchMusicViewController::kTimeoutTip;
        default: return SearchMusicViewController::kNothingFoundTip;
    }
}

// The ten font sizes of the hot words, 18 to 27, each once, in an order drawn afresh each time.
std::array<int, SearchMusicViewController::kHotWordPlaces> drawHotWordSizes() {
    constexpr int n = SearchMusicViewController::kHotWordPlaces;
    std::array<int, n> sizes{};
    std::array<bool, n> drawn{};
    int filled = 0;
    // Bounded: past this many draws (practically never) the sizes left go in ascending order.
    for (int tries = 0; filled < n && tries < 100000; ++tries) {
        // The remainder picks one of the ten sizes: a draw of 23 gives k = 3 and so size 21. A
        // size already taken costs a try and is drawn again.
        const int k = int(kit::Random::next() % n);
        if (drawn[size_t(k)]) continue;
        drawn[size_t(k)] = true;
        sizes[size_t(filled++)] = SearchMusicViewController::kHotWordSmallestFont + k;
    }
    // Does nothing when the draws filled the array. Had they left out k = 2 and k = 7, this would
    // append 20 and then 25, so that no place keeps the size 0.
    for (int k = 0; k < n && filled < n; ++k)
        if (!drawn[size_t(k)]) sizes[size_t(filled++)] = SearchMusicViewController::kHotWordSmallestFont + k;
    return sizes;
}

}  // namespace

// A new tab starts in song mode with no keyword. The observers are registered here and not in a
// constructor, because registerObservers takes a weak pointer to the tab, which needs a shared_ptr
// that already owns it.
std::shared_ptr<SearchMusicViewController> SearchMusicViewController::create() {
    auto tab = std::shared_ptr<SearchMusicViewController>(new SearchMusicViewController());
    tab->_searchKeyWord = std::make_shared<SearchKeyWord>();
    tab->_searchKeyWord->setType(SearchKeyWord::kTypeSong);
    tab->registerObservers();
    return tab;
}

SearchMusicViewController::~SearchMusicViewController() {
    // Observers go first, so that no notification can start a handler while the rest is taken
    // down. Delayed calls and picture loads follow, and last the table is cut off from the tab in
    // case something else still holds the table.
    observations_.clear();
    kit::cancelPerforms(this);
    if (_queue) _queue->cancelAllOperations();
    if (_contentTable) {
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
}

// Ties the notification names to member handlers. The closures hold the tab weakly, since a strong
// pointer kept by the centre would stop the tab from ever being destroyed; the lock keeps it alive
// while a handler runs. The returned observations are stored because dropping them is how the
// destructor ends the observing.
void SearchMusicViewController::registerObservers() {
    std::weak_ptr<SearchMusicViewController> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, void (SearchMusicViewController::*handler)(const Notification&)) {
        observations_.push_back(center.addObserver(name, [weak, handler](const Notification& n) {
            if (auto tab = weak.lock()) ((*tab).*handler)(n);
        }));
    };
    observe(kSearchNotification, &SearchMusicViewController::searchResponseCallBack);
    observe(kHotWordsNotification, &SearchMusicViewController::requestHotWordsCallBack);
    observe(kAlbumNotification, &SearchMusicViewController::handleRequestImages);
    observe(kForbiddenIPNotification, &SearchMusicViewController::onForbiddenIP);
    observe(kWhiteListNotification, &SearchMusicViewController::onWhiteList);
}

// ---- Building ----

void SearchMusicViewController::loadView() {
    // Everything is built with landscape frames; reLayout moves it when the tab appears. Subviews
    // added later lie above earlier ones, so the order of the addSubview calls is also the
    // stacking order.
    auto root = makeClearView(kRootPlace.land);
    setView(root);
    topBar_ = std::make_shared<ImageView>(kTopBarPlace.land);
    topBar_->setImage(pictureByPath("ipad_music_black_bg"));
    root->addSubview(topBar_);

    // Below the bar's controls: the hot words' area reaches up behind them.
    hotWordView_ = View::make<ScrollView>(kHotWordPlace.land);
    hotWordView_->setBackgroundColor(Color::clear());
    hotWordView_->setContentSize({1024, 600});
    root->addSubview(hotWordView_);

    _contentTable = makeTileGridTable(kTablePlace.land, me());
    _contentTable->setHidden(true);
    root->addSubview(_contentTable);

    // The footer is a child of the table, so it scrolls with the tiles. Its y of 0 is provisional
    // until resizeNextPageViewPos puts it below the last row.
    nextPageView_ = std::make_shared<RefreshBottomView>(Rect{0, 0, 1024, 50});
    nextPageView_->setArrowImage(Image::named("list_refurbish_arrow_up.png"));
    nextPageView_->clearBackgroundImage();
    nextPageView_->setHidden(true);
    _contentTable->addSubview(nextPageView_);

    buildControls(root);

    activityView_ = View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    activityView_->setFrame(kActivityPlace.land);
    activityView_->setHidesWhenStopped(true);
    root->addSubview(activityView_);
    activityLabel_ = View::make<Label>(kActivityTextPlace.land);
    activityLabel_->setBackgroundColor(Color::clear());
    activityLabel_->setTextColor(Color::white());
    activityLabel_->setAdjustsFontSizeToFitWidth(true);
    activityLabel_->setHidden(true);
    root->addSubview(activityLabel_);

    iForbiddenIPView_ = makeRegionNoticeView();
    root->addSubview(iForbiddenIPView_);
    // Read here and acted on in viewDidLoad, once the controls it hides have been built.
    iForbiddenIP_ = AppData::getInstance().IsForbiddenIP();

    searchSong_ = true;
    // Needs the search bar, so it has to come after buildControls.
    searchBar_->setPlaceHolder(std::string(kSongMode.placeholder));
    pageState_ = kHotWords;
    _orientation = 0;
}

// Creates the type button, the bar, the microphone and the search button. Their actions hold the
// tab weakly: the tab owns the views and the views own the actions, so a strong pointer would
// close an ownership cycle.
void SearchMusicViewController::buildControls(const ViewPtr& root) {
    std::weak_ptr<SearchMusicViewController> weak = me();
    auto action = [weak](void (SearchMusicViewController::*handler)()) {
        return [weak, handler](Control*) {
            if (auto tab = weak.lock()) ((*tab).*handler)();
        };
    };

    searchTypeBtn_ = View::make<Button>(ButtonType::Custom, kTypeButtonPlace.land);
    searchTypeBtn_->setAccessibilityLabel("dcSearchMusicViewControllersearchTypeBtn");
    searchTypeBtn_->titleLabel()->setFont(Font::system(14));
    searchTypeBtn_->titleLabel()->setShadowOffset({0, 1});
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
        searchTypeBtn_->setTitleColor(Color::rgb255(28, 81, 110), state);
        searchTypeBtn_->setTitleShadowColor(Color::white().withAlpha(0.2), state);
    }
    searchTypeBtn_->addAction(action(&SearchMusicViewController::onSearchType), control_event::TouchUpInside);
    root->addSubview(searchTypeBtn_);

    searchBar_ = SearchBarView::initWithFrame(kSearchBarPlace.land);
    searchBar_->setDelegate(std::weak_ptr<SearchBarViewDelegate>(me()));
    root->addSubview(searchBar_);

    // The landscape bar spans x 281 to 751 and this button 720 to 746, so it lies on top of the
    // bar's right end and has to be added after it. keyboardWillShow hides it while text is typed.
    audioBtn_ = View::make<Button>(ButtonType::Custom, kAudioButtonPlace.land);
    audioBtn_->setAccessibilityLabel("dcSearchMusicViewControlleraudioBtn");
    for (unsigned state : {control_state::Normal, control_state::Highlighted})
        audioBtn_->setImage(Image::named("voice_button.png"), state);
    audioBtn_->addAction(action(&SearchMusicViewController::onAudioSearch), control_event::TouchUpInside);
    root->addSubview(audioBtn_);

    searchBtn_ = View::make<Button>(ButtonType::Custom, kSearchButtonPlace.land);
    searchBtn_->setAccessibilityLabel("dcSearchMusicViewControllersearchBtn");
    searchBtn_->setBackgroundImage(Image::named("search_button.png"), control_state::Normal);
    searchBtn_->setBackgroundImage(Image::named("search_button_hl.png"), control_state::Highlighted);
    searchBtn_->titleLabel()->setFont(Font::system(16));
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
        searchBtn_->setTitle("搜索", state);
        searchBtn_->setTitleColor(Color::white(), state);
    }
    searchBtn_->addAction(action(&SearchMusicViewController::onSearch), control_event::TouchUpInside);
    root->addSubview(searchBtn_);
}

void SearchMusicViewController::viewDidLoad() {
    const bool portrait = orientation::isPortrait(Display::shared().statusBarOrientation());
    // Set before restoreFromCache, which reloads the table: the row count is the number of tiles
    // divided by this value.
    itemCountPerLine_ = portrait ? 4 : 5;
    restoreFromCache();
    if (iForbiddenIP_) showRegionState(true);
    // The queue lives until viewDidUnload. While there is none, requestVisibleFolderImages returns
    // at once, so the pictures of restored tiles are first asked for after viewWillAppear.
    _queue = std::make_unique<OperationQueue>(kMaxPictureLoads);
}

// Brings back the last search after the tab was rebuilt. The key decides the mode; cached singers
// are shown without a request, while song mode asks for the hot words afresh.
void SearchMusicViewController::restoreFromCache() {
    auto cache = SearchCacheManager::shareSearchCacheManager();
    if (const auto& cached = cache->searchKeyWord()) {
        // The values are copied and the cached pointer is not taken over. A rebuilt tab therefore
        // edits a key of its own, and the cache sees a changed text or mode as an unequal key.
        _searchKeyWord->setKeyWord(cached->keyWord());
        _searchKeyWord->setType(cached->type());
        _searchKeyWord->setTheKeyWordTotalCount(cached->theKeyWordTotalCount());
        searchBar_->setSearchText(cached->keyWord());
    }
    if (_searchKeyWord->type() == SearchKeyWord::kTypeSinger) {
        searchSong_ = false;
        pageState_ = kSingerTiles;
        const auto& records = cache->getCacheList();
        if (_searchKeyWord->keyWord() && !records.empty()) {
            singerSum_ = _searchKeyWord->theKeyWordTotalCount();
            createSearchSingerArray(records);
            // Rounds up to the number of pages the records came from, so the next pull asks for
            // the page after them. One full page plus a single singer counts as 2 pages.
            _searchSingerPageIndex = int32_t((records.size() + kSingerPageSize - 1) / kSingerPageSize);
            finishLoadViewData();
            nextPageView_->setHidden(false);
            nextPageView_->setDelegate(std::weak_ptr<RefreshBottomDelegate>(me()));
            // The table has to be reloaded before the footer is placed, because the footer's y is
            // taken from the table's content height.
            _contentTable->reloadData();
            resizeNextPageViewPos();
            if (int32_t(_itemsArray.size()) >= singerSum_) nextPageView_->setHidden(true);
        }
    } else {
        searchSong_ = true;
        pageState_ = kHotWords;
        requestHotWords();
    }
    // Sets the texts, the button picture and the visible area to the restored mode. With a cached
    // keyword the key still equals the cached one, so the store at the end of this call leaves the
    // cached records alone.
    applySearchType(searchSong_);
}

void SearchMusicViewController::viewDidUnload() {
    // The key is stored before anything is dropped, so that the next viewDidLoad can restore it.
    // The tab and its observers survive this method; an answer that arrives later meets null
    // views.
    storeSearchKeyWord();
    kit::cancelPerforms(this);
    if (_queue) _queue->cancelAllOperations();
    _queue.reset();
    if (_contentTable) {
        _contentTable->setDataSource({});
        _contentTable->setDelegate({});
    }
    topBar_.reset();
    searchTypeBtn_.reset();
    searchBar_.reset();
    audioBtn_.reset();
    searchBtn_.reset();
    hotWordView_.reset();
    hotWordButtons_.clear();
    _contentTable.reset();
    nextPageView_.reset();
    activityView_.reset();
    activityLabel_.reset();
    iForbiddenIPView_.reset();
    // The tiles go with the views. When the view is loaded again, restoreFromCache rebuilds them
    // from the cached records.
    _itemsArray.clear();
    _imageLimitArray.clear();
}

// ---- Appearing and layout ----

void SearchMusicViewController::viewWillAppear(bool animated) {
    reLayout(Display::shared().statusBarOrientation(), 0);
    if (_netSongListView) _netSongListView->viewWillAppear(animated);
    std::weak_ptr<SearchMusicViewController> weak = me();
    // Pictures are chosen from the cells on screen, so the request waits until the tab has had a
    // moment to show them. The weak pointer lets the tab go in the meantime.
    kit::performAfter(me(), "requestVisibleFolderImages", kPictureDelay, [weak] {
        if (auto tab = weak.lock()) tab->requestVisibleFolderImages();
    });
}

void SearchMusicViewController::viewDidAppear(bool animated) {
    if (_netSongListView) _netSongListView->viewDidAppear(animated);
}

void SearchMusicViewController::viewWillDisappear(bool) { storeSearchKeyWord(); }

void SearchMusicViewController::viewDidDisappear(bool) {
    if (!_contentTable) return;
    // Off screen, only the tiles in sight keep their pictures.
    const std::vector<KvFolderPtr> inSight = visibleTiles();
    // Dropping the picture is enough to have it loaded again, since requestVisibleFolderImages
    // asks for tiles without one. Such a tile stays listed in _imageLimitArray, where keepPicture
    // moves it to the end when its picture returns and does not list it twice.
    for (const auto& tile : _itemsArray)
        if (tile->itemType() == kSearchedSinger && std::find(inSight.begin(), inSight.end(), tile) == inSight.end())
            tile->setIconImage(nullptr);
    _contentTable->reloadData();
}

void SearchMusicViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    if (_netSongListView) _netSongListView->willRotateToInterfaceOrientation(o, duration);
}

// The duration is not used: frames are set at once. Nothing happens before the view is loaded.
// Frames and rows change when the turn is between landscape and portrait; any other turn merely
// records the orientation and places the footer again.
void SearchMusicViewController::reLayout(int o, double) {
    if (!_contentTable) return;
    if (orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        view()->setFrame(kRootPlace.of(portrait));
        topBar_->setFrame(kTopBarPlace.of(portrait));
        topBar_->setImage(pictureByPath(portrait ? "ipad_music_black_bg_sp" : "ipad_music_black_bg"));
        searchTypeBtn_->setFrame(kTypeButtonPlace.of(portrait));
        searchBar_->setFrame(kSearchBarPlace.of(portrait));
        audioBtn_->setFrame(kAudioButtonPlace.of(portrait));
        searchBtn_->setFrame(kSearchButtonPlace.of(portrait));
        hotWordView_->setFrame(kHotWordPlace.of(portrait));
        _contentTable->setFrame(kTablePlace.of(portrait));
        activityView_->setFrame(kActivityPlace.of(portrait));
        activityLabel_->setFrame(kActivityTextPlace.of(portrait));
        iForbiddenIPView_->setFrame(kNoticePlace.of(portrait));
        // Changing the tiles per line changes the number of rows: 20 singers take 4 rows of five
        // or 5 rows of four. That is why the table is reloaded below and the footer placed after
        // it.
        itemCountPerLine_ = portrait ? 4 : 5;
        // The rows are filled for the orientation they are laid out in.
        _orientation = o;
        _contentTable->reloadData();
    }
    _orientation = o;
    resizeNextPageViewPos();
}

// ---- Modes and page states ----

void SearchMusicViewController::onSearchType() { applySearchType(!searchSong_); }

// The one place that switches the mode. It keeps searchSong_, the key's type, the visible area and
// the controls' look in step; setting searchSong_ alone would leave the others behind. The views
// are tested one by one, but the mode and the key change even without them.
void SearchMusicViewController::applySearchType(bool song) {
    searchSong_ = song;
    _searchKeyWord->setType(song ? SearchKeyWord::kTypeSong : SearchKeyWord::kTypeSinger);
    setPageState(song ? kHotWords : kSingerTiles);
    const ModeLook& look = song ? kSongMode : kSingerMode;
    if (searchBar_) searchBar_->setPlaceHolder(std::string(look.placeholder));
    if (searchTypeBtn_) {
        const ImagePtr picture = Image::named(std::string(look.picture) + ".png");
        for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
            searchTypeBtn_->setBackgroundImage(picture, state);
            searchTypeBtn_->setTitle(look.title, state);
        }
    }
    // Records the mode in the cache as well. In a rebuilt tab, whose key is a separate object, a
    // changed mode makes the keys unequal and so empties the cached records.
    storeSearchKeyWord();
}

// Swaps the hot words and the tile grid, which are not shown together. Both hot word states look
// the same; they differ in what pageState_ remembers. The state is kept even when there are no
// views to switch.
void SearchMusicViewController::setPageState(int state) {
    pageState_ = state;
    if (!hotWordView_ || !_contentTable) return;
    if (state == kHotWords || state == kHotWordsAfterSongs) {
        hotWordView_->setHidden(false);
        _contentTable->setHidden(true);
    } else if (state == kSingerTiles) {
        hotWordView_->setHidden(true);
        _contentTable->setHidden(false);
    }
}

// ---- Searching ----

void SearchMusicViewController::didSearchStart(const std::string& text) {
    _searchKeyWord->setKeyWord(text);
    // The key just edited may be the cached object itself, which would compare equal to itself in
    // addCache. Without this call the new singers would be appended to those of the previous
    // search.
    SearchCacheManager::shareSearchCacheManager()->clearCacheList();
    if (searchSong_) {
        // One song list at a time: a search while it is open only changes the key.
        if (_isOpenNetList) return;
        _searchKeyWord->setType(SearchKeyWord::kTypeSong);
        openSongList(text, false);
        return;
    }
    // Tiles and table are emptied together, so that the table's rows do not refer to tiles that
    // are gone. The grid stays hidden until an answer with singers sets kSingerTiles.
    _itemsArray.clear();
    if (_contentTable) {
        _contentTable->reloadData();
        _contentTable->setHidden(true);
    }
    startActivity(pageState_ == kHotWords ? kHotWordLoadingTip : kSingerLoadingTip);
    _searchKeyWord->setType(SearchKeyWord::kTypeSinger);
    if (_contentTable) _contentTable->setContentOffset({0, 0});
    // Page 0 makes the answer replace the tiles; a higher index makes it append to them.
    _searchSingerPageIndex = 0;
    requestSearchCommand(text, 0, kSingerPageSize - 1);
}

// Opens the song list for one set of words and asks for its first page. The dialog is shown empty
// with its indicator running, and searchResponseCallBack fills it. The caller must have
// searchSong_ set, or the request at the end would go out as a singer search.
void SearchMusicViewController::openSongList(const std::string& text, bool fromHotWord) {
    _netSongListView.reset();
    auto dialog = NetSongListViewController::create();
    dialog->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    dialog->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
    _netSongListView = dialog;
    showSongList(dialog);
    dialog->setActivity(true, kSongLoadingTip);
    // More than a label: requestNextPage reads this name back as the words to search for.
    dialog->setSongListName(text);
    dialog->setTitle(text);
    dialog->setListIcon(Image::named(kSongCover));
    // These three are set before the request: the hot word flag travels in it, the open flag lets
    // the answer reach the dialog, and the page index counts the answered pages.
    _isOpenNetList = true;
    hotwordSongList_ = fromHotWord;
    _requestPageIndex = 0;
    requestSearchCommand(text, 0, kSongPageSize - 1);
}

void SearchMusicViewController::onHotWordBtn(Button* word) {
    if (!word) return;
    if (searchBar_) searchBar_->hideKeyBord();
    // A hot word is a song search whatever the mode was, and requestSearchCommand chooses by this
    // flag. The tab's own key is not touched, so the word does not become the remembered search.
    searchSong_ = true;
    // The button carries no other data: its title is the text searched for.
    openSongList(word->titleForState(control_state::Normal), true);
}

void SearchMusicViewController::onSearch() {
    // Goes through the bar's own handling of the return key, so that the button and the keyboard
    // take the same path.
    if (searchBar_) searchBar_->textFieldShouldReturn(searchBar_->searchField());
    if (!searchSong_ && _contentTable) _contentTable->setHidden(true);
}

void SearchMusicViewController::onAudioSearch() {
    if (auto app = LirvoPadAppDelegate::shareInstance())
        app->showPeltoAudioSearchController(std::weak_ptr<VoiceInputVCDelegate>(me()));
}

void SearchMusicViewController::voiceInputDone(VoiceInputVC*, const std::vector<AudioResultPtr>& results) {
    // Just the first result is used. An empty list or a null first entry leaves the current search
    // as it was.
    if (results.empty() || !results.front()) return;
    const std::string text = results.front()->resString();
    didSearchStart(text);
    if (searchBar_) searchBar_->setSearchText(text);
}

void SearchMusicViewController::keyboardWillShow() {
    if (audioBtn_) audioBtn_->setHidden(true);
}

void SearchMusicViewController::keyboardWillHide() {
    // The microphone stays away with the other controls while the region is refused.
    if (audioBtn_) audioBtn_->setHidden(AppData::getInstance().IsForbiddenIP());
}

// ---- Requests ----

void SearchMusicViewController::requestSearchCommand(const std::string& text, int32_t from, int32_t to) {
    FacadeSearchRequest record;
    record.startIndex = from;
    record.endIndex = to;
    if (searchSong_) {
        record.keyword = text;
        record.searchType = CActionSearch::kSongsByKeyword;
        record.hotWord = hotwordSongList_;
        songPages_.send(CActionSearch::kMessage, FacadeRequest(record));
        return;
    }
    // A first page hides the footer and takes away its delegate, so it cannot ask for page 2
    // before page 1 has arrived. For a later page the footer is shown and connected.
    disableNextPageView(from <= 0);
    // Indexes start at 0, so with 45 singers the last is 44 and a request from 45 has nothing left
    // to fetch. A total of 0 or -1 is not a known count and lets the request through.
    if (singerSum_ >= 1 && from >= singerSum_) {
        // Every singer is shown: nothing to ask, the footer says so in a moment.
        stopActivity();
        std::weak_ptr<SearchMusicViewController> weak = me();
        kit::performAfter(me(), "dealWithNoData", kNoDataDelay, [weak] {
            if (auto tab = weak.lock()) tab->dealWithNoData();
        });
        return;
    }
    record.singer = text;
    record.searchType = CActionSearch::kSingersByName;
    singerPages_.send(CActionSearch::kMessage, FacadeRequest(record));
}

// The dialog's later pages come through here. Unlike requestSearchCommand it does not look at
// searchSong_ and does not set the hot word flag.
void SearchMusicViewController::requestSearchSongCommand(const std::string& text, int32_t from, int32_t to) {
    FacadeSearchRequest record;
    record.startIndex = from;
    record.endIndex = to;
    record.keyword = text;
    record.searchType = CActionSearch::kSongsByKeyword;
    songPages_.send(CActionSearch::kMessage, FacadeRequest(record));
}

void SearchMusicViewController::requestHotWords() {
    hotWords_.send(kHotWordsMessage, FacadeRequest(FacadeListRequest{}));
}

void SearchMusicViewController::requestNextPage() {
    if (!_netSongListView) return;
    const int32_t from = _requestPageIndex * kSongPageSize;
    // The end is included and cut to the last song once the total is known. Were a page 20 long,
    // page index 2 of 45 songs would ask for 40 to 44 and not 40 to 59. A total of 0 or less
    // leaves the end uncut.
    int32_t to = from + kSongPageSize - 1;
    const int32_t sum = _netSongListView->getSongSum();
    if (sum > 0) to = std::min(to, sum - 1);
    // The list's own words (its name): the bar may hold other text by now, and a later page of
    // other words would mix two searches in one list.
    requestSearchSongCommand(_netSongListView->getSongListName(), from, to);
}

// Starts again at index 0. The index moves on when an answer has been added to the list, not when
// a page is asked for.
void SearchMusicViewController::refreshPage() {
    _requestPageIndex = 0;
    requestNextPage();
}

void SearchMusicViewController::refreshBottomDidTriggerRefresh(RefreshBottomView*) {
    const auto& keyWord = _searchKeyWord->keyWord();
    // Without a text there is nothing to continue, so the pull is ignored.
    if (!keyWord || keyWord->empty()) return;
    _loadingNextPage = true;
    const int32_t from = _searchSingerPageIndex * kSingerPageSize;
    // The end is cut to the last known singer. When the start is already past it, say 45 with 45
    // singers, the end becomes 44 and requestSearchCommand stops there without sending.
    requestSearchCommand(*keyWord, from, std::min(from + kSingerPageSize - 1, singerSum_ - 1));
}

// ---- Answers ----

void SearchMusicViewController::searchResponseCallBack(const Notification& n) {
    // The indicators stop for whatever search answer comes in, before it is known whose it is.
    // From here on the method leaves early for answers that belong to neither of the tab's two
    // requests.
    stopActivity();
    if (_netSongListView && _isOpenNetList) _netSongListView->stopActivity();
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer) return;
    const bool forSongs = songPages_.isFor(*answer);
    const bool forSingers = singerPages_.isFor(*answer);
    if (!forSongs && !forSingers) return;
    // The request is marked finished before the content is looked at, so a failed or empty answer
    // ends it too.
    if (forSongs) songPages_.done();
    if (forSingers) singerPages_.done();
    const auto* holder = answer->dataAs<CCmdSearch>();
    if (!holder) {
        showTip(kNothingFoundTip);
        return;
    }
    // While a singer's albums and a song list are both open, an answer for words other than the
    // list's name is ignored.
    if (_isOpenSingerAlbumList && _netSongListView &&
        holder->keyword().value_or(std::string()) != _netSongListView->getSongListName())
        return;
    // A good answer carries the message number itself here; any other value is a result code,
    // which failureText turns into words.
    const int32_t code = answer->actionCmdId();
    if (code != CActionSearch::kMessage) {
        showTip(failureText(code));
        return;
    }
    const auto records = LvUtilMediaListConvert::getLvMediaInfoArrayWithSearchList(holder).value_or(LvMediaInfoList{});
    // The answer's own type decides, not searchSong_: the user may have switched modes while the
    // request was under way.
    if (holder->searchType() == CActionSearch::kSingersByName) {
        finishLoadViewData();
        if (!records.empty()) {
            if (nextPageView_) {
                // Undoes what disableNextPageView did for the first page, now that there are tiles
                // to continue from.
                nextPageView_->setHidden(false);
                nextPageView_->setDelegate(std::weak_ptr<RefreshBottomDelegate>(me()));
            }
            singerSum_ = holder->total();
            // The total goes into the key before addCache, which copies it along with the text
            // when the cached key is a different, unequal object.
            _searchKeyWord->setTheKeyWordTotalCount(holder->total());
            SearchCacheManager::shareSearchCacheManager()->addCache(_searchKeyWord, records);
            // Must run before the page index is raised below: index 0 tells a new search from a
            // further page.
            if (_searchSingerPageIndex == 0) createSearchSingerArray(records);
            else appendSearchSingerArray(records);
            // The reload comes before the picture request, which looks at the cells the table
            // shows.
            if (_contentTable) _contentTable->reloadData();
            requestVisibleFolderImages();
            ++_searchSingerPageIndex;
            setPageState(kSingerTiles);
            // Once as many tiles are shown as the server counted, 45 of 45 for instance, there is
            // no further page and the footer goes away.
            if (int32_t(_itemsArray.size()) >= singerSum_ && nextPageView_) nextPageView_->setHidden(true);
        } else {
            setPageState(kHotWords);
        }
        resizeNextPageViewPos();
    } else if (holder->searchType() == CActionSearch::kSongsByKeyword) {
        // Without an open dialog the songs have nowhere to go, so they are dropped and the page is
        // not counted.
        if (_isOpenNetList && _netSongListView) {
            _netSongListView->setDirID(holder->dir().value_or(std::string()));
            _netSongListView->setSongSum(holder->total());
            _netSongListView->appendSongListArray(records);
            ++_requestPageIndex;
        }
        setPageState(kHotWordsAfterSongs);
    }
}

// A tip goes to the open song list when there is one, so that it appears where the user is
// looking; otherwise the tab shows it as a toast.
void SearchMusicViewController::showTip(const std::string& text) {
    if (text.empty()) return;
    if (_isOpenNetList && _netSongListView) _netSongListView->requestFailure(text);
    else requestFailure(text);
}

void SearchMusicViewController::requestFailure(const std::string& text) {
    finishLoadViewData();
    ToastView::popToastWithText(text);
}

void SearchMusicViewController::requestHotWordsCallBack(const Notification& n) {
    stopActivity();
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !hotWords_.isFor(*answer)) return;
    // Marked finished before the result is checked. A failed answer then ends quietly and leaves
    // the words already on screen.
    hotWords_.done();
    const auto* holder = answer->dataAs<CCmdNormalList>();
    if (!holder || answer->actionCmdId() != kHotWordsMessage) return;
    std::vector<std::string> words;
    // Null rows are skipped, while a row without a name becomes an empty word and still takes a
    // place.
    for (const auto& row : holder->items())
        if (row) words.push_back(row->songName().value_or(std::string()));
    layoutHotWords(words);
}

// Lays the words out in two columns that lean towards the middle, with font sizes drawn anew. An
// empty list changes nothing, so earlier words stay.
void SearchMusicViewController::layoutHotWords(const std::vector<std::string>& words) {
    const auto sizes = drawHotWordSizes();
    if (words.empty() || !hotWordView_) return;
    for (const auto& b : hotWordButtons_) b->removeFromSuperview();
    hotWordButtons_.clear();
    const double width = hotWordView_->frame().width();
    std::weak_ptr<SearchMusicViewController> weak = me();
    // Ten places and ten sizes: an eleventh word and those after it are not shown.
    const size_t shown = std::min(words.size(), size_t(kHotWordPlaces));
    for (size_t j = 0; j < shown; ++j) {
        // Even places go left and odd ones right, two to a row: place 5 is the right one of row 2,
        // two row steps below the top.
        const bool left = j % 2 == 0;
        // The gap is centred: with a width of 1024 and a gap of 40, the left column would end at
        // 492 and the right one begin at 532. The text is aligned to those inner edges.
        const double x = left ? (width - kHotWordGap) / 2 - kHotWordWidth : (width + kHotWordGap) / 2;
        const double y = kHotWordTop + kHotWordRowStep * double(j / 2);
        auto b = View::make<Button>(ButtonType::Custom, Rect{x, y, kHotWordWidth, kHotWordHeight});
        b->setBackgroundColor(Color::clear());
        b->setContentHorizontalAlignment(left ? ContentHorizontalAlignment::Right : ContentHorizontalAlignment::Left);
        for (unsigned state : {control_state::Normal, control_state::Highlighted}) {
            b->setTitle(words[j], state);
            b->setTitleColor(Color::white(), state);
            b->setTitleShadowColor(Color::rgb255(39, 112, 172).withAlpha(0.5), state);
        }
        b->titleLabel()->setShadowOffset({0, 1});
        b->titleLabel()->setFont(Font::system(sizes[j]));
        b->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        b->addAction(
            [weak](Control* sender) {
                if (auto tab = weak.lock()) tab->onHotWordBtn(dynamic_cast<Button*>(sender));
            },
            control_event::TouchUpInside);
        hotWordView_->addSubview(b);
        hotWordButtons_.push_back(b);
    }
}

void SearchMusicViewController::onShowHotword() {
    if (hotWordView_) hotWordView_->setHidden(true);
    // The old words go before the new ones are asked for, leaving the area free for the loading
    // text. requestHotWordsCallBack removes that text when an answer comes.
    for (const auto& b : hotWordButtons_) b->removeFromSuperview();
    hotWordButtons_.clear();
    setPageState(kHotWords);
    startActivity(kHotWordLoadingTip);
    requestHotWords();
}

void SearchMusicViewController::closeSongList() {
    _netSongListView.reset();
    // While this flag is set didSearchStart opens no list, so clearing it is what allows the next
    // song search.
    _isOpenNetList = false;
    hotwordSongList_ = false;
}

// ---- The footer and the indicator ----

void SearchMusicViewController::startActivity(const std::string& tip) {
    if (activityView_) activityView_->startAnimating();
    if (activityLabel_) {
        activityLabel_->setText(tip);
        activityLabel_->setHidden(false);
    }
}

void SearchMusicViewController::stopActivity() {
    if (activityView_) activityView_->stopAnimating();
    if (activityLabel_) activityLabel_->setHidden(true);
}

// Ends the loading state of the footer after an answer or a failure, and before restored tiles are
// shown. A missing view is passed over, but the flag is cleared regardless.
void SearchMusicViewController::finishLoadViewData() {
    _loadingNextPage = false;
    if (nextPageView_ && _contentTable) nextPageView_->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
}

void SearchMusicViewController::disableNextPageView(bool disable) {
    if (!nextPageView_) return;
    nextPageView_->setHidden(disable);
    nextPageView_->setDelegate(disable ? std::weak_ptr<RefreshBottomDelegate>() : std::weak_ptr<RefreshBottomDelegate>(me()));
}

void SearchMusicViewController::resizeNextPageViewPos() {
    if (!nextPageView_ || !_contentTable) return;
    const Rect place = kFooterPlace.of(orientation::isPortrait(_orientation));
    // The footer starts where the content ends, so this has to be called after each change of the
    // rows. Only x and the size come from the place.
    nextPageView_->setFrame({place.x(), _contentTable->contentSize().height, place.width(), place.height()});
}

void SearchMusicViewController::dealWithNoData() {
    _loadingNextPage = false;
    if (!nextPageView_ || !_contentTable) return;
    nextPageView_->refreshScrollViewDataSourceDidFinishedLoading(*_contentTable);
    // Set after the footer was told that loading ended, so that the all-loaded state is the one
    // left standing.
    nextPageView_->setState(RefreshBottomView::kStateAllLoaded);
}

// ---- Tiles ----

void SearchMusicViewController::createSearchSingerArray(const std::vector<LvMediaInfoPtr>& singers) {
    _itemsArray.clear();
    // The picture list refers to tiles of the old search. Left in place it would keep them alive
    // and count their pictures against kMaxPictures.
    _imageLimitArray.clear();
    appendSearchSingerArray(singers);
}

void SearchMusicViewController::appendSearchSingerArray(const std::vector<LvMediaInfoPtr>& singers) {
    for (const auto& singer : singers) {
        auto tile = KvFolder::initWithSearchSinger(singer);
        tile->setIsShowSelected(false);
        // The type is tested later: handleFolderOpened opens albums for this type, and
        // viewDidDisappear frees pictures of this type.
        tile->setItemType(kSearchedSinger);
        _itemsArray.push_back(tile);
    }
}

int SearchMusicViewController::numberOfRowsInSection(TableView*, int) {
    // At least 1, so that the division below cannot be by zero. The sum rounds up: 11 singers at 5
    // a line give (11 + 4) / 5 = 3 rows, the last with a single tile.
    const int perLine = std::max(1, itemCountPerLine_);
    return (int(_itemsArray.size()) + perLine - 1) / perLine;
}

TableViewCellPtr SearchMusicViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KvFolderCell>(table->dequeueReusableCellWithIdentifier(KvFolderCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<KvFolderCell>(TableViewCellStyle::Default, KvFolderCell::kReuseIdentifier);
        // The grid lies on the main screen's ground.
        cell->setBackgroundColor(Color::clear());
    }
    // The row is given the whole tile array, its row number and the orientation, and finds its own
    // tiles from these. This is why _orientation has to be set before the table is reloaded.
    cell->setCellWithData(&_itemsArray, ip.row, _orientation, std::weak_ptr<FolderCellViewDelegate>(me()));
    return cell;
}

void SearchMusicViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (nextPageView_) nextPageView_->refreshScrollViewDidScroll(scrollView);
    // Called during scrolling, so loads for rows that have left the screen are cancelled and those
    // for new rows take their place.
    requestVisibleFolderImages();
}

void SearchMusicViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (nextPageView_) nextPageView_->refreshScrollViewDidEndDragging(scrollView);
}

std::vector<KvFolderPtr> SearchMusicViewController::visibleTiles() const {
    std::vector<KvFolderPtr> tiles;
    if (!_contentTable) return tiles;
    for (const auto& cell : _contentTable->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
            for (const auto& tile : row->getFolderArray()) tiles.push_back(tile);
    return tiles;
}

void SearchMusicViewController::requestVisibleFolderImages() {
    if (!_queue || !_contentTable) return;
    // Everything queued is cancelled and the list is built again from what is visible now. A tile
    // still in view is simply queued again, and one that already has a picture is skipped.
    _queue->cancelAllOperations();
    const auto host = CSessionMgr::SharedInstance().GetPicDownloadIP();
    std::weak_ptr<ImageLoaderOperationDelegate> delegate = me();
    for (const auto& tile : visibleTiles()) {
        if (tile->iconImage()) continue;
        auto load = ImageLoaderOperation::initWithUrl(tile->identification(), host);
        load->musicType = kPictureMusicType;
        load->findCache = true;
        load->objType = kPictureObjectType;
        // The tile travels with the load and comes back in imageLoaderOperation, which casts it to
        // KvFolder without a check. Nothing but a KvFolder may be put here.
        load->obj = tile;
        load->setDelegate(delegate);
        _queue->addOperation(load);
    }
}

int SearchMusicViewController::pictureLoadsInFlight() const { return _queue ? int(_queue->operationCount()) : 0; }

void SearchMusicViewController::imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<ImageData>& image,
                                                     int32_t) {
    // A load without an image leaves its tile without a picture, so the next call of
    // requestVisibleFolderImages asks for it again.
    if (!operation || !image) return;
    pictureLoaded(operation->imageUrl.value_or(std::string()), std::static_pointer_cast<KvFolder>(operation->obj), image);
}

void SearchMusicViewController::handleRequestImages(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr()) || answer->cmdId() != int32_t(CActionAlbumImage::kCmdType)) return;
    const auto* holder = answer->dataAs<CCmdAlbum>();
    // This answer names no tile, so a null one is passed and pictureLoaded finds the tiles by the
    // picture's address.
    if (holder && holder->picture()) pictureLoaded(holder->picUrl().value_or(std::string()), nullptr, holder->picture());
}

// Takes a loaded picture from either path and gives it to the open song list if the last opened
// tile matches, to the tiles, and to the rows on screen.
void SearchMusicViewController::pictureLoaded(const std::string& key, const KvFolderPtr& tile,
                                              const std::shared_ptr<ImageData>& image) {
    const ImagePtr picture = Image::withData(*image);
    if (_netSongListView && _openedItem && _openedItem->identification() == key) _netSongListView->setListIcon(picture);
    if (tile) {
        // A new search may have replaced the tiles while this load was running. A tile no longer
        // in the array gets no picture and takes no place in the picture list.
        if (std::find(_itemsArray.begin(), _itemsArray.end(), tile) != _itemsArray.end()) {
            tile->setIconImage(picture);
            keepPicture(tile);
        }
    } else {
        // Several tiles can share one identification, so the loop does not stop at the first
        // match.
        for (const auto& t : _itemsArray) {
            if (t->identification() != key) continue;
            t->setIconImage(picture);
            keepPicture(t);
        }
    }
    if (!_contentTable) return;
    for (const auto& cell : _contentTable->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KvFolderCell>(cell))
            for (const auto& shown : row->getFolderArray())
                if (shown->identification() == key && shown->iconImage()) row->redrawImage(shown);
}

// Limits how many tiles hold a picture, dropping the one stored longest ago. Removing the tile
// before appending it moves a renewed picture to the end and prevents a double entry. A call adds
// at most one tile, so dropping one is enough to return to kMaxPictures.
void SearchMusicViewController::keepPicture(const KvFolderPtr& tile) {
    _imageLimitArray.erase(std::remove(_imageLimitArray.begin(), _imageLimitArray.end(), tile), _imageLimitArray.end());
    _imageLimitArray.push_back(tile);
    if (_imageLimitArray.size() <= kMaxPictures) return;
    _imageLimitArray.front()->setIconImage(nullptr);
    _imageLimitArray.erase(_imageLimitArray.begin());
}

// ---- Dialogs ----

void SearchMusicViewController::handleFolderOpened(const KvFolderPtr& tile) {
    if (!_contentTable || !tile) return;
    // Remembered even if no browser opens, because pictureLoaded compares incoming pictures with
    // it.
    _openedItem = tile;
    // One album browser at a time: further taps are ignored until onExitRotate3dAnimationEnd
    // clears the flag.
    if (tile->itemType() != kSearchedSinger || _isOpenSingerAlbumList) return;
    _isOpenSingerAlbumList = true;
    _singerAlbumSongListView.reset();
    auto browser = SingerAlbumSongListVC::create();
    browser->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    browser->setKvFolder(tile);
    _singerAlbumSongListView = browser;
    showSongList(browser);
    browser->setTitle(tile->line1String());
}

void SearchMusicViewController::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) {
    if (!dialog) return;
    if (dialog == _netSongListView) {
        // A page still on its way belongs to no dialog any more.
        songPages_.drop();
        closeSongList();
    } else if (dialog == _singerAlbumSongListView) {
        // Clearing the flag lets the next tapped tile open its albums.
        _isOpenSingerAlbumList = false;
        _singerAlbumSongListView.reset();
    }
}

// ---- The key and the region ----

void SearchMusicViewController::storeSearchKeyWord() {
    // Puts the tab's key into the cache without records. With an empty cache the tab's own object
    // is stored, and from then on it equals itself and this returns early. A rebuilt tab has a
    // separate object, so a different text or mode passes the check, empties the records and is
    // copied over.
    auto cache = SearchCacheManager::shareSearchCacheManager();
    if (cache->searchKeyWord() && cache->searchKeyWord()->isEqual(_searchKeyWord.get())) return;
    cache->clearCacheList();
    // The old total belonged to another search. kNoTotal stands until a singer answer brings the
    // new one.
    _searchKeyWord->setTheKeyWordTotalCount(SearchKeyWord::kNoTotal);
    cache->addCache(_searchKeyWord, std::nullopt);
}

void SearchMusicViewController::onForbiddenIP(const Notification&) {
    // Kept in AppData as well, because keyboardWillHide reads it there to decide whether the
    // microphone may return.
    AppData::getInstance().SetForbiddenIP(true);
    showRegionState(true);
}

void SearchMusicViewController::onWhiteList(const Notification&) {
    AppData::getInstance().SetForbiddenIP(false);
    showRegionState(false);
}

// Shows the notice and hides the four search controls, or the reverse. The hot words and the grid
// are left as they are. Before loading and after unloading the pointers are null and are passed
// over.
void SearchMusicViewController::showRegionState(bool forbidden) {
    if (iForbiddenIPView_) iForbiddenIPView_->setHidden(!forbidden);
    for (View* control : {static_cast<View*>(searchTypeBtn_.get()), static_cast<View*>(searchBar_.get()),
                          static_cast<View*>(searchBtn_.get()), static_cast<View*>(audioBtn_.get())})
        if (control) control->setHidden(forbidden);
}
