/*
 * Runs one song's download into a single file in the media folder and carries its record through
 * archives. A start settles the file name, checks the remembered sizes against the file on disk
 * and hands both to a new SplitRequest with this task as its delegate. The request answers through
 * handleState, onProgress and onResult, which update the sizes and the state; the last two also
 * pass news on through callDelegate. The task must already be owned by a shared_ptr, because
 * starting and reporting use shared_from_this.
 */
#include "player/DownloadTask.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "LvModel/TextHash.h"
#include "LvUtils/FileManager.h"
#include "kit/store/Files.h"

namespace {

constexpr size_t kMaxFileNameBytes = 255;
// An extension longer than this is part of the name.
constexpr size_t kMaxKeptExtension = 16;

// An absent string becomes an empty value, not "", so the archive does not turn "missing" into an
// empty text.
kit::Value optionalValue(const std::optional<std::string>& s) { return s ? kit::Value(*s) : kit::Value(); }

// The longest head of `text` of at most `bytes` bytes that ends on a UTF-8 character boundary.
std::string cutOnCharacter(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back. For "未知", two characters of 3 bytes, a limit
    // of 4 lands inside the second; end goes back to 3 and "未" remains.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string mediaFolder() {
    // Trailing slashes go so that callers can add exactly one "/"; a bare "/" is kept.
    std::string dir = FileManager::sharedFileManager()->getMediaFileDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string DownloadTask::fileNameSafe(const std::string& text) {
    // A song's name or singer goes into a file name: nothing in it may name another folder, hide
    // the file or break a listing.
    std::string out;
    out.reserve(text.size());
    // Going byte by byte does not harm UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none of them matches a replaced value.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (out.empty()) return "_";
    if (out.size() <= kMaxFileNameBytes) return out;
    // The extension's length counts its dot. A 300-byte name ending in ".mp3" keeps those 4 bytes
    // and has its head cut to at most 251, which gives 255 at the most.
    const size_t dot = out.rfind('.');
    const std::string ext =
        dot != std::string::npos && out.size() - dot <= kMaxKeptExtension ? out.substr(dot) : std::string();
    return cutOnCharacter(out.substr(0, out.size() - ext.size()), kMaxFileNameBytes - ext.size()) + ext;
}

bool DownloadTask::removeMediaFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    std::error_code ec;
    // Both folders are resolved before they are compared, so links and ".." in the path cannot
    // make another folder look like the media folder. A file in a subfolder is refused too, since
    // its parent differs.
    const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    if (ec || parent != fs::weakly_canonical(fs::path(mediaFolder()), ec) || ec) return false;
    const std::string name = p.filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    // Only a plain file: never a folder tree, never through a link.
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. A missing file also ends here
    // with false.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

void DownloadTask::registerArchiveClass() {
    if (kit::KeyedArchiver::isClassRegistered(kClassName)) return;
    kit::KeyedArchiver::registerClass(kClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
        return DownloadTask::initWithCoder(d);
    });
}

// The playing flag, the lyric addresses, the delegate and the running request are not written. A
// task read back therefore reports to nobody until a delegate is set again.
void DownloadTask::encodeWithCoder(kit::Coder& c) const {
    c.encode("dlId", optionalValue(dlId_));
    c.encode("name", optionalValue(name_));
    c.encode("album", optionalValue(album_));
    c.encode("singer", optionalValue(singer_));
    c.encode("type", type_);
    c.encode("duration", duration_);
    c.encode("qualityType", qualityType_);
    c.encode("tokenKey", optionalValue(tokenKey_));
    c.encode("url", url_);
    // Despite its key this is the bare file name; the folder is put in front anew by
    // getAbsFilePath, so a moved media folder does not invalidate the archive.
    c.encode("filePath", optionalValue(fileName_));
    c.encode("fileSize", fileSize_);
    c.encode("dlSIZE", downloadSize_);
    c.encode("dlState", downloadState_);
    c.encode("action", netMediaAction_);
    c.encode("kivonum", optionalValue(kivonum_));
    c.encode("vipflag", vipflag_);
    c.encode("dirid", optionalValue(dirID_));
}

std::shared_ptr<DownloadTask> DownloadTask::initWithCoder(const kit::Decoder& d) {
    auto t = std::make_shared<DownloadTask>();
    t->dlId_ = d.decodeOptionalString("dlId");
    t->name_ = d.decodeOptionalString("name");
    t->album_ = d.decodeOptionalString("album");
    t->singer_ = d.decodeOptionalString("singer");
    t->type_ = d.decodeString("type");
    t->duration_ = int32_t(d.decodeInteger("duration"));
    t->qualityType_ = int32_t(d.decodeInteger("qualityType"));
    t->tokenKey_ = d.decodeOptionalString("tokenKey");
    t->url_ = d.decodeString("url");
    // A name read back is held to the rules of a new one.
    if (auto name = d.decodeOptionalString("filePath")) t->fileName_ = fileNameSafe(*name);
    t->fileSize_ = int32_t(d.decodeInteger("fileSize"));
    t->downloadSize_ = int32_t(d.decodeInteger("dlSIZE"));
    // Only 4 and 6 survive the round trip: a stored 0, 3 or 5 comes back as 2.
    const int32_t state = int32_t(d.decodeInteger("dlState"));
    // A task that was running or waiting when the app ended waits for the user again.
    t->downloadState_ = (state == 4 || state == 6) ? state : 2;
    t->netMediaAction_ = int32_t(d.decodeInteger("action"));
    t->kivonum_ = d.decodeOptionalString("kivonum");
    t->vipflag_ = int32_t(d.decodeInteger("vipflag"));
    t->dirID_ = d.decodeOptionalString("dirid");
    return t;
}

// The name is fixed at the first call, so later changes to the title or singer do not move the
// file away from a download to be resumed. Id "12", quality 320, name "A", singer "B" and type
// ".mp3" give "12_320kbps_A_B.mp3". The type is added without a separator, so it has to bring its
// own dot.
const std::string& DownloadTask::createFileName() {
    if (!fileName_) {
        std::string n = dlId_.value_or("");
        if (qualityType_ > 0) {
            char kbps[32];
            std::snprintf(kbps, sizeof kbps, "_%dkbps", qualityType_);
            n += kbps;
        }
        n += "_" + (name_ ? *name_ : std::string("未知"));
        n += "_" + (singer_ ? *singer_ : std::string("未知"));
        n += type_;
        fileName_ = fileNameSafe(n);
    }
    return *fileName_;
}

// Cleaned again here because setFileName stores its text unchecked; a name that is already clean
// passes through unaltered.
std::string DownloadTask::getAbsFilePath() { return mediaFolder() + "/" + fileNameSafe(createFileName()); }

bool DownloadTask::isEqual(const DownloadTask* o) const {
    if (o == this) return true;
    if (!o || !dlId_ || !o->dlId_) return false;
    return *dlId_ == *o->dlId_ && type_ == o->type_ && qualityType_ == o->qualityType_;
}

// Quality is left out, so one song at two qualities shares a hash while isEqual tells them apart.
// Equal tasks still hash alike, as isEqual also compares the id and type.
uint32_t DownloadTask::hash() const {
    return (dlId_ ? lvTextHash(*dlId_) : 0u) * 97u + lvTextHash(type_) + 28227u;
}

std::string DownloadTask::getDownloadProgress() const {
    // The 1024 limit also keeps the division below from dividing by zero.
    if (downloadSize_ == 0 || fileSize_ == 0 || fileSize_ < 1024) return "0%";
    // Dividing by 1024 first keeps the product within 32 bits: the largest size gives 2097151 *
    // 1000, just under the int32 limit. With 3072 KiB of 4096 KiB, 3072000 / 4096 is 750, shown as
    // "75%".
    return std::to_string((downloadSize_ / 1024) * 1000 / (fileSize_ / 1024) / 10) + "%";
}

void DownloadTask::callDelegate(int32_t state) {
    // The delegate is held weakly, so once the manager is gone the report is simply dropped.
    if (auto d = taskDelgate_.lock()) d->taskCallback(shared_from_this(), state);
}

void DownloadTask::stopDownload() {
    // The local copy keeps the request alive if onStop leads to onResult, which clears
    // splitRequest_.
    if (auto split = splitRequest_) split->onStop();
}

void DownloadTask::startDownloadWithUserId(const std::optional<std::string>& userId) {
    auto self = shared_from_this();
    if (url_.empty()) {
        onResult(SplitRequest::kResultFailed);
        return;
    }
    // A run left from before ends without a word: this start replaces it.
    if (auto old = std::exchange(splitRequest_, nullptr)) {
        // The delegate is taken away before the stop; otherwise the old run's result would reach
        // onResult and clear the new request.
        old->setCallbackDelgate({});
        old->onStop();
    }
    auto split = std::make_shared<SplitRequest>();
    split->setQualityType(qualityType_);
    if (isHighQuality()) {
        split->setTokenKey(tokenKey_.value_or(""));
        split->setRefererValue(userId.value_or(""));
    }
    split->setDownloadUrl(url_);
    const std::string path = getAbsFilePath();
    kit::Files::createDirectories(mediaFolder());
    // The file on disk decides where a resumed download goes on; one larger than the song is
    // not this song and starts again.
    if (fileSize_ != 0 && downloadSize_ != 0) {
        const auto size = kit::Files::fileSize(path);
        if (size && *size <= static_cast<uint64_t>(fileSize_)) {
            // The disk wins over the remembered count: with 2900000 noted and 3000000 on disk, the
            // download goes on from 3000000.
            downloadSize_ = static_cast<int32_t>(*size);
        } else {
            fileSize_ = 0;
            downloadSize_ = 0;
        }
    }
    // Without both sizes there is nothing to resume, so leftovers go before the new run writes.
    // The result is ignored, since there is often no file yet.
    if (fileSize_ == 0 || downloadSize_ == 0) removeMediaFile(path);
    split->setSaveFilePath(path);
    split->setCallbackDelgate(self);
    split->setDownloadSize(downloadSize_);
    split->setFileSize(fileSize_);
    // State and request are stored before onStart, so that a result reported during that call is
    // not overwritten afterwards.
    downloadState_ = kRunning;
    splitRequest_ = split;
    split->onStart();
}

// Translates the request's own state numbers into the task's and does not tell the delegate. State
// 5 finishes the task only when the received bytes reach the total; unknown numbers change
// nothing.
void DownloadTask::handleState(int32_t state) {
    switch (state) {
        case 0: case 1: case 2: case 3:
            downloadState_ = kRunning;
            break;
        case 4:
            downloadState_ = kFinished;
            break;
        case 5:
            if (downloadSize_ >= fileSize_) downloadState_ = kFinished;
            break;
        case 6:
            downloadState_ = 5;
            break;
        case 7:
            downloadState_ = kFailed;
            break;
        default:
            break;
    }
}

void DownloadTask::onProgress(int32_t received, int32_t fileTotalSize) {
    fileSize_ = fileTotalSize;
    // The total is stored even when the count stands still, but the delegate hears only of a
    // changed count.
    if (received == downloadSize_) return;
    downloadSize_ = received;
    callDelegate(kRunning);
}

void DownloadTask::onResult(int32_t result) {
    // Keeps the task alive to the end of this method, even if the delegate drops its last other
    // reference during the callback.
    auto self = shared_from_this();
    // Cleared before the delegate is called: if the delegate restarts the task from its callback,
    // the new request must not be wiped here.
    splitRequest_.reset();
    switch (result) {
        case SplitRequest::kResultComplete:
            downloadState_ = kFinished;
            callDelegate(kFinished);
            break;
        case SplitRequest::kResultCancelled:
            callDelegate(kPaused);
            break;
        case SplitRequest::kResultRefused:
        case SplitRequest::kResultFailed:
            downloadState_ = kFailed;
            callDelegate(kFailed);
            break;
        default:
            callDelegate(downloadState_);
            break;
    }
}
