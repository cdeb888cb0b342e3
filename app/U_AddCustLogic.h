// The person dialog's decisions, free of Windows so that the native tests reach them: its
// statements, the proposed number, the checks of a save in their order, and the values a save
// writes (which are trimmed and which are kept as typed).
//
// The number is converted as typed (leading blanks pass, trailing ones do not) before anything
// else touches the database, and the statements carry it as the converted integer; names are
// quoted. In edit mode the uniqueness checks leave the edited row itself out.
#pragma once

#include "ADODB.h"
#include "SysUtils.h"

#include <functional>
#include <optional>
#include <vector>

inline constexpr const char* kAddCustCaptionsSql = "select * From T_FieldShow where tablename='custom'";
inline constexpr const char* kMaxCustCodeSql = "select max(CustCode) as T_Code from Custom";
inline constexpr const char* kContactOfPersonSql = "Select * From Contact where CustCode=:CustCode";

// The number the dialog proposes after the largest `T_Code` (empty when the table is empty); empty
// when the next one would not fit the number column (past 2147483647).
String NextCustCodeText(const String& largestCode);
// The lowest free number above another one, for when the largest number is the last there is.
inline constexpr const char* kLowestFreeCustCodeSql =
    "select min(CustCode) + 1 as T_Code from Custom c where CustCode >= 0 and CustCode < 2147483647 "
    "and not exists (select 1 from Custom d where d.CustCode = c.CustCode + 1)";

// "select * from Custom where CustCode=<n>" [" and CustID<><id>"].
String CustCodeTakenSql(int code, std::optional<int> exceptCustId = std::nullopt);
// "select * from Custom where Company='<name>'" [" and CustID<><id>"].
String CompanyTakenSql(const String& name, std::optional<int> exceptCustId = std::nullopt);
// "Select * from Cust_Category where Code='<code>'".
String CategoryOfCodeSql(const String& code);

// What stops a save before the database is asked, in the order of the checks.
enum class TPersonEntryFault { None, EmptyCode, EmptyName, BadNumber };

struct TPersonEntryCheck {
    TPersonEntryFault Fault = TPersonEntryFault::None;
    int Code = 0;         // the converted number (Fault None)
    String Message;       // the text to show
};

// Checks the typed number and name: empty (after trimming) number, empty name, then the number
// converted as typed (the platform's conversion message when it is no integer).
TPersonEntryCheck CheckPersonEntry(const String& codeText, const String& nameText);

// The inputs of the dialog, as typed.
struct TPersonInputs {
    String Code, Name, CustType, CategoryCode, CustLevel, Address, Zip, Tel, Fax, Url, Main, Mobile, Sex, Income,
        Email, Introduce, Xueli, Qq;
};

// A column and the value a save writes to it.
struct TPersonColumnValue {
    const char* Column;
    String Value;
};

// The text columns a save writes, in the order of the dialog: trimmed, but `introduce` and `qq`
// as typed. `CustCode` (the integer) and the owner are written besides.
std::vector<TPersonColumnValue> PersonColumnValues(const TPersonInputs& inputs);

// "<label>不能超过<size>个字符!"
String TooLongMessage(const String& label, int size);

// Every value longer than its column holds, in the order of the dialog's inputs (number, name,
// category, zodiac, blood type, sex, education, age, address, postcode, telephone, fax, mobile,
// income, web address, e-mail, QQ, introduction).
std::vector<TPersonColumnValue> AllTooLong(const std::vector<TPersonColumnValue>& values,
                                           const std::function<int(const char* column)>& sizeOf);
// A value that is too long, by the caption the dialog shows for it.
struct TTooLongValue {
    String Caption;
    int Size;
};
// One message for all of them: a first line saying nothing was saved, then one line each.
String TooLongListMessage(const std::vector<TTooLongValue>& values);

// The numbering setting of Config.ini: a missing value (-1) counts as on for the reset and as
// off for the check box.
inline bool AutoCodeResets(int setting) { return setting != 0; }
inline bool AutoCodeChecked(int setting) { return setting == 1; }

// ---- Writing the person -------------------------------------------------------------------------

// Puts `persons` into insert (`newRow`, the row owned by `owner`) or edit state on its current row,
// sets `CustCode` to `code` and every column of `values`, and posts. On failure the row is cancelled
// and the failure raised.
void PostPersonRow(TADOQuery* persons, bool newRow, int code, const std::vector<TPersonColumnValue>& values,
                   const String& owner);

// The statements that carry the rows linked to person number `oldCode` over to `newCode`, found as
// the person delete finds them: contacts, activities (whose number is a text) and bills. Bill lines
// belong to their bill's code, which does not change, so they go along with their bills.
std::vector<String> CarryLinkedRowsSql(const String& oldCode, int newCode);

enum class TPersonSaveOutcome { Saved, NumberShared };

// Saves the current person of `persons` with `code` and `values`, in one transaction of `connection`.
// When the number changes, the person's linked rows go along with it (CarryLinkedRowsSql, through
// `temp`); when another person holds the old number too and rows are linked to it, whose they are
// cannot be told: nothing is written and NumberShared answers. Any failure rolls everything back,
// cancels the row and is raised: ERowConflictError when another operator changed or deleted the
// person after the list was read.
TPersonSaveOutcome SaveEditedPerson(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp, int code,
                                    const std::vector<TPersonColumnValue>& values);

// What the operator is told when a save of `person` (PersonLabel) was refused because another
// operator changed or deleted the person since the list was read; `shownAgain`: the dialog goes on
// with the person as now stored (else it closes).
String PersonSaveConflictMessage(const String& person, TRowConflict kind, bool shownAgain = true);
// What the operator is told when the number `oldCode` cannot change (NumberShared).
String NumberSharedMessage(const String& oldCode);
