#pragma once
// One database row as column texts: read from a prepared statement's current row, read back
// typed, or filled with puts and turned into the column and placeholder clauses of an insert or
// an update. Values never enter the statement text: getValues gives them, in clause order, for
// binding. Plain value; one thread at a time.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ContentValues {
public:
    // Adds every column of the statement's current row: integers and reals (truncated toward
    // zero) as decimal text, null as "", anything else as its UTF-8 text.
    void initWith(sqlite3_stmt* statement);

    bool valueExist(const std::string& column) const { return column_.count(column) != 0; }
    std::optional<std::string> getString(const std::string& column) const;
    // 0 when absent.
    int32_t getInt(const std::string& column) const;
    uint32_t getUnsignedInt(const std::string& column) const;
    int64_t getLongLong(const std::string& column) const;

    void basicPut(const std::string& column, std::string text) { column_[column] = std::move(text); }
    // The object's text, or "" for nil.
    void put(const std::string& column, const std::optional<std::string>& text) { basicPut(column, text.value_or("")); }
    void putInt(const std::string& column, int32_t v) { basicPut(column, std::to_string(v)); }
    void putChar(const std::string& column, char v) { basicPut(column, std::to_string(static_cast<int>(v))); }
    void putUnsignedInt(const std::string& column, uint32_t v) { basicPut(column, std::to_string(v)); }
    void putLongLong(const std::string& column, int64_t v) { basicPut(column, std::to_string(v)); }

    // "(a,b) VALUES(?,?)".
    std::string getInsertValue() const;
    // "a=?,b=?"; "" for an empty row.
    std::string getSetValue() const;
    // The stored texts in the order of both clauses.
    std::vector<std::string> getValues() const;
    std::string description() const { return "(" + getSetValue() + ")"; }

    const std::map<std::string, std::string>& column() const { return column_; }

private:
    std::map<std::string, std::string> column_;
};
