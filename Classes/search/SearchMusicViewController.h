#pragma once
// The search tab, "在线搜索": the online catalogue searched by song or by singer. A song search
// (typed, spoken or a tapped hot word) opens the paged song-list dialog on the tab's stack; a
// singer search fills the tab with singer tiles, 60 a page, whose covers open the singer's
// albums in the album browser. In song mode up to ten hot words wait under the bar. The last key
// and the first 60 singers stay in the last-search cache, so a tab built again (the main screen
// is rebuilt after every return from the background) shows the same search. While the service
// refuses the user's region the controls give way to the region notice.
//
// The song pages, the singer pages and the hot words are three purposes, each with a requester of
// its own, so an answer reaches only the request it was asked for.
// Main thread only; the tile pictures load on the tab's own queue (at most 16 at once) and report
// on the main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/OperationQueue.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "online/NetSongListViewDataSource.h"
#include "player/ImageLoaderOperation.h"
#include "protocol/FacadeRequester.h"
#include "search/SearchBarView.h"
#include "search/SearchKeyWord.h"
#include "search/VoiceInputVCDelegate.h"
#include "shell/KvFolderCell.h"
#include "shell/RefreshBottomView.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class NetSongListViewController;
class SingerAlbumSongListVC;
class KvTabBarController;

class SearchMusicViewController : public SectionScreen,
                                  public SearchBarViewDelegate,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public FolderCellViewDelegate,
                                  public NetSongListViewDataSource,
                                  public RefreshBottomDelegate,
                                  public Rotate3dAnimationDelegate,
                                  public ImageLoaderOperationDelegate,
                                  public VoiceInputVCDelegate {
public:
    static constexpr int32_t kSongPageSize = 30;
    static constexpr int32_t kSingerPageSize = 60;
    static constexpr int kHotWordPlaces = 10;
    static constexpr int kHotWordSmallestFont = 18;
    static constexpr size_t kMaxPictures = 100;
    static constexpr int kMaxPictureLoads = 16;
    static constexpr double kRowHeight = 236;
    static constexpr double kHotWordWidth = 311, kHotWordHeight = 45, kHotWordTop = 80, kHotWordRowStep = 59,
                            kHotWordGap = 23;
    // The tile item type of a searched singer.
    static constexpr int32_t kSearchedSinger = 10;

    enum PageState : int { kHotWords = 0, kSingerTiles = 1, kHotWordsAfterSongs = 2 };

    static constexpr const char* kSongLoadingTip = "正在获取歌曲列表";
    static constexpr const char* kSingerLoadingTip = "歌手搜索中...";
    static constexpr const char* kHotWordLoadingTip = "热词获取中...";
    static constexpr const char* kSongCover = "search_cover.png";
    static constexpr const char* kTimeoutTip = "连接超时，请稍候重试。";
    static constexpr const char* kNetworkTip = "网络连接异常，请检查网络后重试。";
    static constexpr const char* kNothingFoundTip = "很抱歉，没有符合的搜索结果!";

    // The key (song mode) and the tab's observers (the platform's init).
    static std::shared_ptr<SearchMusicViewController> create();
    ~SearchMusicViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Places the views when nothing was laid out yet or the turn crosses between portrait and
    // landscape (then the grid reloads); always stores the orientation and places the footer.
    void reLayout(int orientation, double duration);

    // ---- The search bar ----
    void didSearchStart(const std::string& text) override;
    void keyboardWillShow() override;
    void keyboardWillHide() override;

    // ---- The controls ----
    // The mode button: singer mode and song mode in turn.
    void onSearchType();
    // The search button: Return on the bar; in singer mode the tiles hide even without text.
    void onSearch();
    // The microphone: the voice input dialog, through the application delegate.
    void onAudioSearch();
    void onHotWordBtn(kit::Button* word);

    // ---- Requests and answers ----
    // A first song page or a singer page of the key's text.
    void requestSearchCommand(const std::string& text, int32_t from, int32_t to);
    // A further song page: never with the hot-word mark.
    void requestSearchSongCommand(const std::string& text, int32_t from, int32_t to);
    void requestHotWords();
    void searchResponseCallBack(const kit::Notification& n);
    void requestHotWordsCallBack(const kit::Notification& n);
    // Picture answers of the facade meant for this tab (it asks for none itself).
    void handleRequestImages(const kit::Notification& n);
    void onForbiddenIP(const kit::Notification& n);
    void onWhiteList(const kit::Notification& n);

    // ---- The song-list dialog's pages ----
    void requestNextPage() override;
    void refreshPage() override;

    // ---- The singer tiles' footer ----
    void refreshBottomDidTriggerRefresh(RefreshBottomView* footer) override;
    bool refreshBottomDataSourceIsLoading(RefreshBottomView*) override { return _loadingNextPage; }

    // ---- The tiles ----
    void handleFolderOpened(const KvFolderPtr& tile) override;
    void handleFolderSelected(const KvFolderPtr&) override {}
    void handleFolderDeleted(const KvFolderPtr&) override {}
    void imageLoaderOperation(ImageLoaderOperation* operation, const std::shared_ptr<kit::ImageData>& image,
                              int32_t errorCode) override;
    // Cancels the queued picture loads and queues one for every tile without a picture in the
    // visible rows.
    void requestVisibleFolderImages();

    int numberOfRowsInSection(kit::TableView*, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;

    // ---- The dialogs (opened through showSongList) ----
    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;

    // ---- Voice input ----
    void voiceInputCanceled(VoiceInputVC*) override {}
    void voiceInputError(VoiceInputVC*, const std::string&) override {}
    // The first sentence is searched and shown in the bar; no sentence changes nothing.
    void voiceInputDone(VoiceInputVC* dialog, const std::vector<AudioResultPtr>& results) override;

    // ---- Offered; nothing calls them ----
    // Lets go of the song-list dialog.
    void closeSongList();
    // The hot words again: the area empties and hides, the indicator runs.
    void onShowHotword();
    // Answers of messages this tab never registers for; they change nothing.
    void requestMVHomepageCallBack(const kit::Notification&) {}
    void requestDeleteOrderSongCallBack(const kit::Notification&) {}
    const std::vector<std::string>& hotwordArray() const { return hotwordArray_; }
    void setHotwordArray(std::vector<std::string> words) { hotwordArray_ = std::move(words); }
    const KvFolderPtr& iCurFolderItem() const { return iCurFolderItem_; }
    void setICurFolderItem(KvFolderPtr tile) { iCurFolderItem_ = std::move(tile); }
    const KvFolderPtr& playedItem() const { return playedItem_; }
    void setPlayedItem(KvFolderPtr tile) { playedItem_ = std::move(tile); }
    std::weak_ptr<KvTabBarController> tabBarController() const { return tabBarController_; }
    void setTabBarController(std::weak_ptr<KvTabBarController> c) { tabBarController_ = std::move(c); }

    // ---- State, for the tests ----
    bool searchSong() const { return searchSong_; }
    int pageState() const { return pageState_; }
    const SearchKeyWordPtr& searchKeyWord() const { return _searchKeyWord; }
    const std::vector<KvFolderPtr>& itemsArray() const { return _itemsArray; }
    const std::vector<KvFolderPtr>& imageLimitArray() const { return _imageLimitArray; }
    int32_t singerSum() const { return singerSum_; }
    int32_t searchSingerPageIndex() const { return _searchSingerPageIndex; }
    int32_t requestPageIndex() const { return _requestPageIndex; }
    const std::shared_ptr<NetSongListViewController>& netSongListView() const { return _netSongListView; }
    bool isOpenNetList() const { return _isOpenNetList; }
    bool isHotwordSongList() const { return hotwordSongList_; }
    const std::shared_ptr<SingerAlbumSongListVC>& singerAlbumSongListView() const { return _singerAlbumSongListView; }
    bool isOpenSingerAlbumList() const { return _isOpenSingerAlbumList; }
    const KvFolderPtr& openedItem() const { return _openedItem; }
    bool isLoadingNextPage() const { return _loadingNextPage; }
    int itemCountPerLine() const { return itemCountPerLine_; }
    bool iForbiddenIP() const { return iForbiddenIP_; }
    SearchBarView* searchBar() const { return searchBar_.get(); }
    kit::Button* searchTypeButton() const { return searchTypeBtn_.get(); }
    kit::Button* searchButton() const { return searchBtn_.get(); }
    kit::Button* audioButton() const { return audioBtn_.get(); }
    kit::ScrollView* hotWordView() const { return hotWordView_.get(); }
    const std::vector<std::shared_ptr<kit::Button>>& hotWordButtons() const { return hotWordButtons_; }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    RefreshBottomView* nextPageView() const { return nextPageView_.get(); }
    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }
    kit::Label* activityLabel() const { return activityLabel_.get(); }
    kit::ImageView* forbiddenView() const { return iForbiddenIPView_.get(); }
    // The picture loads still queued or running.
    int pictureLoadsInFlight() const;
    bool isWaitingForHotWords() const { return hotWords_.isWaiting(); }

private:
    SearchMusicViewController() = default;
    std::shared_ptr<SearchMusicViewController> me() {
        return std::static_pointer_cast<SearchMusicViewController>(selfPtr());
    }
    void registerObservers();
    void buildControls(const kit::ViewPtr& root);
    // Switches to song mode (YES) or singer mode and stores the key.
    void applySearchType(bool song);
    void setPageState(int state);
    // Opens a new song-list dialog for the text and asks for its first page.
    void openSongList(const std::string& text, bool fromHotWord);
    void storeSearchKeyWord();
    void restoreFromCache();
    void startActivity(const std::string& tip);
    void stopActivity();
    void showTip(const std::string& text);
    void requestFailure(const std::string& text);
    void finishLoadViewData();
    // Hides the footer (and stops hearing it) for a first page; shows it for a later one.
    void disableNextPageView(bool disable);
    void resizeNextPageViewPos();
    void dealWithNoData();
    void createSearchSingerArray(const std::vector<LvMediaInfoPtr>& singers);
    void appendSearchSingerArray(const std::vector<LvMediaInfoPtr>& singers);
    // A picture arrived for the key: the tile (or every tile with that key) shows it.
    void pictureLoaded(const std::string& key, const KvFolderPtr& tile, const std::shared_ptr<kit::ImageData>& image);
    void keepPicture(const KvFolderPtr& tile);
    void showRegionState(bool forbidden);
    void layoutHotWords(const std::vector<std::string>& words);
    std::vector<KvFolderPtr> visibleTiles() const;

    // The key and the mode.
    SearchKeyWordPtr _searchKeyWord;
    bool searchSong_ = true;
    int pageState_ = kHotWords;

    // The views.
    std::shared_ptr<kit::ImageView> topBar_;
    std::shared_ptr<kit::Button> searchTypeBtn_;
    std::shared_ptr<SearchBarView> searchBar_;
    std::shared_ptr<kit::Button> audioBtn_;
    std::shared_ptr<kit::Button> searchBtn_;
    std::shared_ptr<kit::ScrollView> hotWordView_;
    std::vector<std::shared_ptr<kit::Button>> hotWordButtons_;
    std::shared_ptr<kit::TableView> _contentTable;
    std::shared_ptr<RefreshBottomView> nextPageView_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    std::shared_ptr<kit::Label> activityLabel_;
    std::shared_ptr<kit::ImageView> iForbiddenIPView_;

    // The singer tiles.
    std::vector<KvFolderPtr> _itemsArray;
    std::vector<KvFolderPtr> _imageLimitArray;
    int32_t singerSum_ = 0;
    int32_t _searchSingerPageIndex = 0;
    bool _loadingNextPage = false;
    int itemCountPerLine_ = 5;
    std::unique_ptr<kit::OperationQueue> _queue;

    // The dialogs.
    std::shared_ptr<NetSongListViewController> _netSongListView;
    bool _isOpenNetList = false;
    bool hotwordSongList_ = false;
    int32_t _requestPageIndex = 0;
    std::shared_ptr<SingerAlbumSongListVC> _singerAlbumSongListView;
    bool _isOpenSingerAlbumList = false;
    KvFolderPtr _openedItem;

    int _orientation = 0;
    bool iForbiddenIP_ = false;

    // The three purposes.
    FacadeRequester songPages_;
    FacadeRequester singerPages_;
    FacadeRequester hotWords_;
    std::vector<kit::Observation> observations_;

    std::vector<std::string> hotwordArray_;
    KvFolderPtr iCurFolderItem_;
    KvFolderPtr playedItem_;
    std::weak_ptr<KvTabBarController> tabBarController_;
};
