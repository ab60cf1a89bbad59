#pragma once
// The sleep timer's on/off row of the settings sheet: the title "定时关闭" and a switch whose
// changes go to the delegate (the settings screen). Main thread.
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"

class CountDownSwitchCellDelegate {
public:
    virtual ~CountDownSwitchCellDelegate() = default;
    virtual void setCountDownSwitch(bool /*on*/) {}
};

class CountDownSwitchCell : public kit::TableViewCell {
public:
    // Build with create(): the switch's action is bound to the cell weakly.
    static std::shared_ptr<CountDownSwitchCell> create(kit::TableViewCellStyle style, const std::string& reuseIdentifier);
    CountDownSwitchCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Without animation; the delegate hears nothing.
    void setSwitch(bool on) { switchCtl_->setOn(on, false); }
    void switchAction(kit::Control* sender);

    std::shared_ptr<CountDownSwitchCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CountDownSwitchCellDelegate> d) { delegate_ = std::move(d); }
    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::Switch* switchCtl() const { return switchCtl_.get(); }

private:
    std::weak_ptr<CountDownSwitchCellDelegate> delegate_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Switch> switchCtl_;
};
