#pragma once
// The account manager: who is logged in, and the logins it sends.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/UserLoginDelegate.h"

#include "account/User.h"
#include "kit/core/SharedInstance.h"

// Names of the remembered credentials in the credential store.
inline constexpr const char* kKivoIDKEY = "kKivoIDKEY";      // the account number last submitted
inline constexpr const char* kKivoPEDKEY = "kKivoPEDKEY";    // the password digest (a secret)

class UserManager : public std::enable_shared_from_this<UserManager> {
public:
    static UserManager& shareUserManager();
    static std::shared_ptr<UserManager> shareUserManagerShared();
    static void resetForTesting();

    // The logged-in user, or nullptr when nobody is logged in.
    UserPtr getLoginUser() const { return loginUser_; }
    // Whether someone is logged in: told by the held user alone.
    bool isLogin() const { return loginUser_ != nullptr; }

    // Login listeners, not retained: a listener registered twice is called twice; unregistering
    // removes its first registration; a gone listener is skipped.
    void registerLoginService(std::weak_ptr<UserLoginDelegate> listener);
    void unregisterLoginService(const UserLoginDelegate* listener);
    // Hands a login reply (with the running login's type) to every listener, in order.
    void processLoginResult(const kit::Notification& reply);
    // Tells every listener of a logout.
    void processLogout();

    // Starts a login for a reason: keeps the waiting object (a song, or nothing) and the login
    // type, then asks the application delegate for the global login panel.
    void startLoing(std::any pending, int32_t loginType);
    const std::any& data() const { return data_; }
    void setData(std::any v) { data_ = std::move(v); }

    // Sends the login (message 51) and remembers the account number. The digest is a secret.
    void loginWithID(const std::string& kivoNum, const std::string& passwordDigest,
                     const std::optional<std::string>& securityKey, const std::optional<std::string>& securityCode);
    // After a session reply: logs in with the remembered account and digest, when both exist.
    void loginAutomatically();

    // 1 the main screen's button, 2 a dedication, 3 a download, 5 automatic after a session,
    // 6 the my-music tab's form.
    int32_t logintype() const { return logintype_; }
    void setLogintype(int32_t v) { logintype_ = v; }
    int32_t loginStatus() const { return loginStatus_; }
    void setLoginStatus(int32_t v) { loginStatus_ = v; }
    bool onLogin() const { return onLogin_; }

    void setLoginUserForTesting(UserPtr user) { loginUser_ = std::move(user); }

private:
    template <class>
    friend class kit::SharedInstance;
    UserManager() = default;

    std::vector<std::weak_ptr<UserLoginDelegate>> listeners() const { return registerList_; }

    UserPtr loginUser_;
    std::vector<std::weak_ptr<UserLoginDelegate>> registerList_;
    std::any data_;
    int32_t logintype_ = 0;
    int32_t loginStatus_ = 0;
    bool onLogin_ = false;
};
