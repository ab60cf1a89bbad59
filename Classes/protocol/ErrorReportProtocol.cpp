/*
 * Builds an error report as an XML request, logs it and sends it without a caller having to hold
 * it. The static send puts the report in the inFlight() set and makes it its own host, so the end
 * of the exchange comes back to the report, which removes itself from the set. A report made with
 * initWithErrorCID alone is not in that set, so its creator has to keep it.
 */
#include "protocol/ErrorReportProtocol.h"

#include <libxml/tree.h>

#include <set>

#include "kit/core/Log.h"
#include "protocol/Base64Helper.h"

namespace {
// The reports sent and not yet ended: each keeps itself here until its exchange ends.
std::set<std::shared_ptr<ErrorReportProtocol>>& inFlight() {
    // Allocated once and not destroyed, so the set stays usable while other static objects are
    // torn down at exit.
    static auto* reports = new std::set<std::shared_ptr<ErrorReportProtocol>>();
    return *reports;
}
}  // namespace

std::shared_ptr<ErrorReportProtocol> ErrorReportProtocol::initWithErrorCID(int32_t errorCid, int32_t componentType,
                                                                           int32_t errorCode, std::string errorReason) {
    auto report = std::shared_ptr<ErrorReportProtocol>(new ErrorReportProtocol());
    report->m_iErrorCID = errorCid;
    report->m_eComponentType = componentType;
    report->m_iErrorCode = errorCode;
    report->m_strErrorReason = std::move(errorReason);
    report->setCid(kCid);
    return report;
}

void ErrorReportProtocol::sendErrorReportWithErrorCID(int32_t errorCid, int32_t componentType, int32_t errorCode,
                                                      std::string errorReason) {
    kit::log::warn(
        "**************VERY IMPORTANT**************\nErrorReport:cid=%d,componentType=%d,errorcode=%d,errorReason=%s\n",
        errorCid, componentType, errorCode, errorReason.c_str());
    auto report = initWithErrorCID(errorCid, componentType, errorCode, std::move(errorReason));
    // Inserted before startWork, so that an exchange ending within that call finds the entry to
    // erase; inserted afterwards, it would stay for good.
    inFlight().insert(report);
    report->setHost(std::static_pointer_cast<ProtocolHostDelegate>(report));
    report->startWork();
}

size_t ErrorReportProtocol::reportsInFlight() { return inFlight().size(); }

std::optional<std::string> ErrorReportProtocol::getUrl() {
    return "http://" + getDefaultBaseBovaHost() + "/fcgi-bin/3g_err_mntr";
}

void ErrorReportProtocol::onAddDataInRoot(xmlNode* root) {
    addTextChild(root, "cid", std::to_string(kCid));
    addTextChild(root, "mntrcid", std::to_string(m_iErrorCID));
    addTextChild(root, "failtype", std::to_string(m_eComponentType));
    addTextChild(root, "err", std::to_string(m_iErrorCode));
    addTextChild(root, "reason", Base64Helper::getEncordString(m_strErrorReason));
}

void ErrorReportProtocol::hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t) {
    if (&protocol != this) return;
    // This may drop the last lasting reference, so no member may be touched after it.
    inFlight().erase(std::static_pointer_cast<ErrorReportProtocol>(shared_from_this()));
}
