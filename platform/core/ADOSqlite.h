// The SQLite side of the ADO components: one open database file with the program's dialect
// registered, statements with RAII, transactions. Every failure raises EADOError with a message
// that names what failed and where; a failure that lies with the database file (read-only, in use,
// disk full, not a database, folder not writable) raises EDatabaseFileError, whose message says in
// the user's words which file and what is wrong with it.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What is wrong with the database file when a statement fails because of the file, not the statement.
enum class TDatabaseFault { None, ReadOnly, InUse, DiskFull, NotADatabase, FolderNotWritable };

class EDatabaseFileError : public EADOError {
public:
    EDatabaseFileError(TDatabaseFault kind, String message, String detail)
        : EADOError(std::move(message)), Kind(kind), Detail(std::move(detail)) {}
    TDatabaseFault Kind;
    String Detail;  // the database engine's own words, for the log
};

// How the program's statements compare a text with a text literal (the connection's collation): in
// the locale's order, without regard to case and trailing blanks; 0 when they are equal.
int CompareStatementText(std::string_view a, std::string_view b);

// The kind of an SQLite (extended) result code; None for failures of the statement itself.
TDatabaseFault DatabaseFaultOf(int extendedCode);
// The message shown for `kind` on the database file `path`: what is wrong and that nothing was done.
String DatabaseFaultMessage(TDatabaseFault kind, const String& path);
// Raises the failure of the last call on `db` (result `rc`): EDatabaseFileError for a fault of
// the file, else EADOError with the engine's message and `context`.
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, const String& context);

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    sqlite3_stmt* Handle() const { return stmt_; }
    sqlite3* Database() const { return db_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    // Steps once: true with a row, false when done; a failure raises EADOError.
    bool Step();
    void Reset();
    void Finalize();
    // The names of the result columns, in order (known once prepared, before any step).
    std::vector<String> ColumnNames() const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection {
public:
    SqliteConnection() = default;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() { Close(); }

    // Opens an existing database file of the program (never creates one). A missing folder or
    // file, a file that is not an SQLite database (an Access file, a text file) or a password
    // other than the one the file records raises EADOError.
    void Open(const String& path, const String& password, int busyTimeoutMs);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    const String& Path() const { return path_; }

    SqliteStatement Prepare(const String& sql);
    void Execute(const String& sql);  // runs every step of one statement
    std::int64_t Changes() const;
    std::int64_t LastInsertRowId() const;
    bool InTransaction() const;  // SQLite's own view (a failed statement may have ended it)

    [[noreturn]] void Fail(const String& context) const;

private:
    sqlite3* db_ = nullptr;
    String path_;
};

// A file path of the API (UTF-8) in the form the host's file system wants it.
String NativeFilePath(const String& path);
