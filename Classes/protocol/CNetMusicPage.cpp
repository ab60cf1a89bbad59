/*
 * Fetches the home page or a second list of fixed range and turns each parsed entry into one item
 * of a page. One overload of DoAsynchronousRequest starts from the action's own message number,
 * the other takes over a holder made by the caller; both lead through the session check to
 * RequestNetMusicPage. A reply that parses yields a new page that replaces iCurCmd, while a failed
 * one leaves the current holder in place.
 */
#include "protocol/CNetMusicPage.h"

#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CParseXML.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
// Entry kinds the page treats apart.
constexpr int32_t kLinkKind = 10;
// Compared with the result of entryKind, not with the raw reply type: an advert group arrives as
// type 13 and becomes kind 16.
constexpr int32_t kAdvertGroupKind = 16;
// The second list's fixed range.
constexpr int32_t kSecondListStart = 0;
constexpr int32_t kSecondListEnd = 29;

std::string orUnknown(const std::optional<std::string>& text, const char* unknown) { return text ? *text : unknown; }
}  // namespace

CNetMusicPage::CNetMusicPage() { iObserveSessionNotification = false; }
CNetMusicPage::~CNetMusicPage() = default;

std::shared_ptr<CNetMusicPage> CNetMusicPage::create() { return std::shared_ptr<CNetMusicPage>(new CNetMusicPage()); }

// Each pair is a reply type and its kind. The numbering shifts, so the two must not be mixed: type
// 1 is kind 2, type 7 is kind 8 and type 9 is kind 7. An unlisted type gives 0, and FillItem still
// keeps such an entry.
int32_t CNetMusicPage::entryKind(int32_t replyType) {
    static constexpr int32_t kKinds[][2] = {{1, 2}, {2, 1}, {3, 3}, {4, 4},  {5, 5},  {6, 6},
                                            {7, 8}, {8, 9}, {9, 7}, {10, 10}, {13, 16}};
    for (const auto& k : kKinds)
        if (k[0] == replyType) return k[1];
    return 0;
}

CCmdBase* CNetMusicPage::holder() { return iCurCmd.get(); }

void CNetMusicPage::DoAsynchronousRequest() {
    iNotificationName = kNetMusicNotification;
    iRequestData = nullptr;  // the home page takes no record
    // Tested up front because requestBody treats each number other than kHomePageMessage as the
    // second list.
    if (iCmdType != kCmdType || !handlesMessage(static_cast<int32_t>(iNormalListCmdId))) {
        // Nothing this action can ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    StartRequestAsynchronous();
}

void CNetMusicPage::DoAsynchronousRequest(std::unique_ptr<CCmdMusicPage> holder) {
    if (!holder) return;
    if (iCurCmd) {
        // An action that already has a holder, be it from a request or from a finished reply,
        // takes no second one. The caller's holder goes straight back to its delegate and is
        // destroyed on return, so the delegate must not keep the pointer.
        if (auto delegate = holder->delegate()) delegate->ResponseCallBack(holder.get());
        return;
    }
    iNotificationName = kNetMusicNotification;
    // Read before the move, which leaves the parameter null.
    const int32_t message = holder->message();
    iCurCmd = std::move(holder);
    // With another message number the holder is kept but no request starts.
    if (message == 0 || (message >= 3 && message <= 8)) StartRequestAsynchronous();
}

std::string CNetMusicPage::requestBody() const {
    std::string body = sessionHead();
    // The home page is asked for without a range; the second list sends sin 0 and ein 29.
    if (static_cast<int32_t>(iNormalListCmdId) == kHomePageMessage)
        body += xmlElement("cid", "101") + xmlElement("gt", "0") + xmlElement("gl", "0");
    else
        body += xmlElement("cid", "115") + xmlElement("gt", "0") + xmlElement("sin", std::to_string(kSecondListStart)) +
                xmlElement("ein", std::to_string(kSecondListEnd));
    return body + "</root>";
}

void CNetMusicPage::RequestNetMusicPage() { sendBodyInSession(requestBody(), kHomePageTimeout); }

void CNetMusicPage::replyArrived(const std::optional<std::string>& body) {
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (!iXMLParser) iXMLParser = std::make_unique<CParseXML>();
    auto page = readPage(*iXMLParser, *body, static_cast<int32_t>(iNormalListCmdId));
    if (!page) {
        post(kResultEmpty);
        return;
    }
    // Swapped in only when the new page is complete, so a failed reply does not discard the
    // earlier one.
    iCurCmd = std::move(page);
    post(static_cast<int32_t>(iNormalListCmdId));
}

std::unique_ptr<CCmdMusicPage> CNetMusicPage::readPage(CParseXML& parser, const std::string& body, int32_t cmdId) {
    // A reply that does not unwrap is no page at all; a readable one without entries is an empty
    // page.
    if (!parser.Parse(body)) return nullptr;
    auto page = std::make_unique<CCmdMusicPage>(cmdId);
    FillItem(parser, *page);
    return page;
}

void CNetMusicPage::FillItem(const CParseXML& parser, CCmdMusicPage& page) {
    int32_t index = 0;
    for (const auto& info : parser.items) {
        auto entry = std::make_unique<CNetMusicItem>();
        // No entry is skipped, so here the index equals the position in items().
        entry->setIndex(index++);
        const int32_t kind = entryKind(info.type);
        entry->setKind(kind);
        // A link entry takes its name from href2 and gets neither a singer name nor a url; the
        // fields after the next block are set for it as well.
        if (kind == kLinkKind) entry->setName(info.href2);
        if (kind == kAdvertGroupKind) {
            for (const auto& option : info.group) {
                // The links, gl, info1 and dir go into the members ending in Text. The members
                // without that ending keep their defaults, so readers of a sub entry have to use
                // the Text ones.
                GroupItemInfo sub;
                sub.type = option.type;
                sub.act = option.act;
                sub.cid = option.cid;
                sub.gt = option.gt;
                sub.href2Text = option.href2;
                sub.href4Text = option.href4;
                sub.glText = option.gl;
                sub.info1Text = option.info1;
                sub.dirText = option.dir;
                entry->subEntries().push_back(std::move(sub));
            }
        }
        // Advert groups pass through here too, so they carry a name and a url beside their sub
        // entries.
        if (kind != kLinkKind) {
            entry->setName(orUnknown(info.info1, "未知歌曲"));
            entry->setSingerName(orUnknown(info.info2, "未知歌手"));
            entry->setUrl(info.href3 ? info.href3 : info.href2);
        }
        entry->setAlbumName(orUnknown(info.info3, "未知专辑"));
        entry->setGl(info.gl);
        entry->setDuration(info.dur);
        entry->setAction(info.act);
        page.items().push_back(std::move(entry));
    }
}
