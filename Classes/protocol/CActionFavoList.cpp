/*
 * Sends one of four account requests, chosen by iNormalListCmdId, and turns the XML reply into
 * holder fields and a result code. The record is copied into the holder first, FavoriateListMusic
 * sends the body when the session is ready, and replyArrived parses the reply, may adopt a new
 * session, then lets ResponseCmd fill the holder and pick the code to post. A successful login
 * leaves its authentication text in the shared session manager, the two list requests read it from
 * there, and the logout clears it.
 */
#include "protocol/CActionFavoList.h"

#include <cstdlib>
#include <string>

#include "LvUtils/StringMD5.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CParseXMLFavo.h"
#include "kit/core/ImageData.h"
#include "protocol/CSessionMgr.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlText.h"

namespace {
constexpr int32_t kSongRowType = 9;
constexpr int32_t kCommand = 113;

// A missing session number does not count as forbidden, so a caller that needs a usable one must
// test for its presence as well.
bool isForbidden(const std::optional<std::string>& sid) { return sid && *sid == kForbiddenSession; }
}  // namespace

CActionFavoList::CActionFavoList() { iObserveSessionNotification = false; }
CActionFavoList::~CActionFavoList() = default;

std::optional<std::string> CActionFavoList::MD5(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return md5sum(*text);
}

std::shared_ptr<CActionFavoList> CActionFavoList::create() {
    return std::shared_ptr<CActionFavoList>(new CActionFavoList());
}

const char* CActionFavoList::notificationNameForMessage(int32_t message) {
    switch (message) {
        case kLogin: return "LoginNotification";
        case kServerLists: return "DirNotification";
        case kListSongs: return "ItemNotification";
        case kLogout: return "LogoutNotification";
        default: return "";
    }
}

CCmdBase* CActionFavoList::holder() { return iCurCmd.get(); }

void CActionFavoList::DoAsynchronousRequestNew() {
    iNotificationName = notificationNameForMessage(static_cast<int32_t>(iNormalListCmdId));
    iCmdType = kCmdType;
    // The holder is made before the record is looked at, so one already exists when ResponseFailed
    // answers for a missing record.
    iCurCmd = std::make_unique<CCmdNormalList>();
    iCurCmd->setType(kCmdType);
    const FacadeFavoRequest* record = takeRecord<FacadeFavoRequest>();
    if (!record) {
        // Nothing to ask for: answer once rather than stay in flight.
        ResponseFailed();
        return;
    }
    iCurCmd->setAccount(record->account);
    iCurCmd->setPasswordDigest(record->passwordDigest);
    iCurCmd->setVerifyKey(record->verifyKey);
    iCurCmd->setVerifyCode(record->verifyCode);
    iCurCmd->setListId(record->listId);
    StartRequestAsynchronous();
}

void CActionFavoList::ResponseCallBack(unsigned flag) {
    // The flag is rewritten only while this action still waits and has not ended; otherwise it
    // passes through unchanged. iLoginWithForbidden stays set afterwards: replyArrived needs it to
    // adopt the reply's session, and loginResultCode to choose between a region refusal and the
    // ordinary failures.
    if (flag == 0 && iWaitForSession && !isEnded() && isForbidden(CSessionMgr::SharedInstance().GetSessionNo())) {
        iLoginWithForbidden = true;
        flag = 1;
    }
    CActionBase::ResponseCallBack(flag);
}

std::string CActionFavoList::requestBody() {
    auto& session = CSessionMgr::SharedInstance();
    const int32_t message = static_cast<int32_t>(iNormalListCmdId);
    // Every request moves the counter; only the login carries the new value.
    const int32_t seq = message == kLogin ? session.GetSeq() : session.GetSeq() - 1;
    const auto& cmd = *iCurCmd;
    // The counter has already moved when this test gives up with an empty body.
    if (!cmd.account() || (message == kLogin && !cmd.passwordDigest())) return std::string();

    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>";
    body += xmlValue(session.GetUserID());
    body += "</uid><sid>" + xmlValue(session.GetSessionNo()) + "</sid>";
    body += xmlElement("v", std::to_string(kProtocolVersion)) + xmlElement("cid", std::to_string(kCommand));
    body += "<favor>" + xmlElement("seq", std::to_string(seq));
    const std::string kivo = xmlElement("kivo", xmlValue(cmd.account()));
    const std::string udid = xmlElement("udid", xmlValue(session.iTokenID()));
    const std::string auth = xmlElement("auth", xmlValue(session.GetAuth()));
    switch (message) {
        case kLogin: {
            // Both parts are needed for a verified login. With only the key or only the code, the
            // request goes out as a plain login, reqtype 1, and the single part is left out.
            const bool verify = cmd.verifyKey() && cmd.verifyCode();
            body += xmlElement("reqtype", verify ? "2" : "1") + udid + kivo;
            body += xmlElement("pass", xmlValue(cmd.passwordDigest()));
            if (verify)
                body += xmlElement("skey", xmlValue(cmd.verifyKey())) + xmlElement("scode", xmlValue(cmd.verifyCode()));
            body += xmlElement("dc", "0");
            break;
        }
        case kServerLists:
            body += auth + xmlElement("reqtype", "4") + kivo + xmlElement("dc", "0");
            break;
        case kListSongs:
            body += xmlElement("reqtype", "3") + auth + kivo + xmlElement("dc", "1");
            body += "<d>" + xmlElement("id", xmlValue(cmd.listId())) + xmlElement("dv", "0") + "</d>";
            break;
        case kLogout:
            body += xmlElement("reqtype", "6") + udid + kivo;
            break;
        default:
            break;
    }
    return body + "</favor></root>";
}

void CActionFavoList::FavoriateListMusic() {
    auto& session = CSessionMgr::SharedInstance();
    // The forbidden number is still a number and passes this test, which lets a login go out under
    // the region lock. Returning before requestBody also leaves the sequence counter untouched.
    if (!session.GetSessionNo()) {
        post(kResultNoSession);
        return;
    }
    const bool logout = iNormalListCmdId == static_cast<uint32_t>(kLogout);
    const std::string body = requestBody();
    // The authentication text belongs to the account that logs out: no later request of
    // another account may carry it.
    if (logout) session.ResetAuth();
    // The logout waits for its reply or a failure, without a time-out.
    sendBody(body, logout ? 0.0 : kRequestTimeout);
}

void CActionFavoList::replyArrived(const std::optional<std::string>& body) {
    if (!body) {
        post(kResultEmpty);
        return;
    }
    if (!iFavoParser) iFavoParser = std::make_unique<CParseXMLFavo>();
    const bool unwrapped = iFavoParser->Parse(*body) == 1;
    // Whatever a reply that does not unwrap left in loginInfo is replaced by defaults, so
    // ResponseCmd never copies its fragments into the holder.
    if (!unwrapped) iFavoParser->loginInfo = LoginInfo{};
    const auto& sid = iFavoParser->sid;
    // The session is replaced only when the request went out under the region lock and the reply
    // brings a number other than the forbidden one. This comes before the post, so the receiver
    // already finds the new session in place.
    if (unwrapped && iLoginWithForbidden && sid && !isForbidden(sid)) {
        auto& session = CSessionMgr::SharedInstance();
        session.SetSession(sid->c_str());
        session.SetWhiteListUser(true);
    }
    post(ResponseCmd(unwrapped));
}

namespace {
// The refusals that the login and the server-lists request share.
int32_t refusalCode(int32_t ret) {
    // A ret of 1 has no case here: loginResultCode handles it for the login, while the
    // server-lists request reports it as kOtherFailure.
    switch (ret) {
        case 105: return CActionFavoList::kRefused;
        case 201: return CActionFavoList::kVerifyFailed;
        case 202: return CActionFavoList::kTooOften;
        case 203: return CActionFavoList::kWrongPassword;
        case 205: return CActionFavoList::kWrongAccount;
        default: return CActionFavoList::kOtherFailure;
    }
}
}  // namespace

int32_t CActionFavoList::loginResultCode(int32_t ret) const {
    const auto& sid = iFavoParser->sid;
    switch (ret) {
        // An answer of 0 is not enough for a login. The reply must also carry a session number
        // that is not the forbidden one; otherwise the result is kRegionRefused, even if the
        // request did not start under the lock.
        case 0: return sid && !isForbidden(sid) ? kLogin : kRegionRefused;
        case 101: return kLoginNeedsPicture;
        // The same answer gives different codes depending on how the request began: ret 1 becomes
        // 76 under the region lock and 56 without it.
        case 1: return iLoginWithForbidden ? kRegionRefused : kRefused;
        // The reply carried no answer code.
        case -1: return iLoginWithForbidden ? kRegionRefused : kOtherFailure;
        default: return refusalCode(ret);
    }
}

int32_t CActionFavoList::ResponseCmd(bool unwrapped) {
    const LoginInfo& info = iFavoParser->loginInfo;
    auto& cmd = *iCurCmd;
    // These fields are copied before the answer is judged, so a refused request overwrites them in
    // the holder too.
    cmd.setSarnic(info.sarnic);
    cmd.setNickName(info.nickname);
    cmd.setCredential(info.a8crt);
    cmd.setFaceUrl(info.face);
    cmd.setLeftDay(info.leftday);
    switch (static_cast<int32_t>(iNormalListCmdId)) {
        case kListSongs:
            // A reply that does not unwrap is no list, not an empty one.
            if (!unwrapped) {
                cmd.setSuccess(false);
                return kResultEmpty;
            }
            FillList();
            cmd.setSuccess(true);
            return kListSongs;
        case kServerLists: {
            if (info.ret == 0) {
                FillDir();
                cmd.setSuccess(true);
                return kServerLists;
            }
            cmd.setSuccess(false);
            return refusalCode(info.ret);
        }
        case kLogin: {
            const int32_t code = loginResultCode(info.ret);
            // Success is wider than being logged in: 52 and 76 set it as well, so a receiver has
            // to look at the posted code to tell the three apart.
            cmd.setSuccess(code == kLogin || code == kLoginNeedsPicture || code == kRegionRefused);
            if (code == kLogin) {
                // The authentication text follows the account that logged in last.
                auto& session = CSessionMgr::SharedInstance();
                // A login that brings no authentication text clears the stored one; otherwise the
                // next list request would carry the text of the previous account.
                if (info.auth) session.SetAuth(info.auth);
                else session.ResetAuth();
                FillDir();
            } else if (code == kLoginNeedsPicture) {
                // The picture is optional: if it is missing or cannot be decoded, the holder gets
                // only the key and the result stays kLoginNeedsPicture.
                if (info.img)
                    if (auto picture = kit::ImageData::decode(*info.img))
                        cmd.setVerifyPicture(std::make_shared<kit::ImageData>(std::move(*picture)));
                cmd.setVerifyKey(info.skey);
            }
            return code;
        }
        default:
            // The logout ends here. Any reply with a body gives 55, even one that does not unwrap,
            // and the holder's success flag is not set on this path.
            return static_cast<int32_t>(iNormalListCmdId);
    }
}

void CActionFavoList::FillDir() {
    for (const DirInfo& dir : iFavoParser->loginInfo.dirs) {
        // atoi gives 0 for text that does not start with a number, so an id such as "abc" is
        // skipped just like "0" or a missing id.
        if (!dir.id || std::atoi(dir.id->c_str()) == 0) continue;
        auto row = std::make_unique<CNormalListItem>();
        row->setSongName(dir.n);
        row->setCount(dir.c);
        row->setListId(dir.id);
        row->setListVersion(dir.dv);
        iCurCmd->items().push_back(std::move(row));
    }
}

void CActionFavoList::FillList() {
    for (const DirInfo& dir : iFavoParser->loginInfo.dirs) {
        int32_t index = 0;
        for (const ItemInfo& info : dir.items) {
            // The position is counted before the filter, so a row keeps its place in the server's
            // list: if the first of three items is skipped, the other two get 1 and 2. Counting
            // starts again at 0 for each directory.
            const int32_t position = index++;
            if (info.type != kSongRowType || info.o == 0) continue;
            auto row = std::make_unique<CNormalListItem>();
            row->setIndex(position);
            row->setSongName(info.info1 ? info.info1 : std::optional<std::string>("未知歌曲"));
            row->setSingerName(info.info2 ? info.info2 : std::optional<std::string>("未知歌手"));
            row->setUrl(info.href3 ? info.href3 : info.href2);
            row->setAlbumName(info.info3 ? info.info3 : std::optional<std::string>("未知专辑"));
            row->setSongId(info.gl);
            row->setDuration(info.dur);
            row->setSize(info.size2);
            row->setTag(info.l);
            row->setLrcUrl(info.lrc);
            row->setQrcUrl(info.qrc);
            row->setAction(info.act);
            iCurCmd->items().push_back(std::move(row));
        }
    }
}
