/*
 * Answers picture lookups with paths and serves the picture files behind such paths. The lookup
 * finds a song or singer in the catalogue and turns its picture file into a path stem, to which
 * the client adds a size; the sized route undoes this by cutting the size off again. The second
 * route takes a full address as its path and reduces it to a bare picture name. Both routes read a
 * PNG from the data folder, and the sized one also obeys a switch shared with the protocol's
 * switches hook.
 */
#include "service/PictureReplies.h"

#include <httplib.h>
#include <tinyxml2.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "service/Service.h"
#include "service/XmlProtocol.h"
#include "service/XmlReply.h"

namespace lirvo::service {

namespace {

using nlohmann::json;

// An empty element counts as no word here, unlike in the lyric lookup, so it can't match a song or
// singer whose name is missing from the catalogue.
std::optional<std::string> word(const tinyxml2::XMLElement* root, const char* name) {
    const std::string text = requestText(root, name);
    if (text.empty() || text == "(null)") return std::nullopt;
    return fromBase64(text);
}

// Only letters, digits and "_" pass, so a name can hold neither "/" nor "." and can't lead into
// another folder.
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

}  // namespace

std::string sizedPicturePath(const std::string& picture) {
    std::string name = picture;
    if (name.rfind("pic/", 0) == 0) name = name.substr(4);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
    // The prefix loses its leading "/" because the lookup answers relative paths. A picture
    // "pic/singer_5.png" is cut to "singer_5" and becomes "pic/c/singer_5_".
    return std::string(kSizedPicturePrefix).substr(1) + name + "_";
}

std::string pictureLookupReply(const tinyxml2::XMLElement* root, const json& catalogue) {
    const json songs = catalogue.value("songs", json::array());
    const json singers = catalogue.value("singers", json::array());
    const std::string gl = requestText(root, "gl");
    const auto music = word(root, "music");
    const auto singer = word(root, "singer");
    auto singerPicture = [&](const std::string& name) -> std::string {
        for (const auto& g : singers)
            if (g.value("name", std::string()) == name) return g.value("picture", std::string());
        return "";
    };
    // Points into the local copy `songs`, which outlives each use of it below.
    const json* found = nullptr;
    for (const auto& s : songs) {
        const bool byId = !gl.empty() && std::to_string(s.value("id", int64_t(0))) == gl;
        const bool byName = music && singer && s.value("name", std::string()) == *music &&
                            s.value("singer", std::string()) == *singer;
        // Either test is enough and the first song in catalogue order wins, so a match by names
        // can come before a later match by id.
        if (byId || byName) {
            found = &s;
            break;
        }
    }
    // The item is built even when nothing is found, and `gl` is echoed back, escaped because it is
    // text from the request.
    std::string item = el("type", "3") + el("gl", escape(gl));
    if (found) {
        item += el("href1", escape(sizedPicturePath(found->value("cover", std::string()))));
        const std::string sp = singerPicture(found->value("singer", std::string()));
        if (!sp.empty()) item += el("href2", escape(sizedPicturePath(sp)));
        item += el("info1", base64(found->value("name", std::string()))) +
                el("info2", base64(found->value("singer", std::string())));
    } else if (singer) {
        // Without a song the singer's name from the request is looked up itself, so a known singer
        // still gets a picture.
        const std::string sp = singerPicture(*singer);
        if (!sp.empty()) item += el("href2", escape(sizedPicturePath(sp)));
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + el("body", el("item", item)) + "</root>";
}

std::optional<std::string> coverOfAddressPath(const std::string& path) {
    // "/http://127.0.0.1:PORT/pic/NAME.png": a catalogue picture named by its own full address.
    static const std::string kHost = "/http://127.0.0.1:";
    if (path.rfind(kHost, 0) != 0) return std::nullopt;
    const size_t slash = path.find('/', kHost.size());
    if (slash == std::string::npos) return std::nullopt;
    for (size_t i = kHost.size(); i < slash; ++i)
        if (!std::isdigit(static_cast<unsigned char>(path[i]))) return std::nullopt;
    static const std::string kPicDir = "/pic/", kPng = ".png";
    const std::string rest = path.substr(slash);
    // The length is tested before the suffix so that the subtraction can't wrap. "/pic/.png" has 9
    // characters, 5 + 4, and is refused as an empty name; "/pic/a.png" has 10 and gives "a".
    if (rest.rfind(kPicDir, 0) != 0 || rest.size() <= kPicDir.size() + kPng.size() ||
        rest.compare(rest.size() - kPng.size(), kPng.size(), kPng) != 0)
        return std::nullopt;
    const std::string name = rest.substr(kPicDir.size(), rest.size() - kPicDir.size() - kPng.size());
    if (!safeName(name)) return std::nullopt;
    return name;
}

void installPictures(Service& service, XmlProtocol& protocol) {
    // Shared by the hook, which writes it, and the route, which reads it on handler threads; the
    // shared pointer keeps it alive for both, and the atomic lets them run at once.
    auto notImage = std::make_shared<std::atomic<bool>>(false);
    // A switches document without the key turns the fault off again.
    protocol.addSwitchesHook([notImage](const json& j) { *notImage = j.value("picture_not_image", false); });
    const std::string dataDir = service.dataDir();
    service.addRoute("GET", kSizedPicturePrefix, [notImage, dataDir](const httplib::Request& req, httplib::Response& res) {
        std::string rest = req.path.substr(std::string(kSizedPicturePrefix).size());
        // The last "_" separates name and size, since names hold "_" themselves:
        // "album_2001_300.jpg" gives "album_2001". The size isn't read further, so each size gets
        // the same picture.
        const auto cut = rest.rfind('_');
        const bool jpg = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".jpg") == 0;
        const std::string name = cut == std::string::npos ? std::string() : rest.substr(0, cut);
        std::ifstream in(dataDir + "/pic/" + name + ".png", std::ios::binary);
        if (!jpg || !safeName(name) || !in) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        if (*notImage) {
            // The body is HTML under an image type, so a client that trusts the type alone takes
            // it for a picture.
            res.set_content("<html>no picture here</html>", "image/jpeg");
            return;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        // The bytes are a PNG and are labelled so, although the path ends in ".jpg".
        res.set_content(ss.str(), "image/png");
    });
    service.addRoute("GET", kAddressPicturePrefix, [dataDir](const httplib::Request& req, httplib::Response& res) {
        const auto name = coverOfAddressPath(req.path);
        // value_or only keeps the path expression valid when there is no name; the test of `name`
        // below then refuses the request whatever the stream found.
        std::ifstream in(dataDir + "/pic/" + name.value_or(std::string()) + ".png", std::ios::binary);
        if (!name || !in) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        res.set_content(ss.str(), "image/png");
    });
}

}  // namespace lirvo::service
