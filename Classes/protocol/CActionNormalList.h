#pragma once
// The numbered list requests: charts, recommended songs, the songs of an advert, hot singers,
// a singer's songs, radio channels and their songs, search hot words.
#include <memory>

#include "protocol/CActionBase.h"

class CCmdNormalList;
class CParseXMLSearch;

class CActionNormalList : public CActionBase {
public:
    static std::shared_ptr<CActionNormalList> create();
    ~CActionNormalList() override;

    // Whether the message number is one of the list requests.
    static bool handlesMessage(int32_t message);
    // The notification a list message is answered on ("" for other numbers).
    static const char* notificationNameForMessage(int32_t message);

    // Copies the record into the holder and starts the session check.
    void DoAsynchronousRequestNew();

    CCmdNormalList* currentCmd() const { return iCurCmd.get(); }

protected:
    CCmdBase* holder() override;
    void sessionReady() override { NormalListMusic(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionNormalList();
    void NormalListMusic();
    void FillNormalListItem();
    std::string requestBody() const;

    std::unique_ptr<CCmdNormalList> iCurCmd;
    std::unique_ptr<CParseXMLSearch> iSearchParser;
};
