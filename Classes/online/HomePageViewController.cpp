/*
 * Feeds the page from two independent facade requests, one for adverts and one for songs, whose
 * answers come back as notifications. Advert answers go straight to the carousel, while songs are
 * first stored in the shared NetHomePageCacheManager and the board is then told to refresh. One
 * flag, isRequestListData_, is raised by the song request and holds back further unforced requests
 * of both kinds. Both answer handlers lower it before they check whom the answer is for.
 */
#include "online/HomePageViewController.h"

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "online/NetHomePageCacheManager.h"
#include "player/MusicDownloadManager.h"
#include "protocol/CNetMusicPage.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {
constexpr const char* kRecommendNotification = "HP_RecommendNotification";
// The home-page entry kind that holds the adverts.
constexpr int32_t kAdvertGroupKind = 16;
}  // namespace

// The base is built before billboardPage_, so board_ already holds the page made here; the static
// cast is valid only while the base keeps its first argument there.
HomePageViewController::HomePageViewController()
    : CarouselBoardPage(BillboardPage::create(), 580, 766),
      billboardPage_(std::static_pointer_cast<BillboardPage>(board_)) {}

void HomePageViewController::observeReplies() {
    // A second call would register the handlers twice and process each answer twice.
    if (!observations_.empty()) return;
    std::weak_ptr<HomePageViewController> weak = std::static_pointer_cast<HomePageViewController>(selfPtr());
    auto& center = NotificationCenter::defaultCenter();
    observations_.push_back(center.addObserver(kNetMusicNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->homePageADPicUrl(n);
    }));
    observations_.push_back(center.addObserver(kRecommendNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->responseHPRecommend(n);
    }));
    for (const char* name : {kDlTaskAdd, kDlTaskRomve})
        observations_.push_back(center.addObserver(name, [weak](const Notification&) {
            if (auto me = weak.lock()) me->handleDownloadItem();
        }));
}

void HomePageViewController::stopCoverRequests() { NetHomePageCacheManager::shareInstance()->stopCacheListRequest(); }

// ---- Requests ----

void HomePageViewController::requestListData() {
    // The adverts must go first: requestRecommendBill may raise isRequestListData_, and an
    // unforced advert request made after that returns at once.
    resquestADPicUrl(false);
    requestRecommendBill(false);
}

void HomePageViewController::refreshAll() {
    resquestADPicUrl(true);
    requestRecommendBill(true);
}

void HomePageViewController::resquestADPicUrl(bool force) {
    if ((isRequestListData_ && !force) || inRegionState()) return;
    if (force || !homeImagePage_->hasReallyADTask()) {
        homeImagePage_->clearADList();
        LvFacade::sendMessage(kADMessage, selfPtr(), nullptr);
        return;
    }
    homeImagePage_->requestNoADTaskList();
}

void HomePageViewController::requestRecommendBill(bool force) {
    if ((isRequestListData_ && !force) || inRegionState()) return;
    auto cache = NetHomePageCacheManager::shareInstance();
    // With kEnoughSongs at 71, a cache of 72 songs is enough, while one of 71 leads to a new
    // request.
    if (!force && cache->getCacheListSize() > kEnoughSongs) {
        billboardPage_->refreshBillBoardPage(false);
        return;
    }
    isRequestListData_ = true;
    cache->clear();
    FacadeListRequest record;
    record.startIndex = 0;
    record.endIndex = kLastSong;
    FacadeRequest request = record;
    LvFacade::sendMessage(kRecommendMessage, selfPtr(), &request);
}

// ---- Answers ----

void HomePageViewController::homePageADPicUrl(const Notification& n) {
    // Any answer ends a pull and the wait for songs, whoever asked.
    finishLoadViewData();
    isRequestListData_ = false;
    auto answer = n.objectAs<MsgResponseData>();
    // The request named selfPtr() as its delegate, which is how this page tells its own answers
    // from others on the same notification.
    if (!answer || !answer->isForDelegate(selfPtr())) return;
    const auto* page = answer->dataAs<CCmdMusicPage>();
    if (!page) return;
    std::vector<ADTaskPtr> adverts;
    for (const auto& entry : page->items()) {
        // One such entry can hold several adverts: two entries with three and two options give
        // five tasks, in the order of the answer.
        if (entry->kind() != kAdvertGroupKind) continue;
        for (const auto& option : entry->subEntries()) {
            auto ad = ADTask::create();
            ad->setAction(option.act);
            ad->setIGT(option.gt);
            ad->setIGL(option.glText.value_or(""));
            ad->setImageURL(option.href2Text.value_or(""));
            ad->setLinkURL(option.href4Text.value_or(""));
            ad->setICid(option.cid);
            ad->setIInfo(option.info1Text.value_or(""));
            ad->setIDir(option.dirText.value_or(""));
            ad->setImage(Image::named("net_home_image_default.png"));
            ad->setBReady(true);
            adverts.push_back(ad);
        }
    }
    // An answer without adverts leaves the carousel's list untouched instead of handing it an
    // empty one.
    if (!adverts.empty()) homeImagePage_->setADTaskList(adverts);
}

void HomePageViewController::responseHPRecommend(const Notification& n) {
    isRequestListData_ = false;
    finishLoadViewData();
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr()) || !answer->pData()) return;
    switch (answer->actionCmdId()) {
        // A successful answer carries the request's own message number; every other code returns
        // here, before the board is refreshed.
        case kRecommendMessage: break;
        case kResultEmpty: ToastView::popToastWithText(std::string("没有列表数据，请稍候重试。")); return;
        case kResultTimeout: ToastView::popToastWithText(std::string("请求超时。")); return;
        case kResultNoSession:
        case kResultNetError: ToastView::popToastWithText(std::string("连接错误，请检查网络。")); return;
        default: return;
    }
    const auto* holder = answer->dataAs<CCmdNormalList>();
    auto cache = NetHomePageCacheManager::shareInstance();
    // The songs replace the cache rather than extend it, and the board is refreshed after the loop
    // because it is rebuilt from the cache.
    cache->clear();
    for (const auto& song : LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder).value_or(std::vector<LvMediaInfoPtr>{})) {
        auto task = ImageTask::create();
        task->setObjectData(song);
        cache->addImageTask(task);
    }
    cache->setDirid(holder ? holder->dir().value_or("") : "");
    billboardPage_->refreshBillBoardPage(true);
}

void HomePageViewController::handleDownloadItem() { billboardPage_->refreshBillBoardPage(false); }
