#include "account/UserManager.h"

#include "kit/store/CredentialStore.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "shell/LirvoPadAppDelegate.h"

UserManager& UserManager::shareUserManager() { return *shareUserManagerShared(); }

std::shared_ptr<UserManager> UserManager::shareUserManagerShared() { return kit::SharedInstance<UserManager>::get(); }

void UserManager::resetForTesting() { kit::SharedInstance<UserManager>::reset(); }

void UserManager::loginWithID(const std::string& kivoNum, const std::string& passwordDigest,
                              const std::optional<std::string>& securityKey,
                              const std::optional<std::string>& securityCode) {
    loginStatus_ = 1;
    FacadeRequest request = FacadeFavoRequest{kivoNum, passwordDigest, securityKey, securityCode, std::nullopt};
    onLogin_ = true;
    LvFacade::sendMessage(51, shared_from_this(), &request);
    kit::CredentialStore::shared().set(kKivoIDKEY, kit::Value(kivoNum));
}

void UserManager::loginAutomatically() {
    auto& credentials = kit::CredentialStore::shared();
    const kit::Value id = credentials.get(kKivoIDKEY);
    const kit::Value digest = credentials.get(kKivoPEDKEY);
    if (!id.string() || !digest.string()) return;
    logintype_ = 5;
    loginWithID(*id.string(), *digest.string(), std::nullopt, std::nullopt);
}

void UserManager::registerLoginService(std::weak_ptr<UserLoginDelegate> listener) {
    registerList_.push_back(std::move(listener));
}

void UserManager::unregisterLoginService(const UserLoginDelegate* listener) {
    // Listeners that are gone (one being freed may be unregistering now) are dropped first.
    std::erase_if(registerList_, [](auto& w) { return w.expired(); });
    for (auto it = registerList_.begin(); it != registerList_.end(); ++it) {
        if (it->lock().get() == listener) {
            registerList_.erase(it);
            return;
        }
    }
}

void UserManager::processLoginResult(const kit::Notification& reply) {
    // A snapshot: a listener may register or unregister while it is told.
    for (auto& w : listeners())
        if (auto l = w.lock()) l->handleUserLoginResult(reply, logintype_);
}

void UserManager::processLogout() {
    for (auto& w : listeners())
        if (auto l = w.lock()) l->handleUserLogout();
}

void UserManager::startLoing(std::any pending, int32_t loginType) {
    data_ = std::move(pending);
    logintype_ = loginType;
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->showGlobalLoginNC();
}
