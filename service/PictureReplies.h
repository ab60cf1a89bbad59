#pragma once
// Pictures by path: the lookup of the XML protocol (cid 112) and the picture files it points at.
//   the song that `gl` names, or whose name and singer match `music` and `singer`
//                              -> href1, the song's album cover, and href2, its singer's picture;
//   no such song, a singer whose name matches `singer` -> only href2, the singer's picture;
//   anything else              -> an item with neither.
// A path answered is "pic/c/<picture>_"; the client appends the size and ".jpg", and
// "/pic/c/<picture>_<size>.jpg" serves that catalogue picture. The switch "picture_not_image"
// (on "/xml/switches") makes those answers a body that is no picture. Slow, missing or failing
// answers are the service's own faults on "/pic/".
// A music video's cover is asked for as its full address put after the picture host
// (list type 14): "/http://127.0.0.1:PORT/pic/<picture>.png" serves that catalogue picture.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace lirvo::service {

class Service;
class XmlProtocol;

inline constexpr int kPictureLookupCid = 112;
inline constexpr const char* kSizedPicturePrefix = "/pic/c/";
inline constexpr const char* kAddressPicturePrefix = "/http://";

// The XML text of the lookup reply (not yet framed).
std::string pictureLookupReply(const tinyxml2::XMLElement* root, const nlohmann::json& catalogue);
// The lookup path of a catalogue picture ("pic/album_2001.png" -> "pic/c/album_2001_").
std::string sizedPicturePath(const std::string& picture);
// The catalogue picture a full-address path names ("/http://127.0.0.1:PORT/pic/mv_601.png" ->
// "mv_601"); nothing for any other path.
std::optional<std::string> coverOfAddressPath(const std::string& path);
// Adds the routes of the sized pictures, with their switch, and of the pictures by address.
void installPictures(Service& service, XmlProtocol& protocol);

}  // namespace lirvo::service
