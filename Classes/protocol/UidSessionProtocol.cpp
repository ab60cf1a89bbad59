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
    cid_ = 100;
    xmlNode* root = nullptr;
    xmlDoc* doc = newRequestDocument(&root);
    const std::string udid = kit::Device::identifier();
    addTextChild(root, "uid", NetworkRobot::sharedNetworkRobot()->uid().value_or(""));
    addTextChild(root, "v", "90");
    addTextChild(root, "cv", getCVStr());
    addTextChild(root, "cid", "100");
    addTextChild(root, "ct", "0");
    addTextChild(root, "eno", ProtocolSettings::tabletClientIdentification());
    addTextChild(root, "mcc", ComInfo::getMCC());
    addTextChild(root, "mnc", ComInfo::getMNC());
    addTextChild(root, "OpenUDID", udid);
    addTextChild(root, "udid", udid);
    addTextChild(root, "chid", LirvoChid::getGeneralChid());
    addTextChild(root, "nettype", netType());
    addTextChild(root, "jailBroken", ComInfo::getJailBroken() ? "1" : "0");
    addTextChild(root, "os", kit::Device::systemVersion());
    addTextChild(root, "model", kit::Device::model());
    addTextChild(root, "mt", Base64Helper::getEncordString(gMachineName.value_or(kit::Device::machineName())));
    addTextChild(root, "netname", encodedNetworkName());
    return dumpRequestDocument(doc);
}

void UidSessionProtocol::startWork() {
    fTimer_ = Hourglass::getCurrentTime();
    startExchange(getUrl(), createGetUIDSIDPostData());
    Hourglass::sharedHourglass().startByName(kGetSessionHourGlass);
}

void UidSessionProtocol::onParseXmlData(xmlDoc* doc) {
    auto uid = xml_xpath_string(doc, "/root/body/session/uid", false);
    auto sid = xml_xpath_string(doc, "/root/body/session/sid", false);
    if (sid && *sid == "FORBIDDEN")
        kit::NotificationCenter::defaultCenter().post(kNotifyForbidden, std::any{}, kit::UserInfo{{"key", true}});
    NetworkRobot::sharedNetworkRobot()->setUIDAndSID(uid, sid);
    // The elapsed time would go to the statistics of the protocol objects, which keep nothing.
    Hourglass::sharedHourglass().stopByName(kGetSessionHourGlass);
}
