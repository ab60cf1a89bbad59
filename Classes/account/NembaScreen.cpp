/*
 * Turns a login kit error code into a Chinese alert title and runs the stored action as soon as
 * the alert has been asked to show; initWithNembaSdk must come first, since it supplies both kit
 * and action.
 */
#include "account/NembaScreen.h"

#include "kit/ui/AlertView.h"

void NembaScreen::initWithNembaSdk(NembaSdkPtr sdk, Action action, std::any userInfo) {
    sdk_ = std::move(sdk);
    action_ = std::move(action);
    userInfo_ = std::move(userInfo);
}

std::string NembaScreen::errorText(int code) {
    switch (code) {
        case NembaSdk_v2::kErrorNoNetwork: return "网络无连接，请检查网络";
        case NembaSdk_v2::kErrorWrongPassword: return "密码错误，请重新输入";
        case NembaSdk_v2::kErrorTimeout: return "网络超时，请稍后重试";
        default: return "登录失败。";
    }
}

void NembaScreen::showAlert(const std::string& title, const std::string& message) {
    std::make_shared<kit::AlertView>(title, message, std::weak_ptr<kit::AlertViewDelegate>{},
                                     std::vector<std::string>{"确定"})
        ->show();
}

void NembaScreen::showErrorAlert(int code) {
    // The action may dismiss this screen and drop its last owner, so it is held until the call
    // returns.
    auto keep = shared_from_this();
    showAlert(errorText(code));
    if (action_) action_(userInfo_);
}
