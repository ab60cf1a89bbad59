/*
 * Asks for the lyric of one song and reads it from the reply, where it arrives as Base64 text.
 */
#include "protocol/LyricProtocol.h"

#include "LvModel/SongInfo.h"
#include "protocol/Base64Helper.h"
#include "protocol/XmlHelpers.h"

std::optional<std::string> LyricProtocol::getUrl() {
    return "http://" + getDefaultBaseBovaHost() + "/fcgi-bin/3g_lyric";
}

void LyricProtocol::onAddDataInRoot(xmlNode* root) {
    addTextChild(root, "cid", std::to_string(kCid));
    addTextChild(root, "gt", "1");
    // Without a song the three name elements are still written, from empty text; only gl is left
    // out.
    if (song_ && song_->song_Type() == SongInfo::kOnline) addTextChild(root, "gl", std::to_string(song_->song_ID()));
    addTextChild(root, "music", Base64Helper::getEncordString(song_ ? song_->song_Name() : ""));
    addTextChild(root, "singer", Base64Helper::getEncordString(song_ ? song_->song_Singer() : ""));
    addTextChild(root, "album", Base64Helper::getEncordString(song_ ? song_->song_Album() : ""));
}

void LyricProtocol::onParseXmlData(xmlDoc* doc) {
    auto text = xml_xpath_content(doc, "/root/body/item/txt");
    if (!text) return;
    // Text that cannot be decoded leaves the earlier lyricText_ in place.
    if (auto decoded = Base64Helper::getDecordString(*text)) lyricText_ = std::move(*decoded);
}
