#pragma once
// Statistics: every record becomes one line appended to the record file "LvS.s" in the
// configuration folder; the whole file is uploaded as one framed gzip POST when an append takes
// it past 20,480 bytes or when a new session was opened, but only on Wi-Fi. Only what an upload
// sent is dropped when it succeeds: lines that arrive while it is in flight wait in memory and
// reach the file whatever its outcome. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/SharedInstance.h"
#include "protocol/Mini_TTURLRequestDelegate.h"
#include "protocol/StatisticItems.h"

namespace kit {
class Timer;
}

class StatisticManager : public Mini_TTURLRequestDelegate, public std::enable_shared_from_this<StatisticManager> {
public:
    static constexpr const char* kFileName = "LvS.s";
    static constexpr const char* kUploadPath = "/user_stat.jsp";
    // An append that leaves the file larger than this starts an upload.
    static constexpr uint64_t kUploadThreshold = 20480;
    // Records are taken only while the file is no larger than this (1 MiB).
    static constexpr uint64_t kFileLimit = 1048576;
    static constexpr double kUploadTimeout = 10.0;

    static StatisticManager& shareStatisticManager();
    static void resetForTesting();

    // Host (and port) of the statistics server; the upload goes to http://HOST/user_stat.jsp.
    // Until set, the protocol server's host (the one --service address moves both).
    static std::string statisticsHost();
    static void setStatisticsHost(std::string host);

    void addStatisticItem(const std::shared_ptr<StatisticItem>& item) { addRecord(item.get()); }
    void addPlayErrorStatisticItem(const std::shared_ptr<PlayErrorStatisticItem>& item) { addRecord(item.get()); }
    void addDownloadStatisticItem(const std::shared_ptr<DownloadStatisticItem>& item) { addRecord(item.get()); }
    void addDownloadErrorStatisticItem(const std::shared_ptr<DownloadErrorStatisticItem>& item) {
        addRecord(item.get());
    }
    void addPlayMVStatisticItem(const std::shared_ptr<PlayMVStatisticItem>& item) { addRecord(item.get()); }
    void addPlayMVErrorStatisticItem(const std::shared_ptr<PlayMVErrorStatisticItem>& item) { addRecord(item.get()); }

    // Uploads the record file now when on Wi-Fi, the file is not empty and no upload is in flight.
    void postStatisticItem();

    // The upload body: "@", the length of `src` as a big-endian 32-bit number, then the gzip
    // stream of `src`. Nil when the compressor fails.
    static std::optional<std::string> encodeWithDest(const std::string& src);

    std::string statisticFilePath() const;
    // 0 when the file is missing.
    uint64_t statisticFileSize() const;

    // For tests: times postStatisticItem was asked, uploads sent, whether one is in flight, and
    // the records waiting (the file's lines, then those held during an upload).
    int postRequestCount() const { return postRequests_; }
    int uploadCount() const { return uploads_; }
    bool posting() const { return posting_; }
    std::vector<std::string> pendingLines() const;

    // Upload outcomes.
    void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
    void request(const std::shared_ptr<Mini_TTURLRequest>& request, const kit::Error& error) override;

    ~StatisticManager() override;

private:
    template <class>
    friend class kit::SharedInstance;
    StatisticManager() = default;

    void addRecord(StatisticRecord* record);
    bool canWriteStatisticData() const;
    void createStatisticFile();
    void processStatisticData(const std::string& line);
    void writeCache();
    void Timeout();
    void endUpload();

    std::shared_ptr<kit::Timer> iTimer;
    std::shared_ptr<Mini_TTURLRequest> iRequest;
    std::string cacheStr;
    bool posting_ = false;
    // How many leading bytes of the file the upload in flight carries.
    uint64_t sentBytes_ = 0;
    int postRequests_ = 0;
    int uploads_ = 0;
};
