#pragma once
// The home-page requests (messages 5 and 6): the online home page's entries, its advert carousel
// among them. No record and no account; a 10 s time-out; a new home-page holder from each reply.
// Every result is posted on "NetMusicNotification" with type 1; the time-out, a missing session
// and a network error carry no holder.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"

class CCmdMusicPage;
class CParseXML;

inline constexpr const char* kNetMusicNotification = "NetMusicNotification";

class CNetMusicPage : public CActionBase {
public:
    static constexpr int32_t kHomePageMessage = 5;
    static constexpr int32_t kSecondListMessage = 6;
    static constexpr uint32_t kCmdType = 1;
    static constexpr double kHomePageTimeout = 10.0;

    static bool handlesMessage(int32_t message) {
        return message == kHomePageMessage || message == kSecondListMessage;
    }
    // The entry kind of a reply item's type (0 for types the page does not know).
    static int32_t entryKind(int32_t replyType);

    static std::shared_ptr<CNetMusicPage> create();
    ~CNetMusicPage() override;

    // Starts the session check.
    void DoAsynchronousRequest();
    // With a holder made by the caller: when one is already held, the given holder's delegate
    // hears at once; otherwise the holder is kept and the session check starts for the messages
    // 0 and 3 to 8.
    void DoAsynchronousRequest(std::unique_ptr<CCmdMusicPage> holder);
    void DoSynchroniseRequest(CCmdMusicPage*) {}

    CCmdMusicPage* currentCmd() const { return iCurCmd.get(); }
    // The page a reply body carries, read with `parser`; nullptr when the reply does not unwrap.
    static std::unique_ptr<CCmdMusicPage> readPage(CParseXML& parser, const std::string& body, int32_t cmdId);

protected:
    CCmdBase* holder() override;
    void sessionReady() override { RequestNetMusicPage(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CNetMusicPage();
    void RequestNetMusicPage();
    static void FillItem(const CParseXML& parser, CCmdMusicPage& page);
    std::string requestBody() const;

    std::unique_ptr<CParseXML> iXMLParser;
    std::unique_ptr<CCmdMusicPage> iCurCmd;
};
