#pragma once
// The interface of the maker's separate login kit, as the login-kit screens call it. The kit is
// not part of this system and none is plugged in; the screens are built against this interface.
// Each call that starts something answers 0 when it started, else the kit's error code.
#include <memory>
#include <optional>
#include <string>

class NembaCallbackProtocol_v2;

class NembaSdk_v2 {
public:
    // Login flags: with the typed password, or with the proof the kit remembers.
    static constexpr int kLoginWithPassword = 5;
    static constexpr int kLoginWithRememberedProof = 8;
    // Error codes the screens name.
    static constexpr int kErrorTimeout = 1;
    static constexpr int kErrorWrongPassword = 5;
    static constexpr int kErrorNoNetwork = 19;

    using Delegate = std::weak_ptr<NembaCallbackProtocol_v2>;

    virtual ~NembaSdk_v2() = default;
    // The account last logged in.
    virtual std::string lastLoginUser() = 0;
    // Whether the kit remembers a password proof for the account.
    virtual bool hasRememberPwdSig(const std::string& account) = 0;
    // A password (nil with the remembered proof) is a secret: never logged or shown.
    virtual int loginWithPasswd_v2(const std::string& account, const std::optional<std::string>& password,
                                   int flag, Delegate delegate) = 0;
    // Forgets the current login attempt.
    virtual void resetLoginProcess() = 0;
    virtual int refreshPictureData_v2(Delegate delegate) = 0;
    virtual int checkPictureAndLogin_v2(const std::string& code, Delegate delegate) = 0;
    virtual int refreshSmsCode_v2(Delegate delegate) = 0;
    virtual int checkSmsCodeAndLogin_v2(const std::string& code, Delegate delegate) = 0;
};

using NembaSdkPtr = std::shared_ptr<NembaSdk_v2>;
