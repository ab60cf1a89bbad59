#pragma once
// The upper part of the full-screen player: the playing song's cover in its frame with a mirrored
// reflection fading out below it (and the high-quality mark), the song, singer and album names,
// the download and dedication buttons, the scrolling lyric and the lyric chooser. It asks the
// cover and lyric managers for the playing song and drops their answers for any other song.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"
#include "player/AlbumManager.h"
#include "player/LrcManager.h"
#include "playerui/LyricListView.h"
#include "playerui/LyricViewNew.h"

class FullMainViewController : public kit::ViewController,
                               public LyricListViewDelegate,
                               public AlbumDelegate,
                               public LrcDelegate {
public:
    static constexpr int kButtonPanelTag = 100170;
    // Of the album picture's height, the part the reflection shows.
    static constexpr double kReflectionFraction = 0.55;
    static constexpr double kReflectionAlpha = 0.3;
    // Where the composed high-quality mark's lower-left corner sits, bottom-up in the picture.
    static constexpr double kComposedMarkX = 135;
    static constexpr int kLyricChoices = 3;

    FullMainViewController() = default;
    ~FullMainViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return 30; }
    // Lays out when no layout was made yet or the orientation class changes.
    void reLayout(int orientation, double duration);

    // The playing song's cover; nothing while no player has been set up.
    void requestAlbum();
    // The playing song's lyric, remembering the song asked for.
    void requestLyric();
    void requestLyricByCacheID(const std::string& cacheId);
    // A search by the user's words; nothing while no player has been set up.
    void requestLyricByUser(const std::string& song, const std::string& singer);
    void setLyricViewState();

    void handleAlbumState(int32_t) override {}
    void handleResut(int32_t state, const std::optional<std::string>& musicId,
                     const std::shared_ptr<kit::ImageData>& album) override;
    void handleLrcState(int32_t state, const std::optional<std::string>& musicId) override;
    void handleResut(int32_t state, const std::optional<std::string>& musicId, const LyricLineList* lyric,
                     int32_t offset) override;
    void handleResut(int32_t state, const std::optional<std::string>& musicId,
                     const LyricCandidateList* lyricList) override;
    bool cancelBtnPressedInLyricListView(LyricListView& view) override;
    bool useBtnPressedInLyricListView(LyricListView& view) override;

    void onDownloadPressed(kit::Button*);
    void onOrderSongPressed(kit::Button*);
    // Download and dedication follow the playing song: download needs an online song the
    // download manager takes and the song's rights; dedication needs the rights.
    void updateBtnsState();
    void handleDownloadItem();
    // A new song: the mark, its lyric, cover and buttons, and its names.
    void handle_SP_PlaybackStateChanged();
    void setMusicInfoLabel();
    // The lowest h points of the view's picture turned upside down, opaque at the top and fading
    // out downwards, as wide as the view; nullptr for h 0.
    static kit::ImagePtr reflectedImage(kit::ImageView& view, int h);
    // The cover with the high-quality mark drawn at its lower right, in the view's frame size.
    static kit::ImagePtr composeWithMark(const kit::Image& cover, kit::Size size);
    void registNotification();
    void removeNotification();

    LyricViewNew* iLyricView() const { return iLyricView_.get(); }
    LyricListView* iListView() const { return iListView_.get(); }
    kit::ImageView* iAlbumFrame() const { return iAlbumFrame_.get(); }
    kit::ImageView* iAlbumImage() const { return iAlbumImage_.get(); }
    kit::ImageView* hqImageView() const { return hqImageView_.get(); }
    kit::ImageView* iRefelectionImage() const { return iRefelectionImage_.get(); }
    kit::Label* iSongName() const { return iSongName_.get(); }
    kit::Label* iSingerName() const { return iSingerName_.get(); }
    kit::Label* iAlbumName() const { return iAlbumName_.get(); }
    kit::Button* downloadBtn() const { return downloadBtn_.get(); }
    kit::Button* orderSongBtn() const { return orderSongBtn_.get(); }
    LvMediaInfoPtr iCurrentItem() const { return iCurrentItem_.lock(); }

private:
    std::shared_ptr<FullMainViewController> me() {
        return std::static_pointer_cast<FullMainViewController>(selfPtr());
    }
    // Whether a manager's answer is for another song than the one playing.
    static bool forAnotherSong(const std::optional<std::string>& musicId);
    // The lyric view's tick holds it: stopped before the view goes.
    void dropLyricView();

    std::shared_ptr<LyricViewNew> iLyricView_;
    std::shared_ptr<kit::ImageView> iAlbumFrame_, iAlbumImage_, hqImageView_, iRefelectionImage_;
    std::shared_ptr<kit::Label> iSongName_, iSingerName_, iAlbumName_;
    std::shared_ptr<LyricListView> iListView_;
    // Compared by identity with the engine's song only; a song freed meanwhile is never it.
    std::weak_ptr<LvMediaInfo> iCurrentItem_;
    kit::ButtonPtr downloadBtn_, orderSongBtn_;
    int orientation_ = 0;
    std::vector<kit::Observation> observations_;
    bool registeredWithManagers_ = false;
};
