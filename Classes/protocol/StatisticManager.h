#pragma once
// Turns statistics records into lines for the record file and its upload.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/StatisticItems.h"

class StatisticManager {
public:
    static StatisticManager& shareStatisticManager();
    static void resetForTesting();

    void addStatisticItem(const std::shared_ptr<StatisticItem>& item);
    void addPlayErrorStatisticItem(const std::shared_ptr<PlayErrorStatisticItem>& item);
    // Uploads the pending records now, when uploading is allowed.
    void postStatisticItem();
    // Times postStatisticItem was asked. For tests.
    int postRequestCount() const { return postRequests_; }

    // Lines taken in and not yet written to the record file.
    std::vector<std::string> pendingLines();

private:
    void processStatisticData(const std::string& line);

    std::mutex mutex_;
    std::vector<std::string> pending_;
    int postRequests_ = 0;
};
