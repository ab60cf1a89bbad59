#pragma once
// The login kit's SMS-code screen: the phone the code went to, the code field, and a refresh
// button that counts down the seconds until a new code may be asked for. Main thread only.
#include <memory>
#include <string>

#include "account/NembaCodeViewController.h"
#include "kit/core/Timer.h"

class NembaLoginSmsCheckViewController : public NembaCodeViewController {
public:
    ~NembaLoginSmsCheckViewController() override;

    void setPhoneNo(const std::string& phone);
    // Seconds until a new code may be asked for: the refresh button counts them down, once a
    // second, disabled, then offers a new code.
    void setNextTime(unsigned seconds);
    void setScreenEnabled(bool enabled) override;

    kit::Label* phoneLabel() const { return phoneLabel_.get(); }
    unsigned secondsLeft() const { return secondsLeft_; }

protected:
    std::string screenName() const override { return "NembaLoginSmsCheckViewController"; }
    std::string title() const override { return "请输入短信验证码"; }
    std::string emptyCodeText() const override { return "请输入短信验证码"; }
    int checkCode(const std::string& code) override;
    int refreshCode() override;
    void buildPanel() override;

private:
    void tick();
    void showCountdown();

    std::shared_ptr<kit::Label> phoneLabel_;
    std::string phone_;
    unsigned secondsLeft_ = 0;
    std::shared_ptr<kit::Timer> countdown_;
};
