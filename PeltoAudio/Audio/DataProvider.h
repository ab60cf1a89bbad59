#pragma once
// The voice client's small asynchronous request queue (at most five exchanges at once on the
// kit's HTTP client) and the search-history list beside it. Its one user is the upload of the
// voice interaction log.
//
// Threads: requests are made, cancelled and answered on the main thread (the provider's maps are
// touched only there); each operation runs its exchange on a queue thread's own run loop and
// posts its result record to the main run loop.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/core/OperationQueue.h"

struct PostPackage {
    std::string postBody;
    std::string postMethod;
    std::vector<std::pair<std::string, std::string>> postHead;
};

inline constexpr const char* kPeltoClientErrorDomain = "PeltoClientErrorDomain";

struct DataError {
    std::string domain;
    int code = 0;
    nlohmann::json userInfo;  // the result record ("reqId", "reqStat", "reqResult")
};

using SuccessBlock = std::function<void(const std::string& data)>;
using FailureBlock = std::function<void(const DataError& error)>;

struct DataRequest {
    long requestId = 0;
    std::string url;
    std::string group;
    SuccessBlock sBlock;
    FailureBlock fBlock;
};

// The search history, newest first, at most 100 entries; saved on commit.
class HistoryList {
public:
    explicit HistoryList(std::string path);
    bool addItem(const std::string& item);
    void commit();
    // Fills `out` (emptied first) in list order with the entries holding `key` (all for an
    // empty key), at most `count`.
    void getList(std::vector<std::string>* out, const std::string& key, int count) const;
    void clearAll();
    void loadHistoryList();
    void saveHistoryList(const std::vector<std::string>& items);
    const std::vector<std::string>& items() const { return historyArr; }

private:
    std::vector<std::string> historyArr;
    std::string pathHistory;
};

class DataProvider {
public:
    static DataProvider& sharedDataProvider();
    // Drops the shared provider (its queue waits for running exchanges). For tests.
    static void resetForTesting();

    long requestUrl(const std::string& url, SuccessBlock success, FailureBlock failure, const std::string& group = "default",
                    int priority = 0, std::optional<PostPackage> package = std::nullopt);
    void cancelRequest(long requestId);
    void cancelRequestGroup(const std::string& group);
    HistoryList& hisList();

    // The result record of an operation (main thread).
    void handleResults(const nlohmann::json& record, const std::string& result);

    size_t recycledCount() const { return _recycleRequests.size(); }

private:
    DataProvider();
    void recycle(long requestId);

    std::unique_ptr<kit::OperationQueue> _operationQueue;
    std::map<long, std::shared_ptr<DataRequest>> _sentRequests;
    std::deque<std::shared_ptr<DataRequest>> _recycleRequests;
    std::map<long, std::shared_ptr<kit::Operation>> operations_;
    std::unique_ptr<HistoryList> _hisList;
};
