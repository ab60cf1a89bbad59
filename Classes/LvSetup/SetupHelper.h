/*
 * Declares one access point for settings that live in the user-defaults store, plus a remembered
 * password in the credential store. Call setDefaultSetup() early: until then the absent readings
 * noted below apply, and afterwards keys in its table answer their registered value instead.
 * Almost everything is static and needs no object; only the four tags are reached through
 * sharedSetupHelper(). Some getters change the store, by migrating an old value, saving a first
 * one or using up a flag, so they are not free to call for logging or inspection.
 */
#pragma once
// The application's settings: single named values in the user-defaults store. Setters write
// into the store at once without flushing; call synchronize() to put them on disk now.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/Value.h"

namespace kit {
// The declaration is enough for the friend line below; the .cpp includes the full template.
template <class T>
class SharedInstance;
}

// Has no fields: an instance carries no state of its own, and its tags sit in the same store as
// the static settings.
class SetupHelper {
public:
    static std::shared_ptr<SetupHelper> sharedSetupHelper();
    // Pointers handed out earlier stay valid through their own shared ownership and keep reading
    // the same store.
    static void resetSharedForTesting();

    // Flushes the user-defaults store to disk.
    static void synchronize();
    // Registers the table of first values (answered while a key holds nothing) and clears
    // the now-playing radio settings.
    static void setDefaultSetup();

    // The four tags belong to the shared instance.
    int32_t onlineTag();
    void setOnlineTag(int32_t value);
    int32_t newSongTag();
    void setNewSongTag(int32_t value);
    // Reads 1 until set once the first values are registered; the other tags read 0.
    int32_t radioTag();
    void setRadioTag(int32_t value);
    int32_t topTag();
    void setTopTag(int32_t value);

    // Integers (absent reads 0).
    static int32_t getShowKivoPasswordLeng();
    static void setShowKivoPasswordLeng(int32_t value);
    // Registered as 1, so an unset value reads 0 before setDefaultSetup() and 1 after it.
    static int32_t getPlayMode();
    static void setPlayMode(int32_t value);
    static int32_t getLastUIID();
    static void setLastUIID(int32_t value);
    static int32_t getSeetingGPRSQuality();
    static void setSeetingGPRSQuality(int32_t value);
    // Registered as 1, while the quality above and the range below start at 0.
    static int32_t getSeetingAutoSaveNetType();
    static void setSeetingAutoSaveNetType(int32_t value);
    static int32_t getSeetingAutoSaveRange();
    static void setSeetingAutoSaveRange(int32_t value);
    // Has no registered value, so it reads 0 until set.
    static int32_t getDefaultBaseBovaHost();
    static void setDefaultBaseBovaHost(int32_t value);
    static int32_t getStartupTimes();
    static void setStartupTimes(int32_t value);
    // Starts at 1 once registered, not at 0.
    static int32_t getVipLevel();
    static void setVipLevel(int32_t value);
    static int32_t getAllSongsCount();
    static void setAllSongsCount(int32_t value);
    // Registered as 1, unlike the download and autosave qualities, which start at 0.
    static int32_t getLiveQuality();
    static void setLiveQuality(int32_t value);
    static int32_t getDownloadQuality();
    static void setDownloadQuality(int32_t value);
    static int32_t getAutosaveQuality();
    static void setAutosaveQuality(int32_t value);
    // Registered as -1, so callers must expect a negative number until a value is set.
    static int32_t netSpeed3G();
    static void setNetSpeed3G(int32_t value);
    // Registered as 3.
    static int32_t getAutoPauseTime();
    static void setAutoPauseTime(int32_t value);
    // Booleans (absent reads NO).
    static bool getShowFavBufferAlert();
    static void setShowFavBufferAlert(bool value);
    static bool getSeetingFavorSave();
    static void setSeetingFavorSave(bool value);
    // Registered as YES. The lyric cover setting below has no registered value and starts as NO.
    static bool getSeetingDownloadLyric();
    static void setSeetingDownloadLyric(bool value);
    static bool getSeetingAutoDownloadLyricCover();
    static void setSeetingAutoDownloadLyricCover(bool value);
    // Both album view guides are registered as YES, and reading does not clear them: the caller
    // must store NO.
    static bool getShowTapAlbumViewGuide();
    static void setShowTapAlbumViewGuide(bool value);
    static bool getShowSlideAlbumViewGuide();
    static void setShowSlideAlbumViewGuide(bool value);
    static bool getNowPlayingRadio();
    // setDefaultSetup() stores NO here, so a value set before that call is lost.
    static void setNowPlayingRadio(bool value);
    static bool getNowPlayingRadioIsRecent();
    static void setNowPlayingRadioIsRecent(bool value);
    static bool getAutoDownloadMyLove();
    static void setAutoDownloadMyLove(bool value);
    // A plain setting despite its name: it stays YES until a caller stores NO, unlike the flags
    // further down that clear themselves when read.
    static bool getFirstTimeAddSongToFavorite();
    static void setFirstTimeAddSongToFavorite(bool value);
    static bool getNotFirstTimeDownloadDisable();
    static void setNotFirstTimeDownloadDisable(bool value);
    static bool getCanEveryoneDownload();
    static void setCanEveryoneDownload(bool value);
    // Sharing while requesting a song starts as NO for both services; the two settings for plain
    // sharing start as YES.
    static bool getShareToFrinzoWhileReqSong();
    static void setShareToFrinzoWhileReqSong(bool value);
    static bool getShareToGlimraWhileReqSong();
    static void setShareToGlimraWhileReqSong(bool value);
    static bool getShareToFrinzoWhileSharing();
    static void setShareToFrinzoWhileSharing(bool value);
    static bool getShareToGlimraWhileSharing();
    static void setShareToGlimraWhileSharing(bool value);
    static bool getFirstTimeTapAddToLoveOfFakeURL();
    static void setFirstTimeTapAddToLoveOfFakeURL(bool value);
    static bool getFirstTimeUpdateReqSongsAfterCleared();
    static void setFirstTimeUpdateReqSongsAfterCleared(bool value);
    // Registered as YES, so an unset store reports YES after setDefaultSetup().
    static bool getIsVip();
    static void setIsVip(bool value);
    static bool getAutoDown();
    static void setAutoDown(bool value);
    // Has no registered value and starts as NO, whereas getAutoDown starts as YES.
    static bool getHighDown();
    static void setHighDown(bool value);
    static bool getHasShowedAutoDownGuide();
    static void setHasShowedAutoDownGuide(bool value);
    static bool getHasLoginSuccessOnceAfterWeakLoginSupported();
    static void setHasLoginSuccessOnceAfterWeakLoginSupported(bool value);
    static bool getAutosaveLimitPrompt();
    static void setAutosaveLimitPrompt(bool value);
    // Registered as YES, so the answer stays YES until a caller stores NO.
    static bool getNeedUploadLocalListToCloud();
    static void setNeedUploadLocalListToCloud(bool value);
    static bool getHighQualityDownloadPrompt();
    static void setHighQualityDownloadPrompt(bool value);
    static bool getHighQualityDownloadEndPrompt();
    static void setHighQualityDownloadEndPrompt(bool value);
    static bool getLiveQualityPrompt();
    static void setLiveQualityPrompt(bool value);
    static bool getDisableLog();
    static void setDisableLog(bool value);
    // Texts (absent reads nullopt; storing nullopt removes the value).
    static std::optional<std::string> getUID();
    // After setDefaultSetup(), storing nullopt brings back the registered "UnknownUserId".
    static void setUID(const std::optional<std::string>& value);
    static std::optional<std::string> getLimitMessage();
    static void setLimitMessage(const std::optional<std::string>& value);
    static std::optional<std::string> getFreshRadioXmlFileDate();
    static void setFreshRadioXmlFileDate(const std::optional<std::string>& value);
    static std::optional<std::string> getNowPlayingRadioCluster();
    // Overwritten by setDefaultSetup(), together with the two radio booleans.
    static void setNowPlayingRadioCluster(const std::optional<std::string>& value);
    static std::optional<std::string> getNickName();
    static void setNickName(const std::optional<std::string>& value);
    static std::optional<std::string> getFaceImageName();
    static void setFaceImageName(const std::optional<std::string>& value);

    // Adjusted readings.
    static int32_t getLirvoDBVersion();  // 0 reads as 2
    static void setLirvoDBVersion(int32_t value);
    static int32_t getSeetingSaveLimit();  // a stored 4 becomes 3
    // Stores the number as given; a 4 is turned into 3 only when it is next read.
    static void setSeetingSaveLimit(int32_t value);
    static int32_t getDebugMode();
    // Also posts "keyLirvoDebugModeChanged".
    static void setDebugMode(int32_t value);
    static bool getDownloadQualityPrompt();  // always NO
    // What is stored here does not change the getter's answer.
    static void setDownloadQualityPrompt(bool value);
    // Stored at their first reading when absent: 1, NO, NO and YES.
    static int32_t getOfflineDownloadMode();
    static void setOfflineDownloadMode(int32_t value);
    // The first call writes and flushes the store when the key is absent, so even a plain query
    // can touch the disk.
    static bool isOfflineDownloadBETAWizardEverShow();
    static void setOfflineDownloadBETAWizardEverShow(bool value);
    static bool isOfflineDownloadFuncEverSwitchOn();
    static void setOfflineDownloadFuncEverSwitchOn(bool value);
    static bool isUserFirstEnterAutoSynOffStateFolder();
    static void setUserFirstEnterAutoSynOffStateFolder(bool value);
    // 0 means absent or not an integer.
    static uint32_t getKivoNumber();
    static void setKivoNumber(uint32_t value);
    // 0 also stands for a stored value that is not a number.
    static uint32_t getLastLancherNumberTime();
    static void setLastLancherNumberTime(uint32_t value);
    // Moves an older account number stored under "KeyForKivoUin" to "keyForUserName".
    static std::optional<std::string> getUserName();
    static void setUserName(const std::optional<std::string>& value);
    // nullopt when no date is stored, or when the value is of another kind.
    static std::optional<kit::Date> bannerLastCloseDate();
    static void setBannerLastCloseDate(const std::optional<kit::Date>& value);  // nullopt changes nothing

    // Flags answered YES at most once after they were set.
    static bool showLoveInfo();
    static bool getFristAutoSaveFinish();
    static void setFristAutoSaveFinish(bool value);  // stores NO whatever it is given
    // Kept per app version, so it can answer YES again after an update.
    static bool getFirstScanHistoryRecord();
    // Also kept per version. On 3.0.1 the answer is NO as well when the 3.0 flag was already used
    // up.
    static bool getFirstLaunchPPT();
    // NO from major version 4 on. It shares the 3.0 flag with getFirstLaunchPPT(), so the order of
    // the two calls can change their answers.
    static bool shouldShowDefaultVersion3PPT();

    // Search history: at most 10 distinct words, newest first.
    static std::optional<std::vector<std::string>> getUserSearchHisArray();
    // nullopt and an empty word are ignored; a word already listed moves to the front.
    static void setUserSearchWord(const std::optional<std::string>& word);
    // The index counts from 0 in the list getUserSearchHisArray() answers; one past the end
    // changes nothing.
    static void deleteUserSearchWord(uint32_t index);

    // The remembered password of the last account, kept in the credential store.
    static std::optional<std::string> getBackKivoPassword();
    // nullopt forgets the password.
    static void setBackKivoPassword(const std::optional<std::string>& password);

    // Generic values by key, and by setting number ("KEY_<n>").
    static void setObject(const kit::Value& object, const std::string& key);
    // Answers the raw value, null when absent, so it is the way to tell a missing key from a
    // stored 0 or NO.
    static kit::Value getObjectForKey(const std::string& key);
    // Keys are shared with the named settings above, so a clash overwrites one of them.
    static void setNumber(int64_t number, const std::string& key);
    static int64_t getNumberForKey(const std::string& key);
    static void setString(const std::optional<std::string>& text, const std::string& key);
    // The key must not be empty (asserted). A value that is not text answers nullopt.
    static std::optional<std::string> getStringForKey(const std::string& key);
    static void setObject(const kit::Value& object, int32_t setupKey);
    static kit::Value getObjectForSetupKey(int32_t setupKey);
    static void setNumber(int64_t number, int32_t setupKey);
    // Number 12 is registered as 1; an unset number otherwise reads 0.
    static int64_t getNumberForSetupKey(int32_t setupKey);
    static void setString(const std::optional<std::string>& text, int32_t setupKey);
    static std::optional<std::string> getStringForSetupKey(int32_t setupKey);
    // For example, 12 gives "KEY_12".
    static std::string getKey(int32_t setupKey);

private:
    // The constructor is private, so the shared-instance template needs this to create the object.
    friend class kit::SharedInstance<SetupHelper>;
    SetupHelper() = default;
};
