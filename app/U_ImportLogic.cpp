/*
 * Carries out the workbook import against the open person and contact lists without touching any
 * window. RecordHeaders and PrefillMapping prepare T_Temp and T_Import before the mapping dialog
 * is shown. After it, ReadImportColumns turns T_Import into columns with sheet positions, and
 * ImportSheetRows writes the rows. All of ImportSheetRows' checks (missing target fields, texts
 * too long) run before its outer transaction begins. Each sheet row is then written in its own
 * RunInTransaction step, so a failing row is taken back alone while earlier rows wait for the
 * final commit.
 */
#include "U_ImportLogic.h"

#include "ADODB.h"
#include "Encoding.h"
#include "Transaction.h"
#include "U_DataLogic.h"

namespace {

// Only the plain text types count: CheckTextLengths measures these alone, and other fields are
// written without a length check.
bool IsFamilyText(TField* field) {
    switch (field->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return true;
    default:
        return false;
    }
}

// The target field of `column` in `list`; a column the table does not have raises.
TField* TargetField(TADOQuery* list, const TImportColumn& column, const char* table) {
    TField* field = list->FindField(column.Target);
    if (!field)
        throw EImportError("表" + String(table) + "中没有字段“" + column.Target + "”，请检查导入映射。");
    return field;
}

}  // namespace

void RecordHeaders(TADOConnection* connection, TADOQuery* temp, const TImportSheet& sheet) {
    // The headers are a help for the mapping: when they cannot be recorded, the mapping shows none.
    try {
        // T_Temp is emptied and refilled in one transaction; the second function cancels an
        // unposted row and reopens temp, so the list matches the table after a rollback.
        RunInTransaction(
            connection,
            [&] {
                connection->Execute("delete from T_Temp");
                OpenQuery(temp, kImportTempSql);
                // One row per used column: for three columns the rows are (header of column 1, 1),
                // (header of column 2, 2), (header of column 3, 3), each header read from sheet
                // row 1.
                for (int i = 1; i <= sheet.Columns; ++i) {
                    temp->Append();
                    temp->FieldByName("S_Field")->SetAsString(sheet.Text(1, i));
                    temp->FieldByName("CellID")->SetAsInteger(i);
                    temp->Post();
                }
            },
            [&] {
                if (temp->State() != dsBrowse && temp->Active()) temp->Cancel();
                OpenQuery(temp, kImportTempSql);
            });
    } catch (const std::exception&) {
    }
}

void PrefillMapping(TADOQuery* mapping, TADOQuery* temp) {
    mapping->First();
    temp->First();
    // headers caps how many mapping rows get one: with 5 mapping rows and 3 headers, rows 1 to 3
    // get headers 1 to 3, and rows 4 and 5 get an empty text that ReadImportColumns later skips.
    const int headers = temp->RecordCount();
    int h = 1;
    while (!mapping->Eof()) {
        // Every mapping row is edited and posted even when it gets nothing, so a header left from
        // an earlier import is cleared.
        mapping->Edit();
        if (h <= headers) {
            mapping->FieldByName("F_Field")->SetAsString(temp->FieldByName("S_Field")->AsString());
            mapping->Post();
            temp->Next();
            ++h;
        } else {
            mapping->FieldByName("F_Field")->SetAsString(String());
            mapping->Post();
        }
        mapping->Next();
    }
}

String ImportMappingSql(const char* table) {
    // Rows whose F_Field is a single blank are left out here; an empty F_Field still passes and is
    // skipped in ReadImportColumns.
    return String("select * from T_Import where F_Field<>' ' and tablename='") + table + "'";
}

String ImportCellIdSql(const String& header) {
    // QuotedSql doubles quotes, so a header such as O'Brien still forms a valid literal.
    return "select * from T_Temp where S_Field=" + QuotedSql(header);
}

std::vector<TImportColumn> ReadImportColumns(TADOQuery* field, TADOQuery* cellId, const char* table) {
    std::vector<TImportColumn> columns;
    OpenQuery(field, ImportMappingSql(table));
    field->First();
    while (!field->Eof()) {
        TImportColumn column;
        column.Target = field->FieldByName("S_Field")->AsString();
        column.Header = field->FieldByName("F_Field")->AsString();
        // The list moves on before the skip below, so continue cannot loop on the same row.
        field->Next();
        // An empty text maps nothing, as a single blank does.
        if (Trim(column.Header).empty())
            continue;
        OpenQuery(cellId, ImportCellIdSql(column.Header));
        if (cellId->IsEmpty())
            throw EImportError("工作表中没有名为“" + column.Header + "”的列，请重新选择“" + column.Target + "”对应的Excel列。");
        // When two headers share a name, the first row the query returns gives the column.
        cellId->First();
        column.Column = cellId->FieldByName("CellID")->AsInteger();
        columns.push_back(column);
    }
    return columns;
}

namespace {

// Closes every message after which no row of the import stays.
constexpr const char* kNothingImported = "没有导入任何记录。";

}  // namespace

namespace {

// The target field of each of `columns` in `list`; with `skipName` a target "Name" is left out
// (nullptr).
std::vector<TField*> TargetFields(TADOQuery* list, const std::vector<TImportColumn>& columns, const char* table,
                                  bool skipName) {
    std::vector<TField*> fields;
    for (const TImportColumn& c : columns)
        fields.push_back(skipName && c.Target == "Name" ? nullptr : TargetField(list, c, table));
    return fields;
}

// Every text of `columns` must fit its text field before anything is written.
void CheckTextLengths(const std::vector<TImportColumn>& columns, const std::vector<TField*>& fields,
                      const TImportSheet& sheet) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Skipped: the left-out Name, fields that are not text and fields without a positive size.
        if (!fields[i] || !IsFamilyText(fields[i]) || fields[i]->Size() <= 0) continue;
        // Rows start at 2 because row 1 holds the headers; with a field size of 20, a cell of 21
        // characters raises, naming its sheet row, before any transaction begins.
        for (int r = 2; r <= sheet.Rows; ++r) {
            const std::size_t length = Utf8Length(sheet.Text(r, columns[i].Column));
            if (length > std::size_t(fields[i]->Size()))
                throw EImportError("第 " + std::to_string(r) + " 行“" + columns[i].Header + "”列的内容有 " +
                                   std::to_string(length) + " 个字符，超过了“" + columns[i].Target + "”的长度 " +
                                   std::to_string(fields[i]->Size()) + "。没有导入任何记录。");
        }
    }
}

// A new row of `list` for person `code`, owned by `operatorName`, with sheet row `r` in `fields`.
void AppendSheetRow(TADOQuery* list, int code, const String& operatorName, const std::vector<TImportColumn>& columns,
                    const std::vector<TField*>& fields, const TImportSheet& sheet, int r) {
    list->Append();
    // CustCode links the person to its contact, and F_User makes the operator the owner.
    list->FieldByName("CustCode")->SetAsInteger(code);
    list->FieldByName("F_User")->SetAsString(operatorName);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (fields[i])
            fields[i]->SetAsString(sheet.Text(r, columns[i].Column));
    list->Post();
}

// The persons and contacts lists read again, without rows a rollback took back.
void ReadListsAgain(const TImportTargets& targets) {
    // Close and Open read each list again, so rows a rollback took back drop out.
    targets.Persons->Close();
    targets.Persons->Open();
    targets.Contacts->Close();
    targets.Contacts->Open();
}

// Sheet row `r` failed with `detail`: nothing of it stays; the rows before it do, unless they
// cannot be committed. Raises what the operator is told.
[[noreturn]] void FailSheetRow(const TImportTargets& targets, int r, int imported, String detail) {
    // Commits the rows before r, answering an empty text on success. When that fails, the earlier
    // rows are gone too and the message says nothing was imported; otherwise it counts them.
    const String commitError = CommitOrRollBack(targets.Connection);
    try {
        ReadListsAgain(targets);
    } catch (const std::exception& cleanup) {
        detail += String("; ") + cleanup.what();
    }
    if (!commitError.empty())
        throw EImportError("导入Excel第 " + std::to_string(r) + " 行时出错：" + detail + "; " + commitError + "\n" +
                           kNothingImported);
    throw EImportError("导入Excel第 " + std::to_string(r) + " 行时出错：" + detail + "\n此前的 " +
                       std::to_string(imported) + " 条记录已经导入。");
}

}  // namespace

int ImportSheetRows(const TImportTargets& targets, const std::vector<TImportColumn>& personColumns,
                    const std::vector<TImportColumn>& contactColumns, const TImportSheet& sheet) {
    const std::vector<TField*> personFields = TargetFields(targets.Persons, personColumns, "custom", true);
    const std::vector<TField*> contactFields = TargetFields(targets.Contacts, contactColumns, "contact", false);
    CheckTextLengths(personColumns, personFields, sheet);
    CheckTextLengths(contactColumns, contactFields, sheet);

    // The new persons continue after the highest CustCode: with a highest of 40, sheet rows 2 and
    // 3 get 41 and 42.
    OpenQuery(targets.Work, "select max(CustCode) as T_Code from Custom");
    int code = targets.Work->FieldByName("T_Code")->AsInteger();

    TADOConnection* connection = targets.Connection;
    int imported = 0;
    // One outer transaction holds every row until the commit below.
    connection->BeginTrans();
    for (int r = 2; r <= sheet.Rows; ++r) {
        ++code;
        try {
            // Each row's person and contact are written together; the second function cancels a
            // row still being edited on either list, so nothing of the failed row stays.
            RunInTransaction(
                connection,
                [&] {
                    AppendSheetRow(targets.Persons, code, targets.OperatorName, personColumns, personFields, sheet, r);
                    AppendSheetRow(targets.Contacts, code, targets.OperatorName, contactColumns, contactFields, sheet,
                                   r);
                },
                [&] {
                    if (targets.Persons->State() != dsBrowse) targets.Persons->Cancel();
                    if (targets.Contacts->State() != dsBrowse) targets.Contacts->Cancel();
                });
            ++imported;
        } catch (const std::exception& e) {
            // FailSheetRow never returns: it commits what came before and raises.
            FailSheetRow(targets, r, imported, e.what());
        }
    }
    // All rows become lasting only here.
    const String commitError = CommitOrRollBack(connection);
    if (!commitError.empty()) {
        try {
            // Errors of the reread are dropped, so the commit failure is the one reported.
            ReadListsAgain(targets);
        } catch (const std::exception&) {
        }
        throw EImportError("导入数据失败：" + commitError + "\n" + kNothingImported);
    }
    return imported;
}
