/*
 * Carries out one session exchange. startWork notes the time, hands the address and the XML body
 * to startExchange and starts a named hourglass; onParseXmlData takes the user and session ids
 * from the reply, gives them to the shared NetworkRobot and stops that hourglass. The body is
 * filled from the same robot, so a uid it already holds goes out with the next request.
 */
#include "protocol/UidSessionProtocol.h"

#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/store/Device.h"
#include "protocol/Base64Helper.h"
#include "protocol/ComInfo.h"
#include "protocol/Hourglass.h"
#include "protocol/LirvoChid.h"
#include "protocol/NetworkRobot.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlHelpers.h"
#include "shell/LvGlobals.h"

std::optional<std::string> UidSessionProtocol::getUrl() {
    return "http://" + ProtocolBase::getDefaultBaseBovaHost() + "/fcgi-bin/getsession";
}

std::string UidSessionProtocol::createGetUIDSIDPostData() {
    kit::log::debug("创建获取UID SID的 XML");
    // The same number is sent as the "cid" text below; the two have to change together.
    cid_ = 100;
    const std::string udid = kit::Device::identifier();
    // A robot without a uid sends an empty one. The device identifier goes out under two names,
    // and gMachineName, when set, replaces the device's own machine name.
    return requestBody({{"uid", NetworkRobot::sharedNetworkRobot()->uid().value_or("")},
                        {"v", "90"},
                        {"cv", getCVStr()},
                        {"cid", "100"},
                        {"ct", "0"},
                        {"eno", ProtocolSettings::tabletClientIdentification()},
                        {"mcc", ComInfo::getMCC()},
                        {"mnc", ComInfo::getMNC()},
                        {"OpenUDID", udid},
                        {"udid", udid},
                        {"chid", LirvoChid::getGeneralChid()},
                        {"nettype", netType()},
                        {"jailBroken", ComInfo::getJailBroken() ? "1" : "0"},
                        {"os", kit::Device::systemVersion()},
                        {"model", kit::Device::model()},
                        {"mt", Base64Helper::getEncordString(gMachineName.value_or(kit::Device::machineName()))},
                        {"netname", encodedNetworkName()}});
}

void UidSessionProtocol::startWork() {
    fTimer_ = Hourglass::getCurrentTime();
    startExchange(getUrl(), createGetUIDSIDPostData());
    Hourglass::sharedHourglass().startByName(kGetSessionHourGlass);
}

void UidSessionProtocol::onParseXmlData(xmlDoc* doc) {
    // Without decoding, a missing or repeated element reads as "" and not as nil, so the robot is
    // handed empty text for it.
    auto uid = xml_xpath_string(doc, "/root/body/session/uid", false);
    auto sid = xml_xpath_string(doc, "/root/body/session/sid", false);
    if (sid && *sid == "FORBIDDEN")
        kit::NotificationCenter::defaultCenter().post(kNotifyForbidden, std::any{}, kit::UserInfo{{"key", true}});
    // Runs for a refused session too: the notification is posted first, then the ids are passed on
    // as received, "FORBIDDEN" included.
    NetworkRobot::sharedNetworkRobot()->setUIDAndSID(uid, sid);
    // The elapsed time would go to the statistics of the protocol objects, which keep nothing.
    Hourglass::sharedHourglass().stopByName(kGetSessionHourGlass);
}
