/*
 * Holds a name, its index text and a type behind one mutex and converts them to and from a
 * dictionary and a keyed archive. Both forms use the same three keys, so reading and writing must
 * change together. Getters return copies, and methods that handle several fields lock once and use
 * the fields directly, because the getters would lock mutex_ again.
 */
#include "LvModel/ClusterInfo.h"

#include <memory>

std::string ClusterInfo::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void ClusterInfo::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string ClusterInfo::name_Index() const {
    std::lock_guard lock(mutex_);
    return name_Index_;
}

void ClusterInfo::setName_Index(std::string index) {
    std::lock_guard lock(mutex_);
    name_Index_ = std::move(index);
}

int32_t ClusterInfo::type() const {
    std::lock_guard lock(mutex_);
    return type_;
}

void ClusterInfo::setType(int32_t type) {
    std::lock_guard lock(mutex_);
    type_ = type;
}

void ClusterInfo::deSerializeByDictionary(const kit::Dictionary& d) {
    auto text = [&](const char* key) {
        auto it = d.find(key);
        // A missing key or a value that is not text gives an empty string, so loading replaces old
        // contents instead of merging with them.
        return it != d.end() && it->second.string() ? *it->second.string() : std::string();
    };
    auto type = d.find("type");
    std::lock_guard lock(mutex_);
    name_ = text("name");
    name_Index_ = text("name_Index");
    // A missing or non-integer type becomes 0.
    type_ = type != d.end() ? static_cast<int32_t>(type->second.integer().value_or(0)) : 0;
}

void ClusterInfo::serializeAsDictionary(kit::Dictionary& d) const {
    // One lock covers all three reads, so the dictionary never mixes fields from before and after
    // a reload.
    std::lock_guard lock(mutex_);
    d["name"] = name_;
    d["name_Index"] = name_Index_;
    d["type"] = type_;
}

std::string ClusterInfo::description() const {
    std::lock_guard lock(mutex_);
    return "name=" + name_ + ", nameIndex=" + name_Index_ + ", type=" + std::to_string(type_);
}

void ClusterInfo::encodeWithCoder(kit::Coder& coder) const {
    std::lock_guard lock(mutex_);
    coder.encode("name", name_);
    coder.encode("name_Index", name_Index_);
    coder.encode("type", type_);
}

void ClusterInfo::initWithCoder(const kit::Decoder& d) {
    std::lock_guard lock(mutex_);
    name_ = d.decodeString("name");
    name_Index_ = d.decodeString("name_Index");
    type_ = static_cast<int32_t>(d.decodeInteger("type"));
}

void ClusterInfo::registerArchiveClass() {
    static std::once_flag once;
    // Registration happens once however often this is called, also from several threads. The
    // factory builds an empty record and lets initWithCoder fill it.
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            auto record = std::make_shared<ClusterInfo>();
            record->initWithCoder(d);
            return record;
        });
    });
}
