#pragma once
// The application-wide data hub: state that several screens and services share without owning
// each other. The heart beats, the listening record of the playing song, the region lock, the
// playing local folder and the user's own song lists. Main thread only; the one call a library
// scan makes from its own thread is handed to the main thread.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "player/IPodMusicInfoItem.h"
#include "protocol/StatisticItems.h"

namespace kit {
class Timer;
struct ImageData;
}
class CActionBase;
class CActionLyric;
class CCmdBase;
class CCmdDelegate;
class CCmdMusicPage;
class CCmdNormalList;
class CCmdSearch;
class CNetMusicPage;
class CNormalListItem;
class CSearchItem;

// Told about every page the hub's own requests bring.
class NetMusicDataDelegete {
public:
    virtual ~NetMusicDataDelegete() = default;
    virtual void NetMusicResponseCallBack(CCmdBase* /*holder*/) {}
};

// One favourite folder of the account as a screen would show it.
class FavouriteFolderModel {
public:
    FavouriteFolderModel() = default;
    // Name and id only when the row has them; count and option always.
    explicit FavouriteFolderModel(const CNormalListItem& row);

    const std::optional<std::string>& dirName() const { return dirName_; }
    void setDirName(std::optional<std::string> v) { dirName_ = std::move(v); }
    const std::optional<std::string>& dirID() const { return dirID_; }
    void setDirID(std::optional<std::string> v) { dirID_ = std::move(v); }
    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> v) { version_ = std::move(v); }
    int32_t count() const { return count_; }
    void setCount(int32_t v) { count_ = v; }
    bool dirOption() const { return dirOption_; }
    void setDirOption(bool v) { dirOption_ = v; }
    const std::shared_ptr<kit::ImageData>& folderImage() const { return folderImage_; }
    void setFolderImage(std::shared_ptr<kit::ImageData> v) { folderImage_ = std::move(v); }

private:
    std::optional<std::string> dirName_, dirID_, version_;
    int32_t count_ = 0;
    bool dirOption_ = false;
    std::shared_ptr<kit::ImageData> folderImage_;
};

// Plain screen-state values the hub carries for the screens.
#define APPDATA_PROPERTY(Type, name, setter, initial)          \
public:                                                        \
    const Type& name() const { return name##_; }               \
    void setter(Type v) { name##_ = std::move(v); }            \
                                                               \
private:                                                       \
    Type name##_ = initial;

inline constexpr const char* kHeartBeatChangedNotification = "HeartBeatChangedNotification";
inline constexpr const char* kHeartQuickBeatChangedNotification = "HeartQuickBeatChangedNotification";
// The list every user has from the first launch.
inline constexpr const char* kDefaultUserListName = "我最爱听";

// One of the user's own lists, edited in place by the list screens.
using UserList = std::vector<IPodMusicInfoItemPtr>;
using UserListPtr = std::shared_ptr<UserList>;
using UserListDictionary = std::map<std::string, UserListPtr>;

class AppData {
public:
    static constexpr double kHeartBeatInterval = 0.5;
    static constexpr double kQuickHeartBeatInterval = 0.1;
    // A listening shorter than this (heart-beat seconds) leaves no record.
    static constexpr double kMinListeningSeconds = 6.0;

    static AppData& getInstance();
    static void resetForTesting();
    ~AppData();
    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;

    // Region lock.
    void SetForbiddenIP(bool forbidden) { iForbiddenIP = forbidden; }
    bool IsForbiddenIP() const { return iForbiddenIP; }

    // The 0.5 s heart beat ("HeartBeatChangedNotification") and the 0.1 s quick one
    // ("HeartQuickBeatChangedNotification"). Starting a running beat keeps its one timer.
    void startHeartBeat();
    void stopHeartBeat();
    void startQuickHeartBeat();
    void stopQuickHeartBeat();
    void updateBeat();
    void updateQuickBeat();
    const std::shared_ptr<kit::Timer>& backgroundTimer() const { return backgroundTimer_; }
    const std::shared_ptr<kit::Timer>& netConnectTimer() const { return netConnectTimer_; }

    // The listening record of the playing song: opened when a player starts playing, closed
    // (and queued as a statistics line after more than 6 s of heart beats) when it stops or pauses.
    void startCheckLog();
    void stopCheckLog();
    const std::shared_ptr<StatisticItem>& musicInfoItem() const { return musicInfoItem_; }
    void setMusicInfoItem(std::shared_ptr<StatisticItem> item) { musicInfoItem_ = std::move(item); }
    double musicTimeSeconds() const { return musicTimeSeconds_; }

    // The user's own lists. Every name of the dictionary stands once in the name list, whose
    // order is the order the screens show.
    const std::shared_ptr<UserListDictionary>& customListDictionary() const { return customListDictionary_; }
    void setCustomListDictionary(std::shared_ptr<UserListDictionary> d) { customListDictionary_ = std::move(d); }
    const std::shared_ptr<std::vector<std::string>>& iUserFolderNameKeys() const { return iUserFolderNameKeys_; }
    void setIUserFolderNameKeys(std::shared_ptr<std::vector<std::string>> names) {
        iUserFolderNameKeys_ = std::move(names);
    }
    // The user list most recently stored or fetched.
    const UserListPtr& getCustomFolderList() const { return customFolderList_; }

    // The list of that name, or nil.
    UserListPtr getUserListCache(const std::string& name);
    // Appends the items to the list of that name, making the list (at the end of the names)
    // when there is none.
    void cacheUserList(const UserList& items, const std::string& name);
    void removeUserListItemFromCacheWithIndex(int32_t index, const std::string& name);
    void removeUserListFromCacheByKey(const std::string& name);
    void removeAllUserListFromCache();
    // After a library scan: keeps in every list only the songs found among the scanned device
    // songs and finished downloads, then saves. Nil means the library could not be read, which
    // never empties a list. From another thread the work is handed to the main thread.
    void removeUserListItemNotInIPodArray(std::optional<UserList> scanned);
    // Removes that song from every list, then saves.
    void removeUserListItemByIPodItem(const IPodMusicInfoItemPtr& item);

    // Writes both archives ("userlistdictionary" and "userlistnamearray"), each atomically.
    void saveUserListDictionnary(const UserListDictionary& dictionary);
    void saveUserLists();
    // Nil when the archive is missing or unreadable.
    std::shared_ptr<UserListDictionary> loadUserListDictionnary();
    std::shared_ptr<std::vector<std::string>> loadUserListNameArray();
    // At launch: the saved lists, or on a first launch one empty "我最爱听" (nothing written yet).
    void restoreUserLists();

    // The playing local folder.
    const std::optional<std::string>& iFolderName() const { return iFolderName_; }
    void setIFolderName(std::optional<std::string> v) { iFolderName_ = std::move(v); }
    int32_t itemType() const { return itemType_; }
    void setItemType(int32_t v) { itemType_ = v; }
    const std::optional<std::string>& iKey() const { return iKey_; }
    void setIKey(std::optional<std::string> v) { iKey_ = std::move(v); }

    // The radio channels the online radio page received, for the full-screen player's dial.
    const std::shared_ptr<std::vector<LvMediaInfoPtr>>& FMRadioArray() const { return FMRadioArray_; }
    void setFMRadioArray(std::shared_ptr<std::vector<LvMediaInfoPtr>> channels) { FMRadioArray_ = std::move(channels); }

    bool onSync() const { return onSync_; }
    void setOnSync(bool v) { onSync_ = v; }
    bool isPlayingMV() const { return isPlayingMV_; }
    void setIsPlayingMV(bool v) { isPlayingMV_ = v; }
    bool isSyncronizing() const { return isSyncronizing_; }

    // ---- Page caches. Slots marked "copy" keep their own deep copy of what they are given;
    // the others take the given holder over. Nil is ignored where the slot says so.
    // Not owned; whatever the advert carousel was made from.
    void setADGroup(std::any group) { adGroup_ = std::move(group); }
    const std::any& getADGroup() const { return adGroup_; }
    // Takes the page over (nil ignored) and forgets the advert group.
    void setNetMusicPage(std::unique_ptr<CCmdMusicPage> page);
    CCmdMusicPage* getNetMusicPage() const { return netMusicPage_.get(); }
    void setRandomPage(const CCmdMusicPage* page);  // copy, nil ignored
    CCmdMusicPage* getRandomPage() const { return randomPage_.get(); }
    // Take the page over; nil empties the slot.
    void seBillBoardPage(std::unique_ptr<CCmdBase> page);
    CCmdBase* getBillBoardPage() const { return billBoardPage_.get(); }
    void setSingerPage(std::unique_ptr<CCmdBase> page);
    CCmdBase* getSingerPage() const { return singerPage_.get(); }
    void setAlbumPage(std::unique_ptr<CCmdBase> page);
    CCmdBase* getAlbumPage() const { return albumPage_.get(); }
    // Copy, nil ignored. A page starting at 0 replaces the held rows; a later one adds to them.
    void addSearchPage(const CCmdSearch* page);
    void clearSearchPage();
    CCmdSearch* getSearchPage() const { return searchPage_.get(); }
    // Nil past the rows.
    CSearchItem* getSearchItemByIndex(int32_t index) const;
    void addSearchAlbumPage(const CCmdSearch* page);
    void clearSearchAlbumPage();
    CCmdSearch* getSearchAlbumPage() const { return searchAlbumPage_.get(); }
    // The nine list pages: copy, nil ignored.
    enum ListPage { kNewPage, kHotPage, kClassicPage, kJapPage, kEAPage, kADPage, kMoviePage, kGudianPage, kLightPage,
                    kListPageCount };
    void setListPage(ListPage which, const CCmdNormalList* page);
    CCmdNormalList* getListPage(ListPage which) const;
    void setNewPage(const CCmdNormalList* p) { setListPage(kNewPage, p); }
    CCmdNormalList* getNewPage() const { return getListPage(kNewPage); }
    void setHotPage(const CCmdNormalList* p) { setListPage(kHotPage, p); }
    CCmdNormalList* getHotPage() const { return getListPage(kHotPage); }
    void setClassicPage(const CCmdNormalList* p) { setListPage(kClassicPage, p); }
    CCmdNormalList* getClassicPage() const { return getListPage(kClassicPage); }
    void setJapPage(const CCmdNormalList* p) { setListPage(kJapPage, p); }
    CCmdNormalList* getJapPage() const { return getListPage(kJapPage); }
    void setEAPage(const CCmdNormalList* p) { setListPage(kEAPage, p); }
    CCmdNormalList* getEAPage() const { return getListPage(kEAPage); }
    void setADPage(const CCmdNormalList* p) { setListPage(kADPage, p); }
    CCmdNormalList* getADPage() const { return getListPage(kADPage); }
    void setMoviePage(const CCmdNormalList* p) { setListPage(kMoviePage, p); }
    CCmdNormalList* getMoviePage() const { return getListPage(kMoviePage); }
    void setGudianPage(const CCmdNormalList* p) { setListPage(kGudianPage, p); }
    CCmdNormalList* getGudianPage() const { return getListPage(kGudianPage); }
    void setLightPage(const CCmdNormalList* p) { setListPage(kLightPage, p); }
    CCmdNormalList* getLightPage() const { return getListPage(kLightPage); }
    void setFavouritefolderList(const CCmdNormalList* list);  // copy, nil ignored
    CCmdNormalList* getFavouritefolderList() const { return favouritefolderList_.get(); }
    // Copy (nil ignored); the slot then refers to the copy.
    void setFavouritemusicList(const CCmdNormalList* list);
    // The list most recently cached, fetched or set.
    CCmdNormalList* getFavouritemusicList() const { return favouritemusicList_.get(); }
    void setCustomFolderList(UserListPtr list) { customFolderList_ = std::move(list); }

    // ---- The favourites cache: copies of server song lists by name. A cached list lives while
    // its name or the favourite-music slot holds it.
    CCmdNormalList* getFavouriteMusicListCache(const std::string& name);
    void cacheFavouriteMusicList(const CCmdNormalList* list, const std::string& name);
    void removeFavouriteMusicListFromCacheByKey(const std::string& name);
    void removeAllFavouriteMuisicListFromCache();
    // ---- The search-album cache: search pages by name. A cached page lives while its name or
    // the search-page slot holds it.
    CCmdSearch* getSearchAlbumListCache(const std::string& name);
    void cacheSearchAlbumList(const CCmdSearch* page, const std::string& name);
    void removeSearchAlbumListFromCacheByKey(const std::string& name);
    void removeAllSearchAlbumListFromCache();

    // ---- The hub's own requests; their answers reach ResponseCallBack and then the delegete.
    void RequestADImageByUrl(const std::optional<std::string>& address);
    void RequestLyricByMusicName(const std::optional<std::string>& name, const std::optional<std::string>& singer,
                                 const std::optional<std::string>& album);
    void RequestLyricByMusicID(const std::optional<std::string>& musicId);
    void RequestLyricByMusicID(const std::optional<std::string>& musicId, const std::optional<std::string>& name,
                               const std::optional<std::string>& singer, const std::optional<std::string>& album);
    void RequestAlbumImageByCurList() {}
    void RequestAlbumImageByMusicName(const std::optional<std::string>&, const std::optional<std::string>&,
                                      const std::optional<std::string>&) { ensureAlbumImageRequestArray(); }
    void RequestAlbumImageByMusicID(const std::optional<std::string>&) { ensureAlbumImageRequestArray(); }
    void RequestRandomCommand();
    void RemoveRandomCommand();
    void RequestNetMusicCommand();
    void RemoveNetMusicCommand();
    // A picture answer (type 3) updates or adds the cover entry; a home page (type 1) is kept.
    void ResponseCallBack(CCmdBase* holder);
    std::shared_ptr<NetMusicDataDelegete> delegete() const { return delegete_.lock(); }
    void setDelegete(std::weak_ptr<NetMusicDataDelegete> d) { delegete_ = std::move(d); }
    const std::shared_ptr<CActionLyric>& lyricRequest() const { return lyricRequest_; }
    const std::shared_ptr<CNetMusicPage>& netMusicRequest() const { return netMusicRequest_; }
    const std::shared_ptr<std::vector<std::shared_ptr<CActionBase>>>& albumImageRequestArray() const {
        return albumImageRequestArray_;
    }

    // ---- Screen state.
    APPDATA_PROPERTY(std::optional<std::string>, customListKey, setCustomListKey, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, curMusicName, setCurMusicName, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, curAlbum, setCurAlbum, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, favKey, setFavKey, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, searchKeyword, setSearchKeyword, std::nullopt)
    APPDATA_PROPERTY(bool, isSearchKeyboardShow, setIsSearchKeyboardShow, false)
    APPDATA_PROPERTY(double, curShuffleMode, setCurShuffleMode, 0)
    APPDATA_PROPERTY(double, curRepeatMode, setCurRepeatMode, 0)
    APPDATA_PROPERTY(double, curDuration, setCurDuration, 0)
    APPDATA_PROPERTY(double, streamCurTime, setStreamCurTime, 0)
    APPDATA_PROPERTY(int32_t, favoriteTableViewStatas, setFavoriteTableViewStatas, 0)
    APPDATA_PROPERTY(int32_t, streamPlayerState, setStreamPlayerState, 0)
    APPDATA_PROPERTY(int32_t, kvtabBarIndex, setKvtabBarIndex, 0)
    APPDATA_PROPERTY(int32_t, lyricNavIndex, setLyricNavIndex, 0)
    APPDATA_PROPERTY(int32_t, iPodSegIndex, setIPodSegIndex, 0)
    APPDATA_PROPERTY(int32_t, downloadSegIndex, setDownloadSegIndex, 0)
    APPDATA_PROPERTY(int32_t, searchIndex, setSearchIndex, 0)
    APPDATA_PROPERTY(std::optional<std::string>, iLabelTitle, setILabelTitle, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, iSingerKey, setISingerKey, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, iAlbumKey, setIAlbumKey, std::nullopt)
    APPDATA_PROPERTY(std::optional<std::string>, iSongKey, setISongKey, std::nullopt)

public:
    void SetSearchState(int32_t state) { searchState_ = state; }
    int32_t SearchState() const { return searchState_; }
    const std::optional<std::string>& currentSinger() const { return currentSinger_; }
    void setCurrentSinger(std::optional<std::string> v) { currentSinger_ = std::move(v); }
    int32_t tableListIndex() const { return tableListIndex_; }
    void setTableListIndex(int32_t v) { tableListIndex_ = v; }
    int32_t playingTableListIndex() const { return playingTableListIndex_; }
    void setPlayingTableListIndex(int32_t v) { playingTableListIndex_ = v; }
    const std::optional<std::string>& iA8CRT() const { return iA8CRT_; }
    void setIA8CRT(std::optional<std::string> v) { iA8CRT_ = std::move(v); }
    const std::optional<std::string>& iFaceURL() const { return iFaceURL_; }
    void setIFaceURL(std::optional<std::string> v) { iFaceURL_ = std::move(v); }

private:
    AppData();

    void ensureAlbumImageRequestArray();
    // The holders' delegate of the hub's own requests, made on first use.
    const std::shared_ptr<CCmdDelegate>& hubDelegate();

    static bool isInScan(const IPodMusicInfoItem& item, const UserList& scanned);
    static bool isSameSong(const IPodMusicInfoItem& item, const IPodMusicInfoItem& given);
    // Keeps in every list the items `keep` accepts, in order, then saves.
    template <class Keep>
    void filterEveryList(Keep keep);

    std::shared_ptr<kit::Timer> backgroundTimer_;
    std::shared_ptr<kit::Timer> netConnectTimer_;
    std::shared_ptr<UserListDictionary> customListDictionary_;
    std::shared_ptr<std::vector<std::string>> iUserFolderNameKeys_;
    UserListPtr customFolderList_;
    bool iForbiddenIP = false;
    std::optional<std::string> iFolderName_;
    int32_t itemType_ = 0;
    std::optional<std::string> iKey_;
    bool onSync_ = false;
    std::shared_ptr<std::vector<LvMediaInfoPtr>> FMRadioArray_;
    std::optional<std::string> currentSinger_;
    int32_t tableListIndex_ = 0;
    int32_t playingTableListIndex_ = -1;
    std::optional<std::string> iA8CRT_;
    std::optional<std::string> iFaceURL_;
    std::shared_ptr<StatisticItem> musicInfoItem_;
    double musicTimeSeconds_ = 0;
    bool isPlayingMV_ = false;
    bool isSyncronizing_ = false;

    std::any adGroup_;
    std::unique_ptr<CCmdMusicPage> netMusicPage_;
    std::unique_ptr<CCmdMusicPage> randomPage_;
    std::unique_ptr<CCmdBase> billBoardPage_, singerPage_, albumPage_;
    std::unique_ptr<CCmdNormalList> listPages_[kListPageCount];
    std::unique_ptr<CCmdNormalList> favouritefolderList_;
    // Shared with the caches, so that clearing a slot never frees what a cache still lists.
    std::shared_ptr<CCmdNormalList> favouritemusicList_;
    std::shared_ptr<CCmdSearch> searchPage_;
    std::unique_ptr<CCmdSearch> searchAlbumPage_;
    std::unique_ptr<std::map<std::string, std::shared_ptr<CCmdNormalList>>> favouriteListDictionary_;
    std::unique_ptr<std::map<std::string, std::shared_ptr<CCmdSearch>>> searchDictionary_;
    std::weak_ptr<NetMusicDataDelegete> delegete_;
    std::shared_ptr<CCmdDelegate> holderDelegate_;
    std::shared_ptr<CActionLyric> lyricRequest_;
    std::shared_ptr<CNetMusicPage> netMusicRequest_;
    std::shared_ptr<std::vector<std::shared_ptr<CActionBase>>> albumImageRequestArray_;
    int32_t searchState_ = 0;
};

#undef APPDATA_PROPERTY
