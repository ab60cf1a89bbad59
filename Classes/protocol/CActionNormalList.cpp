/*
 * Serves a family of list requests from one table, which gives each message number its
 * notification name and the shape of its request body. DoAsynchronousRequestNew copies the record
 * into a new holder and starts the session check; once that succeeds NormalListMusic sends what
 * requestBody builds, and replyArrived turns the answer into rows and posts it. The holder carries
 * the request values out and the reply values back, so the body has to be built before
 * FillNormalListItem overwrites the range.
 */
#include "protocol/CActionNormalList.h"

#include <string>

#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CParseXMLSearch.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
// Given both to the action and to its holder, so the two report the same type.
constexpr uint32_t kListCmdType = 7;

// Selects the fields requestBody writes. The gt and gl of a table row count for Fixed alone; rows
// of the other shapes hold 0 there as filler.
enum class Body {
    None,        // sent with an empty body
    Fixed,       // cid 102 and the row's gt and gl, then sin and ein
    Singers,     // cid 102, gt 0 and the record's gl, then sin and ein
    FromRecord,  // the record's cid, gt and gl, then sin and ein
    Channels,    // cid 123, gt 0, gl 0
    HotWords,    // cid 118, gt 0, gl 0
};

// The notification points at a string literal, so the pointer that notificationNameForMessage
// returns stays valid for the life of the program.
struct ListMessage {
    int32_t message;
    Body body;
    int32_t gt;
    int32_t gl;
    const char* notification;
};

// Message numbers must stay unique, since findMessage stops at the first match. Notification names
// may repeat: 12 and 20 both answer on JAPListNotification, so a receiver cannot tell the request
// from the name alone. Gaps such as 31 to 35 and 46 are numbers that handlesMessage turns down.
constexpr ListMessage kListMessages[] = {
    {9, Body::None, 0, 0, "NewListNotification"},
    {10, Body::Fixed, 9, 0, "TotalListNotification"},
    {11, Body::None, 0, 0, "CNListNotification"},
    {12, Body::None, 0, 0, "JAPListNotification"},
    {13, Body::None, 0, 0, "EAListNotification"},
    {14, Body::None, 0, 0, "LoveListNotification"},
    {15, Body::None, 0, 0, "SchoolListNotification"},
    {16, Body::None, 0, 0, "LightListNotification"},
    {17, Body::Fixed, 14, 1, "NewListNotification"},
    {18, Body::Fixed, 14, 2, "HotListNotification"},
    {19, Body::Fixed, 14, 3, "EAListNotification"},
    {20, Body::Fixed, 14, 4, "JAPListNotification"},
    {21, Body::Fixed, 11, 2, "ClassicListNotification"},
    {22, Body::Fixed, 11, 17, "ADListNotification"},
    {23, Body::Fixed, 11, 4, "MovieListNotification"},
    {24, Body::Fixed, 11, 18, "GuDianListNotification"},
    {25, Body::Fixed, 11, 12, "LightListNotification"},
    {26, Body::Fixed, 9, 5, "Bill_NormalNotification"},
    {27, Body::Fixed, 9, 0, "Bill_NormalNotification"},
    {28, Body::Fixed, 9, 1, "Bill_NormalNotification"},
    {29, Body::Fixed, 9, 2, "Bill_NormalNotification"},
    {30, Body::Fixed, 9, 3, "Bill_NormalNotification"},
    {36, Body::Fixed, 10, 123, "Bill_NormalNotification"},
    {37, Body::Fixed, 10, 112, "Bill_NormalNotification"},
    {38, Body::Fixed, 10, 113, "Bill_NormalNotification"},
    {39, Body::Fixed, 10, 108, "Bill_NormalNotification"},
    {40, Body::Fixed, 10, 107, "Bill_NormalNotification"},
    {41, Body::Fixed, 10, 102, "Bill_NormalNotification"},
    {42, Body::Fixed, 10, 104, "Bill_NormalNotification"},
    {43, Body::Fixed, 10, 117, "Bill_NormalNotification"},
    {44, Body::Fixed, 10, 105, "Bill_NormalNotification"},
    {45, Body::Fixed, 10, 106, "Bill_NormalNotification"},
    {47, Body::Fixed, 14, 5, "HP_RecommendNotification"},
    {48, Body::FromRecord, 0, 0, "HP_k_HP_AD_ListNotification"},
    {49, Body::Singers, 0, 0, "Hot_NormalNotification"},
    {50, Body::FromRecord, 0, 0, "Hot_Singer_SongListNotification"},
    {77, Body::Channels, 0, 0, "Radio_Channel_Notification"},
    {78, Body::FromRecord, 0, 0, "Channel_Song_Notification"},
    {79, Body::HotWords, 0, 0, "Search_Hotwords_Notification"},
};

// Scans the table from the top. The result points into static storage and may be kept; null means
// the number is not a list message.
const ListMessage* findMessage(int32_t message) {
    for (const auto& m : kListMessages)
        if (m.message == message) return &m;
    return nullptr;
}

// The row types a list shows: songs, singers, channels and hot words.
bool isListRow(int32_t type) { return type == 2 || type == 3 || type == 7 || type == 9; }
}  // namespace

CActionNormalList::CActionNormalList() = default;
CActionNormalList::~CActionNormalList() = default;

std::shared_ptr<CActionNormalList> CActionNormalList::create() {
    return std::shared_ptr<CActionNormalList>(new CActionNormalList());
}

bool CActionNormalList::handlesMessage(int32_t message) { return findMessage(message) != nullptr; }

const char* CActionNormalList::notificationNameForMessage(int32_t message) {
    const ListMessage* m = findMessage(message);
    return m ? m->notification : "";
}

CCmdBase* CActionNormalList::holder() { return iCurCmd.get(); }

void CActionNormalList::DoAsynchronousRequestNew() {
    iNotificationName = notificationNameForMessage(static_cast<int32_t>(iNormalListCmdId));
    iCmdType = kListCmdType;
    // Replacing the holder destroys the earlier one, so a pointer taken from currentCmd() does not
    // outlive the next request. It happens before the record check because the failure answer
    // needs a holder as well.
    iCurCmd = std::make_unique<CCmdNormalList>();
    iCurCmd->setType(kListCmdType);
    const FacadeListRequest* record = takeRecord<FacadeListRequest>();
    if (!record) {
        // Nothing to ask for: answer once, with an empty holder, rather than stay in flight.
        ResponseFailed();
        return;
    }
    iCurCmd->setTotal(record->total);
    iCurCmd->setStart(record->startIndex);
    iCurCmd->setEnd(record->endIndex);
    iCurCmd->setAccount(record->account);
    iCurCmd->setGl(record->gl);
    iCurCmd->setGt(record->gt);
    iCurCmd->setCid(record->cid);
    iCurCmd->setCallerTag(record->callerTag);
    StartRequestAsynchronous();
}

std::string CActionNormalList::requestBody() const {
    const ListMessage* m = findMessage(static_cast<int32_t>(iNormalListCmdId));
    // Two cases share the empty result: a number outside the table, and a message whose shape is
    // None, where the record's account and range are not sent.
    if (!m || m->body == Body::None) return std::string();
    const auto& cmd = *iCurCmd;
    std::string body = requestHead(cmd.account());
    // Channels and HotWords clear this and go out without sin and ein; the other shapes reaching
    // the switch keep the range.
    bool range = true;
    switch (m->body) {
        case Body::Fixed:
            // The gt and gl of the record are ignored here. Message 22, for example, sends cid
            // 102, gt 11 and gl 17 from its table row.
            body += xmlElement("cid", "102") + xmlElement("gt", std::to_string(m->gt)) + xmlElement("gl", std::to_string(m->gl));
            break;
        case Body::Singers:
            // Only gl comes from the record; gt is 0 whatever the record says.
            body += xmlElement("cid", "102") + xmlElement("gt", "0") + xmlElement("gl", xmlValue(cmd.gl()));
            break;
        case Body::FromRecord:
            body += xmlElement("cid", std::to_string(cmd.cid())) + xmlElement("gt", std::to_string(cmd.gt())) +
                    xmlElement("gl", xmlValue(cmd.gl()));
            break;
        case Body::Channels:
            body += xmlElement("cid", "123") + xmlElement("gt", "0") + xmlElement("gl", "0");
            range = false;
            break;
        case Body::HotWords:
            body += xmlElement("cid", "118") + xmlElement("gt", "0") + xmlElement("gl", "0");
            range = false;
            break;
        // Already answered by the early return; the case is there so that the switch names each
        // value of the enum.
        case Body::None:
            break;
    }
    if (range) body += xmlElement("sin", std::to_string(cmd.start())) + xmlElement("ein", std::to_string(cmd.end()));
    body += "</root>";
    return body;
}

void CActionNormalList::NormalListMusic() { sendBodyInSession(requestBody()); }

void CActionNormalList::replyArrived(const std::optional<std::string>& body) {
    if (!parseItems(iSearchParser, body)) {
        // The holder still shows the requested range at this point, because only
        // FillNormalListItem replaces it with the reply's.
        iCurCmd->setSuccess(false);
        post(kResultEmpty);
        return;
    }
    // Rows and success flag are set before the post, so that a receiver finds the holder complete.
    FillNormalListItem();
    iCurCmd->setSuccess(true);
    post(static_cast<int32_t>(iNormalListCmdId));
}

void CActionNormalList::FillNormalListItem() {
    const auto& parser = *iSearchParser;
    // From here start, end and total describe what the server returned, no longer what was asked
    // for.
    iCurCmd->setStart(parser.sin);
    iCurCmd->setEnd(parser.ein);
    iCurCmd->setTotal(parser.sum);
    iCurCmd->setDir(parser.dir);
    int32_t index = 0;
    for (const auto& info : parser.items) {
        // Counted before the filter, so a row's index is its position in the reply and not in
        // items(). With entry types 2, 5 and 9 the two rows kept get the indexes 0 and 2.
        const int32_t position = index++;
        if (!isListRow(info.type)) continue;
        auto row = std::make_unique<CNormalListItem>();
        row->setIndex(position);
        // The placeholder stands in for an absent field only; a field that is present but empty is
        // kept as it is.
        row->setSongName(info.info1 ? info.info1 : std::optional<std::string>("未知歌曲"));
        row->setSingerName(info.info2 ? info.info2 : std::optional<std::string>("未知歌手"));
        row->setTxtType(info.txtType);
        // href3 wins when present and href2 is the fallback, so the url is absent only if both
        // are.
        row->setUrl(info.href3 ? info.href3 : info.href2);
        row->setAlbumPicUrl(info.icon);
        row->setCid(info.cid);
        row->setGt(info.gt);
        row->setGl(info.gl);
        row->setAlbumName(info.info3 ? info.info3 : std::optional<std::string>("未知专辑"));
        // The song id is the entry's gl, stored a second time under its own name.
        row->setSongId(info.gl);
        row->setDuration(info.dur);
        row->setSize(info.size2);
        row->setLrcUrl(info.lrc);
        row->setQrcUrl(info.qrc);
        row->setAction(info.act);
        iCurCmd->items().push_back(std::move(row));
    }
}
