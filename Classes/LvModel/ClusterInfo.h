#pragma once
// The second model layer keeps one shared record per song, singer, album and folder
// (SongInfoManager hands them out). ClusterInfo is their common base: a display name, its index
// letter and the kind (1 song, 2 singer, 3 album, 4 folder). Records are shared, never copied.
// Any thread: each record's re-entrant lock guards all its fields; nothing else is locked or
// called out while holding it, except a song filling a missing address (URLFactory, settings).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "kit/store/KeyedArchive.h"

// What a recent list needs of its entries: writing themselves into a dictionary and reading
// themselves back. Content equality is optional: nullopt means the entry does not offer it.
class RecentUsedProtocol {
public:
    virtual ~RecentUsedProtocol() = default;
    virtual void deSerializeByDictionary(const kit::Dictionary& dictionary) = 0;
    virtual void serializeAsDictionary(kit::Dictionary& dictionary) const = 0;
    virtual std::optional<bool> isContentEqual(const RecentUsedProtocol& /*other*/) const { return std::nullopt; }
};

class ClusterInfo : public RecentUsedProtocol, public kit::Codable {
public:
    static constexpr const char* kArchiveClassName = "ClusterInfo";
    enum Kind : int32_t { kSong = 1, kSinger = 2, kAlbum = 3, kFolder = 4 };

    ClusterInfo() = default;
    ClusterInfo(const ClusterInfo&) = delete;
    ClusterInfo& operator=(const ClusterInfo&) = delete;
    ~ClusterInfo() override = default;

    // The key of a record in the manager's maps: its name.
    std::string getKey() const { return name(); }

    std::string name() const;
    void setName(std::string name);
    std::string name_Index() const;
    void setName_Index(std::string index);
    int32_t type() const;
    void setType(int32_t type);

    // The local path or the address of the record's picture; "" for the base.
    virtual std::string getImageByImageOption(int32_t /*option*/) const { return {}; }
    virtual std::string getImageUrlByImageOption(int32_t /*option*/) const { return {}; }

    void deSerializeByDictionary(const kit::Dictionary& dictionary) override;
    void serializeAsDictionary(kit::Dictionary& dictionary) const override;
    virtual std::string description() const;

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    // Reads the three base fields into the record.
    void initWithCoder(const kit::Decoder& decoder);
    static void registerArchiveClass();

protected:
    mutable std::recursive_mutex mutex_;

private:
    std::string name_;
    std::string name_Index_;
    int32_t type_ = 0;
};
