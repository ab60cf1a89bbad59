/*
 * Sends the dedication requests and publishes the parsed answer. requestAsync copies the record
 * into an OrderSongInfo and derives the request kind from the message number; requestBody picks
 * its fields by that kind, and the reply parser is constructed with it. _orderInfo holds the
 * request until a reply parses, then the parser's record takes its place, and completeEnvelope
 * hands out whichever is current.
 */
#include "protocol/CActionOrderSong.h"

#include <string>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CParseXMLOrderSong.h"
#include "account/OrderSongInfo.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
// Keeps absent text apart from empty text by returning null for it. The pointer refers into the
// record and is good only as long as that text lives.
const char* orNull(const FacadeText& text) { return text ? text->c_str() : nullptr; }
std::string number(int32_t v) { return std::to_string(v); }
}  // namespace

CActionOrderSong::CActionOrderSong() { iObserveSessionNotification = false; }
CActionOrderSong::~CActionOrderSong() = default;

std::shared_ptr<CActionOrderSong> CActionOrderSong::create() {
    return std::shared_ptr<CActionOrderSong>(new CActionOrderSong());
}

void CActionOrderSong::requestAsync() {
    iNotificationName = kNotification;
    iCmdType = kCmdType;
    const FacadeOrderSongRequest* record = takeRecord<FacadeOrderSongRequest>();
    if (!record) {
        // Nothing to ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    auto info = std::make_shared<OrderSongInfo>();
    info->setRequestSponsorKivoNumWithCString(orNull(record->sponsorAccount));
    info->setRequestA8StrWithCString(orNull(record->credential));
    info->setRequestMusicIdWithCString(orNull(record->musicId));
    info->setRequestReceiverKivoNumWithCString(orNull(record->receiverAccount));
    info->setRequestMessageWithCString(orNull(record->message));
    info->setRequestStartIndex(record->startIndex);
    info->setRequestEndIndex(record->endIndex);
    info->setRequestNewFlag(record->newFlag != 0);
    info->setRequestGroupIdWithCString(orNull(record->groupId));
    info->setRequestSarnicFlag(record->sarnicFlag != 0);
    info->setMf(record->deleteDirection);
    // Numbers the kinds from 1: message 80 gives 1 and message 88 gives 88 - 80 + 1 = 9. The cases
    // in requestBody rely on this numbering.
    _requestType = static_cast<int32_t>(iNormalListCmdId) - kFirstMessage + 1;
    info->setRequestType(_requestType);
    // Stored once all fields are set and before the session check starts, since requestBody
    // dereferences it without a test.
    _orderInfo = std::move(info);
    StartRequestAsynchronous();
}

std::string CActionOrderSong::requestBody() const {
    const OrderSongInfo& info = *_orderInfo;
    const std::string kivo = xmlElement("kivo", xmlValue(info.requestSponsorKivoNum()));
    // Kind 9 (a deletion) is the server's request 10 and carries no credential.
    std::string o = "<o>" + xmlElement("req", number(_requestType == 9 ? 10 : _requestType)) + kivo;
    if (_requestType != 9) o += xmlElement("a8", xmlValue(info.requestA8Str()));
    // Kinds 1, 3, 6 and 7 have no case of their own and send just req, kivo and a8.
    switch (_requestType) {
        case 2: {
            // The free text travels as Base64, whose alphabet has no markup characters that could
            // break the XML. A null message becomes an empty string instead of being encoded.
            const char* message = info.requestMessageUTF8String();
            o += xmlElement("id", xmlValue(info.requestMusicId())) +
                 xmlElement("rkivo", xmlValue(info.requestReceiverKivoNum())) +
                 xmlElement("c", message ? base64EncodeString(message) : std::string());
            break;
        }
        case 4:
            o += xmlElement("s", number(info.requestStartIndex())) + xmlElement("e", number(info.requestEndIndex())) +
                 xmlElement("n", number(info.requestNewFlag() ? 1 : 0));
            break;
        case 5:
            o += xmlElement("gid", xmlValue(info.requestGroupId()));
            break;
        case 8:
            o += xmlElement("sarnic", number(info.requestSarnicFlag() ? 1 : 0));
            break;
        case 9:
            o += xmlElement("mt", "0") + xmlElement("mi", xmlValue(info.requestMusicId())) +
                 xmlElement("mf", number(info.mf()));
            break;
        default:
            break;
    }
    o += "</o>";
    // The sponsor's account is already inside the o element as kivo, so the head is built with an
    // empty one.
    return requestHead(std::string()) + xmlElement("cid", "125") + o + "</root>";
}

void CActionOrderSong::doRequest() { sendBodyInSession(requestBody()); }

void CActionOrderSong::replyArrived(const std::optional<std::string>& body) {
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (!_xmlParseHelper) _xmlParseHelper = std::make_unique<CParseXMLOrderSong>(_requestType);
    // A reply that does not unwrap is no answer: the requester must not take it for success.
    if (!_xmlParseHelper->Parse(*body)) {
        post(kResultEmpty);
        return;
    }
    // From here orderInfo() returns the answer; on the failure paths above it is still the
    // request's own record.
    setOrderInfo(_xmlParseHelper->orderSongInfo());
    post(static_cast<int32_t>(iNormalListCmdId));
}

// Reads _orderInfo at the moment of the call, which is null as long as no record has been taken.
void CActionOrderSong::completeEnvelope(MsgResponseData& envelope) { envelope.setOrderSongInfo(_orderInfo); }
