#pragma once
// Who asks for a voice search, as the interaction log records it.
#include <string>

struct UserInfo {
    long kivo = 0;  // the user's account number, 0 when unknown
    std::string imei = "testimei";
    std::string deviceType = "testdevicetype_ios";
    std::string appId = "testappid";
    int taskType = 0;  // nothing reads it
};
