#include "kit/store/KeyedArchive.h"

#include <map>
#include <mutex>

#include "kit/store/Files.h"

namespace kit {

namespace {
constexpr char kArchiveMagic[4] = {'l', 'v', 'K', 'A'};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, KeyedArchiver::Factory>& registry() {
    static auto* r = new std::map<std::string, KeyedArchiver::Factory>();
    return *r;
}
}  // namespace

const Value& Decoder::decode(const std::string& key) const {
    static const Value kNull;
    auto it = fields_.find(key);
    return it == fields_.end() ? kNull : it->second;
}

std::string Decoder::decodeString(const std::string& key) const {
    auto s = decode(key).string();
    return s ? *s : std::string();
}

std::optional<std::string> Decoder::decodeOptionalString(const std::string& key) const {
    auto s = decode(key).string();
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

void KeyedArchiver::registerClass(const std::string& className, Factory factory) {
    std::lock_guard lock(registryMutex());
    registry()[className] = std::move(factory);
}

bool KeyedArchiver::isClassRegistered(const std::string& className) {
    std::lock_guard lock(registryMutex());
    return registry().count(className) != 0;
}

std::shared_ptr<Codable> KeyedArchiver::instantiate(const std::string& className, const Dictionary& fields) {
    Factory f;
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(className);
        if (it == registry().end()) return nullptr;
        f = it->second;
    }
    if (!f) return nullptr;
    try {
        return f(Decoder(fields));
    } catch (...) {
        return nullptr;
    }
}

std::string KeyedArchiver::archivedData(const Value& root) { return encodeValue(root, kArchiveMagic, true); }

bool KeyedArchiver::archiveRootObject(const Value& root, const std::string& path) {
    return Files::writeAtomically(path, archivedData(root));
}

Value KeyedUnarchiver::unarchiveObjectWithData(const std::string& bytes) {
    auto v = decodeValue(bytes, kArchiveMagic, true);
    return v ? std::move(*v) : Value();
}

Value KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
    // Lists of songs and folders: far below this; anything larger reads as damaged (nil).
    constexpr uint64_t kArchiveLimit = 64 * 1024 * 1024;
    auto bytes = Files::readFile(path, kArchiveLimit);
    if (!bytes) return Value();
    return unarchiveObjectWithData(*bytes);
}

}  // namespace kit
