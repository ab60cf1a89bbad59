/*
 * Wraps a SQLite connection and its prepared statements so that a failed open or prepare leaves a
 * null handle, which later calls answer with an error, an empty value or no action. A statement is
 * prepared on the connection's handle, bound, stepped, and read column by column while step gives
 * SQLITE_ROW. Statements must be destroyed before their connection, since sqlite3_close does not
 * close one that still has statements.
 */
#include "LvUtils/SqliteDB.h"

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) {
    if (db && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::bindText(int index, const std::optional<std::string>& text) {
    if (!stmt_) return;
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may be gone before
    // step runs.
    if (text)
        sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt_, index);
}

void SqliteStatement::bindBlob(int index, const std::optional<std::string>& bytes) {
    if (!stmt_) return;
    if (bytes)
        sqlite3_bind_blob(stmt_, index, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt_, index);
}

void SqliteStatement::bindInt(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

int SqliteStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool SqliteStatement::isNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string SqliteStatement::columnText(int column) const {
    if (!stmt_) return {};
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is asked after the text, because fetching the text may convert the value;
    // using it keeps embedded NULs.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string SqliteStatement::columnBlob(int column) const {
    if (!stmt_) return {};
    auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // An empty blob and NULL both come out as an empty string; isNull tells them apart.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

int64_t SqliteStatement::columnInt(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

SqliteDB::SqliteDB(const std::string& path, bool create) {
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use it at the
    // same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which has to be closed to free it.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

SqliteDB::~SqliteDB() { sqlite3_close(db_); }

bool SqliteDB::exec(const std::string& sql) {
    return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDB::errorMessage() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }
