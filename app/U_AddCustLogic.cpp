/*
 * Turns the person dialog's inputs into decisions and statements: the proposed next number, the
 * entry checks, the values a save writes, the length checks and their messages, and the writes
 * themselves. PostPersonRow writes the row in both modes. In edit mode, SaveEditedPerson wraps it
 * in one transaction: it first refuses an old number that another person shares with linked rows,
 * and otherwise moves contacts, activities and bills to the new number before posting. The
 * uniqueness statements take an optional row id, so edit mode can leave the edited row out.
 */
#include "U_AddCustLogic.h"

#include "Encoding.h"
#include "FormatSettings.h"
#include "Transaction.h"
#include "U_AddCustTexts.h"
#include "U_DataLogic.h"
#include "U_MainLogic.h"

#include <cstdint>
#include <string>

String NextCustCodeText(const String& largestCode) {
    const String trimmed = Trim(largestCode);
    std::int64_t value = 0;
    // A largest code that is no integer counts as 0, so the proposal is "1"; an empty one (empty
    // table) also starts from 0. Example: "41" gives "42".
    if (!trimmed.empty() && !TryStrToInt64(trimmed, value))
        value = 0;
    // The number column holds 32-bit numbers: a proposal past them could never be saved.
    if (value >= 2147483647) return String();
    // Below the limit, value + 1 still fits the column: 2147483646 gives "2147483647".
    return std::to_string(value + 1);
}

namespace {

String ExceptRow(std::optional<int> custId) {
    // Empty without an id, so new mode checks every row; with id 7 it appends " and CustID<>7".
    return custId ? " and CustID<>" + std::to_string(*custId) : String();
}

}  // namespace

String CustCodeTakenSql(int code, std::optional<int> exceptCustId) {
    return "select * from Custom where CustCode=" + std::to_string(code) + ExceptRow(exceptCustId);
}

String CompanyTakenSql(const String& name, std::optional<int> exceptCustId) {
    return "select * from Custom where Company=" + QuotedSql(name) + ExceptRow(exceptCustId);
}

String CategoryOfCodeSql(const String& code) {
    return "Select * from Cust_Category where Code=" + QuotedSql(code);
}

TPersonEntryCheck CheckPersonEntry(const String& codeText, const String& nameText) {
    TPersonEntryCheck check;
    // Emptiness is checked before conversion, so a blank number reports CodeEmpty and not a
    // conversion error.
    if (Trim(codeText).empty()) {
        check.Fault = TPersonEntryFault::EmptyCode;
        check.Message = AddCustTexts::CodeEmpty;
        return check;
    }
    if (Trim(nameText).empty()) {
        check.Fault = TPersonEntryFault::EmptyName;
        check.Message = AddCustTexts::NameEmpty;
        return check;
    }
    try {
        // On a failed conversion Code stays 0 and only Fault tells it apart, so callers must test
        // Fault before using Code.
        check.Code = StrToInt(codeText);
    } catch (const EConvertError& e) {
        check.Fault = TPersonEntryFault::BadNumber;
        check.Message = e.Message;
    }
    return check;
}

std::vector<TPersonColumnValue> PersonColumnValues(const TPersonInputs& in) {
    // The columns come in input-structure order; AllTooLong re-sorts them by kFormOrder for its
    // report.
    return {
        {"xueli", Trim(in.Xueli)},       {"company", Trim(in.Name)},      {"CustType", Trim(in.CustType)},
        {"Category", in.CategoryCode},   {"address", Trim(in.Address)},   {"postcode", Trim(in.Zip)},
        {"tel", Trim(in.Tel)},           {"fax", Trim(in.Fax)},           {"income", Trim(in.Income)},
        {"Email", Trim(in.Email)},       {"Url", Trim(in.Url)},           {"introduce", in.Introduce},
        {"CustLevel", Trim(in.CustLevel)}, {"MainContact", Trim(in.Main)}, {"Mobile", Trim(in.Mobile)},
        {"OtherInfo", Trim(in.Sex)},     {"qq", in.Qq},
    };
}

String TooLongMessage(const String& label, int size) {
    return label + "不能超过" + std::to_string(size) + "个字符!";
}

std::vector<TPersonColumnValue> AllTooLong(const std::vector<TPersonColumnValue>& values,
                                           const std::function<int(const char* column)>& sizeOf) {
    // Columns matched here case-insensitively are checked in this order; any column not listed is
    // checked afterwards, in its given order.
    static const char* const kFormOrder[] = {"company", "Category", "CustType", "CustLevel", "OtherInfo", "xueli",
                                             "MainContact", "address", "postcode", "tel", "fax", "Mobile",
                                             "income", "Url", "Email", "qq", "introduce"};
    std::vector<TPersonColumnValue> found;
    auto check = [&](const TPersonColumnValue& value) {
        const int size = sizeOf(value.Column);
        // A size of 0 or less from sizeOf skips the check for that column.
        if (size > 0 && Utf8Length(value.Value) > static_cast<std::size_t>(size)) found.push_back(value);
    };
    // Marks values already checked in the first pass so the second pass skips them; a column
    // listed twice in values is still checked once per value.
    std::vector<bool> taken(values.size(), false);
    for (const char* column : kFormOrder)
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!taken[i] && SameText(values[i].Column, column)) {
                taken[i] = true;
                check(values[i]);
            }
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!taken[i]) check(values[i]);
    return found;
}

String TooLongListMessage(const std::vector<TTooLongValue>& values) {
    String text = AddCustTexts::TooLongHead;
    // Each line after the head is one TooLongMessage, e.g. a caption with size 20 gives
    // "<caption>不能超过20个字符!".
    for (const TTooLongValue& value : values) text += "\n" + TooLongMessage(value.Caption, value.Size);
    return text;
}

// ---- Writing the person -------------------------------------------------------------------------

void PostPersonRow(TADOQuery* persons, bool newRow, int code, const std::vector<TPersonColumnValue>& values,
                   const String& owner) {
    // Append/Edit sits inside the try, so a failure while setting a field or posting cancels the
    // half-filled row before the error goes on.
    try {
        if (newRow)
            persons->Append();
        else
            persons->Edit();
        persons->FieldByName("CustCode")->SetAsInteger(code);
        for (const TPersonColumnValue& value : values) persons->FieldByName(value.Column)->SetAsString(value.Value);
        // The owner is written only on new rows, so an edit keeps the row's existing F_User.
        if (newRow) persons->FieldByName("F_User")->SetAsString(owner);
        persons->Post();
    } catch (...) {
        // Cancel only runs while a row is in insert or edit state; a failure that left the query
        // browsing needs no cancel.
        if (persons->State() == dsInsert || persons->State() == dsEdit) persons->Cancel();
        // Rethrows the original error so the caller sees what failed.
        throw;
    }
}

std::vector<String> CarryLinkedRowsSql(const String& oldCode, int newCode) {
    // Contact and T_Bill are matched through CodeInSql; T_Schedule holds the number as text, so
    // both sides are quoted there. Example: old "12", new 15 gives "update T_Schedule set
    // CustCode='15' where CustCode='12'".
    const String from = CodeInSql(oldCode);
    const String to = std::to_string(newCode);
    return {"update Contact set CustCode=" + to + " where CustCode=" + from,
            "update T_Schedule set CustCode=" + QuotedSql(to) + " where CustCode=" + QuotedSql(oldCode),
            "update T_Bill set CustCode=" + to + " where CustCode=" + from};
}

namespace {

int CountOf(TADOQuery* temp, const String& sql) {
    OpenQuery(temp, sql);
    // Reads the first column of the first row, then closes temp so the next statement can reuse
    // it.
    const int count = temp->Fields()->Fields(0)->AsInteger();
    temp->Close();
    return count;
}

// Another person holds `oldCode` too, and rows are linked to that number.
bool NumberSharedWithLinks(TADOQuery* temp, const String& oldCode, int custId) {
    const String code = CodeInSql(oldCode);
    // The three link counts are summed only when another person holds the number; with no other
    // holder the second query is never run.
    if (CountOf(temp, "select count(*) from Custom where CustCode=" + code + " and CustID<>" + std::to_string(custId)) == 0)
        return false;
    return CountOf(temp, "select (select count(*) from Contact where CustCode=" + code +
                             ") + (select count(*) from T_Schedule where CustCode=" + QuotedSql(oldCode) +
                             ") + (select count(*) from T_Bill where CustCode=" + code + ")") > 0;
}

}  // namespace

TPersonSaveOutcome SaveEditedPerson(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp, int code,
                                    const std::vector<TPersonColumnValue>& values) {
    // Read from the current row before it is put in edit state, and trimmed, so it is the stored
    // number.
    const String oldCode = Trim(persons->FieldByName("CustCode")->AsString());
    const int custId = persons->FieldByName("CustID")->AsInteger();
    // An empty old number never counts as renumbering. The comparison is textual, so a stored
    // "007" saved as 7 counts as renumbered and its links are carried.
    const bool renumbered = !oldCode.empty() && oldCode != std::to_string(code);
    bool shared = false;
    RunInTransaction(
        connection,
        [&] {
            if (renumbered) {
                // Nothing is written before this check: the empty transaction just ends.
                if ((shared = NumberSharedWithLinks(temp, oldCode, custId))) return;
                // The links move before the row is posted, inside the same transaction, so a
                // failed post rolls back these updates too.
                for (const String& sql : CarryLinkedRowsSql(oldCode, code)) ExecQuery(temp, sql);
            }
            PostPersonRow(persons, false, code, values, String());
        },
        [&] {
            // Leaves no row in edit state when the save fails.
            if (persons->State() == dsEdit) persons->Cancel();
        });
    return shared ? TPersonSaveOutcome::NumberShared : TPersonSaveOutcome::Saved;
}

String PersonSaveConflictMessage(const String& person, TRowConflict kind, bool shownAgain) {
    // A deletion wins over shownAgain; a change picks its text by whether the dialog stays open.
    const char* what = kind == TRowConflict::Deleted ? AddCustTexts::DeletedByOther
                       : shownAgain                  ? AddCustTexts::ChangedByOther
                                                     : AddCustTexts::ChangedAwayByOther;
    return "个人“" + person + "”" + what;
}

String NumberSharedMessage(const String& oldCode) {
    return AddCustTexts::NumberSharedHead + oldCode + AddCustTexts::NumberSharedTail;
}
