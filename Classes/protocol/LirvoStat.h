#pragma once
// A second statistics path: StatInfo builds one event record as an XML element, LirvoStat
// appends records to "upload.dat" in the application folder and uploads the file every 600 s
// through a StatProtocol; it can also send one record at once (crash information) and report a
// recommended-application channel. Only what an upload sent is dropped when it succeeds:
// records appended meanwhile stay. Main thread: the timer runs on the creating thread's loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ProtocolBase.h"

namespace kit {
class Timer;
template <class>
class SharedInstance;
}  // namespace kit
class SongInfo;
class StatProtocol;
class AppRecDataReportProtocol;

class StatInfo {
public:
    // A record with "uid" (the session user id, when there is one), "Kivo" 123456 and "optime"
    // (whole seconds since 2001-01-01).
    StatInfo();

    // A nil value is ignored; a key set again keeps its place.
    void setObject(const std::optional<std::string>& value, const std::string& key);
    void setInt(int32_t value, const std::string& key);
    void setLongLong(int64_t value, const std::string& key);
    // "<item k="v" … />\r\n", in the order the keys were first set; values XML-escaped.
    std::string getInfo() const;
    // The value under a key; nil when absent.
    std::optional<std::string> valueForKey(const std::string& key) const;

    using Record = std::shared_ptr<StatInfo>;
    using Text = std::optional<std::string>;
    static Record buildSongStopStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t playType, int32_t list,
                                            const Text& subId, int32_t tag, int32_t time, int32_t err,
                                            const Text& from);
    static Record buildLoginOKStatWithAuto(int32_t isAuto, int32_t time);
    static Record buildUpdateFavorStatWithTime(int32_t time);
    static Record buildScanIPodStatWithCount(int32_t count, int32_t time, int32_t isAuto);
    static Record buildSearchStatWithKey(const Text& key);
    static Record buildDownloadSongStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t time, int32_t err,
                                                int32_t net, int32_t urlIndex, int32_t quality, int32_t high,
                                                int32_t vip, const Text& from);
    static Record buildIPhoneInfoWithOS(const Text& os, const Text& version, const Text& model);
    // Only the first call in a process builds a record; later calls answer nil.
    static Record buildAirPlayButtonShow();
    static Record buildDownloadInfoHigh(int32_t high, int32_t low);
    static Record buildShareToWX();
    static Record buildComeFromWX();
    static Record buildAPNStatics();
    static Record buildServerCasePlayError(const std::shared_ptr<SongInfo>& song, const Text& playUrl,
                                           int32_t statusCode, const Text& serverIp);
    // The crash lines joined, runs of spaces collapsed, cut to 4,096 bytes on a character
    // boundary, headed by the two versions and written as wrapped Base64.
    static Record buildCrashInfoWithOS(const Text& os, const Text& version, const Text& model, const Text& time,
                                       const std::vector<std::string>& crashInfo, const std::string& buildVersion,
                                       const std::string& internalVersion);
    static Record buildVoiceInput(int32_t count, int32_t selectSeq);
    static Record buildPersistent(int32_t count, int32_t errorCount);
    static Record buildLostCache(int32_t err, int32_t upgrade, int32_t jailBroken, const Text& osVersion,
                                 const Text& model, const Text& musicVersion);
    static Record buildChoiceSongStat(int64_t songId, int32_t from);
    static Record buildOfflineListenStatCount(int32_t count, int32_t offline);
    static Record buildRateAlertStat(int32_t count);
    static Record buildBannerStatWithTargetId(int32_t targetId, int32_t exposedCount, int32_t clickCount);
    static Record buildStreamMediaServerSelect(int32_t url);
    static Record buildAddToMyFavorite(int32_t type, const Text& from);
    static Record buildHighQualityLimitByType(int32_t type);
    static Record buildAutoSaveSongStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t err, int32_t net,
                                                int32_t quality, int32_t high, int32_t vip);
    static Record buildSearchResultClickWithType(int32_t type);
    static Record buildMoreNoticeClickWithType(int32_t type, int32_t noticeId);
    static Record buildAllSongsNum();
    static Record buildDownloadSongsCount();
    static Record buildIpodSongsCount();
    static Record buildCollectedSongsCount();
    static Record buildCollectedSongsOffLineCount();
    static Record buildCollectedFoldersCount();
    static Record buildCollectedFoldersOffLineCount();
    // Target 0 or 1; nil for any other.
    static Record buildAppShareTo(int32_t target);
    static Record buildThemeClick(int32_t themeId);
    static Record buildMoreClick();
    static Record buildAppRecommondClick(int32_t index);
    static Record buildLocalSongsCount();
    static Record buildDownloadedHighQualitySongsCount();
    static Record buildAutoSavedHighQualitySongsCount();

    static constexpr size_t kMaxStackBytes = 4096;
    static void resetForTesting();

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

class LirvoStat : public ProtocolHostDelegate, public std::enable_shared_from_this<LirvoStat> {
public:
    static constexpr const char* kFileName = "upload.dat";
    // A record added while the file is this large starts a new file.
    static constexpr uint64_t kFileLimit = 204800;
    static constexpr double kUploadInterval = 600.0;

    static std::shared_ptr<LirvoStat> sharedLirvoStat();
    static void resetForTesting();
    ~LirvoStat() override;

    std::string currentFile() const;
    void addStatInfo(const std::shared_ptr<StatInfo>& record);
    // Uploads the record file unless it is missing or empty, there is no network or an upload
    // is in flight.
    void uploadData();
    void uploadCrashInfo(const std::shared_ptr<StatInfo>& record);
    void uploadAppRecData(int32_t channel);
    void hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) override;
    static void sendStatByName(int32_t, unsigned long) {}
    void connectionDidFailWithError() const;
    void connectionDidFinishLoading() const;

    const std::shared_ptr<StatProtocol>& protocol() const { return protocol_; }
    const std::shared_ptr<StatProtocol>& crashReoprterProtocol() const { return crashReoprterProtocol_; }
    const std::shared_ptr<AppRecDataReportProtocol>& appRecDataReportProtocol() const { return appRecDataReportProtocol_; }
    const std::shared_ptr<kit::Timer>& uploadTimer() const { return uploadTimer_; }

private:
    template <class>
    friend class kit::SharedInstance;
    LirvoStat() = default;
    void startTimer();

    std::shared_ptr<StatProtocol> protocol_;
    std::shared_ptr<StatProtocol> crashReoprterProtocol_;
    std::shared_ptr<kit::Timer> uploadTimer_;
    std::shared_ptr<AppRecDataReportProtocol> appRecDataReportProtocol_;
    // How many leading bytes of the file the upload in flight carries (0 once the file it read
    // was replaced).
    uint64_t sentBytes_ = 0;
};
