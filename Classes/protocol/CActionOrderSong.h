#pragma once
// The dedication requests (command 125, messages 80 to 88): dedicating a song to a buddy and the
// requests around it. Request and result are dedication records, not holders: the envelope
// carries the request's own record for 72 to 75 and the parsed answer otherwise. Bodies carry
// the credential text: never logged. Main thread only.
#include <memory>

#include "protocol/CActionBase.h"

class CParseXMLOrderSong;
class OrderSongInfo;

class CActionOrderSong : public CActionBase {
public:
    static constexpr uint32_t kCmdType = 9;
    static constexpr int32_t kFirstMessage = 80;
    static constexpr int32_t kLastMessage = 88;
    static constexpr const char* kNotification = "OrderSongNotification";

    static std::shared_ptr<CActionOrderSong> create();
    ~CActionOrderSong() override;

    static bool handlesMessage(int32_t message) { return message >= kFirstMessage && message <= kLastMessage; }

    void setData(uint32_t type, uint32_t cmdId, std::weak_ptr<void> delegate, const FacadeRequest* requestData) {
        CActionBase::setData(type, cmdId, std::move(delegate), requestData);
    }
    // Copies the record and starts the session check.
    void requestAsync();

    const std::shared_ptr<OrderSongInfo>& orderInfo() const { return _orderInfo; }
    void setOrderInfo(std::shared_ptr<OrderSongInfo> info) { _orderInfo = std::move(info); }

protected:
    CCmdBase* holder() override { return nullptr; }
    void sessionReady() override { doRequest(); }
    void replyArrived(const std::optional<std::string>& body) override;
    void completeEnvelope(MsgResponseData& envelope) override;

private:
    CActionOrderSong();
    void doRequest();
    std::string requestBody() const;

    std::shared_ptr<OrderSongInfo> _orderInfo;
    std::unique_ptr<CParseXMLOrderSong> _xmlParseHelper;
    int32_t _requestType = 0;
};
