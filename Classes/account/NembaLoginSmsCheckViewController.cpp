/*
 * Adds the phone line and a once-a-second countdown to the shared code screen. secondsLeft_ drives
 * the refresh button: setNextTime sets it, tick lowers it, and showCountdown turns it into a title
 * and an enabled state. Phone and seconds may both be set before the view loads, since buildPanel
 * applies the kept values.
 */
#include "account/NembaLoginSmsCheckViewController.h"

#include <cstdio>

#include "shell/DialogWidgets.h"

using namespace kit;

NembaLoginSmsCheckViewController::~NembaLoginSmsCheckViewController() {
    if (countdown_) countdown_->invalidate();
}

void NembaLoginSmsCheckViewController::buildPanel() {
    phoneLabel_ = std::make_shared<Label>(Rect{0, 70, 373, 24});
    phoneLabel_->setAccessibilityLabel("dcNembaLoginSmsCheckViewControllerphoneLabel");
    phoneLabel_->setFont(Font::system(18));
    phoneLabel_->setTextColor(dialog::darkBlue());
    phoneLabel_->setBackgroundColor(Color::clear());
    phoneLabel_->setTextAlignment(TextAlignment::Center);
    panel_->addSubview(phoneLabel_);
    setPhoneNo(phone_);
    showCountdown();
}

void NembaLoginSmsCheckViewController::setPhoneNo(const std::string& phone) {
    phone_ = phone;
    if (phoneLabel_) phoneLabel_->setText("（" + phone + "）");
}

void NembaLoginSmsCheckViewController::setNextTime(unsigned seconds) {
    secondsLeft_ = seconds;
    // A timer still running is stopped first, or two would tick and the count would fall twice as
    // fast.
    if (countdown_) countdown_->invalidate();
    countdown_.reset();
    if (seconds > 0) {
        std::weak_ptr<NembaLoginSmsCheckViewController> weak = weakSelf<NembaLoginSmsCheckViewController>();
        countdown_ = Timer::schedule(1.0, true, [weak](Timer&) {
            if (auto s = weak.lock()) s->tick();
        });
    }
    showCountdown();
}

void NembaLoginSmsCheckViewController::tick() {
    // The count is unsigned, so lowering it at zero would wrap to a huge number. Starting from 3,
    // the third tick reaches 0 and ends the timer.
    if (secondsLeft_ > 0) --secondsLeft_;
    if (secondsLeft_ == 0 && countdown_) {
        countdown_->invalidate();
        countdown_.reset();
    }
    showCountdown();
}

void NembaLoginSmsCheckViewController::showCountdown() {
    if (!refreshButton_) return;
    std::string title = "重新获取";
    if (secondsLeft_ > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "重新获取(%u)", secondsLeft_);
        title = text;
    }
    // The title goes to the disabled state too, as that is the one showing while the seconds run.
    for (unsigned state : {control_state::Normal, control_state::Highlighted, control_state::Disabled})
        refreshButton_->setTitle(title, state);
    // The field's state tells whether the screen is waiting for the kit, so a countdown that ends
    // during the wait does not enable the button early.
    refreshButton_->setEnabled(secondsLeft_ == 0 && codeField_->isEnabled());
}

void NembaLoginSmsCheckViewController::setScreenEnabled(bool enabled) {
    NembaCodeViewController::setScreenEnabled(enabled);
    // Must follow the base call, which enables the refresh button whatever seconds are left.
    showCountdown();
}

// onSubmit has already tested sdk() before it calls this.
int NembaLoginSmsCheckViewController::checkCode(const std::string& code) {
    return sdk()->checkSmsCodeAndLogin_v2(code, {});
}

int NembaLoginSmsCheckViewController::refreshCode() { return sdk()->refreshSmsCode_v2({}); }
