#pragma once
// The music-video request (message 92): the adverts and recommended videos of the music-video
// home page (request type 0) or one page of a video list (request type 1). Every result is
// posted on "MVHomePageNotification" with type 0 and the list as the envelope's object
// (`objectAs<CCmdMVList>()`).
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdMVList;
class CParseXML;

inline constexpr const char* kMVHomePageNotification = "MVHomePageNotification";

class CActionMV : public CActionBase {
public:
    static constexpr int32_t kMessage = 92;
    static constexpr uint32_t kCmdType = 0;
    // Request types of the record.
    static constexpr int32_t kHomePage = 0;
    static constexpr int32_t kList = 1;

    static std::shared_ptr<CActionMV> create();
    ~CActionMV() override;

    // Copies the record into the list holder and starts the session check.
    void doAsynchronousRequest();

    const std::shared_ptr<CCmdMVList>& currentCmd() const { return iCurCmd; }
    // Reads a reply body into the list with `parser` (made when missing); false when the reply
    // does not unwrap or holds no entry.
    static bool readList(std::unique_ptr<CParseXML>& parser, const std::optional<std::string>& body, CCmdMVList& cmd);

protected:
    CCmdBase* holder() override { return nullptr; }
    void completeEnvelope(MsgResponseData& envelope) override;
    void sessionReady() override { requestHomepageData(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionMV();
    void requestHomepageData();
    static void fillMVItem(const CParseXML& parser, CCmdMVList& cmd);
    std::string requestBody() const;

    std::shared_ptr<CCmdMVList> iCurCmd;
    std::unique_ptr<CParseXML> iMVDataParser;
};
