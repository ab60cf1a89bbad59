// The data hub's page caches, its favourites and search-album caches and its own requests.
#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdLyric.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"
#include "Utils/Parser/HolderCopies.h"
#include "player/MusicData.h"
#include "protocol/AppData.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CActionLyric.h"
#include "protocol/CNetMusicPage.h"
#include "protocol/LvFacade.h"

namespace {

// Hands the answers of the hub's own holders to the hub.
class HubHolderDelegate : public CCmdDelegate {
public:
    // Looks the hub up at call time, so the delegate stores no pointer to it.
    void ResponseCallBack(CCmdBase* holder) override { AppData::getInstance().ResponseCallBack(holder); }
};

// Compared with a holder's type(), while the two message numbers below are compared with a page's
// message(). The value 3 occurs in both sets without clashing, because ResponseCallBack reads
// message() only after the type has matched kPageAnswer.
constexpr int32_t kPictureAnswer = 3;
constexpr int32_t kPageAnswer = 1;
constexpr int32_t kNetMusicPageMessage = 3;
constexpr int32_t kRandomPageMessage = 8;

// Adopts the given holder unless the slot already holds that very holder.
template <class T>
void adopt(std::unique_ptr<T>& slot, std::unique_ptr<T> given) {
    // When both pointers own the same object, moving would delete it while it is still in use.
    // Releasing the given one leaves the slot as the single owner.
    if (given && given.get() == slot.get()) {
        (void)given.release();
        return;
    }
    // A null argument empties a filled slot; setters that must keep their page have to test for
    // null first.
    slot = std::move(given);
}

// Appends a search page to the held one (or keeps a copy when none is held).
template <class Slot>
void appendSearch(Slot& slot, const CCmdSearch* page) {
    // Both search slots go through here. The caller keeps ownership of the page, and a null page
    // changes nothing.
    if (!page) return;
    if (!slot) {
        slot = holdercopy::copyHolder(*page);
        return;
    }
    // Appending a page to itself would grow the vector being walked, and with start 0 would first
    // clear the very rows to be copied.
    if (page == slot.get()) return;
    // A page starting at 0 begins a new result, so its rows replace the old ones. With 20 rows
    // held, a page of 20 starting at 20 gives 40 rows, while one starting at 0 leaves 20.
    if (page->start() == 0) slot->items().clear();
    slot->setTotal(page->total());
    slot->setEnd(page->end());
    for (const auto& row : page->items()) slot->items().push_back(holdercopy::copyRow(*row));
}

}  // namespace

// Fields the row leaves null keep their default values. Any non-zero tag turns the option on.
FavouriteFolderModel::FavouriteFolderModel(const CNormalListItem& row) {
    if (row.songName()) dirName_ = row.songName();
    if (row.listId()) dirID_ = row.listId();
    count_ = row.count();
    dirOption_ = row.tag() != 0;
}

// Page slots ---------------------------------------------------------------------------------

void AppData::setNetMusicPage(std::unique_ptr<CCmdMusicPage> page) {
    if (!page) return;
    // Each non-null page drops the ad group, even when the page is the one already held.
    adGroup_.reset();
    adopt(netMusicPage_, std::move(page));
}

// Takes a raw pointer and stores a copy, so the caller still owns its page, unlike
// setNetMusicPage, which takes ownership.
void AppData::setRandomPage(const CCmdMusicPage* page) {
    if (page) randomPage_ = holdercopy::copyHolder(*page);
}

// These three slots take ownership, and passing null clears them.
void AppData::seBillBoardPage(std::unique_ptr<CCmdBase> page) { adopt(billBoardPage_, std::move(page)); }
void AppData::setSingerPage(std::unique_ptr<CCmdBase> page) { adopt(singerPage_, std::move(page)); }
void AppData::setAlbumPage(std::unique_ptr<CCmdBase> page) { adopt(albumPage_, std::move(page)); }

// When the held page came from the search-album cache, slot and cache share one object, so the
// rows appended here show up in the cached entry too.
void AppData::addSearchPage(const CCmdSearch* page) { appendSearch(searchPage_, page); }
void AppData::clearSearchPage() { searchPage_.reset(); }

// Answers null when no page is held or the index is outside 0 to size - 1. The page keeps
// ownership of the row, so the pointer must not be used after the page is cleared or its rows are
// replaced.
CSearchItem* AppData::getSearchItemByIndex(int32_t index) const {
    if (!searchPage_ || index < 0 || static_cast<size_t>(index) >= searchPage_->items().size()) return nullptr;
    return searchPage_->items()[static_cast<size_t>(index)].get();
}

void AppData::addSearchAlbumPage(const CCmdSearch* page) { appendSearch(searchAlbumPage_, page); }
void AppData::clearSearchAlbumPage() { searchAlbumPage_.reset(); }

// An out-of-range slot number or a null page is ignored, so a stored list can be replaced here but
// not cleared.
void AppData::setListPage(ListPage which, const CCmdNormalList* page) {
    if (page && which >= 0 && which < kListPageCount) listPages_[which] = holdercopy::copyHolder(*page);
}

CCmdNormalList* AppData::getListPage(ListPage which) const {
    return which >= 0 && which < kListPageCount ? listPages_[which].get() : nullptr;
}

void AppData::setFavouritefolderList(const CCmdNormalList* list) {
    if (list) favouritefolderList_ = holdercopy::copyHolder(*list);
}

void AppData::setFavouritemusicList(const CCmdNormalList* list) {
    // Copied before the slot lets go, so the given list may be the held one.
    if (list) favouritemusicList_ = holdercopy::copyHolder(*list);
}

// Favourites cache ---------------------------------------------------------------------------

CCmdNormalList* AppData::getFavouriteMusicListCache(const std::string& name) {
    if (!favouriteListDictionary_) favouriteListDictionary_ = std::make_unique<std::map<std::string, std::shared_ptr<CCmdNormalList>>>();
    auto it = favouriteListDictionary_->find(name);
    if (it == favouriteListDictionary_->end()) return nullptr;
    favouritemusicList_ = it->second;
    return it->second.get();
}

void AppData::cacheFavouriteMusicList(const CCmdNormalList* list, const std::string& name) {
    if (!list) return;
    // The copy has to come before the removal below: the given list may be the entry cached under
    // this very name, which the removal could destroy.
    std::shared_ptr<CCmdNormalList> copy = holdercopy::copyHolder(*list);
    if (!favouriteListDictionary_) favouriteListDictionary_ = std::make_unique<std::map<std::string, std::shared_ptr<CCmdNormalList>>>();
    removeFavouriteMusicListFromCacheByKey(name);
    favouritemusicList_ = copy;
    (*favouriteListDictionary_)[name] = std::move(copy);
}

void AppData::removeFavouriteMusicListFromCacheByKey(const std::string& name) {
    if (!favouriteListDictionary_) return;
    auto it = favouriteListDictionary_->find(name);
    if (it == favouriteListDictionary_->end()) return;
    // The current list is dropped only when it is the same object as the entry being removed; a
    // list set from elsewhere stays.
    if (favouritemusicList_ == it->second) favouritemusicList_.reset();
    favouriteListDictionary_->erase(it);
}

void AppData::removeAllFavouriteMuisicListFromCache() {
    if (!favouriteListDictionary_) return;
    // The names are gathered first because each removal erases from the map, which would
    // invalidate the iterator of a loop running over it. Going through the single removal also
    // clears the current list when it belongs to the cache.
    std::vector<std::string> names;
    for (const auto& [name, list] : *favouriteListDictionary_) names.push_back(name);
    for (const auto& name : names) removeFavouriteMusicListFromCacheByKey(name);
}

// Search-album cache -------------------------------------------------------------------------

CCmdSearch* AppData::getSearchAlbumListCache(const std::string& name) {
    if (!searchDictionary_) return nullptr;
    auto it = searchDictionary_->find(name);
    if (it == searchDictionary_->end()) return nullptr;
    // A hit replaces the current search page, so getSearchItemByIndex reads from the cached entry
    // afterwards.
    searchPage_ = it->second;
    return it->second.get();
}

void AppData::cacheSearchAlbumList(const CCmdSearch* page, const std::string& name) {
    if (!page) return;
    if (!searchDictionary_) searchDictionary_ = std::make_unique<std::map<std::string, std::shared_ptr<CCmdSearch>>>();
    // A known name is extended rather than replaced: its entry becomes the current search page and
    // addSearchPage merges the new rows into that shared object. A page starting at 0 therefore
    // refreshes the entry in place.
    auto it = searchDictionary_->find(name);
    if (it != searchDictionary_->end()) {
        searchPage_ = it->second;
        addSearchPage(page);
        return;
    }
    std::shared_ptr<CCmdSearch> copy = holdercopy::copyHolder(*page);
    searchPage_ = copy;
    (*searchDictionary_)[name] = std::move(copy);
}

void AppData::removeSearchAlbumListFromCacheByKey(const std::string& name) {
    if (!searchDictionary_) return;
    auto it = searchDictionary_->find(name);
    if (it == searchDictionary_->end()) return;
    // Compares the objects, not the names, so a search page that did not come from this entry
    // survives.
    if (searchPage_ == it->second) searchPage_.reset();
    searchDictionary_->erase(it);
}

void AppData::removeAllSearchAlbumListFromCache() {
    if (!searchDictionary_) return;
    std::vector<std::string> names;
    // Same two steps as for the favourites: collect the keys, then erase, so that no iterator is
    // used after its entry has gone.
    for (const auto& [name, page] : *searchDictionary_) names.push_back(name);
    for (const auto& name : names) removeSearchAlbumListFromCacheByKey(name);
}

// Own requests -------------------------------------------------------------------------------

const std::shared_ptr<CCmdDelegate>& AppData::hubDelegate() {
    // Created on first use and shared by all the hub's requests. The member keeps it alive between
    // them.
    if (!holderDelegate_) holderDelegate_ = std::make_shared<HubHolderDelegate>();
    return holderDelegate_;
}

void AppData::ensureAlbumImageRequestArray() {
    if (albumImageRequestArray_) return;
    albumImageRequestArray_ = std::make_shared<std::vector<std::shared_ptr<CActionBase>>>();
    // Reserves room only; 50 is no upper limit. Later calls return early and keep the list with
    // its contents.
    albumImageRequestArray_->reserve(50);
}

void AppData::RequestADImageByUrl(const std::optional<std::string>& address) {
    auto holder = std::make_unique<CCmdADPic>();
    holder->setType(2);
    holder->setUrl(address);
    holder->setDelegate(hubDelegate());
    // Nobody keeps the action: the in-flight list holds it until it ends.
    auto action = CDownloadADPic::create();
    // Registered before it starts, so the action already has an owner when the request begins.
    LvFacade::SharedInstance().appendUrlDeg(action);
    action->DoAsynchronousRequest(std::move(holder));
}

void AppData::RequestLyricByMusicID(const std::optional<std::string>& musicId, const std::optional<std::string>& name,
                                    const std::optional<std::string>& singer, const std::optional<std::string>& album) {
    auto holder = std::make_unique<CCmdLyric>();
    // ResponseCallBack has no branch for type 4, so a holder coming back with that type is only
    // passed on to the hub's delegate.
    holder->setType(4);
    holder->setSongName(name);
    holder->setSingerName(singer);
    holder->setAlbumName(album);
    holder->setMusicId(musicId);
    holder->setDelegate(hubDelegate());
    // The member keeps the action alive after this method returns. A further lyric request
    // replaces that reference.
    lyricRequest_ = CActionLyric::create();
    lyricRequest_->DoAsynchronousRequest(std::move(holder));
}

void AppData::RequestLyricByMusicName(const std::optional<std::string>& name, const std::optional<std::string>& singer,
                                      const std::optional<std::string>& album) {
    RequestLyricByMusicID(std::nullopt, name, singer, album);
}

void AppData::RequestLyricByMusicID(const std::optional<std::string>& musicId) {
    RequestLyricByMusicID(musicId, std::nullopt, std::nullopt, std::nullopt);
}

namespace {
// Both page requests differ only in the message number, by which ResponseCallBack later picks the
// slot. The caller must store the returned action to keep a reference of its own.
std::shared_ptr<CNetMusicPage> startPage(int32_t message, const std::shared_ptr<CCmdDelegate>& delegate) {
    auto holder = std::make_unique<CCmdMusicPage>(message);
    holder->setType(kPageAnswer);
    holder->setDelegate(delegate);
    auto action = CNetMusicPage::create();
    action->DoAsynchronousRequest(std::move(holder));
    return action;
}
}  // namespace

void AppData::RequestRandomCommand() {
    // Shares its member with RequestNetMusicCommand, so whichever request is started later
    // replaces the hub's reference to the earlier one.
    netMusicRequest_ = startPage(kRandomPageMessage, hubDelegate());
}

void AppData::RequestNetMusicCommand() {
    netMusicRequest_ = startPage(kNetMusicPageMessage, hubDelegate());
}

// Both hand nil to a setter that ignores nil: the held page stays.
void AppData::RemoveRandomCommand() {
    if (randomPage_) setRandomPage(nullptr);
}

void AppData::RemoveNetMusicCommand() {
    if (netMusicPage_) setNetMusicPage(nullptr);
}

// Updates the hub's stored data first and notifies the delegate last, so the delegate already
// finds the new picture or page in place. Holders of other types skip the branches but are still
// forwarded.
void AppData::ResponseCallBack(CCmdBase* holder) {
    if (!holder) return;
    if (holder->type() == kPictureAnswer) {
        if (auto* answer = dynamic_cast<CCmdAlbum*>(holder)) {
            auto& covers = MusicData::getInstance();
            // The id is tried first, and the song, singer and album names serve only as a
            // fallback.
            auto item = covers.findItemByMusicId(answer->musicId());
            if (!item) item = covers.findItemByMusicName(answer->songName(), answer->singerName(), answer->albumName());
            if (item) {
                // An answer without a picture must not wipe the image an existing item already
                // has.
                if (answer->picture()) item->songImage = answer->picture();
            } else {
                // A new item is stored even when the answer brings no picture, so the next lookup
                // can find it.
                item = MusicItem::initWithMusicName(answer->songName(), answer->singerName(), answer->albumName(),
                                                    answer->musicId());
                item->songImage = answer->picture();
                covers.addMusicItem(item);
            }
        }
    } else if (holder->type() == kPageAnswer) {
        if (auto* page = dynamic_cast<CCmdMusicPage*>(holder)) {
            // The page answering the hub's own request stays with its action; the slots keep copies.
            if (page->message() == kNetMusicPageMessage)
                setNetMusicPage(holdercopy::copyHolder(*page));
            else if (page->message() == kRandomPageMessage)
                setRandomPage(page);
        }
    }
    if (auto d = delegete()) d->NetMusicResponseCallBack(holder);
}
