#pragma once
// The online tab's first page, "新歌推荐": the advert carousel over the board of recommended songs.
// It asks for the adverts (facade message 5) and for 73 recommended songs (message 47), turns the
// adverts into the carousel's advert tasks and the songs into cover tasks kept in the
// process-wide NetHomePageCacheManager, so that with six full board pages cached only the adverts
// are asked for again. Failed song requests show a toast and leave the board as it was.
// Main thread only: the delayed request and the answers run on the main run loop.
#include <memory>

#include "kit/core/NotificationCenter.h"
#include "online/BillboardPage.h"
#include "online/CarouselBoardPage.h"

class HomePageViewController : public CarouselBoardPage {
public:
    static constexpr int32_t kADMessage = 5;
    static constexpr int32_t kRecommendMessage = 47;
    // Songs asked for: 0 to 72, one more than six board pages hold.
    static constexpr int32_t kLastSong = 72;
    // With more cached songs than this the songs are not asked for again.
    static constexpr int kEnoughSongs = 71;

    HomePageViewController();

    // The adverts, then the songs, neither forced.
    void requestListData() override;
    // The adverts: a new list when none has a picture address (or forced), else only the missing
    // pictures. Nothing while songs are awaited (unless forced) or in the region state.
    void resquestADPicUrl(bool force);
    // The songs, unless they are awaited (and not forced), the region state holds, or (unforced)
    // enough are cached, when the board is only rebuilt from the cache.
    void requestRecommendBill(bool force);
    void homePageADPicUrl(const kit::Notification& n);
    void responseHPRecommend(const kit::Notification& n);
    // The download queue changed: every download button is evaluated again.
    void handleDownloadItem();

    BillboardPage& billboardPage() const { return *billboardPage_; }

protected:
    void refreshAll() override;
    void stopCoverRequests() override;
    void observeReplies() override;

private:
    std::shared_ptr<BillboardPage> billboardPage_;
    std::vector<kit::Observation> observations_;
};
