#pragma once
// The music-video board of the music-video page: pages of six video tiles (cover, play mark,
// name, singer) built from the page's cache (MVPageCacheManager). A tap on a tile plays its
// video through the application delegate; a video without a stream address ignores taps.
// Main thread only.
#include <memory>
#include <vector>

#include "Utils/Parser/MVItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "online/ImageMVTask.h"
#include "online/PagedBoard.h"

class MVBoardViewDelegate {
public:
    virtual ~MVBoardViewDelegate() = default;
    virtual void onTouchBillBoardItem(const std::vector<std::shared_ptr<MVItem>>& items, int index) = 0;
};

// One video tile: its cover arrives through its task, of which it is the listener.
class MVBoardItemView : public kit::Button, public ImageMVTaskDelegate {
public:
    explicit MVBoardItemView(const kit::Rect& frame);
    ~MVBoardItemView() override;

    // A nil picture also forgets that the cover came.
    void setImage(const std::shared_ptr<kit::ImageData>& picture);
    void setLine1Text(const std::string& text) { line1Label_->setText(text); }
    void setLine2Text(const std::string& text) { line2Label_->setText(text); }
    void reLayout(int orientation);

    void imageMVRequestCallback(ImageMVTask* task, const std::shared_ptr<kit::ImageData>& image) override;
    void showCover(const std::shared_ptr<kit::ImageData>& picture) { imageMVRequestCallback(nullptr, picture); }

    const std::shared_ptr<ImageMVTask>& extraData() const { return extraData_; }
    void setExtraData(std::shared_ptr<ImageMVTask> task) { extraData_ = std::move(task); }
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }
    bool gotImage() const { return gotImage_; }
    kit::ImageView* imageView() const { return imageView_.get(); }
    kit::Label* line1Label() const { return line1Label_.get(); }
    kit::Label* line2Label() const { return line2Label_.get(); }

private:
    std::shared_ptr<kit::ImageView> bgView_;
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::View> maskView_;
    std::shared_ptr<kit::ImageView> playView_;
    std::shared_ptr<kit::Label> line1Label_, line2Label_;
    std::shared_ptr<ImageMVTask> extraData_;
    int index_ = 0;
    bool gotImage_ = false;
};

// One page of six tiles: three columns of two rows in landscape, two of three in portrait, with
// light separator lines between them.
class MVBoardView : public TilePage<MVBoardItemView> {
public:
    static constexpr int kTileCount = 6;

    static std::shared_ptr<MVBoardView> create(const kit::Rect& frame, std::weak_ptr<MVBoardViewDelegate> delegate);

    // Binds up to six tasks to the tiles, in order.
    void addMVList(const std::vector<std::shared_ptr<ImageMVTask>>& tasks) { bindTasks(tasks); }
    void reLayout(int orientation) override;

    // A tile was tapped: the page's videos in tile order and the tile's index go to the delegate.
    void onTouchItemAction(MVBoardItemView* tile);

    explicit MVBoardView(const kit::Rect& frame) : TilePage(frame) {}

protected:
    // The video's name and singer.
    void showTexts(MVBoardItemView& tile) override;

private:
    // The separators for the orientation: one-point lines, a dark one with a light one beside it.
    void placeSeparators(bool portrait);

    std::vector<kit::ViewPtr> separators_;
    std::weak_ptr<MVBoardViewDelegate> delegate_;
    int _orientation = 0;
};

class MVboardPage : public PagedBoard, public MVBoardViewDelegate {
public:
    static std::shared_ptr<MVboardPage> create() { return std::shared_ptr<MVboardPage>(new MVboardPage()); }

    // The tapped video plays when it has a stream address.
    void onTouchBillBoardItem(const std::vector<std::shared_ptr<MVItem>>& items, int index) override;

protected:
    int cachedCount() const override;
    std::shared_ptr<BoardPageView> makePage(int index, const kit::Rect& frame) override;

private:
    MVboardPage();
};
