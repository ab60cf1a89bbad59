#pragma once
// Property-list values: what the user defaults, the credential store and keyed archives hold.
// A Null value is "absent", told apart from 0, NO and "".
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kit {

class Value;
class Codable;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// A block of bytes, kept apart from text.
struct Data {
    std::string bytes;
    bool operator==(const Data&) const = default;
};

// A point in time: milliseconds since 1970.
struct Date {
    int64_t ms = 0;
    bool operator==(const Date&) const = default;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Double, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T i) : v_(static_cast<int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Data d) : v_(std::move(d)) {}
    Value(Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dictionary d) : v_(std::move(d)) {}
    // An instance of a class registered with the keyed archives (see KeyedArchive.h).
    Value(std::shared_ptr<Codable> o) {
        if (o) v_ = std::move(o);
    }
    template <class T>
        requires std::derived_from<T, Codable>
    Value(std::shared_ptr<T> o) : Value(std::shared_ptr<Codable>(std::move(o))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Double; }

    // Numbers read across kinds (a stored YES reads as integer 1); nullopt for other kinds.
    std::optional<int64_t> integer() const;
    std::optional<bool> boolean() const;
    std::optional<double> number() const;

    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const Data* data() const { return std::get_if<Data>(&v_); }
    std::optional<Date> date() const;
    const Array* array() const { return std::get_if<Array>(&v_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
    std::shared_ptr<Codable> object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(object());
    }

    // Member of a dictionary value; Null when absent or not a dictionary.
    const Value& operator[](const std::string& key) const;

    // Objects compare by identity, everything else by value.
    bool operator==(const Value& o) const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date, Array, Dictionary,
                 std::shared_ptr<Codable>>
        v_;
};

// Binary form of a value tree (CBOR with a four-byte tag). Objects are written only when
// `allowObjects` (keyed archives); otherwise they are left out.
std::string encodeValue(const Value& v, const char magic[4], bool allowObjects);
// nullopt when the bytes are not a value tree of that tag (missing, truncated, corrupt).
std::optional<Value> decodeValue(const std::string& bytes, const char magic[4], bool allowObjects);

}  // namespace kit
