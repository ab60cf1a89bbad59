#pragma once
// A thin owner of one SQLite connection and its statements. Values go in only as bound
// parameters; a missing text is bound as NULL.
#include <sqlite3.h>

#include <optional>
#include <string>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Parameters count from 1.
    void bindText(int index, const std::optional<std::string>& text);
    void bindBlob(int index, const std::optional<std::string>& bytes);
    void bindInt(int index, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool isNull(int column) const;
    std::string columnText(int column) const;
    std::string columnBlob(int column) const;
    int64_t columnInt(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDB {
public:
    // Opens an existing file (create = false) or makes it.
    SqliteDB(const std::string& path, bool create);
    ~SqliteDB();
    SqliteDB(const SqliteDB&) = delete;
    SqliteDB& operator=(const SqliteDB&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    // Runs statements that take no values; true on success.
    bool exec(const std::string& sql);
    std::string errorMessage() const;

private:
    sqlite3* db_ = nullptr;
};
