#pragma once
// The recommended-song board of the home page: pages of twelve song tiles (cover, name, singer,
// download button) built from the home page's cache (NetHomePageCacheManager). A tap on a tile
// plays that page's twelve songs from the tapped one, as the list "推荐单曲" under the cache's list
// id; the download button queues the song through the application's download gate and is
// enabled only while the song may still be downloaded.
// Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "online/ImageTask.h"
#include "online/PagedBoard.h"

class BillBoardItemView;

// What a page of the board asks of the board.
class BillBoardViewDelegate {
public:
    virtual ~BillBoardViewDelegate() = default;
    virtual void onDownLoadBillBoardItem(const LvMediaInfoPtr& song) = 0;
    virtual void onTouchBillBoardItem(const std::vector<LvMediaInfoPtr>& songs, int index) = 0;
};

// One song tile: its cover arrives through its task, of which it is the listener.
class BillBoardItemView : public kit::Button, public ImageTaskDelegate {
public:
    static constexpr double kWidthLandscape = 310, kWidthPortrait = 333, kHeight = 81;

    explicit BillBoardItemView(const kit::Rect& frame);
    ~BillBoardItemView() override;

    void setLine1Text(const std::string& text) { line1Label_->setText(text); }
    void setLine2Text(const std::string& text) { line2Label_->setText(text); }
    // A nil picture also forgets that the cover came.
    void setImage(const std::shared_ptr<kit::ImageData>& picture);
    void setEnableDownload(bool enable) { dlButton_->setEnabled(enable); }
    // The download button calls `operation` with the tile while `target` lives.
    void setDownloadDelegate(std::weak_ptr<void> target, std::function<void(BillBoardItemView*)> operation);
    // The board never shows the high-quality mark.
    void setHQ(bool hq) { hqView_->setHidden(!hq); }
    void onDownloadButton();

    void imageRequestCallback(ImageTask* task, const std::shared_ptr<kit::ImageData>& image) override;
    void showCover(const std::shared_ptr<kit::ImageData>& picture) { imageRequestCallback(nullptr, picture); }

    const std::shared_ptr<ImageTask>& extraData() const { return extraData_; }
    void setExtraData(std::shared_ptr<ImageTask> task) { extraData_ = std::move(task); }
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }
    bool gotImage() const { return gotImage_; }
    kit::ImageView* imageView() const { return coverView_.get(); }
    kit::Label* line1Label() const { return line1Label_.get(); }
    kit::Label* line2Label() const { return line2Label_.get(); }
    kit::Button* dlButton() const { return dlButton_.get(); }

private:
    std::shared_ptr<kit::ImageView> coverView_;
    std::shared_ptr<kit::ImageView> hqView_;
    std::shared_ptr<kit::Label> line1Label_, line2Label_;
    std::shared_ptr<kit::Button> dlButton_;
    std::shared_ptr<ImageTask> extraData_;
    std::weak_ptr<void> dlDelegate_;
    std::function<void(BillBoardItemView*)> dlOperation_;
    int index_ = 0;
    bool gotImage_ = false;
};

// One page of twelve tiles: three columns of four rows in landscape, two of six in portrait.
class BillBoardView : public TilePage<BillBoardItemView> {
public:
    static constexpr int kTileCount = 12;
    static constexpr int kBackgroundTag = 100090;

    // The page with its twelve tiles in the landscape arrangement, heard by `delegate`.
    static std::shared_ptr<BillBoardView> create(const kit::Rect& frame, std::weak_ptr<BillBoardViewDelegate> delegate);

    // Binds up to twelve tasks to the tiles, in order.
    void addSongList(const std::vector<std::shared_ptr<ImageTask>>& tasks) { bindTasks(tasks); }
    void reLayout(int orientation) override;

    // A tile was tapped: the page's songs in tile order and the tile's index go to the delegate.
    void onTouchItemAction(BillBoardItemView* tile);
    // A tile's download button: its song goes to the delegate.
    void downloadMusic(BillBoardItemView* tile);

    std::shared_ptr<BillBoardViewDelegate> delegate() const { return delegate_.lock(); }

    explicit BillBoardView(const kit::Rect& frame) : TilePage(frame) {}

protected:
    // The names, and the download button as the download queue allows.
    void showTexts(BillBoardItemView& tile) override;

private:
    std::weak_ptr<BillBoardViewDelegate> delegate_;
    int _orientation = 0;
};

class BillboardPage : public PagedBoard, public BillBoardViewDelegate {
public:
    static constexpr int32_t kListType = 6;
    static constexpr const char* kListTitle = "推荐单曲";

    static std::shared_ptr<BillboardPage> create() { return std::shared_ptr<BillboardPage>(new BillboardPage()); }

    // The page's songs play from the tapped one.
    void onTouchBillBoardItem(const std::vector<LvMediaInfoPtr>& songs, int index) override;
    // The song, stamped with the cache's list id, goes to the download gate.
    void onDownLoadBillBoardItem(const LvMediaInfoPtr& song) override;

protected:
    int cachedCount() const override;
    std::shared_ptr<BoardPageView> makePage(int index, const kit::Rect& frame) override;

private:
    BillboardPage();
};
