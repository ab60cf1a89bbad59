/*
 * Converts property-list values between kinds, and to and from a tagged CBOR byte string.
 * encodeValue turns the value tree into a JSON tree with toJson and puts the four-byte tag before
 * its CBOR bytes. decodeValue goes the other way: it checks the tag, parses through BoundedSax,
 * then rebuilds the values with fromJson. Dates and objects travel as maps under reserved "$"
 * keys, so both directions must agree on those keys and on the escaping. One bad node makes the
 * whole decode fail.
 */
#include "kit/store/Value.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "kit/store/KeyedArchive.h"

namespace kit {

// Doubles are truncated toward zero, so -2.7 gives -2. NaN gives 0, and values from 9.2e18 up or
// -9.2e18 down are pinned to the int64 limits, because casting a double outside the int64 range is
// undefined behaviour.
std::optional<int64_t> Value::integer() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::Integer: return std::get<int64_t>(v_);
        case Type::Double: {
            double d = std::get<double>(v_);
            if (std::isnan(d)) return 0;
            if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
            if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d);
        }
        default: return std::nullopt;
    }
}

// Any nonzero number is true, so 0.5 is true here while integer() truncates it to 0.
std::optional<bool> Value::boolean() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_);
        case Type::Integer: return std::get<int64_t>(v_) != 0;
        case Type::Double: return std::get<double>(v_) != 0.0;
        default: return std::nullopt;
    }
}

std::optional<double> Value::number() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        case Type::Integer: return static_cast<double>(std::get<int64_t>(v_));
        case Type::Double: return std::get<double>(v_);
        default: return std::nullopt;
    }
}

std::optional<Date> Value::date() const {
    if (auto d = std::get_if<Date>(&v_)) return *d;
    return std::nullopt;
}

std::shared_ptr<Codable> Value::object() const {
    if (auto p = std::get_if<std::shared_ptr<Codable>>(&v_)) return *p;
    return nullptr;
}

// Returns a reference, so a miss answers with one shared static Null rather than a temporary.
// Lookups can therefore be chained: v["a"]["b"] is Null when "a" is absent.
const Value& Value::operator[](const std::string& key) const {
    static const Value kNull;
    if (auto d = dictionary()) {
        auto it = d->find(key);
        if (it != d->end()) return it->second;
    }
    return kNull;
}

// The variant compares the held kind first, so Integer 1, Double 1.0 and Bool true are all
// unequal.
bool Value::operator==(const Value& o) const { return v_ == o.v_; }

// ---- binary form -------------------------------------------------------------------------

namespace {

using json = nlohmann::json;

// Dictionary keys that begin with "$" get one more, so "$date" and "$class" stay ours.
constexpr const char* kDateKey = "$date";
constexpr const char* kClassKey = "$class";
constexpr const char* kFieldsKey = "$fields";
// Counts arrays and maps together. An archived object uses two levels, its wrapper and its fields.
// The bound also limits fromJson, which recurses once per level.
constexpr size_t kMaxDepth = 200;

// "$date" is written as "$$date" and "$" as "$$"; dictFromJson takes the one "$" off again.
std::string escapeKey(const std::string& k) { return (!k.empty() && k[0] == '$') ? "$" + k : k; }

json toJson(const Value& v, bool allowObjects);

json dictToJson(const Dictionary& d, bool allowObjects) {
    json out = json::object();
    for (const auto& [k, val] : d) {
        // An object is dropped together with its key, while toJson writes null for one in an
        // array, so later elements keep their index.
        if (val.type() == Value::Type::Object && !allowObjects) continue;
        out[escapeKey(k)] = toJson(val, allowObjects);
    }
    return out;
}

json toJson(const Value& v, bool allowObjects) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return *v.boolean();
        case Value::Type::Integer: return *v.integer();
        case Value::Type::Double: return *v.number();
        case Value::Type::String: return *v.string();
        case Value::Type::Data: {
            const auto& b = v.data()->bytes;
            return json::binary(std::vector<uint8_t>(b.begin(), b.end()));
        }
        case Value::Type::Date: return json{{kDateKey, v.date()->ms}};
        case Value::Type::Array: {
            json out = json::array();
            for (const auto& e : *v.array()) out.push_back(toJson(e, allowObjects));
            return out;
        }
        case Value::Type::Dictionary: return dictToJson(*v.dictionary(), allowObjects);
        case Value::Type::Object: {
            if (!allowObjects) return nullptr;
            auto obj = v.object();
            Coder coder;
            // The object fills a fresh coder, and its fields then go through the same escaping as
            // a dictionary. Nothing records identity, so an object referenced twice is written
            // twice.
            obj->encodeWithCoder(coder);
            return json{{kClassKey, obj->archiveClassName()}, {kFieldsKey, dictToJson(coder.fields(), true)}};
        }
    }
    return nullptr;
}

bool fromJson(const json& j, bool allowObjects, Value& out);

bool dictFromJson(const json& j, bool allowObjects, Dictionary& out) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string k = it.key();
        if (!k.empty() && k[0] == '$') {
            // A single leading "$" is reserved, so a key such as "$other" fails the decode instead
            // of becoming data.
            if (k.size() < 2 || k[1] != '$') return false;
            k.erase(0, 1);
        }
        Value v;
        if (!fromJson(it.value(), allowObjects, v)) return false;
        out.emplace(std::move(k), std::move(v));
    }
    return true;
}

bool fromJson(const json& j, bool allowObjects, Value& out) {
    switch (j.type()) {
        case json::value_t::null: out = Value(); return true;
        case json::value_t::boolean: out = Value(j.get<bool>()); return true;
        case json::value_t::number_integer: out = Value(j.get<int64_t>()); return true;
        // The CBOR reader reports non-negative integers as unsigned, so a stored 5 arrives here
        // and not above. Values past the int64 maximum are refused rather than wrapped to
        // negative.
        case json::value_t::number_unsigned: {
            uint64_t u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
            out = Value(static_cast<int64_t>(u));
            return true;
        }
        case json::value_t::number_float: out = Value(j.get<double>()); return true;
        case json::value_t::string: out = Value(j.get<std::string>()); return true;
        case json::value_t::binary: {
            const auto& b = j.get_binary();
            out = Value(Data{std::string(b.begin(), b.end())});
            return true;
        }
        case json::value_t::array: {
            Array a;
            a.reserve(j.size());
            for (const auto& e : j) {
                Value v;
                if (!fromJson(e, allowObjects, v)) return false;
                a.push_back(std::move(v));
            }
            out = Value(std::move(a));
            return true;
        }
        case json::value_t::object: {
            // A caller's own "$date" key does not match here, because it was stored as "$$date".
            if (j.contains(kDateKey)) {
                const auto& ms = j[kDateKey];
                if (j.size() != 1 || !ms.is_number_integer()) return false;
                out = Value(Date{ms.get<int64_t>()});
                return true;
            }
            if (j.contains(kClassKey)) {
                // With allowObjects false, one object fails the whole decode, rather than being
                // skipped as it is when writing.
                if (!allowObjects || j.size() != 2 || !j[kClassKey].is_string() || !j.contains(kFieldsKey) ||
                    !j[kFieldsKey].is_object())
                    return false;
                Dictionary fields;
                // Fields are decoded first, so nested objects already exist when the outer one is
                // instantiated from them.
                if (!dictFromJson(j[kFieldsKey], allowObjects, fields)) return false;
                auto obj = KeyedArchiver::instantiate(j[kClassKey].get<std::string>(), fields);
                if (!obj) return false;
                out = Value(std::move(obj));
                return true;
            }
            Dictionary d;
            if (!dictFromJson(j, allowObjects, d)) return false;
            out = Value(std::move(d));
            return true;
        }
        default: return false;
    }
}

// Builds the document like the library's own DOM builder but refuses nesting deeper than
// kMaxDepth, so a damaged file cannot run the reader out of stack.
class BoundedSax {
public:
    explicit BoundedSax(json& root) : dom_(root, false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
    bool string(json::string_t& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    // The count goes up before the test, so the outermost container is level 1, the 200th is
    // accepted and the 201st refused. Returning false stops the parse without setting failed_; the
    // result of sax_parse shows it.
    bool start_object(std::size_t n) { return ++depth_ <= kMaxDepth && dom_.start_object(n); }
    bool key(json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return ++depth_ <= kMaxDepth && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_; }

private:
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    size_t depth_ = 0;
    bool failed_ = false;
};

}  // namespace

std::string encodeValue(const Value& v, const char magic[4], bool allowObjects) {
    std::string out(magic, 4);
    auto bytes = json::to_cbor(toJson(v, allowObjects));
    out.append(bytes.begin(), bytes.end());
    return out;
}

std::optional<Value> decodeValue(const std::string& bytes, const char magic[4], bool allowObjects) {
    // Five bytes is the least a document can have: the tag and one CBOR byte, as for a Null value.
    if (bytes.size() < 5 || std::memcmp(bytes.data(), magic, 4) != 0) return std::nullopt;
    json root;
    BoundedSax sax(root);
    bool ok = false;
    try {
        // The final true demands that the input ends with the value, so trailing bytes are an
        // error.
        ok = json::sax_parse(bytes.begin() + 4, bytes.end(), &sax, nlohmann::detail::input_format_t::cbor, true);
    } catch (...) {
        ok = false;
    }
    if (!ok || sax.failed() || root.is_discarded()) return std::nullopt;
    Value out;
    // Exceptions while rebuilding also end as nullopt. A decoded Null is different: the optional
    // then holds a Null value.
    try {
        if (!fromJson(root, allowObjects, out)) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return out;
}

}  // namespace kit
