/*
 * Gets a lyric from the cache or the server and stores a fetched one if its kind has a table. Both
 * entry methods prepare the holder and iMusicType and may finish from the cache; otherwise
 * sessionReady chooses between a GET by address and an XML request by whether lrcUrl is set.
 * replyArrived tests the same field to know what sort of body came back, so it must not change
 * while the request is under way.
 */
#include "protocol/CActionLyric.h"

#include "LvModel/CMusicDB.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdLyric.h"
#include "Utils/Parser/CParseXMLLyric.h"
#include "kit/core/Log.h"
#include "kit/core/Utf16.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/XmlText.h"

namespace {
constexpr const char* kLocalMusicTable = "LocalMusicTable";
constexpr const char* kDownloadMusicTable = "DownloadMusicTable";
// Rows of a candidate list.
constexpr int32_t kCandidateType = 12;

}  // namespace

CActionLyric::CActionLyric() { iObserveSessionNotification = false; }
CActionLyric::~CActionLyric() = default;

std::shared_ptr<CActionLyric> CActionLyric::create() { return std::shared_ptr<CActionLyric>(new CActionLyric()); }

CCmdBase* CActionLyric::holder() { return iCurCmd.get(); }

void CActionLyric::DoAsynchronousRequestNew() {
    iNotificationName = kLyricNotification;
    iCmdType = kCmdType;
    iCurCmd = std::make_unique<CCmdLyric>();
    iCurCmd->setType(static_cast<int32_t>(kCmdType));
    const FacadeLyricRequest* record = takeRecord<FacadeLyricRequest>();
    if (!record) {
        // Nothing to ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    iMusicType = record->kind;
    auto& cmd = *iCurCmd;
    cmd.setSongName(record->songName);
    cmd.setSingerName(record->singerName);
    cmd.setAlbumName(record->albumName);
    cmd.setKind(record->kind);
    cmd.setMode(record->mode);
    cmd.setMusicId(record->musicId);
    cmd.setAccount(record->account);
    cmd.setCacheId(record->cacheId);
    cmd.setKey1(record->key1);
    cmd.setKey2(record->key2);
    cmd.setQrcUrl(record->qrcUrl);
    cmd.setLrcUrl(record->lrcUrl);

    // With mode 0 the cache is not asked even for a local song, nor is it for kinds 3 and 4 in any
    // mode.
    if ((iMusicType == kKindLocal || iMusicType == kKindDownloaded) && cmd.mode() == 1)
        CMusicDB::SharedInstance()->RequestLyric(&cmd);
    // A cache id names one particular candidate, so a lyric that is already stored must not answer
    // such a request.
    if (cmd.found() && cmd.mode() == 1 && !cmd.cacheId()) {
        // The requester hears the cached lyric before the facade call returns.
        cmd.setSuccess(true);
        post(kMessage);
        return;
    }
    StartRequestAsynchronous();
}

void CActionLyric::DoAsynchronousRequest(std::unique_ptr<CCmdLyric> holder) {
    if (!holder) return;
    iNotificationName = kLyricNotification;
    iCurCmd = std::move(holder);
    iMusicType = iCurCmd->kind();
    // Unlike the record path, this one asks the cache for every kind and mode.
    CMusicDB::SharedInstance()->RequestLyric(iCurCmd.get());
    if (iCurCmd->found()) {
        // The delegate gets a raw pointer to a holder that is destroyed right after the call, so
        // it must not keep it.
        if (auto delegate = iCurCmd->delegate()) delegate->ResponseCallBack(iCurCmd.get());
        iCurCmd.reset();
        return;
    }
    StartRequestAsynchronous();
}

void CActionLyric::sessionReady() {
    if (iCurCmd->lrcUrl())
        RequestLyricByUrl();
    else
        RequestLyric();
}

void CActionLyric::RequestLyricByUrl() {
    iCurCmd->setByUrl(1);
    const std::string host = CSessionMgr::SharedInstance().GetPicDownloadIP().value_or(std::string());
    sendGet("http://" + host + "/" + *iCurCmd->lrcUrl());
}

void CActionLyric::RequestLyric() { sendBodyInSession(requestBody()); }

std::string CActionLyric::requestBody() const {
    const auto& cmd = *iCurCmd;
    std::string body = requestHead(cmd.account()) + xmlElement("cid", "111");
    // The order of the tests matters: a cache id wins over the mode. After that, mode 1 asks by
    // song, mode 0 by the two keys, and any other mode gives an empty body.
    if (cmd.cacheId()) return body + xmlElement("cacheid", xmlEscape(*cmd.cacheId())) + "</root>";
    if (cmd.mode() == 1) {
        // Base64 keeps characters such as "&" or "<" in a title or singer name from breaking the
        // XML; the id is sent as readable text and is escaped instead.
        return body + xmlElement("gt", "1") + xmlElement("gl", xmlEscape(cmd.musicId().value_or(std::string()))) +
               xmlElement("music", base64EncodeString(cmd.songName().value_or(std::string()))) +
               xmlElement("singer", base64EncodeString(cmd.singerName().value_or(std::string()))) + "</root>";
    }
    if (cmd.mode() == 0) {
        // A missing key is sent as the literal text "(null)", not encoded, whereas a missing name
        // in mode 1 is encoded as an empty string.
        auto key = [](const std::optional<std::string>& k) { return k ? base64EncodeString(*k) : std::string("(null)"); };
        return body + xmlElement("gt", "0") + xmlElement("gl", "") + xmlElement("music", key(cmd.key1())) +
               xmlElement("singer", key(cmd.key2())) + "</root>";
    }
    return std::string();
}

void CActionLyric::saveLyric(bool downloadsAheadToo) {
    // The table stays null for an online song, and for a lyric fetched ahead unless the caller
    // allows it; nothing is saved then.
    const char* table = nullptr;
    if (iMusicType == kKindLocal)
        table = kLocalMusicTable;
    else if (iMusicType == kKindDownloaded || (downloadsAheadToo && iMusicType == kKindAheadOfDownload))
        table = kDownloadMusicTable;
    if (table) CMusicDB::SharedInstance()->SaveLyric(iCurCmd->lyric(), iCurCmd.get(), table);
}

void CActionLyric::finishSilently() {
    // This reference keeps the object alive to the end of the method, even if the facade held the
    // last other one.
    auto self = shared_from_this();
    drop();
    LvFacade::removeUrlDegShared(this);
}

void CActionLyric::replyArrived(const std::optional<std::string>& body) {
    auto& cmd = *iCurCmd;
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (cmd.lrcUrl()) {
        // A lyric file that is not UTF-8 text gives no lyric: nothing is stored.
        const bool text = kit::isValidUtf8(*body);
        if (text) {
            cmd.setLyric(*body);
            saveLyric(true);
        } else {
            kit::log::info("lyric by address is not UTF-8 text; ignored");
        }
        // Both outcomes of the text check end silently for this kind, after any valid lyric has
        // been stored.
        if (iMusicType == kKindAheadOfDownload) {
            finishSilently();
            return;
        }
        cmd.setSuccess(text);
        post(text ? kMessage : kResultEmpty);
        return;
    }

    if (!iLyricParser) iLyricParser = std::make_unique<CParseXMLLyric>();
    // A reply that does not unwrap counts as one without items.
    if (!iLyricParser->Parse(*body)) iLyricParser->items.clear();
    const auto& items = iLyricParser->items;
    if (items.empty()) {
        cmd.setSuccess(false);
        post(kResultEmpty);
        return;
    }
    // The first item decides: a text there wins over a candidate list, even in mode 0.
    if (iLyricParser->hasText && items.front().txt) {
        cmd.setLyric(items.front().txt);
        saveLyric(false);
    } else if (cmd.mode() == 0) {
        FillLyricItem();
        cmd.setCandidatesFilled(true);
    }
    // Any reply with items counts as a success, so the receiver has to look at the lyric and the
    // candidates flag to see what it brought.
    cmd.setSuccess(true);
    post(kMessage);
}

void CActionLyric::FillLyricItem() {
    for (const auto& info : iLyricParser->items) {
        // Items of another type are passed over, so the candidates can be empty although the
        // caller then marks them as filled.
        if (info.type != kCandidateType) continue;
        auto item = std::make_unique<CLyricItem>();
        item->setSongName(info.info1 ? info.info1 : std::optional<std::string>("未知歌曲"));
        item->setSingerName(info.info2 ? info.info2 : std::optional<std::string>("未知歌手"));
        item->setCacheId(info.href1);
        item->setKind(kCandidateType);
        iCurCmd->candidates().push_back(std::move(item));
    }
}
