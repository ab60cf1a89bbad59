#pragma once
// Keyed archives: arrays, dictionaries, strings, numbers, data, dates and instances of
// registered classes, by key. Written atomically; a missing or corrupt archive reads as nil.
// A file that was there but gave nothing when read (damaged, or unreadable at the time), and
// anything but a plain file, is kept beside as ".damaged" before the first write replaces it.
// Thread-safe: the record of such paths has its own lock, held only to read or change it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/store/Value.h"

namespace kit {

// Collects the keyed fields of one object being archived.
class Coder {
public:
    void encode(const std::string& key, Value v) { fields_[key] = std::move(v); }
    const Dictionary& fields() const { return fields_; }

private:
    Dictionary fields_;
};

// Reads the keyed fields of one object being unarchived. Missing keys read as zero values.
class Decoder {
public:
    explicit Decoder(const Dictionary& fields) : fields_(fields) {}
    bool containsValue(const std::string& key) const { return fields_.count(key) != 0; }
    const Value& decode(const std::string& key) const;
    int64_t decodeInteger(const std::string& key) const { return decode(key).integer().value_or(0); }
    bool decodeBool(const std::string& key) const { return decode(key).boolean().value_or(false); }
    double decodeDouble(const std::string& key) const { return decode(key).number().value_or(0.0); }
    std::string decodeString(const std::string& key) const;
    std::optional<std::string> decodeOptionalString(const std::string& key) const;
    template <class T>
    std::shared_ptr<T> decodeObject(const std::string& key) const {
        return decode(key).objectAs<T>();
    }

private:
    const Dictionary& fields_;
};

// A class whose instances can be archived. It registers a factory under its class name
// (KeyedArchiver::registerClass) so the unarchiver can make instances again.
class Codable {
public:
    virtual ~Codable() = default;
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(Coder& coder) const = 0;
};

class KeyedArchiver {
public:
    // Makes an instance from its fields; nullptr refuses the archive.
    using Factory = std::function<std::shared_ptr<Codable>(const Decoder&)>;

    static void registerClass(const std::string& className, Factory factory);
    static bool isClassRegistered(const std::string& className);
    // nullptr when the class is not registered or its factory refuses.
    static std::shared_ptr<Codable> instantiate(const std::string& className, const Dictionary& fields);

    static std::string archivedData(const Value& root);
    // Writes to a temporary file and renames it into place; false on any failure.
    static bool archiveRootObject(const Value& root, const std::string& path);
};

class KeyedUnarchiver {
public:
    // Null when the bytes are not an archive, are damaged or name an unregistered class.
    static Value unarchiveObjectWithData(const std::string& bytes);
    static Value unarchiveObjectWithFile(const std::string& path);
};

}  // namespace kit
