// Reply frames and the XML reply parsers. The first byte chooses how the rest is used: odd, as
// a whole reply body (frame bytes as they arrive); even, as the XML text of a well-formed frame
// made as the local service makes its replies, so that the parsers see documents and not only
// broken gzip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdMVList.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CParseXML.h"
#include "Utils/Parser/CParseXMLAlbum.h"
#include "Utils/Parser/CParseXMLCfg.h"
#include "Utils/Parser/CParseXMLFavo.h"
#include "Utils/Parser/CParseXMLLyric.h"
#include "Utils/Parser/CParseXMLOrderSong.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "protocol/CActionMV.h"
#include "protocol/CNetMusicPage.h"
#include "service/XmlReply.h"

namespace {

// The list parsers read a reply of plain tags in parts; whatever the bytes, that must leave what
// the whole document leaves. Tiny parts cut the body at every child.
struct WholeDocument : CParseXML {
    bool ReadInParts(std::string_view) override { return false; }
};
struct TinyParts : CParseXML {
    TinyParts() { partBytes_ = 1; }
};

void compareRoutes(const std::string& body) {
    WholeDocument whole;
    TinyParts parts;
    size_t wholeLength = body.size(), partsLength = body.size();
    if (whole.Parse(body.data(), wholeLength) != parts.Parse(body.data(), partsLength)) __builtin_trap();
    if (!(whole.items == parts.items) || whole.sin != parts.sin || whole.ein != parts.ein || whole.sum != parts.sum ||
        whole.path != parts.path || whole.dir != parts.dir || whole.length != parts.length)
        __builtin_trap();
}

template <class Parser, class... Args>
void parseWith(const std::string& body, Args... args) {
    Parser parser(args...);
    size_t length = body.size();
    if (parser.Parse(body.data(), length) == 1 && length != parser.length) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string body = (data[0] & 1) ? std::string(rest) : lirvo::service::frame(std::string(rest));
    parseWith<CParseXML>(body);
    compareRoutes(body);
    parseWith<CParseXMLSearch>(body);
    parseWith<CParseXMLAlbum>(body);
    parseWith<CParseXMLCfg>(body);
    parseWith<CParseXMLLyric>(body);
    parseWith<CParseXMLFavo>(body);
    // The dedication kinds that read `is` differently: tips, history, buddies; and one that does not.
    for (int kind : {3, 4, 5, 7}) parseWith<CParseXMLOrderSong>(body, kind);
    // The home page and the music-video lists read their entries into their holders.
    CParseXML pageParser;
    CNetMusicPage::readPage(pageParser, body, CNetMusicPage::kHomePageMessage);
    std::unique_ptr<CParseXML> videoParser;
    CCmdMVList videos;
    CActionMV::readList(videoParser, body, videos);

    const std::string text(rest);
    std::string decoded(base64_decoded_size(text.c_str()), '\0');
    const size_t n = base64_decode(reinterpret_cast<unsigned char*>(decoded.data()), text.c_str());
    if (n >= decoded.size()) __builtin_trap();
    return 0;
}
