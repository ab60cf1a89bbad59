/*
 * Splits a table row in two: PlayListCell is the reusable cell that callers talk to, and
 * PlayListCellView holds the song's data and paints it. Calls on the cell such as setMusicName,
 * setIconView and setPELTO go straight to the view, which the cell's constructor creates. The cell
 * keeps the extra data and handles the backgrounds itself. The fields hold their values until a
 * setter is called again, so a reused cell needs everything set that its new row shows.
 */
#pragma once
// A row of the current-list pop-up: a drawn view of fixed width (354) with the song name, the
// search-service mark, the singer, the duration and the playing mark. It answers no touches.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/TableView.h"

class PlayListCellView : public kit::View {
public:
    // The touch flag is not read.
    PlayListCellView(const kit::Rect& frame, bool enableTouch);

    void setMusicName(const std::string& name, const std::string& singer, const std::string& duration);
    const std::optional<std::string>& musicName() const { return musicName_; }
    const std::optional<std::string>& singer() const { return singer_; }
    const std::optional<std::string>& duration() const { return duration_; }

    // The mark is drawn exactly when `hidden` is false.
    void setIconView(kit::ImagePtr image, bool hidden);
    void setIconViewHidden(bool hidden) { isShowIcon_ = !hidden; }
    bool isShowIcon() const { return isShowIcon_; }
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    void setIconImage(kit::ImagePtr image) { iconImage_ = std::move(image); }
    bool isHQ() const { return isHQ_; }
    void setIsHQ(bool hq) { isHQ_ = hq; }
    bool isPELTO() const { return isPELTO_; }
    void setIsPELTO(bool p) { isPELTO_ = p; }
    void setCellBackgroundColor(const kit::Color& c) { setBackgroundColor(c); }
    void setDelegate(std::weak_ptr<void> delegate, std::function<void(int)> operation) {
        delegate_ = std::move(delegate);
        operation_ = std::move(operation);
    }
    void setIndex(int index) { index_ = index; }

    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    // Without a value until the first setMusicName, which sets all three together. draw() skips a
    // text that has no value.
    std::optional<std::string> musicName_, duration_, singer_;
    // May be null: the mark is drawn only when there is an image and isShowIcon_ is true.
    kit::ImagePtr iconImage_;
    std::weak_ptr<void> delegate_;
    std::function<void(int)> operation_;
    int index_ = 0;
    bool isShowIcon_ = false;
    bool isHQ_ = false;
    bool isPELTO_ = false;
};

class PlayListCell : public kit::TableViewCell {
public:
    PlayListCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier, bool enableTouch);

    // Lent, not handed over: the cell owns the view, so the pointer must not outlive the cell.
    PlayListCellView* musicInfoView() const { return musicInfoView_.get(); }
    void setMusicName(const std::string& name, const std::string& singer, const std::string& duration) {
        musicInfoView_->setMusicName(name, singer, duration);
    }
    void setIndex(int index) { musicInfoView_->setIndex(index); }
    void setDelegate(std::weak_ptr<void> delegate, std::function<void(int)> operation) {
        musicInfoView_->setDelegate(std::move(delegate), std::move(operation));
    }
    void setPELTO(bool p) { musicInfoView_->setIsPELTO(p); }
    void setHQ(bool hq) { musicInfoView_->setIsHQ(hq); }
    void setIconView(kit::ImagePtr image, bool hidden) { musicInfoView_->setIconView(std::move(image), hidden); }
    void setIconViewHidden(bool hidden) { musicInfoView_->setIconViewHidden(hidden); }
    void setCellBackgroundColor(const kit::Color& c);
    void setComstorBackgroundColor(const kit::Color& c) { contentView()->setBackgroundColor(c); }
    const std::any& extrData() const { return extrData_; }
    void setExtrData(std::any d) { extrData_ = std::move(d); }
    // Leaves room for the drawn content, whose lowest edge is the playing mark at 10 + 24 = 34.
    static double GetRowHeight() { return 40.0; }

    void setHighlighted(bool highlighted, bool animated) override;
    // Left empty so that selecting a row doesn't change its look; highlighting does that.
    void setSelected(bool, bool) override {}

private:
    std::shared_ptr<PlayListCellView> musicInfoView_;
    std::any extrData_;
};
