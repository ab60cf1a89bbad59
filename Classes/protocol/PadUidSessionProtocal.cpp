/*
 * Sends a session request that skips the base's session step: startWork goes straight to
 * startExchange with the sid and uid given to initWithSid, without asking NetworkRobot. When the
 * exchange finishes, the base inflates and parses the answer and passes the document to
 * onParseXmlData. That method writes the download permission and the notice through SetupHelper
 * and synchronizes once, after both.
 */
#include "protocol/PadUidSessionProtocal.h"

#include "LvSetup/SetupHelper.h"
#include "kit/core/Log.h"
#include "kit/store/Device.h"
#include "protocol/ComInfo.h"
#include "protocol/Hourglass.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlHelpers.h"

std::shared_ptr<PadUidSessionProtocal> PadUidSessionProtocal::initWithSid(std::optional<std::string> sid,
                                                                          std::optional<std::string> uid) {
    auto protocol = std::make_shared<PadUidSessionProtocal>();
    protocol->sessionid_ = std::move(sid);
    protocol->userid_ = std::move(uid);
    return protocol;
}

std::optional<std::string> PadUidSessionProtocal::getUrl() {
    // The default protocol host, whatever the server choice.
    return "http://" + ProtocolSettings::host(ProtocolSettings::Host::Protocol) + "/fcgi-bin/getsession";
}

std::string PadUidSessionProtocal::createGetUIDSIDPostData() {
    kit::log::debug("创建获取UID SID的 XML");
    // Written a second time as the "cid" text below; the two literals have to change together.
    cid_ = 100;
    const std::string udid = kit::Device::identifier();
    // An absent uid or sid still gives an element, with empty text, so the body has the same
    // elements in the same order each time.
    return requestBody({{"uid", userid_.value_or("")},
                        {"sid", sessionid_.value_or("")},
                        {"v", "90"},
                        {"cv", "30405"},
                        {"cid", "100"},
                        {"ct", "18"},
                        {"eno", ProtocolSettings::tabletClientIdentification()},
                        {"mcc", ""},
                        {"mnc", ""},
                        {"udid", udid},
                        {"OpenUDID", udid},
                        {"chid", "001"},
                        {"nettype", netType()},
                        {"jailBroken", ComInfo::getJailBroken() ? "1" : "0"},
                        {"os", kit::Device::systemVersion()},
                        {"model", kit::Device::model()},
                        {"netname", encodedNetworkName()}});
}

void PadUidSessionProtocal::startWork() {
    // Set before the exchange starts, because inflateReply subtracts it from the current time to
    // get the cost of the request.
    fTimer_ = Hourglass::getCurrentTime();
    startExchange(getUrl(), createGetUIDSIDPostData());
    Hourglass::sharedHourglass().startByName(kGetSessionHourGlass);
}

void PadUidSessionProtocal::onParseXmlData(xmlDoc* doc) {
    // The reply's ids are read and not used (nor logged: they are a session's).
    xml_xpath_string(doc, "/root/body/session/uid", false);
    xml_xpath_string(doc, "/root/body/session/sid", false);

    // A value other than 0 or 1 leaves the stored permission as it was.
    switch (xml_xpath_int(doc, "/root/body/copyright/down128")) {
        case 0:
            kit::log::info("Server Set CanEveryoneDownload FALSE");
            SetupHelper::setCanEveryoneDownload(false);
            break;
        case 1:
            kit::log::info("Server Set CanEveryoneDownload TRUE");
            SetupHelper::setCanEveryoneDownload(true);
            break;
        default: kit::log::info("Server Set CanEveryoneDownload ERROR"); break;
    }

    // A missing or empty notice is replaced by the default text, so a notice stored from an
    // earlier reply does not outlive a reply without one.
    auto notice = xml_xpath_string(doc, "/root/body/copyright/limitmsg", true);
    SetupHelper::setLimitMessage(notice && !notice->empty() ? *notice : std::string(kDefaultLimitMessage));
    SetupHelper::synchronize();
}
