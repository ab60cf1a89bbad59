/*
 * Posts an empty body once the session is ready and reduces the reply to one of two codes:
 * kAnswered when parseItems accepts it, kResultEmpty otherwise.
 */
#include "protocol/CActionDeleteOrderSong.h"

#include "Utils/Parser/CCmdDeleteOrderSong.h"
#include "Utils/Parser/CParseXML.h"
#include "protocol/MsgResponseData.h"

CActionDeleteOrderSong::CActionDeleteOrderSong() = default;
CActionDeleteOrderSong::~CActionDeleteOrderSong() = default;

std::shared_ptr<CActionDeleteOrderSong> CActionDeleteOrderSong::create() {
    return std::shared_ptr<CActionDeleteOrderSong>(new CActionDeleteOrderSong());
}

void CActionDeleteOrderSong::doAsynchronousRequest() {
    iNotificationName = kMVHomePageNotification;
    // Any record will do: the request carries nothing of it.
    bool given = iRequestData != nullptr;
    // The record is let go on both paths, with or without a request; "given" keeps the answer that
    // the cleared pointer can no longer provide.
    iRequestData = nullptr;
    if (!given) return;
    StartRequestAsynchronous();
}

void CActionDeleteOrderSong::requestHomepageData() { sendBodyInSession(std::string()); }

void CActionDeleteOrderSong::replyArrived(const std::optional<std::string>& body) {
    post(parseItems(iMVDataParser, body) ? kAnswered : kResultEmpty);
}
