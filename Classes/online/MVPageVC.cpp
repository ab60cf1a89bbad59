/*
 * Asks for the music-video home page and splits the reply between the advert carousel and the
 * video board. resquestADPicUrl sends the request and raises isRequestListData_; the answer comes
 * back as a notification to mvHomePageADPicUrl, which lowers it, so observeReplies has to run
 * before a request is sent. Adverts go straight to homeImagePage_, while videos pass through the
 * shared MVPageCacheManager before mvboardPage_ is refreshed.
 */
#include "online/MVPageVC.h"

#include "Utils/Parser/CCmdMVList.h"
#include "account/UserManager.h"
#include "online/MVPageCacheManager.h"
#include "protocol/CActionMV.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/ToastView.h"

using namespace kit;

namespace {
constexpr const char* kNoListText = "没有列表数据，请稍候重试。";
}  // namespace

// mvboardPage_ is a typed second pointer to the board the base already holds in board_, not
// another board.
MVPageVC::MVPageVC()
    : CarouselBoardPage(MVboardPage::create(), 508, 766), mvboardPage_(std::static_pointer_cast<MVboardPage>(board_)) {}

void MVPageVC::observeReplies() {
    // A repeated call keeps the existing registration, so one reply is not handled twice.
    if (observation_.active()) return;
    std::weak_ptr<MVPageVC> weak = std::static_pointer_cast<MVPageVC>(selfPtr());
    observation_ = NotificationCenter::defaultCenter().addObserver(kMVHomePageNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->mvHomePageADPicUrl(n);
    });
}

void MVPageVC::stopCoverRequests() { MVPageCacheManager::shareInstance()->stopCacheListRequest(); }

void MVPageVC::onForbiddenIP() {
    if (_scrollView) _scrollView->setHidden(true);
    if (_refreshHeaderView) _refreshHeaderView->setHidden(true);
    if (iForbiddenIPView_) iForbiddenIPView_->setHidden(false);
}

void MVPageVC::resquestADPicUrl(bool force) {
    // Force overrides a request under way, but not the region state.
    if ((isRequestListData_ && !force) || inRegionState()) return;
    if (!force && homeImagePage_->hasReallyADTask()) {
        homeImagePage_->requestNoADTaskList();
        return;
    }
    homeImagePage_->clearADList();
    // Raised before sending, so an answer delivered within the call can still lower it.
    isRequestListData_ = true;
    FacadeMVRequest record;
    record.account = UserManager::shareUserManager().getKivoNum();
    record.requestType = CActionMV::kHomePage;
    FacadeRequest request = record;
    // selfPtr() marks the request as this page's own; isForDelegate checks for it in the answer.
    LvFacade::sendMessage(CActionMV::kMessage, selfPtr(), &request);
}

void MVPageVC::mvHomePageADPicUrl(const Notification& n) {
    // Any answer ends a pull and the wait, the carousel's list pages included.
    finishLoadViewData();
    isRequestListData_ = false;
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !answer->isForDelegate(selfPtr())) return;
    const auto list = answer->objectAs<CCmdMVList>();
    if (!list) return;
    switch (answer->actionCmdId()) {
        // An answer carrying the request's own message number is a success; the other cases are
        // failures that end here with a toast or silently.
        case CActionMV::kMessage: break;
        case kResultTimeout: ToastView::popToastWithText(std::string("请求超时。")); return;
        case kResultNoSession:
        case kResultNetError: ToastView::popToastWithText(std::string("连接错误，请检查网络。")); return;
        case kResultEmpty: ToastView::popToastWithText(std::string(kNoListText)); return;
        default: return;
    }
    if (list->requestType() != CActionMV::kHomePage) return;
    std::vector<ADTaskPtr> adverts;
    for (const auto& item : list->mvADArray()) {
        auto ad = ADTask::create();
        ad->setIGT(item->gt());
        ad->setIGL(item->gl().value_or(""));
        ad->setType(item->type());
        ad->setAction(item->act());
        ad->setMvItem(item);
        ad->setImageURL(item->href2().value_or(""));
        // A link advert carries its address as its fourth; without it a tap on it would do nothing.
        ad->setLinkURL(item->href4().value_or(""));
        ad->setICid(item->cid());
        ad->setIInfo(item->info1().value_or(""));
        ad->setIDir(item->dir().value_or(""));
        ad->setImage(Image::named("net_home_image_default.png"));
        ad->setBReady(true);
        adverts.push_back(ad);
    }
    if (!adverts.empty()) homeImagePage_->setADTaskList(adverts);
    auto cache = MVPageCacheManager::shareInstance();
    // The cache is shared and addImageTask adds to it, so the previous reply's videos must go
    // first.
    cache->clear();
    if (list->mvItemArray().empty()) {
        ToastView::popToastWithText(std::string(kNoListText));
        return;
    }
    for (const auto& item : list->mvItemArray()) {
        auto task = ImageMVTask::create();
        task->setObjectData(item);
        cache->addImageTask(task);
    }
    // Comes last, when the cache holds the whole reply.
    mvboardPage_->refreshBillBoardPage(true);
}
