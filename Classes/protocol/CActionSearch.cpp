/*
 * Runs four kinds of search through one request path and gathers the singers, albums and songs of
 * the reply in one holder. DoAsynchronousRequestNew fills the holder from the record, SearchMusic
 * sends the body once the session is ready, and replyArrived parses, fills the rows and posts. The
 * search type stored in the holder decides the fields of the body, while the type of each reply
 * entry decides the fields of its row.
 */
#include "protocol/CActionSearch.h"

#include <cstdlib>

#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdSearch.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
// Row types of a search reply.
constexpr int32_t kSingerRow = 7;
constexpr int32_t kAlbumRow = 8;
constexpr int32_t kSongRow = 9;
// The album count of a singer or album row whose reply gave none.
constexpr int32_t kNoAlbumCount = -2;

// Replaces absent text only; an empty string passes through unchanged.
std::string orUnknown(const std::optional<std::string>& text, const char* unknown) { return text ? *text : unknown; }
}  // namespace

CActionSearch::CActionSearch() = default;
CActionSearch::~CActionSearch() = default;

std::shared_ptr<CActionSearch> CActionSearch::create() { return std::shared_ptr<CActionSearch>(new CActionSearch()); }

CCmdBase* CActionSearch::holder() { return iCurCmd.get(); }

void CActionSearch::DoAsynchronousRequestNew() {
    iNotificationName = kSearchNotification;
    iCmdType = kCmdType;
    // The previous holder and its rows are destroyed here, so pointers from currentCmd() must not
    // be kept across requests.
    iCurCmd = std::make_unique<CCmdSearch>();
    iCurCmd->setType(static_cast<int32_t>(kCmdType));
    const FacadeSearchRequest* record = takeRecord<FacadeSearchRequest>();
    if (!record) {
        // Nothing to ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    auto& cmd = *iCurCmd;
    cmd.setTotal(record->total);
    cmd.setStart(record->startIndex);
    cmd.setEnd(record->endIndex);
    cmd.setAccount(record->account);
    cmd.setSearchType(record->searchType);
    cmd.setGt(record->gt);
    cmd.setGl(record->gl);
    cmd.setHotWord(record->hotWord);
    // The two text searches read different record fields but share one keyword in the holder. The
    // album searches leave it unset, since their body is built from gt, gl and the range.
    if (record->searchType == kSingersByName)
        cmd.setKeyword(record->singer);
    else if (record->searchType == kSongsByKeyword)
        cmd.setKeyword(record->keyword);
    StartRequestAsynchronous();
}

std::string CActionSearch::requestBody() const {
    const auto& cmd = *iCurCmd;
    // An unset keyword is encoded as an empty string; the album searches do not use the result.
    const std::string keyword = base64EncodeString(cmd.keyword().value_or(std::string()));
    const std::string range =
        xmlElement("sin", std::to_string(cmd.start())) + xmlElement("ein", std::to_string(cmd.end()));
    const std::string list = xmlElement("gt", std::to_string(cmd.gt())) + xmlElement("gl", xmlValue(cmd.gl()));
    std::string body = requestHead(cmd.account());
    // Singers by name and a singer's albums share cid 120 and differ only in the singer element.
    // The keyword search is the one that sends no gt and gl.
    switch (cmd.searchType()) {
        case kSongsByKeyword:
            body += xmlElement("cid", "110") + xmlElement("music", keyword) +
                    xmlElement("cacheid", cmd.hotWord() ? "h" : "(null)") + range;
            break;
        case kSingersByName:
            body += xmlElement("cid", "120") + list + xmlElement("singer", keyword) + range;
            break;
        case kSingerAlbums:
            body += xmlElement("cid", "120") + list + range;
            break;
        case kAlbumSongs:
            body += xmlElement("cid", "102") + list + range;
            break;
        default:
            // An unknown search type gives an empty body instead of a head without a command.
            return std::string();
    }
    return body + "</root>";
}

void CActionSearch::SearchMusic() { sendBodyInSession(requestBody()); }

void CActionSearch::replyArrived(const std::optional<std::string>& body) {
    if (!parseItems(iSearchParser, body)) {
        iCurCmd->setSuccess(false);
        post(kResultEmpty);
        return;
    }
    // Has to come before the post, which announces a finished holder.
    FillSearchItem();
    iCurCmd->setSuccess(true);
    post(kMessage);
}

void CActionSearch::FillSearchItem() {
    const auto& parser = *iSearchParser;
    auto& cmd = *iCurCmd;
    // The reply's range and total replace the requested ones.
    cmd.setStart(parser.sin);
    cmd.setEnd(parser.ein);
    cmd.setTotal(parser.sum);
    cmd.setDir(parser.dir);
    int32_t index = 0;
    for (const auto& info : parser.items) {
        // Skipped entries count too, so the index is the position in the reply: types 7, 3 and 9
        // give rows with the indexes 0 and 2.
        const int32_t position = index++;
        if (info.type != kSingerRow && info.type != kAlbumRow && info.type != kSongRow) continue;
        auto row = std::make_unique<CSearchItem>();
        row->setIndex(position);
        row->setSongName(orUnknown(info.info1, "未知歌曲"));
        row->setSingerName(orUnknown(info.info2, "未知歌手"));
        row->setSongId(info.gl);
        // info3 changes its meaning with the row type: the album name of a song, but the album
        // count of a singer or an album.
        if (info.type == kSongRow) {
            row->setUrl(info.href3 ? info.href3 : info.href2);
            row->setAlbumName(orUnknown(info.info3, "未知专辑"));
            row->setDuration(info.dur);
            row->setSize(info.size2);
            row->setLrcUrl(info.lrc);
            row->setQrcUrl(info.qrc);
            row->setAction(info.act);
        } else {
            row->setAlbumPicUrl(info.icon);
            // The count arrives as decimal text, so "12" gives 12 and text without leading digits
            // gives 0. An absent count becomes -2, which keeps it distinct from a real 0.
            row->setAlbumCount(info.info3 ? static_cast<int32_t>(std::strtol(info.info3->c_str(), nullptr, 10))
                                          : kNoAlbumCount);
            row->setGt(info.gt);
            // An album row keeps the default cid of CSearchItem.
            if (info.type == kSingerRow) row->setCid(info.cid);
        }
        cmd.items().push_back(std::move(row));
    }
}
