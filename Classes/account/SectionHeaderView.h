#pragma once
// The header of one buddy group: the group's name over a bar picture and an arrow that points
// down while the group is closed and up while it is open. A tap anywhere on it (or on the arrow)
// turns it over and tells the delegate. Main thread.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class SectionHeaderView;

// Both optional.
class SectionHeaderViewDelegate {
public:
    virtual ~SectionHeaderViewDelegate() = default;
    virtual void sectionHeaderViewSectionOpened(SectionHeaderView* /*header*/, int /*section*/) {}
    virtual void sectionHeaderViewSectionClosed(SectionHeaderView* /*header*/, int /*section*/) {}
};

class SectionHeaderView : public kit::View {
public:
    SectionHeaderView(const kit::Rect& frame, const std::string& title, int section,
                      std::weak_ptr<SectionHeaderViewDelegate> delegate);

    // The tap's and the arrow's action.
    void toggleOpen(kit::Control* sender);
    // Turns the arrow over; with the user's action, tells the delegate which way it went.
    void toggleOpenWithUserAction(bool userAction);

    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::Button* disclosureButton() const { return disclosureButton_.get(); }
    int section() const { return section_; }
    void setSection(int s) { section_ = s; }
    void setDelegate(std::weak_ptr<SectionHeaderViewDelegate> d) { delegate_ = std::move(d); }

private:
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Button> disclosureButton_;
    std::weak_ptr<SectionHeaderViewDelegate> delegate_;
    int section_ = 0;
};
