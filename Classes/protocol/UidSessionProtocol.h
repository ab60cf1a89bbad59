#pragma once
// The phone form of the session request of the protocol objects: posts the device's facts to
// "/fcgi-bin/getsession" on the base host and hands the ids of the reply to the session robot.
// Nothing in the running system starts it. Main thread.
#include <string>

#include "protocol/ProtocolBase.h"

// Posted when the phone-form session is refused, user information {"key": YES}.
inline constexpr const char* kNotifyForbidden = "keyNotifyForbidden";

class UidSessionProtocol : public ProtocolBase {
public:
    std::string createGetUIDSIDPostData();
    std::optional<std::string> getUrl() override;
    void startWork() override;
    void onParseXmlData(_xmlDoc* doc) override;

protected:
    const char* className() const override { return "UidSessionProtocol"; }
};
