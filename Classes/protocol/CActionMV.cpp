/*
 * Turns a record into the XML of a music-video request and the reply into adverts and videos on
 * one list holder. doAsynchronousRequest fills a fresh holder before the session check starts,
 * because requestBody runs only once the session is ready and reads its values from there. The
 * reply is then written into the same holder, which completeEnvelope attaches to the outgoing
 * message, so request and result share one object.
 */
#include "protocol/CActionMV.h"

#include <cstdlib>

#include "Utils/Parser/CCmdMVList.h"
#include "Utils/Parser/CParseXML.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
// Entry types of the reply.
constexpr int32_t kAdvertEntry = 13;
constexpr int32_t kVideoListEntry = 19;

// The links href1 to href4 are copied for adverts only; for a video they stay as MVItem's
// constructor left them.
std::shared_ptr<MVItem> makeItem(const GroupItemInfo& g, bool advert) {
    auto item = std::make_shared<MVItem>();
    item->setType(g.type);
    item->setDir(g.dir);
    item->setAct(g.act);
    item->setCid(g.cid);
    item->setGt(g.gt);
    item->setGl(g.gl);
    if (advert) {
        item->setHref1(g.href1);
        item->setHref2(g.href2);
        item->setHref3(g.href3);
        item->setHref4(g.href4);
    }
    item->setHref6(g.href6);
    item->setInfo1(g.info1);
    item->setInfo2(g.info2);
    item->setInfo3(g.info3);
    item->setIcon(g.icon);
    // The size is kept in 64 bits while the duration is narrowed to 32. Text without leading
    // digits gives 0, and an absent field leaves the item's default in place.
    if (g.size) item->setSize(std::strtoll(g.size->c_str(), nullptr, 10));
    if (g.sec) item->setDur(static_cast<int32_t>(std::strtol(g.sec->c_str(), nullptr, 10)));
    return item;
}
}  // namespace

CActionMV::CActionMV() = default;
CActionMV::~CActionMV() = default;

std::shared_ptr<CActionMV> CActionMV::create() { return std::shared_ptr<CActionMV>(new CActionMV()); }

void CActionMV::completeEnvelope(MsgResponseData& envelope) { envelope.setObject(iCurCmd); }

void CActionMV::doAsynchronousRequest() {
    iNotificationName = kMVHomePageNotification;
    // Made before the record is checked, so that iCurCmd is set on the failure path too.
    iCurCmd = std::make_shared<CCmdMVList>();
    const FacadeMVRequest* record = takeRecord<FacadeMVRequest>();
    if (!record) {
        // Nothing to ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    auto& cmd = *iCurCmd;
    cmd.setKivoNum(record->account);
    cmd.setGl(record->gl);
    cmd.setRequestType(record->requestType);
    cmd.setCid(record->cid);
    cmd.setGt(record->gt);
    cmd.setStartIndex(record->startIndex);
    cmd.setEndIndex(record->endIndex);
    StartRequestAsynchronous();
}

std::string CActionMV::requestBody() const {
    const auto& cmd = *iCurCmd;
    std::string body = requestHead(cmd.kivoNum());
    switch (cmd.requestType()) {
        case kHomePage:
            body += xmlElement("cid", "129");
            break;
        case kList:
            body += xmlElement("cid", std::to_string(cmd.cid())) + xmlElement("gt", std::to_string(cmd.gt())) +
                    xmlElement("gl", xmlValue(cmd.gl())) + xmlElement("sin", std::to_string(cmd.startIndex())) +
                    xmlElement("ein", std::to_string(cmd.endIndex()));
            break;
        default:
            // An unknown request type drops the head built so far and yields an empty body.
            return std::string();
    }
    return body + "</root>";
}

void CActionMV::requestHomepageData() { sendBodyInSession(requestBody()); }

void CActionMV::replyArrived(const std::optional<std::string>& body) {
    // The holder is tested first because readList takes it by reference.
    if (!iCurCmd || !readList(iMVDataParser, body, *iCurCmd)) {
        post(kResultEmpty);
        return;
    }
    post(kMessage);
}

bool CActionMV::readList(std::unique_ptr<CParseXML>& parser, const std::optional<std::string>& body, CCmdMVList& cmd) {
    if (!parseItems(parser, body)) return false;
    fillMVItem(*parser, cmd);
    return true;
}

void CActionMV::fillMVItem(const CParseXML& parser, CCmdMVList& cmd) {
    for (const auto& info : parser.items) {
        if (info.type == kVideoListEntry) {
            // The sum and range change only when a video list entry turns up; a reply with nothing
            // but adverts leaves the requested indexes in the holder.
            cmd.setSum(parser.sum);
            cmd.setStartIndex(parser.sin);
            cmd.setEndIndex(parser.ein);
            // Items are appended, so several entries of this type add up in reply order.
            for (const auto& g : info.group) cmd.mvItemArray().push_back(makeItem(g, false));
        } else if (info.type == kAdvertEntry) {
            for (const auto& g : info.group) cmd.mvADArray().push_back(makeItem(g, true));
        }
    }
}
