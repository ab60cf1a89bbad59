/*
 * Maps each named setting to a key in the standard user-defaults store and keeps the remembered
 * password apart, in the credential store. Plain settings come from macros over small typed
 * helpers, while several hand-written getters convert, migrate, clear or create a value as they
 * read it, so a read may also write. setDefaultSetup registers first values that answer while a
 * key holds nothing, so it has to run before a reader can count on them. Nothing is cached in
 * SetupHelper: named, generic and numbered accessors that use the same key see each other's
 * writes.
 */
#include "LvSetup/SetupHelper.h"

#include <algorithm>
#include <cstdlib>

#include "LvUtils/ComHelper.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/SharedInstance.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/Device.h"
#include "kit/store/UserDefaults.h"

namespace {
// Settings, one-time flags and search history all reach the defaults through this reference, so
// they share one set of keys and one synchronize() covers them together.
kit::UserDefaults& store() { return kit::UserDefaults::standard(); }

// Narrows the stored integer to 32 bits. Values that need the full unsigned range, such as the one
// behind getKivoNumber, are read through objectForKey instead.
int32_t intFor(const char* key) { return static_cast<int32_t>(store().integerForKey(key)); }
void setInt(const char* key, int32_t v) { store().setInteger(key, v); }
bool boolFor(const char* key) { return store().boolForKey(key); }
void setBool(const char* key, bool v) { store().setBool(key, v); }
std::optional<std::string> stringFor(const char* key) { return store().stringForKey(key); }
// Removing the key lets a registered first value show through again: after setDefaultSetup,
// setUID(nullopt) makes getUID answer "UnknownUserId", not nullopt.
void setText(const char* key, const std::optional<std::string>& v) {
    if (v)
        store().setString(key, *v);
    else
        store().removeObjectForKey(key);
}

// Reads a flag and, when it is YES, clears it: YES at most once.
bool takeFlag(const std::string& key, bool flush) {
    // A key with neither a stored nor a registered value also ends here, and nothing is written
    // for it.
    if (!store().boolForKey(key)) return false;
    // NO has to be stored rather than the key removed: with the key gone, a flag registered as YES
    // would answer YES again on the next call.
    store().setBool(key, false);
    // With flush the cleared flag is put on disk before the caller acts on the YES. Without it,
    // the YES may come back if the process ends before the store is written.
    if (flush) store().synchronize();
    return true;
}

constexpr const char* kSearchHistoryKey = "keyUserSearchHistory";
// Counts the list after the new word is in it, so a full list is cut to 9 before the insertion.
constexpr size_t kSearchHistoryLimit = 10;
// An item name in the credential store, not a user-defaults key.
constexpr const char* kPasswordItem = "KeyForKivoPS";
// Both prefixes are completed with an app version, as in "KeyForOveryFirstLaunchPPT3.0.1", so each
// version has its own flag.
constexpr const char* kFirstLaunchPrefix = "KeyForOveryFirstLaunchPPT";
constexpr const char* kFirstScanPrefix = "kKeyFirstScanHistoryRecord";
}  // namespace

// Expands to a getter and setter pair over a single key, so the two cannot drift apart. The names
// must also be declared in the class, where they are static.
#define INT_SETTING(getter, setter, key)                     \
    int32_t SetupHelper::getter() { return intFor(key); }    \
    void SetupHelper::setter(int32_t value) { setInt(key, value); }
#define BOOL_SETTING(getter, setter, key)                    \
    bool SetupHelper::getter() { return boolFor(key); }      \
    void SetupHelper::setter(bool value) { setBool(key, value); }
// The optional passes straight through to setText, so storing nullopt removes the key.
#define STRING_SETTING(getter, setter, key)                                     \
    std::optional<std::string> SetupHelper::getter() { return stringFor(key); } \
    void SetupHelper::setter(const std::optional<std::string>& value) { setText(key, value); }

// The key texts name data already saved on devices, so their spelling must stay, including
// "keyHignDown" and the "FaveURL" key behind getFirstTimeTapAddToLoveOfFakeURL. A changed key
// would read as absent and lose the user's choice. setDefaultSetup repeats many of these texts by
// hand, and an entry there works only while both spellings match.
INT_SETTING(getShowKivoPasswordLeng, setShowKivoPasswordLeng, "KeyForShowKivoPSLength")
INT_SETTING(getPlayMode, setPlayMode, "KeyForPlayMode")
INT_SETTING(getLastUIID, setLastUIID, "KeyForLastUIID")
INT_SETTING(getSeetingGPRSQuality, setSeetingGPRSQuality, "KeyForSettingGPRSQuality")
INT_SETTING(getSeetingAutoSaveNetType, setSeetingAutoSaveNetType, "KeyForSettingAutoSaveNetType")
INT_SETTING(getSeetingAutoSaveRange, setSeetingAutoSaveRange, "KeyForSettingAutoSaveRange")
INT_SETTING(getDefaultBaseBovaHost, setDefaultBaseBovaHost, "KeyForDefaultBaseBovaHost")
INT_SETTING(getStartupTimes, setStartupTimes, "keyForStartupTimes")
INT_SETTING(getVipLevel, setVipLevel, "keyVipLevel")
INT_SETTING(getAllSongsCount, setAllSongsCount, "kKeyAllSongsCount")
INT_SETTING(getLiveQuality, setLiveQuality, "KeyLirvoLiveQuality")
INT_SETTING(getDownloadQuality, setDownloadQuality, "KeyLirvoDownloadQuality")
INT_SETTING(getAutosaveQuality, setAutosaveQuality, "KeyLirvoAutosaveQuality")
INT_SETTING(netSpeed3G, setNetSpeed3G, "key3GNetSpeed")
INT_SETTING(getAutoPauseTime, setAutoPauseTime, "kKeyAutoPauseTime")
BOOL_SETTING(getShowFavBufferAlert, setShowFavBufferAlert, "KeyForShowFavBufferAlert")
BOOL_SETTING(getSeetingFavorSave, setSeetingFavorSave, "KeyForSettingFavorSave")
BOOL_SETTING(getSeetingDownloadLyric, setSeetingDownloadLyric, "KeyForSettingDownloadLyric")
BOOL_SETTING(getSeetingAutoDownloadLyricCover, setSeetingAutoDownloadLyricCover, "KeyForSettingAutoDownloadLyricCover")
BOOL_SETTING(getShowTapAlbumViewGuide, setShowTapAlbumViewGuide, "kKeyForShowTapAlbumViewGuide")
BOOL_SETTING(getShowSlideAlbumViewGuide, setShowSlideAlbumViewGuide, "kKeyForShowSlideAlbumViewGuide")
BOOL_SETTING(getNowPlayingRadio, setNowPlayingRadio, "keyForNowPlayingRadio")
BOOL_SETTING(getNowPlayingRadioIsRecent, setNowPlayingRadioIsRecent, "keyForNowPlayingRadioIsRecent")
BOOL_SETTING(getAutoDownloadMyLove, setAutoDownloadMyLove, "keyForAutoDownloadMyLove")
BOOL_SETTING(getFirstTimeAddSongToFavorite, setFirstTimeAddSongToFavorite, "keyForFirstTimeAddSongToFavorite")
BOOL_SETTING(getNotFirstTimeDownloadDisable, setNotFirstTimeDownloadDisable, "keyForNotFirstTimeDownloadDisable")
BOOL_SETTING(getCanEveryoneDownload, setCanEveryoneDownload, "keyForCanEveryoneDownload")
BOOL_SETTING(getShareToFrinzoWhileReqSong, setShareToFrinzoWhileReqSong, "keyForShareToFrinzoWhileReqSong")
BOOL_SETTING(getShareToGlimraWhileReqSong, setShareToGlimraWhileReqSong, "keyForShareToGlimraWhileReqSong")
BOOL_SETTING(getShareToFrinzoWhileSharing, setShareToFrinzoWhileSharing, "keyForShareToFrinzoWhileSharing")
BOOL_SETTING(getShareToGlimraWhileSharing, setShareToGlimraWhileSharing, "keyForShareToGlimraWhileSharing")
BOOL_SETTING(getFirstTimeTapAddToLoveOfFakeURL, setFirstTimeTapAddToLoveOfFakeURL, "keyForFirstTimeTapAddToLoveOfFaveURL")
BOOL_SETTING(getFirstTimeUpdateReqSongsAfterCleared, setFirstTimeUpdateReqSongsAfterCleared, "keyForFirstTimeUpdateReqSongAfterCleared")
BOOL_SETTING(getIsVip, setIsVip, "keyIsVip")
BOOL_SETTING(getAutoDown, setAutoDown, "keyAutoDown")
BOOL_SETTING(getHighDown, setHighDown, "keyHignDown")
BOOL_SETTING(getHasShowedAutoDownGuide, setHasShowedAutoDownGuide, "keyHasShowedAutoDownGuide")
BOOL_SETTING(getHasLoginSuccessOnceAfterWeakLoginSupported, setHasLoginSuccessOnceAfterWeakLoginSupported, "keyHasLoginOnceSuccessAfterWeakLoginSupported")
BOOL_SETTING(getAutosaveLimitPrompt, setAutosaveLimitPrompt, "keyAutosaveLimitPrompt")
BOOL_SETTING(getNeedUploadLocalListToCloud, setNeedUploadLocalListToCloud, "keyUploadLocalListToCloudAfter30")
BOOL_SETTING(getHighQualityDownloadPrompt, setHighQualityDownloadPrompt, "keyHighQualityDownloadPrompt")
BOOL_SETTING(getHighQualityDownloadEndPrompt, setHighQualityDownloadEndPrompt, "keyHighQualityDownloadEndPrompt")
BOOL_SETTING(getLiveQualityPrompt, setLiveQualityPrompt, "keyLiveQualityPrompt")
BOOL_SETTING(getDisableLog, setDisableLog, "kKeyDisableLog")
STRING_SETTING(getUID, setUID, "KeyForUID")
STRING_SETTING(getLimitMessage, setLimitMessage, "keyLimitDownloadMessage")
STRING_SETTING(getFreshRadioXmlFileDate, setFreshRadioXmlFileDate, "kKeyForFreshRadioXmlFileDate")
STRING_SETTING(getNowPlayingRadioCluster, setNowPlayingRadioCluster, "keyForNowPlayingRadioCluster")
STRING_SETTING(getNickName, setNickName, "keyNickName")
STRING_SETTING(getFaceImageName, setFaceImageName, "keyFaceImageName")

#undef INT_SETTING
#undef BOOL_SETTING
#undef STRING_SETTING

std::shared_ptr<SetupHelper> SetupHelper::sharedSetupHelper() { return kit::SharedInstance<SetupHelper>::get(); }
// Lets go of the shared object only. The class has no fields, so the stored settings are untouched
// and a test must clear the store itself.
void SetupHelper::resetSharedForTesting() { kit::SharedInstance<SetupHelper>::reset(); }

void SetupHelper::synchronize() { store().synchronize(); }

// These four are instance methods, yet they read the same store as the static settings. After
// setDefaultSetup an unset radioTag reads 1 and the other three read 0; the new-song and top tags
// have no entry in the table.
int32_t SetupHelper::onlineTag() { return intFor("KeyForOnlineTag"); }
void SetupHelper::setOnlineTag(int32_t value) { setInt("KeyForOnlineTag", value); }
int32_t SetupHelper::newSongTag() { return intFor("KeyForNewSOngTag"); }
void SetupHelper::setNewSongTag(int32_t value) { setInt("KeyForNewSOngTag", value); }
int32_t SetupHelper::radioTag() { return intFor("KeyForRadioTag"); }
void SetupHelper::setRadioTag(int32_t value) { setInt("KeyForRadioTag", value); }
int32_t SetupHelper::topTag() { return intFor("KeyForTopTag"); }
void SetupHelper::setTopTag(int32_t value) { setInt("KeyForTopTag", value); }

int32_t SetupHelper::getLirvoDBVersion() {
    int32_t v = intFor("KeyForLirvoDBVersion");
    // Zero stands for "nothing stored", so a version explicitly stored as 0 also reads as 2.
    return v == 0 ? 2 : v;
}
void SetupHelper::setLirvoDBVersion(int32_t value) { setInt("KeyForLirvoDBVersion", value); }

int32_t SetupHelper::getSeetingSaveLimit() {
    int32_t v = intFor("KeyForSettingSaveLimit");
    // Rewrites a retired value on first sight. A stored 4 is replaced by 3 and flushed, so the
    // next read finds 3 and skips this branch; other values, 0 included, pass unchanged.
    if (v == 4) {
        setSeetingSaveLimit(3);
        synchronize();
        return 3;
    }
    return v;
}
void SetupHelper::setSeetingSaveLimit(int32_t value) { setInt("KeyForSettingSaveLimit", value); }

int32_t SetupHelper::getDebugMode() { return intFor("keyForDebugMode"); }
void SetupHelper::setDebugMode(int32_t value) {
    setInt("keyForDebugMode", value);
    // Posted after the store is written, so an observer that calls getDebugMode in response gets
    // the new value. It is posted even when the value did not change.
    kit::NotificationCenter::defaultCenter().post("keyLirvoDebugModeChanged");
}

// The answer does not depend on the store. The setter still writes its key, which getObjectForKey
// can read back.
bool SetupHelper::getDownloadQualityPrompt() { return false; }
void SetupHelper::setDownloadQualityPrompt(bool value) { setBool("keyDownloadQualityPrompt", value); }

namespace {
// Answers the stored value, or stores and answers `first` when absent.
kit::Value storedOr(const char* key, const kit::Value& first) {
    // Asks for the object rather than a typed value, because integerForKey and boolForKey could
    // not tell a missing key from a stored 0 or NO.
    kit::Value v = store().objectForKey(key);
    if (!v.isNull()) return v;
    // Stores the first answer so that it becomes the user's own value: changing `first` in a later
    // release affects only stores that have not been read yet.
    store().setObject(key, first);
    store().synchronize();
    return first;
}
}  // namespace

int32_t SetupHelper::getOfflineDownloadMode() {
    // The two fallbacks differ: an absent key gives 1, while a stored value that has no integer
    // form gives 0.
    return static_cast<int32_t>(storedOr("keyForOfflineDownloadMode", kit::Value(1)).integer().value_or(0));
}
void SetupHelper::setOfflineDownloadMode(int32_t value) { setInt("keyForOfflineDownloadMode", value); }
bool SetupHelper::isOfflineDownloadBETAWizardEverShow() {
    return storedOr("keyForOfflineDownloadBETAWizardEverShow", kit::Value(false)).boolean().value_or(false);
}
void SetupHelper::setOfflineDownloadBETAWizardEverShow(bool value) {
    setBool("keyForOfflineDownloadBETAWizardEverShow", value);
}
bool SetupHelper::isOfflineDownloadFuncEverSwitchOn() {
    return storedOr("keyForOfflineDownloadFuncEverSwitchOn", kit::Value(false)).boolean().value_or(false);
}
void SetupHelper::setOfflineDownloadFuncEverSwitchOn(bool value) {
    setBool("keyForOfflineDownloadFuncEverSwitchOn", value);
}
bool SetupHelper::isUserFirstEnterAutoSynOffStateFolder() {
    // The one of the four that starts as YES. A stored value with no boolean form still reads NO,
    // so only an absent key yields the YES.
    return storedOr("keyForUserFirstEnterAutoSynOffStateFolder", kit::Value(true)).boolean().value_or(false);
}
void SetupHelper::setUserFirstEnterAutoSynOffStateFolder(bool value) {
    setBool("keyForUserFirstEnterAutoSynOffStateFolder", value);
}

uint32_t SetupHelper::getKivoNumber() {
    // Absent or non-integer values read 0. The cast keeps the low 32 bits, so numbers above the
    // int32_t maximum come back whole.
    return static_cast<uint32_t>(store().objectForKey("keyForKivoNumber").integer().value_or(0));
}
// Goes to setInteger directly because setInt takes an int32_t: 3000000000 would be stored as
// -1294967296.
void SetupHelper::setKivoNumber(uint32_t value) { store().setInteger("keyForKivoNumber", value); }

uint32_t SetupHelper::getLastLancherNumberTime() {
    kit::Value v = store().objectForKey("keyLastLancherNumberTime");
    // A stored value of another kind (a hand-edited or damaged store) reads as absent.
    if (v.isNull() || !v.isNumber()) return 0;
    // Dereferencing the optional relies on the isNumber() test above; keep the two together.
    return static_cast<uint32_t>(*v.integer());
}
void SetupHelper::setLastLancherNumberTime(uint32_t value) { store().setInteger("keyLastLancherNumberTime", value); }

std::optional<std::string> SetupHelper::getUserName() {
    kit::Value old = store().objectForKey("KeyForKivoUin");
    // The old key is looked at first, so a number still held there wins over a name already stored
    // under the new key and replaces it. An old value that is not a number is left alone.
    if (old.isNumber()) {
        // Passing through uint32_t undoes a negative form of a large number: a stored -1294967296
        // becomes "3000000000".
        std::string text = std::to_string(static_cast<unsigned long>(static_cast<uint32_t>(*old.integer())));
        // With the old key gone, later calls go straight to the new one. The flush puts the
        // removal and the new text on disk together, so the move is done once.
        store().removeObjectForKey("KeyForKivoUin");
        store().setString("keyForUserName", text);
        store().synchronize();
        return text;
    }
    return stringFor("keyForUserName");
}
void SetupHelper::setUserName(const std::optional<std::string>& value) { setText("keyForUserName", value); }

std::optional<kit::Date> SetupHelper::bannerLastCloseDate() { return store().objectForKey("kKeyBannerLastCloseDate").date(); }
void SetupHelper::setBannerLastCloseDate(const std::optional<kit::Date>& value) {
    // An empty optional keeps the earlier date, so this setter cannot clear it.
    if (value) store().setObject("kKeyBannerLastCloseDate", *value);
}

bool SetupHelper::showLoveInfo() { return takeFlag("showLoveInfo", false); }
// The first YES comes from the value registered in setDefaultSetup; taking it stores NO, which
// hides the registered one from then on. This is the one flag flushed at once.
bool SetupHelper::getFristAutoSaveFinish() { return takeFlag("kKeyFristAutoSaveFinish", true); }
void SetupHelper::setFristAutoSaveFinish(bool) { setBool("kKeyFristAutoSaveFinish", false); }
bool SetupHelper::getFirstScanHistoryRecord() {
    // The key carries the running version, and setDefaultSetup registers that same key as YES, so
    // the flag answers YES once again after each update to a new version.
    return takeFlag(std::string(kFirstScanPrefix) + kit::Device::appVersion(), false);
}

bool SetupHelper::getFirstLaunchPPT() {
    std::string v = kit::Device::appVersion();
    // The flag of the running version is used up here, even when the check below then turns the
    // answer into NO.
    bool r = takeFlag(std::string(kFirstLaunchPrefix) + v, false);
    // Someone who already used up the "3.0" flag is not shown the same thing again on 3.0.1. If
    // "3.0" is absent, as on a fresh install of 3.0.1, or still YES, the answer stays YES.
    if (v == "3.0.1" && r) {
        kit::Value seen = store().objectForKey(std::string(kFirstLaunchPrefix) + "3.0");
        if (!seen.isNull() && !seen.boolean().value_or(false)) r = false;
    }
    return r;
}

bool SetupHelper::shouldShowDefaultVersion3PPT() {
    std::string v = kit::Device::appVersion();
    // Keeps the text before the first dot, or the whole text when there is none. "3.0.1" gives "3"
    // and goes on; "10.2" gives "10", which compares as a number and stops at the next line.
    std::string major = v.substr(0, v.find('.'));
    if (std::strtod(major.c_str(), nullptr) >= 4.0) return false;
    // The same key getFirstLaunchPPT takes on version 3.0 and consults on 3.0.1. On 3.0 whichever
    // method runs first gets the YES; on 3.0.1 calling this one first makes the other answer NO.
    std::string key = std::string(kFirstLaunchPrefix) + "3.0";
    kit::Value seen = store().objectForKey(key);
    // Only an explicit NO means already shown. An absent key, or a YES registered while the app
    // version is "3.0", goes on to be used up below.
    if (!seen.isNull() && !seen.boolean().value_or(false)) return false;
    store().setBool(key, false);
    store().synchronize();
    return true;
}

std::optional<std::vector<std::string>> SetupHelper::getUserSearchHisArray() {
    auto a = store().arrayForKey(kSearchHistoryKey);
    // Nothing stored gives nullopt, which callers can tell from a list that has been emptied.
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    // Elements that are not text are skipped, so positions in the result may differ from those in
    // the stored array.
    for (const auto& v : *a)
        if (auto s = v.string()) out.push_back(*s);
    return out;
}

namespace {
// Replaces the whole stored list, so elements skipped while reading are dropped for good. It does
// not flush, and an emptied list is stored as an empty array rather than removed.
void storeSearchHistory(const std::vector<std::string>& words) {
    kit::Array a;
    for (const auto& w : words) a.emplace_back(w);
    store().setObject(kSearchHistoryKey, kit::Value(std::move(a)));
}
}  // namespace

void SetupHelper::setUserSearchWord(const std::optional<std::string>& word) {
    if (!word || word->empty()) return;
    auto words = getUserSearchHisArray().value_or(std::vector<std::string>{});
    // A repeated word moves to the front instead of appearing twice: adding "c" to a, b, c gives
    // c, a, b. The match is exact, so case and spaces count. The size does not grow in this case,
    // so no trimming is needed.
    if (std::find(words.begin(), words.end(), *word) != words.end())
        std::erase(words, *word);
    else if (words.size() >= kSearchHistoryLimit)
        words.resize(kSearchHistoryLimit - 1);
    // Front insertion keeps the newest word first, which is why trimming at the tail drops the
    // oldest: with ten words stored, the tenth goes and the new one makes ten again.
    words.insert(words.begin(), *word);
    storeSearchHistory(words);
}

void SetupHelper::deleteUserSearchWord(uint32_t index) {
    auto words = getUserSearchHisArray();
    // The range test comes before the iterator arithmetic below, where an index past the end would
    // be undefined behaviour.
    if (!words || words->empty() || index >= words->size()) return;
    words->erase(words->begin() + index);
    storeSearchHistory(*words);
}

std::optional<std::string> SetupHelper::getBackKivoPassword() {
    auto& credentials = kit::CredentialStore::shared();
    kit::Value v = credentials.get(kPasswordItem);
    // The form setBackKivoPassword writes: the bytes are answered as they are and the item stays.
    if (auto d = v.data()) return d->bytes;
    if (auto s = v.string()) {
        // An older release kept the password as text: answer it this once, then forget it.
        std::string text = *s;
        // The text form is not converted, so the next call answers nullopt unless
        // setBackKivoPassword has stored the password again in between.
        credentials.remove(kPasswordItem);
        return text;
    }
    return std::nullopt;
}

// Stores bytes, never text, so a password saved here is not forgotten by the first read.
void SetupHelper::setBackKivoPassword(const std::optional<std::string>& password) {
    auto& credentials = kit::CredentialStore::shared();
    if (password)
        credentials.set(kPasswordItem, kit::Data{*password});
    else
        credentials.remove(kPasswordItem);
}

// The generic accessors use the caller's key unchanged, so a key such as "KeyForPlayMode" reaches
// the same value as the named setting.
void SetupHelper::setObject(const kit::Value& object, const std::string& key) { store().setObject(key, object); }
kit::Value SetupHelper::getObjectForKey(const std::string& key) { return store().objectForKey(key); }
void SetupHelper::setNumber(int64_t number, const std::string& key) { store().setInteger(key, number); }

int64_t SetupHelper::getNumberForKey(const std::string& key) {
    kit::Value v = store().objectForKey(key);
    // Absent values and values of another kind both read 0, so a caller that must tell them from a
    // stored 0 needs getObjectForKey.
    if (v.isNull() || !v.isNumber()) return 0;
    return *v.integer();
}

void SetupHelper::setString(const std::optional<std::string>& text, const std::string& key) {
    if (text)
        store().setString(key, *text);
    else
        store().removeObjectForKey(key);
}

std::optional<std::string> SetupHelper::getStringForKey(const std::string& key) {
    LV_ASSERT(!key.empty());
    kit::Value v = store().objectForKey(key);
    // string() gives a null pointer for other kinds, so a stored number answers nullopt instead of
    // being turned into text.
    if (v.isNull() || v.string() == nullptr) return std::nullopt;
    return *v.string();
}

// The numbered overloads below differ from the keyed ones only by this step: 12 becomes "KEY_12".
// Changing the format would cut them off from values already stored.
std::string SetupHelper::getKey(int32_t setupKey) { return "KEY_" + std::to_string(setupKey); }
void SetupHelper::setObject(const kit::Value& object, int32_t setupKey) { setObject(object, getKey(setupKey)); }
kit::Value SetupHelper::getObjectForSetupKey(int32_t setupKey) { return getObjectForKey(getKey(setupKey)); }
void SetupHelper::setNumber(int64_t number, int32_t setupKey) { setNumber(number, getKey(setupKey)); }
int64_t SetupHelper::getNumberForSetupKey(int32_t setupKey) { return getNumberForKey(getKey(setupKey)); }
void SetupHelper::setString(const std::optional<std::string>& text, int32_t setupKey) { setString(text, getKey(setupKey)); }
std::optional<std::string> SetupHelper::getStringForSetupKey(int32_t setupKey) {
    return getStringForKey(getKey(setupKey));
}

void SetupHelper::setDefaultSetup() {
    std::string v = kit::Device::appVersion();
    kit::Dictionary table;
    // First values only: they do not overwrite what the user has stored. Integers and booleans are
    // kept in separate lists so that each Value is built from its own C++ type.
    for (auto [key, value] : std::initializer_list<std::pair<const char*, int>>{
             {"KeyForOnlineTag", 0}, {"KeyForRadioTag", 1}, {"KeyForPlayMode", 1}, {"KeyForLastUIID", 0},
             {"KeyForSettingGPRSQuality", 0}, {"KeyForSettingAutoSaveNetType", 1}, {"KeyForSettingAutoSaveRange", 0},
             {"KeyForSettingSaveLimit", 3}, {"keyForDebugMode", 0}, {"keyForStartupTimes", 0}, {"keyVipLevel", 1},
             {"kKeyAllSongsCount", 0}, {"KeyLirvoLiveQuality", 1}, {"KeyLirvoDownloadQuality", 0},
             {"KeyLirvoAutosaveQuality", 0}, {"key3GNetSpeed", -1}, {"kKeyAutoPauseTime", 3},
             {"keyLastLancherNumberTime", 0}})
        table[key] = kit::Value(value);
    // The keys are std::string here because the last two are put together at run time from a
    // prefix and the running version.
    for (auto [key, value] : std::initializer_list<std::pair<std::string, bool>>{
             {"KeyForShowFavBufferAlert", false}, {"KeyForSettingFavorSave", false},
             {"KeyForSettingDownloadLyric", true}, {"kKeyForShowTapAlbumViewGuide", true},
             {"kKeyForShowSlideAlbumViewGuide", true}, {"keyForAutoDownloadMyLove", false},
             {"keyForFirstTimeAddSongToFavorite", true}, {"keyForNotFirstTimeDownloadDisable", false},
             {"keyForShareToFrinzoWhileReqSong", false}, {"keyForShareToGlimraWhileReqSong", false},
             {"keyForShareToFrinzoWhileSharing", true}, {"keyForShareToGlimraWhileSharing", true},
             {"keyForFirstTimeTapAddToLoveOfFaveURL", true}, {"keyForFirstTimeUpdateReqSongAfterCleared", false},
             {"keyIsVip", true}, {"keyAutoDown", true}, {"keyHasShowedAutoDownGuide", false},
             {"keyHasLoginOnceSuccessAfterWeakLoginSupported", false}, {"keyAutosaveLimitPrompt", true},
             {"keyUploadLocalListToCloudAfter30", true}, {"keyHighQualityDownloadPrompt", true},
             {"keyHighQualityDownloadEndPrompt", true}, {"keyDownloadQualityPrompt", true},
             {"keyLiveQualityPrompt", true}, {"kKeyDisableLog", false}, {"showLoveInfo", true},
             {"kKeyFristAutoSaveFinish", true}, {std::string(kFirstScanPrefix) + v, true},
             {std::string(kFirstLaunchPrefix) + v, true}})
        table[key] = kit::Value(value);
    table["KeyForUID"] = kit::Value("UnknownUserId");
    // Setting number 12 starts at 1; other numbered settings have no first value and read as
    // absent.
    table[getKey(12)] = kit::Value(int64_t{1});
    store().registerDefaults(table);
    // Unlike the table, these three are real writes: they replace what an earlier run left, which
    // a registered value could not do.
    setNowPlayingRadio(false);
    setNowPlayingRadioCluster(std::string());
    setNowPlayingRadioIsRecent(false);
}
