// The application delegate's download entry: who may download (the gate), the membership page
// for those who may not, and building and queueing a song's download.
#include "LvSetup/SetupHelper.h"
#include "account/UserManager.h"
#include "kit/core/Timer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "library/DownloadChoosingViewController.h"
#include "player/AlbumManager.h"
#include "player/DownloadTask.h"
#include "player/LrcManager.h"
#include "player/MusicDownloadManager.h"
#include "protocol/ProtocolSettings.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/RootViewController.h"
#include "shell/ToastView.h"
#include "shell/WebPageVC.h"

// Entry for a download request. It passes when everyone may download or somebody is logged in;
// otherwise the song travels inside the login request as a std::any, so the request still knows
// which song was wanted. The result is true on both paths, so it doesn't tell the caller whether a
// download was queued.
bool LirvoPadAppDelegate::downloadSong(const LvMediaInfoPtr& song) {
    if (SetupHelper::getCanEveryoneDownload() || UserManager::shareUserManager().isLogin())
        checkAndDownloadSong(song);
    else
        UserManager::shareUserManager().startLoing(std::any(song), 3);
    return true;
}

// Second gate, after the login check in downloadSong: the open-to-everyone setting or a vipflag of
// exactly 1 lets the song through. A user without that flag, or no user at all, gets the
// membership page instead. Quality 0 and no key make doDownloadSong take the standard address.
void LirvoPadAppDelegate::checkAndDownloadSong(const std::shared_ptr<LvMediaInfo>& song) {
    if (!song) return;
    auto user = UserManager::shareUserManager().getLoginUser();
    if (SetupHelper::getCanEveryoneDownload() || (user && user->vipflag() == 1)) {
        doDownloadSong(song, 0, std::nullopt, -1);
        return;
    }
    if (auto app = shareInstance()) app->showWebPage(vipDownloadPageAddress());
}

void LirvoPadAppDelegate::showDownloadChooing(const LvMediaInfoPtr& song) {
    if (!iRootViewController_ || iRootViewController_->viewControllers().empty()) return;
    auto chooser = std::make_shared<DownloadChoosingViewController>();
    chooser->setDownloadingObj(song);
    presentSmallFormSheet(chooser, DownloadChoosingViewController::kWidth, DownloadChoosingViewController::kHeight);
}

std::string LirvoPadAppDelegate::vipDownloadPageAddress() {
    return "http://" + ProtocolSettings::host(ProtocolSettings::Host::Web) + "/i/vip_download.html";
}

void LirvoPadAppDelegate::showWebPage(const std::string& address) {
    auto page = WebPageVC::create();
    page->setPageUrl(address);
    auto webPageNC = std::make_shared<WebPageNC>();
    webPageNC->setRootViewController(page);
    webPageNC->setNavigationBarHidden(true);
    // The callback holds the delegate weakly and checks it again when it runs, but holds the page
    // strongly, because after this method returns nothing else here keeps the page for the half
    // second.
    std::weak_ptr<LirvoPadAppDelegate> weak = shared_from_this();
    // The presentation happens even when the screen changed meanwhile.
    kit::performAfter(shared_from_this(), 0.5, [weak, webPageNC] {
        if (auto me = weak.lock()) me->delayshowWebPage(webPageNC);
    });
}

void LirvoPadAppDelegate::delayshowWebPage(const std::shared_ptr<kit::ViewController>& webPageNC) {
    if (!webPageNC) return;
    // Presenting comes first because the container searched below is the view's superview, which
    // is null until the view has been placed in one.
    presentSmallFormSheet(webPageNC, 360, 510);
    auto view = webPageNC->view();
    view->setOpaque(false);
    // The page draws its own frame: the sheet's pictures stay hidden.
    if (kit::View* container = view->superview())
        for (const auto& v : container->subviews())
            if (dynamic_cast<kit::ImageView*>(v.get())) v->setHidden(true);
}

// Copies the song into a new task, queues it, and only then asks for lyrics and cover. A null song
// or a refused task also ends in true, so the result is no sign of success.
bool LirvoPadAppDelegate::doDownloadSong(const LvMediaInfoPtr& song, int32_t qualityType,
                                         const std::optional<std::string>& tokenKey, int32_t /*left*/) {
    if (!song) return true;
    auto task = std::make_shared<DownloadTask>();
    task->setDlId(song->musicId());
    task->setName(song->songName());
    task->setSinger(song->singerName());
    task->setAlbum(song->albumName());
    task->setDuration(static_cast<int32_t>(song->duration()));
    task->setType(".mp3");
    task->setNetMediaAction(song->netMediaAction());
    task->setQualityType(qualityType);
    task->setQrcUrl(song->qrcUrl());
    task->setLrcUrl(song->lrcUrl());
    // The key opens the high-quality file; the standard address stays when the song has none.
    const bool high = qualityType > 0 && tokenKey && !song->hqUrl1().empty();
    task->setUrl(high ? song->hqUrl1() : song->url());
    if (qualityType > 0) task->setTokenKey(tokenKey);
    task->setDirID(song->dirID());
    // With downloads open to everyone there may be no user; the task then keeps its own initial
    // account values.
    if (auto user = UserManager::shareUserManager().getLoginUser()) {
        task->setKivonum(user->kivoNum());
        task->setVipflag(user->vipflag());
    }
    // Any result other than 0 means the task was not taken, so lyrics, cover and the "queued"
    // toast are all skipped.
    if (MusicDownloadManager::getInstanceShared()->add2DownloadTaskQueue(task) != 0) return true;
    LrcManager::sharedInstance()->forceRequestLrc(song);
    AlbumManager::shareAlbumManager()->forceRequestImage(song);
    ToastView::popToastWithImage(kit::Image::named("tips_suc_bg.png"), std::string("已加入下载队列。"),
                                 kit::Rect{126, 0, 160, 90});
    return true;
}
