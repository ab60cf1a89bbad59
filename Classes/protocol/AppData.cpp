#include "protocol/AppData.h"

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "LvUtils/LvUtil.h"
#include "player/LvPlayEngine.h"
#include "protocol/CSessionMgr.h"
#include "protocol/ReachabilityManager.h"
#include "protocol/StatisticManager.h"

namespace {
AppData* gShared = nullptr;

std::string nowMilliseconds() { return LvUtil::millisecond(static_cast<double>(kit::Clock::wallNow()) / 1000.0); }
}  // namespace

AppData& AppData::getInstance() {
    if (!gShared) gShared = new AppData();
    return *gShared;
}

void AppData::resetForTesting() {
    delete gShared;
    gShared = nullptr;
}

void AppData::startCheckLog() {
    // Buffering and other passes through the playing state keep the open record.
    if (musicInfoItem_) return;
    auto engine = LvPlayEngine::sharePlayEngine();
    LvMediaInfoPtr song = engine->getPlayItem();
    musicTimeSeconds_ = 0;
    auto item = std::make_shared<StatisticItem>();
    musicInfoItem_ = item;
    item->setUID(CSessionMgr::SharedInstance().GetUserID());
    item->setVersion(std::string("171"));
    item->setSongFolder(engine->getListFolderID());
    if (song) item->setSongID(song->musicId());
    item->setStartTime(nowMilliseconds());
    item->setEndTime(std::string("0"));
    // The network kind as the application reports it: 1 Wi-Fi, 2 mobile network.
    const int32_t status = ReachabilityManager::sharedInstance().networkStatus();
    item->setNetEnvir(std::string(status == 2 ? "g" : status == 1 ? "w" : ""));
    kit::log::info("listening record starts at %s", item->startTime()->c_str());
}

void AppData::stopCheckLog() {
    if (musicTimeSeconds_ > 6.0 && musicInfoItem_) {
        musicInfoItem_->setEndTime(nowMilliseconds());
        kit::log::info("listening record ends at %s", musicInfoItem_->endTime()->c_str());
        StatisticManager::shareStatisticManager().addStatisticItem(musicInfoItem_);
    }
    musicInfoItem_ = nullptr;
    musicTimeSeconds_ = 0;
}

void AppData::updateBeat() {
    musicTimeSeconds_ += 0.5;
    kit::NotificationCenter::defaultCenter().post(kHeartBeatChangedNotification);
}
