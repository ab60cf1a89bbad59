#pragma once
// The tablet session request: after each session answer of the XML protocol it posts the
// device's facts to "/fcgi-bin/getsession" on the protocol host (through the keep-alive proxy)
// and stores what the service decides: whether everyone may download, and the notice shown
// about download limits. Main thread; the reply is parsed there.
#include <optional>
#include <string>

#include "protocol/ProtocolBase.h"

// Shown about download limits when the service gives no notice.
inline constexpr const char* kDefaultLimitMessage =
    "保护知识版权，尊重音乐创作。邀请您升级为Sarnic，畅享音乐下载服务。";

class PadUidSessionProtocal : public ProtocolBase {
public:
    // initWithSid:Uid:
    static std::shared_ptr<PadUidSessionProtocal> initWithSid(std::optional<std::string> sid,
                                                              std::optional<std::string> uid);

    void startWork() override;
    std::string createGetUIDSIDPostData();
    std::optional<std::string> getUrl() override;
    void onParseXmlData(_xmlDoc* doc) override;

    const std::optional<std::string>& sessionid() const { return sessionid_; }
    void setSessionid(std::optional<std::string> v) { sessionid_ = std::move(v); }
    const std::optional<std::string>& userid() const { return userid_; }
    void setUserid(std::optional<std::string> v) { userid_ = std::move(v); }

protected:
    const char* className() const override { return "PadUidSessionProtocal"; }

private:
    std::optional<std::string> sessionid_;
    std::optional<std::string> userid_;
};
