#pragma once
// The account manager: who is logged in.
#include <memory>

#include "account/User.h"

class UserManager {
public:
    static UserManager& shareUserManager();
    static void resetForTesting();

    // The logged-in user, or nullptr when nobody is logged in.
    UserPtr getLoginUser() const { return loginUser_; }

    void setLoginUserForTesting(UserPtr user) { loginUser_ = std::move(user); }

private:
    UserPtr loginUser_;
};
