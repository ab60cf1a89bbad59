#pragma once
// The account manager: who is logged in, and the logins it sends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

    UserPtr loginUser_;
    int32_t logintype_ = 0;
    int32_t loginStatus_ = 0;
    bool onLogin_ = false;
};
