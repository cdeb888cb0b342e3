/*
 * Wraps an SQLite connection for the ADO components. Open first checks the file on disk so that
 * each way it can fail gets its own message. It then opens the file read-write without creating
 * it, registers the dialect and a locale-aware collation and like(), and compares the password
 * digest recorded in the file. Prepare accepts one statement, allowing only blanks, comments or
 * semicolons after it, and SqliteStatement owns the resulting sqlite3_stmt and finalizes it.
 * Failures from opening, stepping or Fail are sorted by DatabaseFaultOf: file problems become
 * EDatabaseFileError with a user message and the engine's text as detail, and everything else
 * becomes EADOError.
 */
#include "ADOSqlite.h"

#include "ADODialect.h"
#include "LocaleText.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds the path from the bytes as UTF-8 (char8_t), so a non-ASCII name is not read through the
// host's narrow encoding.
fs::path FsPath(const String& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

String Quoted(const String& path) { return "\"" + path + "\""; }

// SQLite passes collation arguments as a length and a pointer with no terminating zero, so the
// view takes its size from the length alone.
std::string_view TextOf(int length, const void* bytes) {
    return std::string_view(static_cast<const char*>(bytes), std::size_t(length));
}

// Collation callback for the statement collation; the user-data pointer is unused, and the sign of
// the result is that of CompareStatementText.
int LocaleCollation(void*, int aLength, const void* a, int bLength, const void* b) {
    return CompareStatementText(TextOf(aLength, a), TextOf(bLength, b));
}

// like(pattern, text [, escape]) without regard to case, as the locale folds it.
void LocaleLikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // A NULL in any argument (pattern, text or escape) makes the result NULL before anything else
    // is read.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(context);
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 form; a null text pointer is read as an empty literal.
    auto text = [&](int i) {
        const unsigned char* t = sqlite3_value_text(argv[i]);
        return std::string_view(reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>("")),
                                std::size_t(sqlite3_value_bytes(argv[i])));
    };
    // Stays 0 when like is called with two arguments, that is, without an ESCAPE clause.
    char32_t escape = 0;
    if (argc == 3) {
        const std::string_view e = text(2);
        // An empty escape is rejected, and so is an ASCII first byte followed by more bytes: '\'
        // passes, 'ab' raises the error.
        if (e.empty() || (static_cast<unsigned char>(e[0]) < 0x80 && e.size() != 1))
            return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        escape = static_cast<unsigned char>(e[0]);  // the program's escapes are ASCII
    }
    sqlite3_result_int(context, LocaleLike(text(0), text(1), escape) ? 1 : 0);
}

int RegisterLocaleText(sqlite3* db) {
    // Registers the collation named by the dialect, then like with two and with three arguments,
    // which replaces the built-in like on this connection; the loop stops at the first failure and
    // returns its code.
    int rc = sqlite3_create_collation(db, sqldialect::kStatementCollation, SQLITE_UTF8, nullptr, LocaleCollation);
    for (int args = 2; rc == SQLITE_OK && args <= 3; ++args)
        rc = sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     LocaleLikeFunction, nullptr, nullptr);
    return rc;
}

// Checks the file before SQLite sees it, so each kind of failure gets its own message.
void CheckDatabaseFile(const String& path) {
    // The error_code overloads keep the filesystem calls from throwing; on an error, exists and
    // is_directory report false.
    std::error_code ec;
    const fs::path p = FsPath(path);
    // For a missing file, a missing parent folder is reported first. A bare file name has an empty
    // parent and falls through to the file message.
    if (!fs::exists(p, ec)) {
        const fs::path folder = p.parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec))
            throw EADOError("Cannot open the database " + Quoted(path) + ": the folder does not exist.");
        throw EADOError("Cannot open the database " + Quoted(path) + ": the file does not exist.");
    }
    if (fs::is_directory(p, ec))
        throw EADOError("Cannot open the database " + Quoted(path) + ": it is a folder, not a file.");
    std::ifstream in(p, std::ios::binary);
    if (!in) throw EADOError("Cannot open the database " + Quoted(path) + ": the file cannot be read.");
    // Only the first 32 bytes are read; gcount says how many arrived, so a short file is judged by
    // the bytes it has.
    char header[32] = {};
    in.read(header, sizeof header);
    const std::streamsize got = in.gcount();
    auto notOurs = [&] {
        throw EDatabaseFileError(TDatabaseFault::NotADatabase, DatabaseFaultMessage(TDatabaseFault::NotADatabase, path),
                                 "not an SQLite database file");
    };
    // An empty file is reported as not a database, instead of letting SQLite treat it as a new
    // empty database.
    if (got == 0) notOurs();
    // An Access file carries its signature at offset 4, so 19 bytes are needed before the 15-byte
    // comparison there can be made.
    if (got >= 19 && (std::memcmp(header + 4, "Standard Jet DB", 15) == 0 ||
                      std::memcmp(header + 4, "Standard ACE DB", 15) == 0))
        throw EADOError("Cannot open the database " + Quoted(path) +
                        ": it is an Access database file; this program opens its own SQLite database files only.");
    // The 16-byte comparison includes the terminating zero of "SQLite format 3", which is part of
    // the SQLite header.
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) notOurs();
}

}  // namespace

// Trailing blanks are dropped from both sides first, so "ab" and "ab  " are equal by the byte
// check alone; otherwise LocaleCompareText decides.
int CompareStatementText(std::string_view a, std::string_view b) {
    const std::string_view x = WithoutTrailingBlanks(a);
    const std::string_view y = WithoutTrailingBlanks(b);
    if (x == y) return 0;
    return LocaleCompareText(x, y, true);
}

// SQLITE_READONLY_DIRECTORY is tested in full before masking, because its primary code
// SQLITE_READONLY would otherwise map it to ReadOnly. Every other extended code is reduced to its
// primary code by its low 8 bits.
TDatabaseFault DatabaseFaultOf(int extendedCode) {
    if (extendedCode == SQLITE_READONLY_DIRECTORY) return TDatabaseFault::FolderNotWritable;
    switch (extendedCode & 0xFF) {
    case SQLITE_READONLY: return TDatabaseFault::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TDatabaseFault::InUse;
    case SQLITE_FULL: return TDatabaseFault::DiskFull;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return TDatabaseFault::NotADatabase;
    // The journal beside the file cannot be made.
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return TDatabaseFault::FolderNotWritable;
    default: return TDatabaseFault::None;
    }
}

// Every kind except NotADatabase ends with the same notDone sentence; None yields an empty string.
String DatabaseFaultMessage(TDatabaseFault kind, const String& path) {
    const String file = "数据库文件“" + path + "”";
    const String notDone = "这次操作没有完成，数据库保持原样。";
    switch (kind) {
    case TDatabaseFault::ReadOnly: return file + "是只读的，不能写入。" + notDone;
    case TDatabaseFault::InUse: return file + "正被其他程序使用，请稍后再试。" + notDone;
    case TDatabaseFault::DiskFull: return "磁盘已满，" + file + "不能写入。" + notDone;
    case TDatabaseFault::NotADatabase: return "文件“" + path + "”不是本程序的数据库文件，或者已经损坏。这次操作没有完成。";
    case TDatabaseFault::FolderNotWritable: return file + "所在的文件夹不能写入。" + notDone;
    case TDatabaseFault::None: break;
    }
    return String();
}

// With a connection, the extended code and message come from it and rc is not read; without one,
// rc gives both. A file fault names the main database file, or an empty name when the handle
// reports none, and the context goes only into the detail.
void RaiseSqliteError(sqlite3* db, int rc, const String& context) {
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    String detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const TDatabaseFault kind = DatabaseFaultOf(code);
    if (kind != TDatabaseFault::None) {
        const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
        if (!context.empty()) detail += " (" + context + ")";
        throw EDatabaseFileError(kind, DatabaseFaultMessage(kind, name ? String(name) : String()), detail);
    }
    if (!context.empty()) detail += " (" + context + ")";
    throw EADOError(detail);
}

// On Windows the path is returned as given; elsewhere backslashes become slashes, so "data\a.db"
// becomes "data/a.db".
String NativeFilePath(const String& path) {
#ifdef _WIN32
    return path;
#else
    String native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
#endif
}

// The moved-from object loses its statement, so only one destructor finalizes it; db_ is copied
// because the statement does not own it.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The current statement is finalized before the other's is taken, so it is not leaked.
        Finalize();
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { Finalize(); }

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The code and message are read before sqlite3_reset, and the reset lets the statement be
    // stepped again after the error.
    const int code = sqlite3_extended_errcode(db_);
    const String message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    const TDatabaseFault kind = DatabaseFaultOf(code);
    if (kind != TDatabaseFault::None) {
        const char* name = sqlite3_db_filename(db_, "main");
        throw EDatabaseFileError(kind, DatabaseFaultMessage(kind, name ? String(name) : String()), message);
    }
    throw EADOError(message);
}

void SqliteStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

// A second call finds stmt_ null and does nothing, so the destructor can follow an explicit
// Finalize.
void SqliteStatement::Finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

std::vector<String> SqliteStatement::ColumnNames() const {
    std::vector<String> names;
    // An empty or finalized statement yields no names.
    const int count = stmt_ ? sqlite3_column_count(stmt_) : 0;
    for (int i = 0; i < count; ++i)
        names.emplace_back(sqlite3_column_name(stmt_, i));
    return names;
}

void SqliteConnection::Open(const String& path, const String& password, int busyTimeoutMs) {
    // Any open database is closed first, so a failed Open leaves the connection closed and path_
    // empty.
    Close();
    if (path.empty()) throw EADOError("The connection string names no database file (Data Source).");
    const String native = NativeFilePath(path);
    // The checks run on the native path, but the messages quote the path as the caller gave it.
    CheckDatabaseFile(native);

    sqlite3* db = nullptr;
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE, so a file removed after the check is not
    // created again as an empty database.
    const int rc = sqlite3_open_v2(native.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // sqlite3_open_v2 can return a handle even when it fails; that handle carries the message and
    // must still be closed, while closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const String message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw EADOError("Cannot open the database " + Quoted(path) + ": " + message);
    }
    // Until db_ takes the handle, every failure path below closes it before throwing.
    auto fail = [&](const String& message) {
        sqlite3_close(db);
        throw EADOError("Cannot open the database " + Quoted(path) + ": " + message);
    };
    // Extended codes let DatabaseFaultOf tell SQLITE_READONLY_DIRECTORY apart from other read-only
    // failures.
    sqlite3_extended_result_codes(db, 1);
    if (sqldialect::RegisterDialect(db) != SQLITE_OK || RegisterLocaleText(db) != SQLITE_OK)
        fail("the text collation cannot be registered.");
    // Set before the first read, so reading the recorded digest waits for a lock up to the timeout
    // instead of failing at once.
    sqlite3_busy_timeout(db, busyTimeoutMs);

    std::string digest, error;
    const int recorded = sqldialect::ReadRecordedDigest(db, &digest, &error);
    // A negative result means the read failed; only a result of 1 leads to the password comparison
    // below.
    if (recorded < 0) {
        // A file another program holds is said as every other statement says it.
        const TDatabaseFault kind = DatabaseFaultOf(sqlite3_extended_errcode(db));
        if (kind == TDatabaseFault::InUse) {
            const char* name = sqlite3_db_filename(db, "main");
            // The name SQLite reports is preferred, falling back to the given path when it is null
            // or empty.
            const String file = name && *name ? String(name) : path;
            sqlite3_close(db);
            throw EDatabaseFileError(kind, DatabaseFaultMessage(kind, file), error);
        }
        fail("it is not a database file of this program (" + error + ").");
    }
    // db_ and path_ are set only after every check has passed, so IsOpen is never true for a
    // half-opened file.
    if (recorded == 1 && digest != sqldialect::PasswordDigest(password)) fail("the database password is not valid.");
    db_ = db;
    path_ = path;
}

void SqliteConnection::Close() {
    if (!db_) return;
    // Statements are finalised by their owners; close_v2 defers until they are.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

void SqliteConnection::Fail(const String& context) const {
    // A closed connection has no engine error to report, so a plain message is raised with the
    // context appended.
    if (!db_) throw EADOError("the connection is closed" + (context.empty() ? String() : " (" + context + ")"));
    RaiseSqliteError(db_, sqlite3_errcode(db_), context);
}

SqliteStatement SqliteConnection::Prepare(const String& sql) {
    if (!db_) throw EADOError("Operation is not allowed when the connection is closed.");
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The explicit size lets SQLite stop at the end of the string; tail points just past the first
    // statement.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK)
        Fail("statement: " + sql);
    // Text holding only blanks or comments prepares without error to a null statement.
    if (!stmt) throw EADOError("The statement is empty.");
    // Wrapped before the tail is checked, so the statement is finalized if the check throws.
    SqliteStatement statement(db_, stmt);
    // Anything after the first statement other than blanks, comments and semicolons counts as a
    // second statement: "SELECT 1; ;" passes, while "SELECT 1; SELECT 2" throws.
    if (tail && *tail)
        for (const sqldialect::SqlToken& token : sqldialect::TokenizeSql(tail))
            if (token.kind != sqldialect::SqlToken::Kind::Space && token.kind != sqldialect::SqlToken::Kind::Comment &&
                !(token.kind == sqldialect::SqlToken::Kind::Punct && tail[token.begin] == ';'))
                throw EADOError("Only one statement can run at a time (statement: " + sql + ")");
    return statement;
}

void SqliteConnection::Execute(const String& sql) {
    SqliteStatement statement = Prepare(sql);
    // Rows are stepped through and discarded; a failure raises from Step, and the statement is
    // finalized as the exception unwinds.
    while (statement.Step()) {
    }
}

// A closed connection reports zero changes and a row id of zero.
std::int64_t SqliteConnection::Changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

std::int64_t SqliteConnection::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Autocommit being off means a transaction is open; a closed connection reports false.
bool SqliteConnection::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }
