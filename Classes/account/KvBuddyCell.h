#pragma once
// The rows of the buddy list: a buddy (face picture and name) and a loading row (a spinner and
// the placeholder's status). Each row draws through a view of its own that fills it. Main thread.
#include <memory>
#include <string>

#include "account/KvGroup.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/TableView.h"

class KvBuddyCellView : public kit::View {
public:
    explicit KvBuddyCellView(const kit::Rect& frame);
    const KvBuddyPtr& buddy() const { return buddy_; }
    // Keeps the buddy and redraws.
    void setBuddy(KvBuddyPtr buddy);
    kit::Rect iconImageRect() const { return iconImageRect_; }
    kit::Rect nickNameRect() const { return nickNameRect_; }
    std::string visibleText() const override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    kit::Rect iconImageRect_{18, 3, 54, 54};
    kit::Rect nickNameRect_{84, 22, 416, 18};
    KvBuddyPtr buddy_;
};

class KvLoadingCellView : public kit::View {
public:
    explicit KvLoadingCellView(const kit::Rect& frame);
    const KvBuddyPtr& buddy() const { return buddy_; }
    // A different buddy is kept, with the spinner running while its face is being fetched.
    void setBuddy(KvBuddyPtr buddy);
    const std::string& tipStr() const { return tipStr_; }
    void setTipStr(std::string s) { tipStr_ = std::move(s); }
    kit::Rect tipRect() const { return tipRect_; }
    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }
    std::string visibleText() const override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    kit::Rect tipRect_{184, 22, 416, 18};
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    std::string tipStr_;
    KvBuddyPtr buddy_;
};

// Highlighting lays a light blue ground under the row; letting go clears it.
template <class RowView>
class KvBuddyRow : public kit::TableViewCell {
public:
    KvBuddyRow(kit::TableViewCellStyle style, const std::string& identifier) : TableViewCell(style, identifier) {
        // Rows take the table's clear ground, so the list's background picture shows through.
        setBackgroundColor(kit::Color::clear());
        view_ = std::make_shared<RowView>(kit::Rect{0, 0, 540, 60});
        contentView()->addSubview(view_);
    }
    void setBuddy(KvBuddyPtr buddy) { view_->setBuddy(std::move(buddy)); }
    void setCellBackgroundColor(const kit::Color& color) { view_->setBackgroundColor(color); }
    void setHighlighted(bool highlighted, bool animated) override {
        TableViewCell::setHighlighted(highlighted, animated);
        if (highlighted) {
            auto ground = kit::View::make(frame());
            ground->setBackgroundColor(kit::Color::rgb255(202, 230, 249));
            setBackgroundView(ground);
        } else if (backgroundView()) {
            backgroundView()->setBackgroundColor(kit::Color::clear());
        }
    }

protected:
    std::shared_ptr<RowView> view_;
};

class KvBuddyCell : public KvBuddyRow<KvBuddyCellView> {
public:
    static constexpr const char* kIdentifier = "GroupCellIdentifier";
    explicit KvBuddyCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                         const std::string& identifier = kIdentifier)
        : KvBuddyRow(style, identifier) {}
    KvBuddyCellView* buddyView() const { return view_.get(); }
};

class KvLoadingCell : public KvBuddyRow<KvLoadingCellView> {
public:
    static constexpr const char* kIdentifier = "LoadingCellIdentifier";
    explicit KvLoadingCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                           const std::string& identifier = kIdentifier)
        : KvBuddyRow(style, identifier) {}
    KvLoadingCellView* loadingView() const { return view_.get(); }
    const KvBuddyPtr& getBuddy() const { return view_->buddy(); }
    // Redraws the row (its status may have changed).
    void setDisplay() { view_->setNeedsDisplay(); }
    void setTips(const std::string& tip, bool /*animated*/) { view_->setTipStr(tip); }
};
