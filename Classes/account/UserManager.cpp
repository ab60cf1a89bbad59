#include "account/UserManager.h"

#include "kit/store/CredentialStore.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"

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
