#pragma once
// A folder row of the download lists: the folder's picture, a number badge and a play
// indicator. Main thread only.
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

class DownloadFolderView : public kit::View {
public:
    explicit DownloadFolderView(const kit::Rect& frame);

    void setLableIcon(kit::ImagePtr image) { lableIcon_->setImage(std::move(image)); }
    // 0 or less hides the badge; otherwise the badge shows the number on a picture sized for
    // one, two or three digits (a larger number keeps the picture it had).
    void setTipNum(int number);
    // True hides the play indicator.
    void setPlayIndicator(bool hidden) { playIndicatorView_->setHidden(hidden); }

    kit::ImageView* lableIcon() const { return lableIcon_.get(); }
    kit::ImageView* tipBg() const { return tipBg_.get(); }
    kit::Label* tipLable() const { return tipLable_.get(); }
    kit::ImageView* playIndicatorView() const { return playIndicatorView_.get(); }

private:
    std::shared_ptr<kit::ImageView> lableIcon_, tipBg_, playIndicatorView_;
    std::shared_ptr<kit::Label> tipLable_;
};

class DownloadListFolderCell : public kit::TableViewCell {
public:
    DownloadListFolderCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    DownloadFolderView* dlFolderView() const { return dlFolderView_.get(); }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    void setIcon(kit::ImagePtr image) { dlFolderView_->setLableIcon(std::move(image)); }
    void setTipNum(int number) { dlFolderView_->setTipNum(number); }
    void setPlayIndicator(bool hidden) { dlFolderView_->setPlayIndicator(hidden); }
    // A new background view filled with the colour.
    void setCellBackgroundColor(const kit::Color& color);
    void setComstorBackgroundColor(const kit::Color& color) { contentView()->setBackgroundColor(color); }

private:
    std::shared_ptr<DownloadFolderView> dlFolderView_;
    int index_ = 0;
};
