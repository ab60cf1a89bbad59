#include "protocol/StatisticManager.h"

namespace {
StatisticManager* gShared = nullptr;
}

StatisticManager& StatisticManager::shareStatisticManager() {
    if (!gShared) gShared = new StatisticManager();
    return *gShared;
}

void StatisticManager::resetForTesting() {
    delete gShared;
    gShared = nullptr;
}

void StatisticManager::addStatisticItem(const std::shared_ptr<StatisticItem>& item) {
    if (item) processStatisticData(item->packageItem());
}

void StatisticManager::addPlayErrorStatisticItem(const std::shared_ptr<PlayErrorStatisticItem>& item) {
    if (item) processStatisticData(item->packageItem());
}

void StatisticManager::processStatisticData(const std::string& line) {
    std::lock_guard lock(mutex_);
    pending_.push_back(line);
}

std::vector<std::string> StatisticManager::pendingLines() {
    std::lock_guard lock(mutex_);
    return pending_;
}

void StatisticManager::postStatisticItem() {
    // The record file and its upload come with the statistics upload; until then the pending
    // lines stay where they are.
    ++postRequests_;
}
