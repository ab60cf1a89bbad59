/*
 * Reads the current row of a SQLite statement into texts keyed by column name, and turns such a
 * map back into the pieces of an insert or update. The typed getters parse the text anew on each
 * call, so an absent column and an empty text both read as 0. The clause builders and getValues
 * walk the same sorted map, which matches the nth placeholder with the nth value. The row must
 * therefore not change between building a clause and binding its values.
 */
#include "LvModel/ContentValues.h"

#include <cmath>
#include <cstdlib>

void ContentValues::initWith(sqlite3_stmt* statement) {
    if (!statement) return;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        std::string value;
        switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: value = std::to_string(sqlite3_column_int64(statement, i)); break;
            case SQLITE_FLOAT: {
                // Casting a double outside the range of int64_t is undefined, so both ends are
                // tested before the cast. A real of -3.7 is stored as "-3".
                const double d = std::trunc(sqlite3_column_double(statement, i));
                // Out of the 64-bit range the value keeps its nearest end.
                value = std::to_string(d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d));
                break;
            }
            case SQLITE_NULL: break;
            default: {
                const auto* text = sqlite3_column_text(statement, i);
                // The byte count is asked for after the text, because fetching the text may
                // convert the value and change its size.
                if (text) value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            }
        }
        // When two result columns share a name, the later one replaces the earlier.
        column_[name ? name : ""] = std::move(value);
    }
}

std::optional<std::string> ContentValues::getString(const std::string& column) const {
    auto it = column_.find(column);
    if (it == column_.end()) return std::nullopt;
    return it->second;
}

// Parsing stops at the first character that is not part of a number: "12abc" gives 12 and "abc"
// gives 0.
int32_t ContentValues::getInt(const std::string& column) const {
    auto it = column_.find(column);
    return it == column_.end() ? 0 : static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
}

uint32_t ContentValues::getUnsignedInt(const std::string& column) const {
    auto it = column_.find(column);
    return it == column_.end() ? 0 : static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
}

int64_t ContentValues::getLongLong(const std::string& column) const {
    auto it = column_.find(column);
    return it == column_.end() ? 0 : std::strtoll(it->second.c_str(), nullptr, 10);
}

std::string ContentValues::getInsertValue() const {
    std::string names, marks;
    for (const auto& [name, value] : column_) {
        if (!names.empty()) {
            names += ",";
            marks += ",";
        }
        names += name;
        marks += "?";
    }
    return "(" + names + ") VALUES(" + marks + ")";
}

std::string ContentValues::getSetValue() const {
    std::string out;
    for (const auto& [name, value] : column_) {
        if (!out.empty()) out += ",";
        out += name + "=?";
    }
    return out;
}

std::vector<std::string> ContentValues::getValues() const {
    std::vector<std::string> values;
    for (const auto& [name, value] : column_) values.push_back(value);
    return values;
}
