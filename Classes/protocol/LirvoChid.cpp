/*
 * Answers the build's channel id, reading an XML resource on the first call and keeping the text
 * in gChid, so later calls do no file work.
 */
#include "protocol/LirvoChid.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "protocol/XmlHelpers.h"

namespace {
constexpr const char* kDefaultChid = "001";
// Channel ids are a few characters; a larger resource is not one.
constexpr std::streamsize kMaxResourceBytes = 64 * 1024;

std::mutex gMutex;
std::optional<std::string> gChid;
std::string gResourceDir;

// Reads gResourceDir without locking, so the caller must hold gMutex.
std::string readChid() {
    std::string dir = gResourceDir.empty() ? std::string(LIRVO_SOURCE_DIR) + "/resources" : gResourceDir;
    std::ifstream in(dir + "/chid.xml", std::ios::binary);
    if (!in) return kDefaultChid;
    std::string bytes(static_cast<size_t>(kMaxResourceBytes), '\0');
    in.read(bytes.data(), kMaxResourceBytes);
    // A resource shorter than the buffer ends the read early, and gcount gives the length actually
    // read. Without the cut, the parser would also get the zero bytes that fill the rest.
    bytes.resize(static_cast<size_t>(in.gcount()));
    XmlDocument doc = xml_read_document(bytes);
    if (!doc) return kDefaultChid;
    std::string chid = xml_xpath_string(doc.get(), "/root/chid", false).value_or("");
    return chid.empty() ? kDefaultChid : chid;
}
}  // namespace

std::string LirvoChid::getGeneralChid() {
    std::lock_guard lock(gMutex);
    if (!gChid || gChid->empty()) gChid = readChid();
    return *gChid;
}

void LirvoChid::resetForTesting(const std::string& resourceDir) {
    std::lock_guard lock(gMutex);
    gChid.reset();
    gResourceDir = resourceDir;
}
