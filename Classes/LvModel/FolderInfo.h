#pragma once
// A user's song folder in the second model layer, shared per account number and folder id
// through SongInfoManager; and ExpInfo, a small record of one operation on a folder. Any
// thread: a folder's lock guards its fields (see ClusterInfo); ExpInfo is a plain value.
#include <cstdint>
#include <memory>
#include <string>

#include "LvModel/ClusterInfo.h"

struct _xmlNode;

class FolderInfo : public ClusterInfo {
public:
    static constexpr const char* kArchiveClassName = "FolderInfo";
    // The account number of the folders read from the service's XML.
    static constexpr uint32_t kXmlFolderKivo = 123456;

    FolderInfo();
    // initWithKivo:folderId:
    static std::shared_ptr<FolderInfo> initWithKivo(uint32_t kivo, int32_t folderId);

    // "%lu-%d" of the account number and the folder id.
    static std::string getKeyByUin(uint32_t kivo, int32_t folderId);
    static std::string getKey(const FolderInfo& folder) { return getKeyByUin(folder.folder_Kivo(), folder.folder_ID()); }
    // The shared folder of an XML element ("id", "dv", "o", "c", "n", "crtv").
    static std::shared_ptr<FolderInfo> translateFolderFromNode(_xmlNode* node);

    // -1 when the receiver's id is below the other's, else 1 (never the same).
    int compareByFolderId(const FolderInfo& other) const;
    // By id ranges, only for a folder with an account: 200 and below a user's online folder,
    // 201 to 9999 a system folder, 10000 to 20000 a user's local folder.
    bool isSystemFolder() const;
    bool isUserLocalFolder() const;
    bool isUserOnlineFolder() const;
    bool isUserFolder() const { return isUserLocalFolder() || isUserOnlineFolder(); }

    std::string folder_Name() const { return name(); }
    void setFolder_Name(std::string n) { setName(std::move(n)); }
    uint32_t folder_Kivo() const;
    int32_t folder_ID() const;
    uint32_t folder_TimeTag() const;
    void setFolder_TimeTag(uint32_t v);
    int32_t folder_Count() const;
    void setFolder_Count(int32_t v);
    int32_t folder_offline_Count() const;
    void setFolder_offline_Count(int32_t v);
    bool folder_Update() const;
    void setFolder_Update(bool v);
    int8_t folder_Op() const;
    void setFolder_Op(int8_t v);
    bool editable() const;
    void setEditable(bool v);
    uint32_t folder_create_Time() const;
    void setFolder_create_Time(uint32_t v);
    int32_t folder_synType() const;
    void setFolder_synType(int32_t v);
    int32_t folder_order() const;
    void setFolder_order(int32_t v);
    bool folder_AutoSyn() const;
    void setFolder_AutoSyn(bool v);

    std::string description() const override;
    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static void registerArchiveClass();

private:
    void internalInit();

    uint32_t folder_Kivo_ = 0;
    int32_t folder_ID_ = 0;
    uint32_t folder_TimeTag_ = 0;
    int32_t folder_Count_ = 0;
    int32_t folder_offline_Count_ = 0;
    bool folder_Update_ = false;
    int8_t folder_Op_ = 0;
    bool editable_ = false;
    uint32_t folder_create_Time_ = 0;
    int32_t folder_synType_ = 0;
    int32_t folder_order_ = 0;
    bool folder_AutoSyn_ = false;
};

class ExpInfo : public kit::Codable {
public:
    static constexpr const char* kArchiveClassName = "ExpInfo";

    void assign(const ExpInfo& other);
    std::shared_ptr<ExpInfo> clone() const;

    uint32_t addTime = 0;
    int32_t faildCount = 0;
    int32_t bNeedSyn = 0;
    int32_t eOpType = 0;
    int32_t folderId = 0;

    std::string archiveClassName() const override { return kArchiveClassName; }
    // folderId is not archived.
    void encodeWithCoder(kit::Coder& coder) const override;
    static void registerArchiveClass();
};
