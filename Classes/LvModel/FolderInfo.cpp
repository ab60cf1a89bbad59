/*
 * Creates, identifies and archives folder records and sorts them into kinds by id range. A folder
 * is either new with creation values, the shared one the manager hands out for an XML element, or
 * one decoded from an archive. Account number and folder id have no setters: they are written
 * right after construction and together form the key. The accessors lock for one field at a time,
 * so a series of setter calls can be seen half done by another thread.
 */
#include "LvModel/FolderInfo.h"

#include <libxml/tree.h>

#include <cstring>

#include "LvModel/SongInfoManager.h"
#include "protocol/XmlHelpers.h"

namespace {
// The comma expression runs both registrations during static initialization; the bool only gives
// them a place to run. The once flags inside make a repeated call harmless.
[[maybe_unused]] const bool gRegistered = (FolderInfo::registerArchiveClass(), ExpInfo::registerArchiveClass(), true);

// Also the default for an XML element without "o", which therefore counts as nonzero and has its
// time tag, count and name taken over.
constexpr int8_t kCreatedOp = 5;

const char* yesNo(bool v) { return v ? "YES" : "NO"; }
}  // namespace

FolderInfo::FolderInfo() { internalInit(); }

// Account number and folder id stay 0 here, so the folder fits none of the id ranges until its
// creator fills them in.
void FolderInfo::internalInit() {
    setType(kFolder);
    std::lock_guard lock(mutex_);
    editable_ = true;
    folder_Op_ = kCreatedOp;
    folder_TimeTag_ = 0;
    folder_Update_ = false;
    folder_synType_ = 0;
}

// The two writes need no lock because the new record has not left this function yet. The manager
// is not asked, so two calls with the same pair give two separate records.
std::shared_ptr<FolderInfo> FolderInfo::initWithKivo(uint32_t kivo, int32_t folderId) {
    auto folder = std::make_shared<FolderInfo>();
    folder->folder_Kivo_ = kivo;
    folder->folder_ID_ = folderId;
    return folder;
}

// Account 123456 and folder 201 give "123456-201". The separator keeps pairs such as 1, 23 and 12,
// 3 apart.
std::string FolderInfo::getKeyByUin(uint32_t kivo, int32_t folderId) {
    return std::to_string(kivo) + "-" + std::to_string(folderId);
}

// Collects the child elements into locals, in whatever order they come, and only then touches the
// shared folder. Unknown tags are skipped, and a repeated tag overwrites the earlier value. A null
// node gives a null pointer.
std::shared_ptr<FolderInfo> FolderInfo::translateFolderFromNode(xmlNode* node) {
    if (!node) return nullptr;
    int32_t id = 0, op = kCreatedOp, count = 0;
    int64_t dv = 0, crtv = 0;
    std::string name;
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const char* tag = reinterpret_cast<const char*>(child->name);
        if (!std::strcmp(tag, "id")) id = xml_node_int(child);
        else if (!std::strcmp(tag, "dv")) dv = xml_node_int64(child);
        else if (!std::strcmp(tag, "o")) op = xml_node_int(child);
        else if (!std::strcmp(tag, "c")) count = xml_node_int(child);
        else if (!std::strcmp(tag, "n")) name = xml_node_string(child, true);
        else if (!std::strcmp(tag, "crtv")) crtv = xml_node_int64(child);
    }
    // The record may already be held elsewhere, so the setters below change what its other holders
    // see.
    auto folder = SongInfoManager::sharedSongInfoManager()->getFolderInfoWithKivo(kXmlFolderKivo, id);
    folder->setFolder_Op(static_cast<int8_t>(op));
    folder->setFolder_create_Time(static_cast<uint32_t>(crtv));
    // With an operation code of 0 only the code and the creation time are taken over. An element
    // with "o" 0 and "c" 12 leaves the old count alone, while "o" 1 sets it to 12. In the nonzero
    // case a missing "c" or "n" writes 0 or an empty name.
    if (folder->folder_Op() != 0) {
        folder->setFolder_TimeTag(static_cast<uint32_t>(dv));
        folder->setFolder_Count(count);
        folder->setName(name);
    }
    return folder;
}

int FolderInfo::compareByFolderId(const FolderInfo& other) const { return folder_ID() < other.folder_ID() ? -1 : 1; }

// The three ranges meet without overlapping: 200 is online, 201 is system, 10000 is local, and
// 20001 fits none of them.
bool FolderInfo::isSystemFolder() const {
    std::lock_guard lock(mutex_);
    return folder_Kivo_ != 0 && folder_ID_ >= 201 && folder_ID_ <= 9999;
}

bool FolderInfo::isUserLocalFolder() const {
    std::lock_guard lock(mutex_);
    return folder_Kivo_ != 0 && folder_ID_ >= 10000 && folder_ID_ <= 20000;
}

// There is no lower bound, so with an account set, id 0 counts as online too.
bool FolderInfo::isUserOnlineFolder() const {
    std::lock_guard lock(mutex_);
    return folder_Kivo_ != 0 && folder_ID_ <= 200;
}

// Generates a locked getter and setter for a field whose setter has no side effect. The account
// number and folder id are written out by hand below because they get no setter.
#define LV_FOLDER_FIELD(Type, getter, setter, member) \
    Type FolderInfo::getter() const {                  \
        std::lock_guard lock(mutex_);                  \
        return member;                                 \
    }                                                  \
    void FolderInfo::setter(Type v) {                  \
        std::lock_guard lock(mutex_);                  \
        member = v;                                    \
    }
LV_FOLDER_FIELD(uint32_t, folder_TimeTag, setFolder_TimeTag, folder_TimeTag_)
LV_FOLDER_FIELD(int32_t, folder_Count, setFolder_Count, folder_Count_)
LV_FOLDER_FIELD(int32_t, folder_offline_Count, setFolder_offline_Count, folder_offline_Count_)
LV_FOLDER_FIELD(bool, folder_Update, setFolder_Update, folder_Update_)
LV_FOLDER_FIELD(int8_t, folder_Op, setFolder_Op, folder_Op_)
LV_FOLDER_FIELD(bool, editable, setEditable, editable_)
LV_FOLDER_FIELD(uint32_t, folder_create_Time, setFolder_create_Time, folder_create_Time_)
LV_FOLDER_FIELD(int32_t, folder_synType, setFolder_synType, folder_synType_)
LV_FOLDER_FIELD(int32_t, folder_order, setFolder_order, folder_order_)
LV_FOLDER_FIELD(bool, folder_AutoSyn, setFolder_AutoSyn, folder_AutoSyn_)
#undef LV_FOLDER_FIELD

uint32_t FolderInfo::folder_Kivo() const {
    std::lock_guard lock(mutex_);
    return folder_Kivo_;
}

int32_t FolderInfo::folder_ID() const {
    std::lock_guard lock(mutex_);
    return folder_ID_;
}

// Holding the lock throughout makes the text a picture of one moment. name() reads a field under
// the same lock, which is why the lock has to be re-entrant.
std::string FolderInfo::description() const {
    std::lock_guard lock(mutex_);
    return "folder_Name=" + name() + "\nfolder_Count=" + std::to_string(folder_Count_) +
           "\nfolder_TimeTag=" + std::to_string(folder_TimeTag_) +
           "\nfolder_create_Time=" + std::to_string(folder_create_Time_) + "\nfolder_ID=" + std::to_string(folder_ID_) +
           "\nfolder_Kivo=" + std::to_string(folder_Kivo_) + "\nfolder_Update=" + yesNo(folder_Update_) +
           "\nfolder_AutoSyn=" + yesNo(folder_AutoSyn_) + "\nfolder_order=" + std::to_string(folder_order_);
}

// Beyond the base fields only the identity is written; count, time tag, order and the other folder
// fields come back with their defaults.
void FolderInfo::encodeWithCoder(kit::Coder& coder) const {
    ClusterInfo::encodeWithCoder(coder);
    std::lock_guard lock(mutex_);
    // Widened to 64 bits so that an account number above 2147483647 stays positive in the archive;
    // decoding casts it back to uint32_t.
    coder.encode("folder_Kivo", static_cast<int64_t>(folder_Kivo_));
    coder.encode("folder_ID", folder_ID_);
}

void FolderInfo::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            // A new record, without the manager and without the creation values.
            auto folder = std::shared_ptr<FolderInfo>(new FolderInfo());
            folder->initWithCoder(d);
            std::lock_guard lock(folder->mutex_);
            // These are the two creation values that differ from zero or false, so they are the
            // ones to be undone after the constructor has run.
            folder->editable_ = false;
            folder->folder_Op_ = 0;
            folder->folder_Kivo_ = static_cast<uint32_t>(d.decodeInteger("folder_Kivo"));
            folder->folder_ID_ = static_cast<int32_t>(d.decodeInteger("folder_ID"));
            return folder;
        });
    });
}

// Copies folderId as well, so a clone keeps the value that a round trip through the archive resets
// to 0.
void ExpInfo::assign(const ExpInfo& other) {
    addTime = other.addTime;
    faildCount = other.faildCount;
    bNeedSyn = other.bNeedSyn;
    eOpType = other.eOpType;
    folderId = other.folderId;
}

std::shared_ptr<ExpInfo> ExpInfo::clone() const {
    auto copy = std::make_shared<ExpInfo>();
    copy->assign(*this);
    return copy;
}

void ExpInfo::encodeWithCoder(kit::Coder& coder) const {
    coder.encode("addTime", addTime);
    coder.encode("faildCount", faildCount);
    coder.encode("bNeedSyn", bNeedSyn);
    coder.encode("eOpType", eOpType);
}

void ExpInfo::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            auto exp = std::make_shared<ExpInfo>();
            exp->addTime = static_cast<uint32_t>(d.decodeInteger("addTime"));
            exp->faildCount = static_cast<int32_t>(d.decodeInteger("faildCount"));
            exp->bNeedSyn = static_cast<int32_t>(d.decodeInteger("bNeedSyn"));
            exp->eOpType = static_cast<int32_t>(d.decodeInteger("eOpType"));
            return exp;
        });
    });
}
