// The main window's remaining commands, free of Windows so that the native tests reach them: the
// compaction of a database file, the connection text of another database, the list views'
// statements, the deletes of bills and goods with their lines, and the person delete.
#pragma once

#include "DB.h"
#include "SysUtils.h"

#include <functional>
#include <vector>

class TADOConnection;
class TADOQuery;

// ---- Compaction ---------------------------------------------------------------------------------

// Replaces `to` by `from` in one step (the file system's rename over an existing file); false with
// a reason when it cannot.
using TReplaceFileFunction = std::function<bool(const String& from, const String& to, String& error)>;
// The host's rename: std::filesystem::rename.
bool RenameOverFile(const String& from, const String& to, String& error);

// The prefix of the compacted copy, made in the folder of the database file.
inline constexpr const char* kCompactTempPrefix = "~CP";

// Writes a compacted copy of the database `file` (whose recorded password must be `password`)
// beside it under a new name ~CP<n>.tmp, then puts the copy in the file's place with `replace`.
// The file is locked for the whole copy: a connection that holds it in a transaction makes the
// compaction fail. Any failure (missing file, wrong password, not a database, the file in use, a
// folder that refuses the copy, a full disk, a replace that fails) leaves the file as it was and
// the copy removed; the answer is then false and `error` says why.
bool CompactDatabaseFile(const String& file, const String& password, const TReplaceFileFunction& replace,
                         String* error = nullptr);

// Removes what a compaction cut short left beside the database `file` (~CP<n>.tmp and its journal).
// A copy another run still has open stays (the system refuses to remove it).
void RemoveCompactionLeftovers(const String& file);
// Removes the unfinished exports (<name>.part) a run cut short left in `folder`.
void RemoveExportLeftovers(const String& folder);

// ---- Another database ---------------------------------------------------------------------------

// The password the other database's connection gives.
inline constexpr const char* kOtherDatabasePassword = "627RW318";
// "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=<path>;Persist Security Info=False;
// Jet OLEDB:Database Password=627RW318".
String OtherDatabaseConnectionString(const String& path);

// Connects `connection` with `text`. When that fails the connection is opened again with the text
// it had, and the first failure is raised.
void SwitchConnection(TADOConnection* connection, const String& text);

// ---- List views ---------------------------------------------------------------------------------

// Contacts of everyone (right 8): "Select * from Contact order by ContactID", else the operator's:
// "Select * from Contact where F_User='<name>'" (quotes doubled).
String ContactListSql(bool allContacts, const String& operatorName);

// ---- Deletes ------------------------------------------------------------------------------------

// Deletes the current goods row of `goods` and the bill lines of its GoodsCode (through `temp`) in
// one transaction of `connection`. On any failure the transaction is rolled back, `goods` is read
// again (so it shows what the file holds) and the failure is raised.
void DeleteGoodsWithLines(TADOConnection* connection, TADOQuery* goods, TADOQuery* temp);
// The same for the current bill of `bills` and the lines of its BillCode (through `del`).
void DeleteBillWithLines(TADOConnection* connection, TADOQuery* bills, TADOQuery* del);

// ---- Workbook export ----------------------------------------------------------------------------

// The workbook's file name from the save dialog's: trimmed, with ".xls" added unless the name
// holds ".xls" anywhere (exact case: "a.XLS" becomes "a.XLS.xls").
String ExcelExportFileName(const String& chosen);

// ---- Person delete --------------------------------------------------------------------------------

// The bookmarks of every row of `dataSet` in the order it shows them; `dataSet` ends on the row it
// stood on.
std::vector<TBookmark> EveryRowBookmark(TDataSet* dataSet);

// A person's code in a statement: as it stands when it is a plain number, else quoted.
String CodeInSql(const String& code);
// How a person is named to the operator: "Company (CustCode)", or the code alone without a name.
String PersonLabel(TDataSet* persons);

// Whether a row whose F_User is `owner` belongs to the operator `operatorName`, by the rule the owner
// condition of the lists' statements follows (F_User='<name>'): without regard to case and trailing
// blanks. An empty owner differs from any name.
bool SameOwner(const String& owner, const String& operatorName);

// Whether the person at each of `bookmarks` (the current one when none) belongs to `operatorName`
// (SameOwner). An empty list owns nothing.
// `persons` ends on the row it stood on.
bool PersonsOwnedBy(TADOQuery* persons, const std::vector<TBookmark>& bookmarks, const String& operatorName);

// Deletes the current person of `persons` with its contacts, activities, bills and bill lines (read
// and deleted through `temp`) in one transaction of `connection`. On failure the transaction is rolled
// back and the failure raised.
void DeletePersonWithLinkedRows(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp);

// A person whose delete failed: how the operator knows it, and why.
struct TFailedPersonDelete {
    String Person;  // "Company (CustCode)", or the code alone
    String Reason;
    // The failure is the database file's (read-only, in use, full ...): Reason is said to the user.
    bool FileFault = false;
    // The row left the list although the database still holds it (the delete failed at commit).
    bool RowGone = false;
    // Another operator changed or deleted the person after the list was read: Reason is said to
    // the user.
    bool Conflict = false;
};

// How a delete of many persons runs.
struct TPersonDeleteRun {
    // Called between persons, after what was deleted so far is written, with the persons done
    // (deleted or failed) and the persons in all; false stops the delete there.
    std::function<bool(int done, int total)> BetweenPersons;
    // The persons deleted within this many milliseconds are written together, each still in a
    // save point of its own; 0 writes each person on its own.
    int WriteEveryMs = 100;
};

// What a delete of many persons did.
struct TPersonDeleteOutcome {
    int Total = 0;    // persons asked for
    int Deleted = 0;  // persons gone from the file with their linked rows
    std::vector<TFailedPersonDelete> Failed;  // in order
    // The delete ended before the last person: stopped by the operator, or at a failure of the
    // database file (the last of Failed), which every later person would meet as well.
    bool Stopped = false;
    bool StoppedByFileFault = false;
    // Persons not attempted (after a stop) or whose delete was undone with a failed write.
    int NotDone = 0;
    // The list lost rows the file still holds: it must be read again.
    bool ListDiffers = false;
};

// Deletes the persons at `bookmarks` in order (the current person when none) with their linked
// rows as DeletePersonWithLinkedRows does, its statements made once for all of them (`temp` is
// left closed), each person all or nothing (a save point of its own, written with the others of
// its moment). A
// person failing by itself is rolled back and the others go on; a failure of the database file
// stops the delete at that person. Bookmarks of rows that are gone meanwhile are skipped. The
// list's controls are left alone until the end, when they see the list once.
TPersonDeleteOutcome RunPersonDelete(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp,
                                     const std::vector<TBookmark>& bookmarks, const TPersonDeleteRun& run = {});

// RunPersonDelete's failures alone.
std::vector<TFailedPersonDelete> DeletePersons(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp,
                                               const std::vector<TBookmark>& bookmarks);
