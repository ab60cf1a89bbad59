#pragma once
// What the login kit's three screens share: the kit they call (retained), the action they run after
// an error alert (the coordinator's reset, bound weakly), and the alerts themselves. Main thread
// only.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "account/NembaSdk_v2.h"
#include "kit/ui/ViewController.h"

class NembaScreen : public kit::ViewController {
public:
    // The target-action pair run after an error alert, with the user info it was given.
    using Action = std::function<void(const std::any& userInfo)>;

    // The platform's initWithNembaSdk:target:selector:userInfo:.
    void initWithNembaSdk(NembaSdkPtr sdk, Action action, std::any userInfo);
    const NembaSdkPtr& sdk() const { return sdk_; }

    // The error alert's title for a kit error code.
    static std::string errorText(int code);
    // A stock alert with one button "确定".
    static void showAlert(const std::string& title, const std::string& message = "");

protected:
    // The error alert for a code, then the action.
    void showErrorAlert(int code);
    // This screen, for the weak bindings of its buttons.
    template <class T>
    std::weak_ptr<T> weakSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    NembaSdkPtr sdk_;
    Action action_;
    std::any userInfo_;
};
