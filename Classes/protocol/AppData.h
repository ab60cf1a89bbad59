#pragma once
// The application-wide data hub: state that several screens and services share without owning
// each other. The heart beats, the listening record of the playing song, the region lock, the
// playing local folder and the user's own song lists. Main thread only; the one call a library
// scan makes from its own thread is handed to the main thread.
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
}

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
    AppData() = default;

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
};
