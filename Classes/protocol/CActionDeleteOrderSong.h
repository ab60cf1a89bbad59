#pragma once
// Deleting a dedication record: an empty POST whose reply counts only by whether it holds any
// item. Every result is posted on "MVHomePageNotification" without a holder. No facade message
// makes it; a caller makes one, gives it a record with setData and starts it.
#include <memory>
#include <optional>
#include <string>

#include "protocol/CActionBase.h"
#include "protocol/CActionMV.h"

class CCmdDeleteOrderSong;
class CParseXML;

class CActionDeleteOrderSong : public CActionBase {
public:
    static constexpr int32_t kAnswered = 92;

    static std::shared_ptr<CActionDeleteOrderSong> create();
    ~CActionDeleteOrderSong() override;

    // Waits for the session when a record was given; without one nothing starts.
    void doAsynchronousRequest();

    // Never made: the reply fills nothing.
    const std::shared_ptr<CCmdDeleteOrderSong>& currentCmd() const { return iCurCmd; }

protected:
    CCmdBase* holder() override { return nullptr; }
    void sessionReady() override { requestHomepageData(); }
    void replyArrived(const std::optional<std::string>& body) override;

private:
    CActionDeleteOrderSong();
    void requestHomepageData();

    std::shared_ptr<CCmdDeleteOrderSong> iCurCmd;
    std::unique_ptr<CParseXML> iMVDataParser;
};
