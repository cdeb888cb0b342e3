/*
 * Opens a database file read-only and reads every table's rows in name order through the two
 * helpers, folding them into one string. It then reports the integrity check's first answer, the
 * table count and a hash of that string.
 */
#include "DatabaseFingerprint.h"

#include <sqlite3.h>

#include <functional>
#include <vector>

namespace {

// Collects the first column of each result row as text, with NULL becoming an empty string.
std::vector<std::string> Column0(sqlite3* db, const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(stmt);
    return values;
}

// Each table starts with '#' and its name. Every value is followed by a 0x1f separator and NULL is
// written as 0x01, so a NULL and an empty text give different fingerprints.
std::string RowsOf(sqlite3* db, const std::string& table) {
    std::string all = "#" + table;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("select * from \"" + table + "\"").c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            all += text ? reinterpret_cast<const char*>(text) : "\x01";
            all += '\x1f';
        }
    sqlite3_finalize(stmt);
    return all;
}

}  // namespace

std::string DatabaseFingerprint(const std::string& utf8Path) {
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed on this path
    // too.
    if (sqlite3_open_v2(utf8Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "(cannot open)";
    }
    const std::vector<std::string> tables = Column0(db, "select name from sqlite_master where type='table' order by name");
    std::string all;
    for (const std::string& table : tables) all += RowsOf(db, table);
    const std::vector<std::string> check = Column0(db, "PRAGMA integrity_check");
    sqlite3_close(db);
    // The answer reads like "ok 5:" followed by the hash; "(none)" is used when the integrity
    // check returns no row.
    return (check.empty() ? std::string("(none)") : check.front()) + " " + std::to_string(tables.size()) + ":" +
           std::to_string(std::hash<std::string>{}(all));
}
