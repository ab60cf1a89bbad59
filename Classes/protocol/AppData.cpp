/*
 * Implements the heart beats, the listening record and the user lists of the process-wide hub. The
 * beats drive a running seconds count, and stopCheckLog reads that count to decide whether the
 * open record goes to the statistics manager. User lists live in a name-to-list map beside a
 * separate name vector, because the map sorts its keys and cannot hold the display order. Code
 * that adds or removes a list has to change both. Editing the cache writes nothing to disk; the
 * two filtering calls save by themselves, and other edits last only once saveUserLists runs.
 */
#include "protocol/AppData.h"

#include <algorithm>

#include "LvUtils/FileManager.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "protocol/CActionLyric.h"
#include "protocol/CNetMusicPage.h"
#include "LvUtils/LvUtil.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "player/LvPlayEngine.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"

namespace {
AppData* gShared = nullptr;

std::string nowMilliseconds() { return LvUtil::millisecond(static_cast<double>(kit::Clock::wallNow()) / 1000.0); }

// Two absent texts do not match, so songs without an id are never taken for one another.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; }

// A finished download of the same song at the same quality.
bool sameDownload(const IPodMusicInfoItem& a, const IPodMusicInfoItem& b) {
    // The same song id at another quality counts as a different download.
    return sameText(a.musicid(), b.musicid()) && a.qualityType() == b.qualityType();
}

// Takes the field by reference and leaves it null, which is what the start methods test before
// they schedule a new timer.
void stopTimer(std::shared_ptr<kit::Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}
}  // namespace

AppData& AppData::getInstance() {
    if (!gShared) gShared = new AppData();
    return *gShared;
}

void AppData::resetForTesting() {
    // References obtained earlier from getInstance() dangle after this; the next call builds a
    // fresh hub.
    delete gShared;
    gShared = nullptr;
}

AppData::AppData() = default;

AppData::~AppData() {
    // The timer callbacks capture a raw this, so both timers must be invalidated before the object
    // goes.
    stopTimer(backgroundTimer_);
    stopTimer(netConnectTimer_);
    if (albumImageRequestArray_) albumImageRequestArray_->clear();
}

// Heart beats ------------------------------------------------------------------------------

void AppData::startHeartBeat() {
    kit::log::info(">>>>>>>>>>>>>startHeartBeat");
    // A second repeating timer would add 0.5 s twice per interval and double the listening time.
    if (backgroundTimer_) return;
    backgroundTimer_ = kit::Timer::schedule(kHeartBeatInterval, true, [this](kit::Timer&) { updateBeat(); });
}

void AppData::stopHeartBeat() {
    kit::log::info(">>>>>>>>>>>stopHeartBeat");
    stopTimer(backgroundTimer_);
}

void AppData::startQuickHeartBeat() {
    if (netConnectTimer_) return;
    netConnectTimer_ = kit::Timer::schedule(kQuickHeartBeatInterval, true, [this](kit::Timer&) { updateQuickBeat(); });
}

void AppData::stopQuickHeartBeat() { stopTimer(netConnectTimer_); }

void AppData::updateBeat() {
    // Counts beats rather than measured time, and does so before posting, so observers read the
    // updated value. It runs with or without an open record.
    musicTimeSeconds_ += kHeartBeatInterval;
    kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
}

void AppData::updateQuickBeat() { kit::NotificationCenter::defaultCenter().post(kHeartQuickBeatChangedNotification); }

// Listening record ---------------------------------------------------------------------------

void AppData::startCheckLog() {
    // Buffering and other passes through the playing state keep the open record.
    if (musicInfoItem_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    LvMediaInfoPtr song = engine->getPlayItem();
    // The beat count also grows between records, so it has to restart here for this song.
    musicTimeSeconds_ = 0;
    auto item = std::make_shared<StatisticItem>();
    musicInfoItem_ = item;
    item->setUID(CSessionMgr::SharedInstance().GetUserID());
    item->setVersion(std::string("171"));
    item->setSongFolder(engine->getListFolderID());
    if (song) item->setSongID(song->musicId());
    item->setStartTime(nowMilliseconds());
    // Stands in until stopCheckLog writes the real end time.
    item->setEndTime(std::string("0"));
    // The network kind as the application reports it: 1 Wi-Fi, 2 mobile network.
    const int32_t status = ReachabilityManager::sharedInstance().networkStatus();
    // A status other than 1 or 2 gives an empty text.
    item->setNetEnvir(std::string(status == 2 ? "g" : status == 1 ? "w" : ""));
    kit::log::info("listening record starts at %s", item->startTime()->c_str());
}

void AppData::stopCheckLog() {
    // The comparison is strict: 12 beats make 6.0 s and leave no record, 13 beats make 6.5 s and
    // do. If the heart beat is not running, the count stays at 0 and the record is dropped.
    if (musicTimeSeconds_ > kMinListeningSeconds && musicInfoItem_) {
        musicInfoItem_->setEndTime(nowMilliseconds());
        kit::log::info("listening record ends at %s", musicInfoItem_->endTime()->c_str());
        StatisticManager::shareStatisticManager().addStatisticItem(musicInfoItem_);
    }
    // Cleared even when nothing was queued; startCheckLog returns early while a record is still
    // held.
    musicInfoItem_ = nullptr;
    musicTimeSeconds_ = 0;
}

// User lists -------------------------------------------------------------------------------

UserListPtr AppData::getUserListCache(const std::string& name) {
    if (!customListDictionary_) customListDictionary_ = std::make_shared<UserListDictionary>();
    auto it = customListDictionary_->find(name);
    if (it == customListDictionary_->end()) return nullptr;
    // The slot and the caller share the cached vector, so edits through either show in the cache.
    // A miss leaves the slot as it was.
    customFolderList_ = it->second;
    return it->second;
}

void AppData::cacheUserList(const UserList& items, const std::string& name) {
    if (!customListDictionary_) customListDictionary_ = std::make_shared<UserListDictionary>();
    // Has to run before the new list is inserted: it seeds the names from the existing keys in map
    // order, and the new name then lands at the end.
    if (!iUserFolderNameKeys_) {
        iUserFolderNameKeys_ = std::make_shared<std::vector<std::string>>();
        for (const auto& [key, list] : *customListDictionary_) iUserFolderNameKeys_->push_back(key);
    }
    auto it = customListDictionary_->find(name);
    if (it != customListDictionary_->end() && it->second) {
        // Grows the vector in place, so holders of the list see the additions. Songs already
        // present are not filtered out.
        it->second->insert(it->second->end(), items.begin(), items.end());
        customFolderList_ = it->second;
        return;
    }
    // The name can already be there without a usable list, for example when the names were set
    // separately; the search keeps it from standing twice.
    if (std::find(iUserFolderNameKeys_->begin(), iUserFolderNameKeys_->end(), name) == iUserFolderNameKeys_->end())
        iUserFolderNameKeys_->push_back(name);
    // The vector is new, but the song objects are shared with the caller's items.
    auto list = std::make_shared<UserList>(items);
    (*customListDictionary_)[name] = list;
    customFolderList_ = list;
}

void AppData::removeUserListItemFromCacheWithIndex(int32_t index, const std::string& name) {
    if (!customListDictionary_ || index < 0) return;
    auto it = customListDictionary_->find(name);
    // The negative check above must come first, as the cast would turn -1 into a huge index.
    if (it == customListDictionary_->end() || !it->second || static_cast<size_t>(index) >= it->second->size()) return;
    it->second->erase(it->second->begin() + index);
}

void AppData::removeUserListFromCacheByKey(const std::string& name) {
    if (!customListDictionary_) return;
    auto it = customListDictionary_->find(name);
    if (it == customListDictionary_->end()) return;
    // Compares pointers, so the slot is emptied only when it refers to this very list. It must
    // precede the erase, which invalidates the iterator.
    if (customFolderList_ == it->second) customFolderList_.reset();
    customListDictionary_->erase(it);
    if (iUserFolderNameKeys_)
        iUserFolderNameKeys_->erase(std::remove(iUserFolderNameKeys_->begin(), iUserFolderNameKeys_->end(), name),
                                    iUserFolderNameKeys_->end());
}

void AppData::removeAllUserListFromCache() {
    if (!customListDictionary_) return;
    // The keys are copied because each removal erases from the map that a direct loop would be
    // walking.
    std::vector<std::string> names;
    for (const auto& [name, list] : *customListDictionary_) names.push_back(name);
    for (const auto& name : names) removeUserListFromCacheByKey(name);
}

// A persistent id on the item decides alone, with no fallback to song id and quality when it finds
// no match. Null scanned entries are skipped.
bool AppData::isInScan(const IPodMusicInfoItem& item, const UserList& scanned) {
    return std::any_of(scanned.begin(), scanned.end(), [&](const IPodMusicInfoItemPtr& s) {
        if (!s) return false;
        return item.persistentID() ? sameText(s->persistentID(), item.persistentID()) : sameDownload(*s, item);
    });
}

bool AppData::isSameSong(const IPodMusicInfoItem& item, const IPodMusicInfoItem& given) {
    // The first argument, the list's own song, picks the rule, so the order of arguments matters.
    return item.persistentID() ? sameText(given.persistentID(), item.persistentID()) : sameDownload(item, given);
}

// The predicate returns true for songs that stay; null entries are dropped without asking it.
template <class Keep>
void AppData::filterEveryList(Keep keep) {
    // Each list is pruned where it stands, so the names keep their order and a screen holding a
    // list sees the pruned one.
    if (customListDictionary_) {
        for (auto& [name, list] : *customListDictionary_) {
            if (!list) continue;
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [&](const IPodMusicInfoItemPtr& i) { return !i || !keep(*i); }),
                        list->end());
        }
    }
    saveUserLists();
}

void AppData::removeUserListItemNotInIPodArray(std::optional<UserList> scanned) {
    // Off the main thread the call returns before any pruning has happened. The posted task looks
    // the hub up again instead of capturing this, and passes this check on its second entry.
    if (!kit::RunLoop::isMainThread()) {
        // The lists are main-thread data: prune them there, between the screens' own edits.
        kit::RunLoop::main().post(
            [scanned = std::move(scanned)]() mutable { getInstance().removeUserListItemNotInIPodArray(std::move(scanned)); });
        return;
    }
    // Absent and empty differ: with three songs in a list, an absent scan keeps all three, while
    // an empty scan removes all three.
    if (!scanned) {
        kit::log::info("music library unavailable: user lists left as they are");
        return;
    }
    filterEveryList([&](const IPodMusicInfoItem& item) { return isInScan(item, *scanned); });
}

void AppData::removeUserListItemByIPodItem(const IPodMusicInfoItemPtr& item) {
    if (!item) return;
    filterEveryList([&](const IPodMusicInfoItem& listItem) { return !isSameSong(listItem, *item); });
}

// Archives ---------------------------------------------------------------------------------

void AppData::saveUserListDictionnary(const UserListDictionary& dictionary) {
    auto files = FileManager::sharedFileManager();
    kit::Files::createDirectories(files->getConfigFileDir());
    kit::Dictionary root;
    // A null list is written as an empty array, so its name survives a reload.
    for (const auto& [name, list] : dictionary) {
        kit::Array songs;
        if (list)
            for (const auto& song : *list)
                if (song) songs.emplace_back(song);
        root[name] = kit::Value(std::move(songs));
    }
    const std::string listPath = files->getUserListPath();
    // The backup attribute is set only after a successful write.
    if (kit::KeyedArchiver::archiveRootObject(kit::Value(std::move(root)), listPath))
        files->addSkipBackupAttributeToItemAtURL(listPath);

    kit::Array names;
    if (iUserFolderNameKeys_)
        for (const auto& name : *iUserFolderNameKeys_) names.emplace_back(name);
    const std::string namePath = files->getUserListNamePath();
    if (kit::KeyedArchiver::archiveRootObject(kit::Value(std::move(names)), namePath))
        files->addSkipBackupAttributeToItemAtURL(namePath);
}

void AppData::saveUserLists() {
    // Without a dictionary nothing is written, so archives already on disk stay untouched.
    if (customListDictionary_) saveUserListDictionnary(*customListDictionary_);
}

std::shared_ptr<UserListDictionary> AppData::loadUserListDictionnary() {
    // Comes before the read, which has to turn archived songs back into IPodMusicInfoItem objects.
    IPodMusicInfoItem::registerArchiveClass();
    kit::Value root = kit::KeyedUnarchiver::unarchiveObjectWithFile(FileManager::sharedFileManager()->getUserListPath());
    const kit::Dictionary* dictionary = root.dictionary();
    if (!dictionary) return nullptr;
    auto lists = std::make_shared<UserListDictionary>();
    for (const auto& [name, value] : *dictionary) {
        auto list = std::make_shared<UserList>();
        // A value that is not an array still yields an empty list under its name, and entries of
        // another type are skipped.
        if (const kit::Array* songs = value.array())
            for (const auto& song : *songs)
                if (auto item = song.objectAs<IPodMusicInfoItem>()) list->push_back(item);
        (*lists)[name] = list;
    }
    return lists;
}

std::shared_ptr<std::vector<std::string>> AppData::loadUserListNameArray() {
    kit::Value root =
        kit::KeyedUnarchiver::unarchiveObjectWithFile(FileManager::sharedFileManager()->getUserListNamePath());
    const kit::Array* array = root.array();
    // Null, unlike an empty vector, tells restoreUserLists that the order must be rebuilt and
    // saved.
    if (!array) return nullptr;
    auto names = std::make_shared<std::vector<std::string>>();
    for (const auto& v : *array)
        if (const std::string* s = v.string()) names->push_back(*s);
    return names;
}

void AppData::restoreUserLists() {
    if (auto lists = loadUserListDictionnary()) {
        customListDictionary_ = lists;
        auto names = loadUserListNameArray();
        bool rebuilt = !names;
        if (!names) names = std::make_shared<std::vector<std::string>>();
        // Every list shows exactly once: names without a list go, lists without a name are added.
        std::vector<std::string> ordered;
        // With saved names B, X, B, A and lists A, B, C, this loop keeps B, A; the next one
        // appends C, giving B, A, C.
        for (const auto& name : *names)
            if (lists->count(name) && std::find(ordered.begin(), ordered.end(), name) == ordered.end())
                ordered.push_back(name);
        for (const auto& [name, list] : *lists)
            if (std::find(ordered.begin(), ordered.end(), name) == ordered.end()) {
                ordered.push_back(name);
                // Only a missing name archive or an added name triggers a save; dropping stale or
                // repeated names does not.
                rebuilt = true;
            }
        iUserFolderNameKeys_ = std::make_shared<std::vector<std::string>>(std::move(ordered));
        // Must follow the assignment of the names, because saving writes that field.
        if (rebuilt) saveUserLists();
        return;
    }
    // Also reached when the list archive exists but cannot be read.
    cacheUserList({}, kDefaultUserListName);
}
