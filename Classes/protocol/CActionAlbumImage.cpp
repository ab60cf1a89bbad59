/*
 * Fetches pictures over HTTP for list items, adverts and face icons, and hands each to its
 * requester in a result holder. A cover request tries the fastest source first: with a given
 * address the image cache and then one GET, otherwise the database and then two exchanges, an XML
 * lookup for the path and a GET of the picture. Both exchanges end in the same reply method, so a
 * flag set before each send tells which body is due. Advert and icon requests share a simpler
 * course of session check, one GET and one posting.
 */
#include "protocol/CActionAlbumImage.h"

#include "LvModel/CMusicDB.h"
#include "LvUtils/PictureSizes.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "Utils/Parser/CParseXMLAlbum.h"
#include "kit/core/ImageData.h"
#include "kit/core/Log.h"
#include "kit/ui/PictureBudget.h"
#include "player/ImageCacheManager.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlText.h"

// Bytes become a picture only when the budget accepts and reads them. Callers treat nullptr as a
// failed request, so an empty picture is turned into nullptr too.
std::shared_ptr<kit::ImageData> pictureOfBody(const std::optional<std::string>& body, int largestSide) {
    if (!body) return nullptr;
    // The cast comes before the multiplication so that the area is computed in 64 bits: a side of
    // 50000 gives 2500000000, which a 32-bit int cannot hold.
    kit::PictureBudget budget(largestSide, int64_t(largestSide) * largestSide, kMaxPictureSourcePixels);
    auto image = budget.read(*body);
    if (!image || image->empty()) return nullptr;
    return std::make_shared<kit::ImageData>(std::move(*image));
}

std::string picHostAddress(const std::optional<std::string>& host, const std::string& path) {
    return "http://" + host.value_or(std::string()) + "/" + path;
}

// Presence decides, not content: an href1 that is given but empty still wins over href2. With
// href1 "c/12_" and size 150 the result is "c/12_150.jpg".
std::optional<std::string> lookupPicturePath(const CParseXMLAlbum& answer, int size) {
    const auto& path = answer.href1 ? answer.href1 : answer.href2;
    if (!path) return std::nullopt;
    return *path + std::to_string(size) + ".jpg";
}

// ---- CActionAlbumImage ----

CActionAlbumImage::CActionAlbumImage() { iPostDelay = kAnswerDelay; }
CActionAlbumImage::~CActionAlbumImage() = default;

// The constructor is private, which rules out make_shared. The action must be owned by a
// shared_ptr from the start, because the base class calls shared_from_this().
std::shared_ptr<CActionAlbumImage> CActionAlbumImage::create() {
    return std::shared_ptr<CActionAlbumImage>(new CActionAlbumImage());
}

CCmdBase* CActionAlbumImage::holder() { return iCurCmd.get(); }

// Absent values are written in two ways: the user, session and account become "(null)", while gl
// and the three names count as empty text. The names go in unescaped because Base64 uses no
// character that is special in XML.
std::string CActionAlbumImage::lookupBody(const std::optional<std::string>& userId,
                                          const std::optional<std::string>& sessionId,
                                          const std::optional<std::string>& account, const std::optional<std::string>& gl,
                                          const std::optional<std::string>& music,
                                          const std::optional<std::string>& singer,
                                          const std::optional<std::string>& album) {
    auto b64 = [](const std::optional<std::string>& t) { return base64EncodeString(t.value_or(std::string())); };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + xmlElement("uid", xmlValue(userId)) +
           xmlElement("sid", xmlValue(sessionId)) + xmlElement("v", std::to_string(kProtocolVersion)) +
           xmlElement("kivo", xmlValue(account)) + xmlElement("cid", std::to_string(kLookupCid)) +
           xmlElement("gl", xmlEscape(gl.value_or(std::string()))) + xmlElement("music", b64(music)) +
           xmlElement("singer", b64(singer)) + xmlElement("album", b64(album)) + "</root>";
}

// The kind is tested before the list type. Kind 2 with list type 5 gives DownloadMusicTable, kind
// 1 with list type 5 gives AlbumCategoryTable, and kind 0 gives nullptr whatever the list type.
const char* CActionAlbumImage::cacheTableFor(int32_t kind, int32_t listType) {
    if (kind == kKindDownloaded || kind == kKindAheadOfDownload) return "DownloadMusicTable";
    if (kind != kKindLocal) return nullptr;
    if (listType == kListSinger) return "SingerCategoryTable";
    if (listType == kListAlbum) return "AlbumCategoryTable";
    return "LocalMusicTable";
}

// Order matters: the notification name, type and holder are set before the record is looked at, so
// that even the failure posting has a name to go out on and a holder to carry.
void CActionAlbumImage::DoAsynchronousRequestNew() {
    iNotificationName = kAlbumNotification;
    iCmdType = kCmdType;
    iCurCmd = std::make_unique<CCmdAlbum>();
    iCurCmd->setType(static_cast<int32_t>(kCmdType));
    // The record may be read during this call only, so whatever the later callbacks need has to be
    // put into the holder or a member here.
    const FacadePictureRequest* record = takeRecord<FacadePictureRequest>();
    if (!record) {
        ResponseFailed();
        return;
    }
    // Kept outside the holder because pictureArrived() chooses the database table, and whether to
    // post at all, by this kind.
    iMusicType = record->kind;
    auto& cmd = *iCurCmd;
    cmd.setSongName(record->songName);
    cmd.setSingerName(record->singerName);
    cmd.setAlbumName(record->albumName);
    cmd.setKind(record->kind);
    cmd.setMusicId(record->musicId);
    cmd.setAccount(record->account);
    cmd.setListType(record->listType);
    cmd.setPicUrl(record->pictureUrl);
    if (record->attached) cmd.setAttachedObject(record->attached);

    // A given address skips the database, the session check and the lookup.
    if (record->pictureUrl) {
        const std::string& given = *record->pictureUrl;
        const auto host = CSessionMgr::SharedInstance().GetPicDownloadIP();
        if (record->listType == kListMusicVideo)
            requestByAddress(picHostAddress(host, given), ImageCacheManager::kPersistentCache);
        else if (record->listType == kListRadio)
            requestByAddress(given, ImageCacheManager::kTemporaryCache);
        else
            requestByAddress(picHostAddress(host, given + "150.jpg"), ImageCacheManager::kPersistentCache);
        return;
    }
    // Kind 4 is not looked up in the database and goes on to the network. The outcome is read back
    // through found() below.
    if (iMusicType == kKindLocal || iMusicType == kKindDownloaded) CMusicDB::SharedInstance()->RequestAlbumImage(&cmd);
    if (record->cacheOnly) {
        // Leaving the in-flight list may release the last other owner, so this reference keeps the
        // action alive to the end of the block. The requester is answered by the callback alone;
        // drop() ends the action without a posting.
        auto self = shared_from_this();
        if (record->syncCallBack) record->syncCallBack(cmd);
        drop();
        LvFacade::removeUrlDegShared(this);
        return;
    }
    // The posting is put off by kAnswerDelay, so a requester hears after this call has returned
    // even when the picture was in the database.
    if (cmd.found()) {
        cmd.setSuccess(true);
        post(kMessage);
        return;
    }
    StartRequestAsynchronous();
}

// The flag is set before the GET so that replyArrived() takes the body as a picture and not as a
// lookup answer.
void CActionAlbumImage::requestByAddress(const std::string& address, int32_t imageCacheType) {
    iIsDownloadImage = true;
    iImageCacheType = imageCacheType;
    // The key is the address as the record gave it, not the completed one. pictureArrived() stores
    // under the same key, and the two must stay alike for a later request to find the picture.
    if (auto cached = ImageCacheManager::sharedInstance()->imageForUrl(iCurCmd->picUrl(), imageCacheType)) {
        iCurCmd->setPicture(std::move(cached));
        iCurCmd->setSuccess(true);
        post(kMessage);
        return;
    }
    sendGet(address);
}

void CActionAlbumImage::sessionReady() { RequestAlbumImage(); }

void CActionAlbumImage::RequestAlbumImage() {
    iIsDownloadImage = false;
    auto& session = CSessionMgr::SharedInstance();
    const auto& cmd = *iCurCmd;
    sendBodyInSession(lookupBody(session.GetUserID(), session.GetSessionNo(), cmd.account(), cmd.musicId(),
                                 cmd.songName(), cmd.singerName(), cmd.albumName()));
}

// Runs once per exchange, so up to twice for a lookup: first with the XML answer, then with the
// picture.
void CActionAlbumImage::replyArrived(const std::optional<std::string>& body) {
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (iIsDownloadImage) {
        pictureArrived(body);
        return;
    }
    // Switched before the second send, or the picture bytes would be parsed as XML. The base class
    // has already stopped the first timer, so the GET gets a full 15 seconds of its own.
    iIsDownloadImage = true;
    if (!iAlbumParser) iAlbumParser = std::make_unique<CParseXMLAlbum>();
    const bool parsed = iAlbumParser->Parse(*body);
    const auto path = parsed ? lookupPicturePath(*iAlbumParser) : std::nullopt;
    if (!path) {
        post(kResultEmpty);
        return;
    }
    sendGet(picHostAddress(CSessionMgr::SharedInstance().GetPicDownloadIP(), *path));
}

// Stores the decoded picture before telling anyone, so the database save is done by the time the
// requester hears.
void CActionAlbumImage::pictureArrived(const std::optional<std::string>& body) {
    auto picture = pictureOfBody(body, kLargestCoverSide);
    if (!picture) {
        // Storing it would hide the picture from every later look-up: nothing is kept.
        kit::log::info("picture reply does not decode; nothing kept");
        post(kResultEmpty);
        return;
    }
    auto& cmd = *iCurCmd;
    cmd.setPicture(picture);
    // Only list types 7 and 9 are written to the image cache here; the database save below is
    // decided separately, by kind first.
    if (cmd.listType() == kListOnlineSinger)
        ImageCacheManager::sharedInstance()->cacheImage(picture, cmd.picUrl(), ImageCacheManager::kPersistentCache);
    else if (cmd.listType() == kListRadio)
        ImageCacheManager::sharedInstance()->cacheImage(picture, cmd.picUrl(), ImageCacheManager::kTemporaryCache);
    if (const char* table = cacheTableFor(iMusicType, cmd.listType()))
        CMusicDB::SharedInstance()->SaveAlbumImage(picture, &cmd, table);
    // Kind 4 only fills DownloadMusicTable: the action ends without a posting, and no requester is
    // told.
    if (iMusicType == kKindAheadOfDownload) {
        auto self = shared_from_this();
        drop();
        LvFacade::removeUrlDegShared(this);
        return;
    }
    cmd.setSuccess(true);
    post(kMessage);
}

// ---- advert picture and face icon ----

CPictureGetAction::~CPictureGetAction() = default;

// The holder must exist before the session check starts, since the session manager may answer at
// once and address() reads from the holder. The record pointer is cleared because it is not valid
// past this call.
void CPictureGetAction::DoAsynchronousRequest() {
    iNotificationName = iCmdType == CDownloadADPic::kCmdType ? kADPicNotification : kIconNotification;
    makeHolder(iRequestData);
    iRequestData = nullptr;
    // The session answer is awaited from the session manager alone.
    iObserveSessionNotification = false;
    StartRequestAsynchronous();
}

void CPictureGetAction::sessionReady() {
    // An empty address reaches the request layer as none: only the time-out ends the request.
    sendGet(address());
}

// The holder is attached to the envelope only on success. iWithHolder is set before post() because
// holder() is asked during the posting, which has no delay here.
void CPictureGetAction::replyArrived(const std::optional<std::string>& body) {
    auto picture = pictureOfBody(body, kLargestPictureSide);
    if (!picture) {
        pictureHolder()->setSuccess(false);
        post(kResultEmpty);
        return;
    }
    setPicture(std::move(picture));
    pictureHolder()->setSuccess(true);
    iWithHolder = true;
    // Success is reported with the message number given to setData(), so one body serves both
    // subclasses.
    post(static_cast<int32_t>(iNormalListCmdId));
}

CDownloadADPic::CDownloadADPic() = default;
CDownloadADPic::~CDownloadADPic() = default;
std::shared_ptr<CDownloadADPic> CDownloadADPic::create() { return std::shared_ptr<CDownloadADPic>(new CDownloadADPic()); }
CCmdBase* CDownloadADPic::pictureHolder() { return iCurCmd.get(); }

// Here the type and message number still come from setData(), while the record is not used. A null
// holder starts nothing and posts nothing.
void CDownloadADPic::DoAsynchronousRequest(std::unique_ptr<CCmdADPic> holder) {
    if (!holder) return;
    iNotificationName = kADPicNotification;
    iCurCmd = std::move(holder);
    iObserveSessionNotification = false;
    StartRequestAsynchronous();
}

// Without a record of the advert kind the holder carries its type alone.
void CDownloadADPic::makeHolder(const FacadeRequest* record) {
    iCurCmd = std::make_unique<CCmdADPic>();
    iCurCmd->setType(static_cast<int32_t>(kCmdType));
    if (const auto* r = record ? std::get_if<FacadeADPicRequest>(record) : nullptr) {
        iCurCmd->setUrl(r->address);
        iCurCmd->setUrlMode(r->addressMode);
    }
}

std::string CDownloadADPic::address() const {
    const std::string given = iCurCmd->url().value_or(std::string());
    if (iCurCmd->urlMode() == 0) return given;
    if (iCurCmd->urlMode() == 1 && !given.empty())
        return picHostAddress(CSessionMgr::SharedInstance().GetPicDownloadIP(), given);
    return std::string();
}

void CDownloadADPic::setPicture(std::shared_ptr<kit::ImageData> picture) { iCurCmd->setPicture(std::move(picture)); }

CActionHeaderIcon::CActionHeaderIcon() = default;
CActionHeaderIcon::~CActionHeaderIcon() = default;
std::shared_ptr<CActionHeaderIcon> CActionHeaderIcon::create() {
    return std::shared_ptr<CActionHeaderIcon>(new CActionHeaderIcon());
}
CCmdBase* CActionHeaderIcon::pictureHolder() { return iCurCmd.get(); }

// Same rule as for the advert: a record of another kind leaves the address and account unset.
void CActionHeaderIcon::makeHolder(const FacadeRequest* record) {
    iCurCmd = std::make_unique<CCmdHeaderIcon>();
    iCurCmd->setType(static_cast<int32_t>(kCmdType));
    if (const auto* r = record ? std::get_if<FacadeFaceIconRequest>(record) : nullptr) {
        iCurCmd->setUrl(r->pictureUrl);
        iCurCmd->setAccount(r->buddyAccount);
    }
}

// Taken as a full address; unlike a cover path, it gets no host or size added.
std::string CActionHeaderIcon::address() const { return iCurCmd->url().value_or(std::string()); }

void CActionHeaderIcon::setPicture(std::shared_ptr<kit::ImageData> picture) { iCurCmd->setPicture(std::move(picture)); }
