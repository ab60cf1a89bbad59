#pragma once
// The download-key request (message 90): asks the service for a key that allows one
// high-quality download of one song. Every result is posted on "DownloadKeyNotification" with
// the key holder, whether or not its reply could be read. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdDownloadKey;
class CParseXMLDownloadKey;

inline constexpr const char* kDownloadKeyNotification = "DownloadKeyNotification";

class CActionDownloadKey : public CActionBase {
public:
    static constexpr int32_t kMessage = 90;
    static constexpr uint32_t kCmdType = 11;
    static constexpr int32_t kRequestType = 2;

    static std::shared_ptr<CActionDownloadKey> create();
    ~CActionDownloadKey() override;

    // Copies the record into a new holder and waits for the session. Without a record the action
    // leaves the facade without an answer: nobody asked for anything.
    void requestAsync();

    CCmdDownloadKey* currentCmd() const { return iCurCmd.get(); }

protected:
    CCmdBase* holder() override;
    void sessionReady() override { doRequest(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionDownloadKey();
    void doRequest();

    std::unique_ptr<CCmdDownloadKey> iCurCmd;
    std::unique_ptr<CParseXMLDownloadKey> iParser;
    int32_t iRequestType = -1;
};
