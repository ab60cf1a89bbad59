#include "protocol/StatProtocol.h"

#include "LvUtils/GZIPHelper.h"
#include "kit/core/Log.h"
#include "kit/store/Device.h"
#include "protocol/XmlText.h"

std::optional<std::string> StatProtocol::getUrl() {
    return "http://" + getDefaultBaseBovaHost() + "/fcgi-bin/imusic_tj";
}

std::string StatProtocol::createPostData(const std::string& uid, const std::string& sid) {
    const std::string udid = xmlEscape(kit::Device::identifier());
    // The record lines are elements already (their values escaped where they were made).
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>" + xmlElement("uid", xmlEscape(uid)) +
                             xmlElement("sid", xmlEscape(sid)) + xmlElement("v", "90") +
                             xmlElement("cv", getCVStr()) + xmlElement("cid", std::to_string(kCid)) +
                             xmlElement("ct", "1") + xmlElement("udid", udid) + xmlElement("OpenUDID", udid) + stats_ +
                             "</root>";
    // The text holds the user and session ids: its length only.
    kit::log::debug("%s -- STAT: %zu bytes", className(), text.size());
    return GZIPHelper::compressData(text).value_or(std::string());
}
