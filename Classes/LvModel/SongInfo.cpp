/*
 * Implements the song record: guarded fields, addresses filled on first read, checks on the
 * downloaded file, two readers for service data, and archiving. Both readers and the archive
 * decoder obtain the record from SongInfoManager and then write into it, so data for a song
 * already in memory updates the object its holders share. Stream address getters go through
 * lazyAddress, which stores what it builds. File questions start from the stored download path,
 * whose ending gives the rate. The id and type form the key under which the manager finds the
 * record, and the destructor uses the same key to clear the manager's entry.
 */
#include "LvModel/SongInfo.h"

#include <libxml/tree.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "LvModel/SingerInfo.h"
#include "LvModel/SongInfoManager.h"
#include "LvSetup/SetupHelper.h"
#include "LvUtils/FileHelper.h"
#include "LvUtils/LirvoFileManager.h"
#include "kit/core/Log.h"
#include "protocol/ProtocolBaseJason.h"
#include "protocol/URLFactory.h"
#include "protocol/XmlHelpers.h"

namespace {

// Runs during static initialisation, so the archive class is registered without an explicit call.
// The comma expression turns the void call into a value that can initialise the constant.
[[maybe_unused]] const bool gRegistered = (SongInfo::registerArchiveClass(), true);

// The dots belong to the endings here because allMayBeFiles() appends them directly, while
// extensionOf() answers without the dot.
constexpr const char* kFileEndings[] = {".tm0", ".tm4", ".tm8", ".tm6", ".tm3", ".mp3"};
constexpr int32_t kTopRate = 5;

// Returns the text after the last dot of the file name: "/m/12-1.tm0" gives "tm0". A dot that
// stands before the last slash belongs to a folder, so "/a.b/song" gives an empty string.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

// This sets the base class's type, which is separate from song_Type_; that one stays 0 until
// initWithSongType() fills it.
SongInfo::SongInfo() { setType(kSong); }

// By now the manager's weak pointer to this object has expired, so songReleased() can drop the
// entry. It erases only expired entries, so if a new record already stands under the same key,
// that one stays.
SongInfo::~SongInfo() { SongInfoManager::songReleased(SongInfoManager::keyWithSongId(song_ID_, song_Type_)); }

// Makes a record without entering it in the manager; getSongWithId() there does both. Id and type
// are written without the lock because no other thread can have the pointer yet. No setter exists
// for either, so the key stays the same for the record's whole life.
std::shared_ptr<SongInfo> SongInfo::initWithSongType(int32_t songType, int64_t songId) {
    auto song = std::make_shared<SongInfo>();
    song->song_Type_ = songType;
    song->song_ID_ = songId;
    return song;
}

// The song keeps a strong reference to the delegate for as long as it lives, and adding the same
// one twice counts twice.
void SongInfo::addDelegate(std::shared_ptr<void> delegate) {
    std::lock_guard lock(mutex_);
    delegateArray_.push_back(std::move(delegate));
}

size_t SongInfo::delegateCount() const {
    std::lock_guard lock(mutex_);
    return delegateArray_.size();
}

// For fields whose access has no side effect: the getter returns a copy taken under the lock.
// Accessors that must do more, such as resetting the cached size, are written out by hand. A type
// containing a comma cannot be passed as the macro's first argument as it stands, since the
// preprocessor would split it.
#define LV_SONG_FIELD(Type, getter, setter, member) \
    Type SongInfo::getter() const {                  \
        std::lock_guard lock(mutex_);                \
        return member;                               \
    }                                                \
    void SongInfo::setter(Type v) {                  \
        std::lock_guard lock(mutex_);                \
        member = std::move(v);                       \
    }
LV_SONG_FIELD(int32_t, song_error, setSong_error, song_error_)
LV_SONG_FIELD(std::string, song_WifiURL, setSong_WifiURL, song_WifiURL_)
LV_SONG_FIELD(std::string, song_IPODAssertURL, setSong_IPODAssertURL, song_IPODAssertURL_)
LV_SONG_FIELD(std::string, song_LyricFilePath, setSong_LyricFilePath, song_LyricFilePath_)
LV_SONG_FIELD(int64_t, iFackSongId, setIFackSongId, iFackSongId_)
LV_SONG_FIELD(bool, song_HasFingerPrinted, setSong_HasFingerPrinted, song_HasFingerPrinted_)
LV_SONG_FIELD(int64_t, fingerSongId, setFingerSongId, fingerSongId_)
LV_SONG_FIELD(float, addTime, setAddTime, addTime_)
LV_SONG_FIELD(int32_t, size, setSize, size_)
LV_SONG_FIELD(int32_t, n64Size, setN64Size, n64Size_)
LV_SONG_FIELD(bool, isWord, setIsWord, isWord_)
LV_SONG_FIELD(int32_t, nForbitFlag, setNForbitFlag, nForbitFlag_)
LV_SONG_FIELD(int32_t, copyRight, setCopyRight, copyRight_)
LV_SONG_FIELD(int32_t, standardFileSize, setStandardFileSize, standardFileSize_)
LV_SONG_FIELD(int32_t, topFileSize, setTopFileSize, topFileSize_)
LV_SONG_FIELD(std::shared_ptr<AlbumInfo>, albumInfo, setAlbumInfo, albumInfo_)
LV_SONG_FIELD(std::shared_ptr<SingerInfo>, singerInfo, setSingerInfo, singerInfo_)
LV_SONG_FIELD(double, song_Duration, setSong_Duration, song_Duration_)
LV_SONG_FIELD(std::optional<std::string>, song_Introduction, setSong_Introduction, song_Introduction_)
#undef LV_SONG_FIELD

#define LV_SONG_SETTER(setter, member)   \
    void SongInfo::setter(std::string v) { \
        std::lock_guard lock(mutex_);      \
        member = std::move(v);             \
    }
LV_SONG_SETTER(setSong_WapLiveURL, song_WapLiveURL_)
LV_SONG_SETTER(setSong_WapDownLoadURL, song_WapDownLoadURL_)
LV_SONG_SETTER(setSong_MiddleLiveURL, song_MiddleLiveURL_)
LV_SONG_SETTER(setSong_HighLiveURL, song_HighLiveURL_)
LV_SONG_SETTER(setSong_TopDownloadURL, song_TopDownloadURL_)
#undef LV_SONG_SETTER

int64_t SongInfo::song_ID() const {
    std::lock_guard lock(mutex_);
    return song_ID_;
}

int32_t SongInfo::song_Type() const {
    std::lock_guard lock(mutex_);
    return song_Type_;
}

// A stored address is answered; a missing one becomes the WiFi address for a type-4 song, and
// the builder's address of the quality for an online song (the top download only with a known
// top-quality size). Other types store nothing.
std::string SongInfo::lazyAddress(std::string& slot, int32_t urlType) const {
    // Held from the test to the store, so two threads reading an empty slot cannot both fill it.
    std::lock_guard lock(mutex_);
    // Once filled, a slot is answered unchanged; storing "" in it makes the next read fill it
    // again.
    if (!slot.empty()) return slot;
    if (song_Type_ == kWifiOnly) {
        // With no WiFi address yet the slot stays empty, so a later read tries again.
        slot = song_WifiURL_;
    } else if (song_Type_ == kOnline && (urlType != kTopDownloadUrl || topFileSize_ > 0)) {
        // Without a user id the builder gets an empty one. A top download read while topFileSize_
        // is still -1 does not get here and returns "", but the slot stays open: once a positive
        // size is set, the next read builds the address.
        slot = URLFactory::getURLByUid(SetupHelper::getUID().value_or(""), static_cast<int32_t>(song_ID_), urlType);
    }
    return slot;
}

// Each getter pairs a slot with its quality. The slots are mutable so that these const methods can
// fill them.
std::string SongInfo::song_WapLiveURL() const { return lazyAddress(song_WapLiveURL_, kLiveUrl); }
std::string SongInfo::song_WapDownLoadURL() const { return lazyAddress(song_WapDownLoadURL_, kDownloadUrl); }
std::string SongInfo::song_MiddleLiveURL() const { return lazyAddress(song_MiddleLiveURL_, kMiddleLiveUrl); }
std::string SongInfo::song_HighLiveURL() const { return lazyAddress(song_HighLiveURL_, kHighLiveUrl); }
std::string SongInfo::song_TopDownloadURL() const { return lazyAddress(song_TopDownloadURL_, kTopDownloadUrl); }

std::string SongInfo::song_DownLoadFilePath() const {
    std::lock_guard lock(mutex_);
    return song_DownLoadFilePath_;
}

void SongInfo::setSong_DownLoadFilePath(std::string path) {
    std::lock_guard lock(mutex_);
    song_DownLoadFilePath_ = std::move(path);
    // Zero means unknown, so the next song_DownloadFileSize() measures the new file instead of
    // answering with the old one's size.
    song_DownloadFileSize_ = 0;
}

std::string SongInfo::dbDownLoadFilePath() const {
    const std::string full = song_DownLoadFilePath();
    // Relative names never start with "/" (the folder's paths take none), so the separator
    // goes with the folder.
    const std::string folder = FileHelper::getLirvoDirPath() + "/";
    // Tests for the folder as a prefix at position 0. With the folder "/app/data/", the path
    // "/app/data/m/12-1.tm0" becomes "m/12-1.tm0", while "/app/data2/x" does not match, thanks to
    // the separator, and comes back whole.
    if (!full.empty() && full.rfind(folder, 0) == 0) return full.substr(folder.size());
    return full;
}

void SongInfo::setDbDownLoadFilePath(const std::string& relative) {
    // Empty stays empty rather than being joined to a folder, because isDownloadOk() and
    // allMayBeFiles() recognise a song without a download by its empty path.
    setSong_DownLoadFilePath(relative.empty() ? std::string() : FileHelper::getFullFilePath(relative));
}

int32_t SongInfo::song_DownloadFileSize() const {
    std::lock_guard lock(mutex_);
    // A size other than 0 and -1 is answered without touching the disk. If the file is missing,
    // the marker stays as it is and the next call looks again; an empty file is likewise measured
    // on each call.
    if ((song_DownloadFileSize_ == 0 || song_DownloadFileSize_ == -1) && !song_DownLoadFilePath_.empty() &&
        FileHelper::fileIsExistWithPath(song_DownLoadFilePath_))
        song_DownloadFileSize_ = static_cast<int32_t>(FileHelper::getFileSizeWithPath(song_DownLoadFilePath_));
    return song_DownloadFileSize_;
}

void SongInfo::setSong_DownloadFileSize(int32_t v) {
    std::lock_guard lock(mutex_);
    song_DownloadFileSize_ = v;
}

int32_t SongInfo::song_DownloadFileRate() const {
    // The comparison is case-sensitive and sees only the last ending, so "12-1.tm0.tmp" yields
    // "tmp" and rates 0, as does a song without a path.
    const std::string ext = extensionOf(song_DownLoadFilePath());
    if (ext == "tm3" || ext == "mp3") return 1;
    if (ext == "tm4") return 2;
    if (ext == "tm8") return 3;
    if (ext == "tm6") return 4;
    if (ext == "tm0") return kTopRate;
    return 0;
}

// Only an online song can answer false: with a tm6 file its rate is 4, below kTopRate. Other types
// answer true whatever file they have.
bool SongInfo::isUpLimitRate() const { return song_DownloadFileRate() == kTopRate || song_Type() != kOnline; }

bool SongInfo::isDownloadOk() const {
    // Works on a copy of the path, so the disk check runs without holding the song's lock.
    const std::string path = song_DownLoadFilePath();
    return !path.empty() && FileHelper::fileIsExistWithPath(path);
}

// The type is tested first, so a type-8 song never reaches the disk.
bool SongInfo::isExistLocalFile() const { return song_Type() == kAlwaysLocal || isDownloadOk(); }

// The same question as isExistLocalFile(), for callers that have only a type and a relative path
// and no record.
bool SongInfo::isExistLocalFileBySongType(int32_t songType, const std::optional<std::string>& relative) {
    if (songType == kAlwaysLocal) return true;
    if (!relative || relative->empty()) return false;
    const std::string full = FileHelper::getFullFilePath(*relative);
    return !full.empty() && FileHelper::fileIsExistWithPath(full);
}

int32_t SongInfo::getURLIndex(const std::optional<std::string>& address) const {
    if (!address) return 0;
    std::lock_guard lock(mutex_);
    // The order is the contract, since the position is the answer. The slots are read directly
    // because the getters would fill empty ones.
    const std::string* entries[] = {&song_WapLiveURL_,    &song_WapDownLoadURL_, &song_WifiURL_,
                                    &song_MiddleLiveURL_, &song_HighLiveURL_,    &song_TopDownloadURL_};
    // The first match wins: if a type-4 song's live slot was already filled from its WiFi address,
    // that address answers 1, not 3. The bound must follow the number of entries.
    for (int32_t i = 0; i < 6; ++i)
        if (*entries[i] == *address) return i + 1;
    return 0;
}

std::string SongInfo::baseFileName() const {
    std::lock_guard lock(mutex_);
    // Id 12 of type 1 gives "12-1" inside the music folder, the same form as the manager's key, so
    // songs that share an id but differ in type do not share files.
    return LirvoFileManager::getMusicDirPath() + "/" + std::to_string(song_ID_) + "-" + std::to_string(song_Type_);
}

// Lists candidates without checking the disk: six finished names, six ".tmp" names and possibly
// the download path. That path may repeat one of the earlier names, so callers should expect
// duplicates.
std::vector<std::string> SongInfo::allMayBeFiles() const {
    const std::string base = baseFileName();
    std::vector<std::string> files;
    for (const char* ending : kFileEndings) files.push_back(base + ending);
    for (const char* ending : kFileEndings) files.push_back(base + ending + ".tmp");
    if (std::string path = song_DownLoadFilePath(); !path.empty()) files.push_back(std::move(path));
    return files;
}

void SongInfo::startFreshSongInfo() const { kit::log::info("开始更新歌曲连接信息"); }

std::string SongInfo::song_Album() const {
    // The local pointer keeps the album alive while its name is read, even if another thread
    // replaces albumInfo_ meanwhile. The singer and id getters below work the same way.
    auto album = albumInfo();
    return album ? album->name() : std::string();
}

std::string SongInfo::song_Album_Index() const {
    auto album = albumInfo();
    return album ? album->name_Index() : std::string();
}

std::string SongInfo::song_Singer() const {
    auto singer = singerInfo();
    return singer ? singer->name() : std::string();
}

std::string SongInfo::song_Singer_Index() const {
    auto singer = singerInfo();
    return singer ? singer->name_Index() : std::string();
}

uint32_t SongInfo::albumId() const {
    auto album = albumInfo();
    return album ? album->albumId() : 0;
}

uint32_t SongInfo::singerId() const {
    auto singer = singerInfo();
    return singer ? singer->singerId() : 0;
}

std::string SongInfo::description() const {
    // song_Singer() and song_Album() below lock the same mutex again, which works only because it
    // is re-entrant.
    std::lock_guard lock(mutex_);
    return "song_ID=" + std::to_string(song_ID_) + "\nsong_Name=" + name() + "\nsong_Name_Index=" + name_Index() +
           "\nsong_WifiURL=" + song_WifiURL_ + "\nsong_DownLoadFilePath=" + song_DownLoadFilePath_ +
           "\nsong_Singer=" + song_Singer() + "\nsong_Album=" + song_Album();
}

std::shared_ptr<SongInfo> SongInfo::translateSongFromJsonData(const nlohmann::json& d) {
    using J = ProtocolBaseJason;
    if (!d.is_object()) return nullptr;
    const int64_t songId = J::getLongLongFromDictionary(d, "songid");
    const auto albumId = static_cast<uint32_t>(J::getLongLongFromDictionary(d, "albumid"));
    const auto singerId = static_cast<uint32_t>(J::getLongLongFromDictionary(d, "singerid"));
    const std::string songName = J::getStringFromDictionary(d, "songname", true).value_or("");
    const std::string singerName = J::getStringFromDictionary(d, "singername", true).value_or("");
    const std::string albumName = J::getStringFromDictionary(d, "albumname", true).value_or("");
    const auto url = J::getStringFromDictionary(d, "url", false);

    auto manager = SongInfoManager::sharedSongInfoManager();
    // The name matters only when the manager has to create the record; one already held keeps its
    // own. Passing no index lets the manager derive it from the name.
    auto song = manager->getSongWithId(songId, kOnline, songName, std::nullopt);
    song->setSong_error(0);
    // Without a url the address already stored in a shared record is kept.
    if (url) song->setSong_WifiURL(*url);
    song->setSingerInfo(manager->getSingerWithId(singerId, singerName, std::nullopt));
    auto album = manager->getAlbumWithId(albumId, albumName, std::nullopt);
    // The album record is shared too, so this changes the singer name seen through each song that
    // points to it.
    album->setSinger_name(singerName);
    song->setAlbumInfo(album);
    // The key must be checked first, as operator[] on a const json object requires it to exist. A
    // playtime sent as text counts as 0.
    song->setSong_Duration(d.contains("playtime") && d["playtime"].is_number() ? d["playtime"].get<double>() : 0.0);
    song->setSong_Introduction(J::getStringFromDictionary(d, "singerdesc", true));
    song->setStandardFileSize(J::getIntegerFromDictionary(d, "n128Size"));
    // A positive size here is what lets lazyAddress() build the top download address.
    song->setTopFileSize(J::getIntegerFromDictionary(d, "320size"));
    return song;
}

std::shared_ptr<SongInfo> SongInfo::translateSongFromNode(xmlNode* node) {
    if (!node || !xmlFirstElementChild(node)) return nullptr;
    // Optional, so that a missing "l" can be told apart from an "l" of 0; the choice of type below
    // depends on it.
    std::optional<int32_t> l;
    int32_t act = 0, standardSize = 0, topSize = 0, playtime = 0;
    int64_t songId = 0;
    uint32_t singerId = 0, albumId = 0;
    std::string songName, singerName, albumName;
    std::optional<std::string> wifi;
    // Visits child elements only, skipping text between them. Unknown tags are ignored, and a
    // repeated tag overwrites the earlier value.
    for (xmlNode* child = xmlFirstElementChild(node); child; child = xmlNextElementSibling(child)) {
        const char* tag = reinterpret_cast<const char*>(child->name);
        if (!std::strcmp(tag, "l")) l = xml_node_int(child);
        else if (!std::strcmp(tag, "act")) act = xml_node_int(child);
        else if (!std::strcmp(tag, "gl")) songId = xml_node_int64(child);
        else if (!std::strcmp(tag, "info1")) songName = xml_node_string(child, true);
        else if (!std::strcmp(tag, "info2")) singerName = xml_node_string(child, true);
        else if (!std::strcmp(tag, "info3")) albumName = xml_node_string(child, true);
        else if (!std::strcmp(tag, "href3")) wifi = xml_node_string(child, false);
        else if (!std::strcmp(tag, "size128")) standardSize = xml_node_int(child);
        else if (!std::strcmp(tag, "size320")) topSize = xml_node_int(child);
        else if (!std::strcmp(tag, "playtime")) playtime = xml_node_int(child);
        else if (!std::strcmp(tag, "singerid")) singerId = static_cast<uint32_t>(xml_node_int(child));
        else if (!std::strcmp(tag, "albumid")) albumId = static_cast<uint32_t>(xml_node_int(child));
    }
    int32_t type;
    // When present, "l" alone decides: 1 gives type 4, anything else type 1. Otherwise "act"
    // decides: 3 gives type 1, anything else, including a missing tag, type 4. The id of 0 is
    // refused only in this second case.
    if (l) {
        type = *l == 1 ? kWifiOnly : kOnline;
    } else {
        if (songId == 0) return nullptr;
        type = act == 3 ? kOnline : kWifiOnly;
    }
    auto manager = SongInfoManager::sharedSongInfoManager();
    // The type is part of the key, so it has to be settled before this lookup.
    auto song = manager->getSongWithId(songId, type, songName, std::nullopt);
    song->setSingerInfo(manager->getSingerWithId(singerId, singerName, std::nullopt));
    auto album = manager->getAlbumWithId(albumId, albumName, std::nullopt);
    album->setSinger_name(singerName);
    song->setAlbumInfo(album);
    if (wifi) song->setSong_WifiURL(*wifi);
    // Both sizes and the duration are written even when their tags were missing, so a record
    // already held then gets 0 for them.
    song->setStandardFileSize(standardSize);
    song->setTopFileSize(topSize);
    song->setSong_Duration(playtime);
    return song;
}

void SongInfo::encodeWithCoder(kit::Coder& coder) const {
    ClusterInfo::encodeWithCoder(coder);
    // The middle, high and top addresses go through their getters: an online song builds them.
    const std::string middle = song_MiddleLiveURL(), high = song_HighLiveURL(), top = song_TopDownloadURL();
    std::lock_guard lock(mutex_);
    // The keys must match the strings read in registerArchiveClass(), as nothing else ties the two
    // lists together.
    coder.encode("song_ID", song_ID_);
    coder.encode("song_Type", song_Type_);
    // A missing singer or album writes no entry at all.
    if (singerInfo_) coder.encode("singerInfo", std::static_pointer_cast<kit::Codable>(singerInfo_));
    if (albumInfo_) coder.encode("albumInfo", std::static_pointer_cast<kit::Codable>(albumInfo_));
    coder.encode("song_error", song_error_);
    // These two are written as stored. One that was never read is archived empty, and
    // lazyAddress() fills it on the first read after decoding.
    coder.encode("song_WapDownLoadURL", song_WapDownLoadURL_);
    coder.encode("song_WapLiveURL", song_WapLiveURL_);
    coder.encode("song_WifiURL", song_WifiURL_);
    coder.encode("song_DownLoadFilePath", song_DownLoadFilePath_);
    // The raw cached value, not a measurement: an unknown size is archived as 0 or -1 and measured
    // on demand after decoding.
    coder.encode("song_DownloadFileSize", song_DownloadFileSize_);
    coder.encode("song_IPODAssertURL", song_IPODAssertURL_);
    coder.encode("song_LyricFilePath", song_LyricFilePath_);
    coder.encode("song_MiddleLiveURL", middle);
    coder.encode("song_HighLiveURL", high);
    coder.encode("song_TopDownloadURL", top);
    coder.encode("song_HasFingerPrinted", song_HasFingerPrinted_);
    coder.encode("song_StandardFileSize", standardFileSize_);
    coder.encode("song_TopFileSize", topFileSize_);
}

void SongInfo::registerArchiveClass() {
    static std::once_flag once;
    // Makes repeated calls harmless, whether they come from gRegistered or from elsewhere.
    std::call_once(once, [] {
        // A song's archive holds its singer and album as nested objects, so their classes are
        // registered along with it.
        SingerInfo::registerArchiveClass();
        AlbumInfo::registerArchiveClass();
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            // The shared record of the identity, with the stored fields applied to it.
            auto song = SongInfoManager::sharedSongInfoManager()->getSongWithId(
                d.decodeInteger("song_ID"), static_cast<int32_t>(d.decodeInteger("song_Type")), d.decodeString("name"),
                d.decodeString("name_Index"));
            // If the song is already in memory, the setters from here on replace its current
            // values with the archived ones for everyone holding it.
            song->setSong_error(static_cast<int32_t>(d.decodeInteger("song_error")));
            song->setSong_WapDownLoadURL(d.decodeString("song_WapDownLoadURL"));
            song->setSong_WapLiveURL(d.decodeString("song_WapLiveURL"));
            song->setSong_WifiURL(d.decodeString("song_WifiURL"));
            // The path first: setting it forgets the size, which the stored one then replaces.
            song->setSong_DownLoadFilePath(d.decodeString("song_DownLoadFilePath"));
            song->setSong_DownloadFileSize(static_cast<int32_t>(d.decodeInteger("song_DownloadFileSize")));
            song->setSong_IPODAssertURL(d.decodeString("song_IPODAssertURL"));
            song->setSong_LyricFilePath(d.decodeString("song_LyricFilePath"));
            song->setSong_MiddleLiveURL(d.decodeString("song_MiddleLiveURL"));
            song->setSong_HighLiveURL(d.decodeString("song_HighLiveURL"));
            song->setSong_TopDownloadURL(d.decodeString("song_TopDownloadURL"));
            song->setSong_HasFingerPrinted(d.decodeBool("song_HasFingerPrinted"));
            song->setStandardFileSize(static_cast<int32_t>(d.decodeInteger("song_StandardFileSize")));
            song->setTopFileSize(static_cast<int32_t>(d.decodeInteger("song_TopFileSize")));
            song->setSingerInfo(d.decodeObject<SingerInfo>("singerInfo"));
            song->setAlbumInfo(d.decodeObject<AlbumInfo>("albumInfo"));
            // The manager holds songs only weakly, so the caller must keep this pointer or the
            // decoded record is destroyed.
            return song;
        });
    });
}
