#pragma once
// An error report to the service's monitor (cid 256): the failed command, the component, the
// error code and a reason. A report sent through sendErrorReportWithErrorCID is its own host and
// keeps itself until its exchange ends; error reports never report themselves. Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/ProtocolBase.h"

class ErrorReportProtocol : public ProtocolBase, public ProtocolHostDelegate {
public:
    static constexpr int32_t kCid = 256;

    // initWithErrorCID:componentType:errorCode:errorReason:
    static std::shared_ptr<ErrorReportProtocol> initWithErrorCID(int32_t errorCid, int32_t componentType,
                                                                 int32_t errorCode, std::string errorReason);
    // Logs the report, then sends it.
    static void sendErrorReportWithErrorCID(int32_t errorCid, int32_t componentType, int32_t errorCode,
                                            std::string errorReason);
    // Reports that still wait for their exchange to end.
    static size_t reportsInFlight();

    std::optional<std::string> getUrl() override;
    void onAddDataInRoot(_xmlNode* root) override;
    // The end of its own exchange: the report lets itself go.
    void hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) override;

protected:
    const char* className() const override { return "ErrorReportProtocol"; }

private:
    ErrorReportProtocol() = default;

    int32_t m_iErrorCID = 0;
    int32_t m_eComponentType = 0;
    int32_t m_iErrorCode = 0;
    std::string m_strErrorReason;
};
