#pragma once
// The online tab's music-video page, "MV": the advert carousel over the music-video board, both
// filled by one request (facade message 92, the music-video home). Its adverts become the
// carousel's advert tasks, its videos cover tasks kept in the process-wide MVPageCacheManager.
// While the carousel holds adverts with pictures, an appearance asks for nothing new.
// Main thread only: the delayed request and the answers run on the main run loop.
#include <memory>

#include "kit/core/NotificationCenter.h"
#include "online/CarouselBoardPage.h"
#include "online/MVboardPage.h"

class MVPageVC : public CarouselBoardPage {
public:
    MVPageVC();

    void requestListData() override { resquestADPicUrl(false); }
    // Asks for the music-video home unless it is awaited (and not forced), the region state
    // holds, or (unforced) the carousel holds adverts with pictures, whose missing pictures are
    // then asked for again.
    void resquestADPicUrl(bool force);
    void mvHomePageADPicUrl(const kit::Notification& n);
    // Hides the page's content and shows its own region notice (the tab shows its own instead, so
    // nothing calls it).
    void onForbiddenIP();

    MVboardPage& mvboardPage() const { return *mvboardPage_; }

protected:
    void refreshAll() override { resquestADPicUrl(true); }
    void stopCoverRequests() override;
    void observeReplies() override;

private:
    std::shared_ptr<MVboardPage> mvboardPage_;
    kit::Observation observation_;
};
