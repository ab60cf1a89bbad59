/*
 * Pins down the keys, defaults and side effects of SetupHelper, whose static getters and setters
 * sit on top of UserDefaults. Tests write through one side and read through the other, so a
 * renamed key or a changed value kind shows up. Several getters also write: they correct a value,
 * store a default, move an old key or use up a one-time flag, which makes the order of the calls
 * part of what is tested. Defaults from setDefaultSetup exist only after it has run, and the
 * password goes to the credential store instead.
 */
#include <gtest/gtest.h>

#include "LvSetup/SetupHelper.h"
#include "kit/core/NotificationCenter.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/Device.h"
#include "kit/store/UserDefaults.h"
#include "support/TempHome.h"

namespace {
class SettingsTest : public ::testing::Test {
protected:
    // The version is shared by the whole process and one test changes it to 4.1, so it is put back
    // on both sides of a test.
    void SetUp() override { kit::Device::setAppVersion("3.0.1"); }
    void TearDown() override { kit::Device::setAppVersion("3.0.1"); }
    testsupport::TempHome home;
    // Fetched anew at each use, so no test holds a reference across home.relaunch().
    kit::UserDefaults& store() { return kit::UserDefaults::standard(); }
};
}  // namespace

TEST_F(SettingsTest, KeysOfTheRunningSystem) {
    EXPECT_FALSE(SetupHelper::getCanEveryoneDownload());
    EXPECT_EQ(SetupHelper::getLimitMessage(), std::nullopt);
    EXPECT_EQ(SetupHelper::getDefaultBaseBovaHost(), 0);
    SetupHelper::setCanEveryoneDownload(true);
    SetupHelper::setLimitMessage(std::string("只有登录用户可以下载"));
    SetupHelper::setNotFirstTimeDownloadDisable(true);
    // Needed before the relaunch, which leaves only what was written out. The reads after it
    // therefore prove storage and not memory.
    SetupHelper::synchronize();
    home.relaunch();
    EXPECT_EQ(store().objectForKey("keyForCanEveryoneDownload"), kit::Value(true));
    EXPECT_EQ(store().stringForKey("keyLimitDownloadMessage"), std::optional<std::string>("只有登录用户可以下载"));
    EXPECT_EQ(store().objectForKey("keyForNotFirstTimeDownloadDisable"), kit::Value(true));
    EXPECT_TRUE(SetupHelper::getCanEveryoneDownload());
    EXPECT_TRUE(SetupHelper::getNotFirstTimeDownloadDisable());

    // Pairs a setter with the key it must write. Comparing whole kit::Value objects checks the
    // kind as well as the number, and the odd spellings are part of the stored format: changing
    // one would orphan saved settings.
    struct {
        void (*set)(int32_t);
        const char* key;
    } ints[] = {{SetupHelper::setPlayMode, "KeyForPlayMode"},
                {SetupHelper::setSeetingGPRSQuality, "KeyForSettingGPRSQuality"},
                {SetupHelper::setNetSpeed3G, "key3GNetSpeed"},
                {SetupHelper::setVipLevel, "keyVipLevel"}};
    for (const auto& c : ints) {
        c.set(7);
        EXPECT_EQ(store().objectForKey(c.key), kit::Value(7)) << c.key;
    }
    SetupHelper::setUID(std::string("u1"));
    EXPECT_EQ(store().stringForKey("KeyForUID"), std::optional<std::string>("u1"));
    SetupHelper::sharedSetupHelper()->setNewSongTag(4);
    EXPECT_EQ(store().integerForKey("KeyForNewSOngTag"), 4);
    EXPECT_EQ(SetupHelper::getKey(12), "KEY_12");
    // Index 12 becomes KEY_12 through getKey. The number 2 to the power 40 does not fit in 32
    // bits, so a narrower type anywhere on the way would change it.
    SetupHelper::setNumber(int64_t{1} << 40, 12);
    EXPECT_EQ(SetupHelper::getNumberForKey("KEY_12"), int64_t{1} << 40);
    // A stored value of the wrong kind reads as absent instead of stopping the player.
    store().setString("KEY_13", "not a number");
    EXPECT_EQ(SetupHelper::getNumberForKey("KEY_13"), 0);
    // The reverse mismatch: a number under a key read as text gives nullopt, not "5".
    store().setInteger("KEY_14", 5);
    EXPECT_EQ(SetupHelper::getStringForKey("KEY_14"), std::nullopt);
}

TEST_F(SettingsTest, AdjustedReadings) {
    EXPECT_EQ(SetupHelper::getLirvoDBVersion(), 2);
    // Reading a stored 4 answers 3 and also writes the 3 back, as the raw read after it shows.
    store().setInteger("KeyForSettingSaveLimit", 4);
    EXPECT_EQ(SetupHelper::getSeetingSaveLimit(), 3);
    EXPECT_EQ(store().integerForKey("KeyForSettingSaveLimit"), 3);
    // With nothing stored the getter answers 1 and saves it, so a mere read creates the key.
    EXPECT_EQ(SetupHelper::getOfflineDownloadMode(), 1);
    EXPECT_EQ(store().objectForKey("keyForOfflineDownloadMode"), kit::Value(1));
    // An unset flag counts as true here, while the download quality prompt below counts as false.
    EXPECT_TRUE(SetupHelper::isUserFirstEnterAutoSynOffStateFolder());
    SetupHelper::setUserFirstEnterAutoSynOffStateFolder(false);
    EXPECT_FALSE(SetupHelper::isUserFirstEnterAutoSynOffStateFolder());
    EXPECT_FALSE(SetupHelper::getDownloadQualityPrompt());

    // An old numeric id is taken over as the user name: 123 turns into the text "123" under
    // keyForUserName, and the old key is removed, so the conversion happens once.
    store().setInteger("KeyForKivoUin", 123);
    EXPECT_EQ(SetupHelper::getUserName(), std::optional<std::string>("123"));
    EXPECT_FALSE(store().hasKey("KeyForKivoUin"));
    EXPECT_EQ(store().stringForKey("keyForUserName"), std::optional<std::string>("123"));

    SetupHelper::setBannerLastCloseDate(kit::Date{5});
    // An empty date is ignored and does not clear the earlier one.
    SetupHelper::setBannerLastCloseDate(std::nullopt);
    EXPECT_EQ(SetupHelper::bannerLastCloseDate(), std::optional<kit::Date>(kit::Date{5}));
    EXPECT_EQ(SetupHelper::getLastLancherNumberTime(), 0u);
    // Above 2147483647, the largest signed 32-bit value, so the number has to stay unsigned all
    // the way through storage.
    SetupHelper::setKivoNumber(4000000000u);
    EXPECT_EQ(SetupHelper::getKivoNumber(), 4000000000u);
}

TEST_F(SettingsTest, FlagsReadOnceAndRegistration) {
    EXPECT_FALSE(SetupHelper::showLoveInfo()) << "nothing registered the table";
    // Registers the default table. From here on the getters find values such as UnknownUserId and
    // -1 without any setter having been called.
    SetupHelper::setDefaultSetup();
    EXPECT_TRUE(SetupHelper::showLoveInfo());
    EXPECT_FALSE(SetupHelper::showLoveInfo());
    EXPECT_EQ(SetupHelper::getUID(), std::optional<std::string>("UnknownUserId"));
    EXPECT_EQ(SetupHelper::getNumberForSetupKey(12), 1);
    EXPECT_EQ(SetupHelper::netSpeed3G(), -1);
    // A registered default counts as present for hasKey, and the cluster reads as empty text
    // rather than nullopt.
    EXPECT_TRUE(store().hasKey("keyForNowPlayingRadio"));
    EXPECT_EQ(SetupHelper::getNowPlayingRadioCluster(), std::optional<std::string>(""));

    EXPECT_TRUE(SetupHelper::getFirstScanHistoryRecord());
    EXPECT_FALSE(SetupHelper::getFirstScanHistoryRecord());
    // 3.0.1 after the guide was seen in 3.0.
    store().setBool("KeyForOveryFirstLaunchPPT3.0", false);
    // App version 3.0.1 looks under the key ending in 3.0, so a patch release does not bring the
    // guide back.
    EXPECT_FALSE(SetupHelper::getFirstLaunchPPT());
    EXPECT_FALSE(SetupHelper::shouldShowDefaultVersion3PPT());
    // With the stored answer gone the guide is due again, and the first question uses it up.
    store().removeObjectForKey("KeyForOveryFirstLaunchPPT3.0");
    EXPECT_TRUE(SetupHelper::shouldShowDefaultVersion3PPT());
    EXPECT_FALSE(SetupHelper::shouldShowDefaultVersion3PPT());
    // Under 4.1 the version 3 guide stays away even though its key has just been removed.
    kit::Device::setAppVersion("4.1");
    store().removeObjectForKey("KeyForOveryFirstLaunchPPT3.0");
    EXPECT_FALSE(SetupHelper::shouldShowDefaultVersion3PPT());
}

TEST_F(SettingsTest, SearchHistory) {
    // New words go to the front, so the list is a, b, c after this loop. Searching b again moves
    // it forward without a duplicate, and the empty and missing words leave the list alone.
    for (const char* w : {"c", "b", "a"}) SetupHelper::setUserSearchWord(std::string(w));
    SetupHelper::setUserSearchWord(std::string("b"));
    SetupHelper::setUserSearchWord(std::string(""));
    SetupHelper::setUserSearchWord(std::nullopt);
    EXPECT_EQ(*SetupHelper::getUserSearchHisArray(), (std::vector<std::string>{"b", "a", "c"}));
    // Three words have indexes 0 to 2, so 3 is out of range and changes nothing; index 1 then
    // removes a.
    SetupHelper::deleteUserSearchWord(3);
    EXPECT_EQ(SetupHelper::getUserSearchHisArray()->size(), 3u);
    SetupHelper::deleteUserSearchWord(1);
    EXPECT_EQ(*SetupHelper::getUserSearchHisArray(), (std::vector<std::string>{"b", "c"}));
    // Twelve more words on top of b and c would make 14. The list keeps the newest 10, so w11
    // leads, w2 is last, and w1, w0, b and c drop out.
    for (int i = 0; i < 12; ++i) SetupHelper::setUserSearchWord("w" + std::to_string(i));
    auto words = *SetupHelper::getUserSearchHisArray();
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words.front(), "w11");
    EXPECT_EQ(words.back(), "w2");
}

TEST_F(SettingsTest, PasswordLivesInTheCredentialStore) {
    EXPECT_EQ(SetupHelper::getBackKivoPassword(), std::nullopt);
    SetupHelper::setBackKivoPassword(std::string("digest"));
    EXPECT_EQ(SetupHelper::getBackKivoPassword(), std::optional<std::string>("digest"));
    // Asked twice on purpose: a password saved through the setter can be read repeatedly, unlike
    // the plain text entry further down.
    EXPECT_EQ(SetupHelper::getBackKivoPassword(), std::optional<std::string>("digest"));
    EXPECT_TRUE(store().objectForKey("KeyForKivoPS").isNull());
    // Puts a text value straight under the key, past the setter, to stand for an entry kept in the
    // older form.
    kit::CredentialStore::shared().set("KeyForKivoPS", kit::Value("old text"));
    EXPECT_EQ(SetupHelper::getBackKivoPassword(), std::optional<std::string>("old text"));
    EXPECT_EQ(SetupHelper::getBackKivoPassword(), std::nullopt) << "text is answered once";
}

TEST_F(SettingsTest, DebugModePostsItsNotification) {
    int posted = 0;
    auto obs = kit::NotificationCenter::defaultCenter().addObserver("keyLirvoDebugModeChanged",
                                                                    [&](const kit::Notification&) { ++posted; });
    SetupHelper::setDebugMode(1);
    // Checked right after the setter returns, so the notification has to be delivered within the
    // call.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(SetupHelper::getDebugMode(), 1);
}
