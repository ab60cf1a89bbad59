// The application delegate's one entry for building and queueing a song's download.
#include "account/UserManager.h"
#include "kit/ui/Image.h"
#include "player/AlbumManager.h"
#include "player/DownloadTask.h"
#include "player/LrcManager.h"
#include "player/MusicDownloadManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/ToastView.h"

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
    if (auto user = UserManager::shareUserManager().getLoginUser()) {
        task->setKivonum(user->kivoNum());
        task->setVipflag(user->vipflag());
    }
    if (MusicDownloadManager::getInstanceShared()->add2DownloadTaskQueue(task) != 0) return true;
    LrcManager::sharedInstance()->forceRequestLrc(song);
    AlbumManager::shareAlbumManager()->forceRequestImage(song);
    ToastView::popToastWithImage(kit::Image::named("tips_suc_bg.png"), std::string("已加入下载队列。"),
                                 kit::Rect{126, 0, 160, 90});
    return true;
}
