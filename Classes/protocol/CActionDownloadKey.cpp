/*
 * Turns a facade record into a key request and the XML reply into fields of the same holder.
 * requestAsync fills the holder before the session check starts, doRequest builds the body from it
 * once the session is ready, and replyArrived copies the parser's results into it before posting.
 */
#include "protocol/CActionDownloadKey.h"

#include "Utils/Parser/CCmdDownloadKey.h"
#include "Utils/Parser/CParseXMLDownloadKey.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

CActionDownloadKey::CActionDownloadKey() = default;
CActionDownloadKey::~CActionDownloadKey() = default;

std::shared_ptr<CActionDownloadKey> CActionDownloadKey::create() {
    return std::shared_ptr<CActionDownloadKey>(new CActionDownloadKey());
}

CCmdBase* CActionDownloadKey::holder() { return iCurCmd.get(); }

void CActionDownloadKey::requestAsync() {
    iRequestType = kRequestType;
    iNotificationName = kDownloadKeyNotification;
    const auto* record = takeRecord<FacadeDownloadKeyRequest>();
    if (!record) {
        drop();
        LvFacade::removeUrlDegShared(this);
        return;
    }
    iCurCmd = std::make_unique<CCmdDownloadKey>();
    iCurCmd->setRequestType(iRequestType);
    iCurCmd->setKivoNum(record->account);
    iCurCmd->setMusicId(record->musicId);
    iCurCmd->setSong(record->song);
    iCurCmd->setQualityType(record->qualityType);
    StartRequestAsynchronous();
}

void CActionDownloadKey::doRequest() {
    std::string body;
    if (iCurCmd) {
        // Only the account and the music id are sent from the holder; the song and the quality
        // type stay in it.
        body = requestHead(iCurCmd->kivoNum()) + xmlElement("cid", "127") +
               xmlElement("super", xmlElement("req", "4") + xmlElement("id", xmlValue(iCurCmd->musicId()))) + "</root>";
    }
    sendBodyInSession(body);
}

void CActionDownloadKey::replyArrived(const std::optional<std::string>& body) {
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (!iParser) iParser = std::make_unique<CParseXMLDownloadKey>(iRequestType);
    // The result of Parse is not tested, so kMessage alone does not tell a receiver that a key was
    // found.
    iParser->Parse(*body);
    if (iCurCmd) {
        iCurCmd->setRet(iParser->ret);
        iCurCmd->setLeft(iParser->left);
        iCurCmd->setLtk(iParser->ltk);
    }
    post(kMessage);
}
