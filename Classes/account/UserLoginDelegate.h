#pragma once
// The login listeners' protocol: every login result and every logout, fanned out by the user
// manager to its registered listeners. Both calls are optional.
#include <cstdint>

#include "kit/core/NotificationCenter.h"

class UserLoginDelegate {
public:
    virtual ~UserLoginDelegate() = default;
    // The reply notification of the login request (its object a MsgResponseData) and the login
    // type the login was started with.
    virtual void handleUserLoginResult(const kit::Notification& /*reply*/, int32_t /*loginType*/) {}
    virtual void handleUserLogout() {}
};
