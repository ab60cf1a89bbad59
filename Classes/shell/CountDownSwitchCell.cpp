/*
 * Lays out a title and a switch, and forwards the switch's changes to a weakly held delegate.
 * create adds the action after construction, because addTarget is given the cell's shared pointer,
 * which the constructor does not have yet.
 */
#include "shell/CountDownSwitchCell.h"

#include "LvUtils/StringVersion.h"
#include "kit/store/Device.h"

using namespace kit;

std::shared_ptr<CountDownSwitchCell> CountDownSwitchCell::create(TableViewCellStyle style, const std::string& reuseIdentifier) {
    auto cell = std::make_shared<CountDownSwitchCell>(style, reuseIdentifier);
    cell->switchCtl_->addTarget(cell, &CountDownSwitchCell::switchAction, control_event::ValueChanged);
    return cell;
}

CountDownSwitchCell::CountDownSwitchCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    titleLabel_ = std::make_shared<Label>(Rect{44, 10, 94, 27});
    titleLabel_->setText("定时关闭");
    titleLabel_->setTextColor(Color::rgb255(47, 45, 45));
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setFont(Font::system(17));
    titleLabel_->setTextAlignment(TextAlignment::Left);
    addSubview(titleLabel_);

    // The switch sat further left on systems before 5.0, whose switch was drawn wider.
    const double x = isBiger(Device::systemVersion(), "5.0") < 0 ? 408 : 426;
    // With system version "4.3" x is 408; from "5.0" on it is 426.
    switchCtl_ = std::make_shared<Switch>(Rect{x, 8, 94, 27});
    switchCtl_->setBackgroundColor(Color::clear());
    contentView()->addSubview(switchCtl_);
}

void CountDownSwitchCell::switchAction(Control*) {
    // The new state is read from the switch itself, and without a living delegate the change goes
    // unreported.
    if (auto d = delegate_.lock()) d->setCountDownSwitch(switchCtl_->isOn());
}
