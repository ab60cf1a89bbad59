#pragma once
// What the login kit tells its coordinator as a login goes on; every call is required.
#include <string>

class NembaSdk_v2;

class NembaCallbackProtocol_v2 {
public:
    virtual ~NembaCallbackProtocol_v2() = default;
    virtual void inputPassword_v2(NembaSdk_v2* sdk, const std::string& account) = 0;
    // The verification picture's bytes (PNG or JPEG).
    virtual void showPicture_v2(NembaSdk_v2* sdk, const std::string& picData) = 0;
    // Seconds until a new code may be asked for, the code's lifetime and the phone it went to.
    virtual void inputSmsCode_v2(NembaSdk_v2* sdk, unsigned nextTime, unsigned timeout, const std::string& phoneNo) = 0;
    // The login proof (a secret) and the account's base information.
    virtual void loginSuccessSig_v2(NembaSdk_v2* sdk, const std::string& sig, const std::string& baseInfo) = 0;
    virtual void loginFailed_v2(NembaSdk_v2* sdk, int rst, const std::string& msg) = 0;
    virtual void loginAllFinish_v2(NembaSdk_v2* sdk) = 0;
};
