#include "player/DownloadTask.h"

#include <cstdio>

#include "LvUtils/FileManager.h"

namespace {

kit::Value optionalValue(const std::optional<std::string>& s) { return s ? kit::Value(*s) : kit::Value(); }

// A song's name or singer goes into a file name: nothing in it may name another folder.
std::string fileNameSafe(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '/' || c == '\0') ? '_' : c;
    if (out == "." || out == "..") out = "_";
    return out;
}

}  // namespace

void DownloadTask::registerArchiveClass() {
    if (kit::KeyedArchiver::isClassRegistered(kClassName)) return;
    kit::KeyedArchiver::registerClass(kClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
        return DownloadTask::initWithCoder(d);
    });
}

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
    t->fileName_ = d.decodeOptionalString("filePath");
    t->fileSize_ = int32_t(d.decodeInteger("fileSize"));
    t->downloadSize_ = int32_t(d.decodeInteger("dlSIZE"));
    const int32_t state = int32_t(d.decodeInteger("dlState"));
    // A task that was running or waiting when the app ended waits for the user again.
    t->downloadState_ = (state == 4 || state == 6) ? state : 2;
    t->netMediaAction_ = int32_t(d.decodeInteger("action"));
    t->kivonum_ = d.decodeOptionalString("kivonum");
    t->vipflag_ = int32_t(d.decodeInteger("vipflag"));
    t->dirID_ = d.decodeOptionalString("dirid");
    return t;
}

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

std::string DownloadTask::getAbsFilePath() {
    // A name read back from an archive is checked as a new one is made.
    const std::string name = fileNameSafe(createFileName());
    const std::string dir = FileManager::sharedFileManager()->getMediaFileDir();
    return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + name;
}

bool DownloadTask::isEqual(const DownloadTask* o) const {
    if (o == this) return true;
    if (!o || !dlId_ || !o->dlId_) return false;
    return *dlId_ == *o->dlId_ && type_ == o->type_ && qualityType_ == o->qualityType_;
}
