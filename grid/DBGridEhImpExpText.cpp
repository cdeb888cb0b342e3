#include "DBGridEhImpExpText.h"

char CsvSeparator = ';';

// ---- Tab-separated text --------------------------------------------------------------------------------

void TDBGridEhExportAsText::ExportStream(TStream* stream, bool all) {
    firstRecord_ = true;
    TDBGridEhExport::ExportStream(stream, all);
}

void TDBGridEhExportAsText::StartRow() {
    if (!firstRecord_) WriteBytes("\r\n", 2);
    firstRecord_ = false;
}

void TDBGridEhExportAsText::StartCell() {
    if (!firstCell_) WriteBytes("\t", 1);
    firstCell_ = false;
}

namespace {

AnsiString Quoted(const AnsiString& bytes) {
    AnsiString out = "\"";
    // Double quotes never occur inside a GBK double-byte character, so a byte scan is enough.
    for (char c : bytes) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

}  // namespace

AnsiString TDBGridEhExportAsText::CellBytes(const String& text) const {
    AnsiString bytes = ExportTextBytes(text);
    const bool quote = bytes.find_first_of("\t\r\n") != AnsiString::npos || (!bytes.empty() && bytes[0] == '"');
    return quote ? Quoted(bytes) : bytes;
}

void TDBGridEhExportAsText::EmitTitle(TColumnsEhList* columns) {
    StartRow();
    firstCell_ = true;
    for (int i = 0; i < columns->Count(); ++i) {
        StartCell();
        WriteBytes(CellBytes(columns->ColumnAt(i)->Title()->Caption()));
    }
}

void TDBGridEhExportAsText::EmitRecord(TColumnsEhList* columns) {
    StartRow();
    firstCell_ = true;
    TDBGridEhExport::EmitRecord(columns);
}

void TDBGridEhExportAsText::EmitDataCell(TColumnEh*, TColCellParamsEh* params) {
    StartCell();
    WriteBytes(CellBytes(params->Text));
}

void TDBGridEhExportAsText::EmitFooter(TColumnsEhList* columns, int footerRow) {
    StartRow();
    firstCell_ = true;
    TDBGridEhExport::EmitFooter(columns, footerRow);
}

void TDBGridEhExportAsText::EmitFooterCell(int, int, const String& text, TAlignment, TColor, TCustomFont*, TColumnEh*) {
    StartCell();
    WriteBytes(CellBytes(text));
}

// ---- CSV -------------------------------------------------------------------------------------------------

void TDBGridEhExportAsCSV::StartCell() {
    if (!firstCell_) WriteBytes(&separator_, 1);
    firstCell_ = false;
}

AnsiString TDBGridEhExportAsCSV::CellBytes(const String& text) const { return Quoted(ExportTextBytes(text)); }

void TDBGridEhExportAsCSV::EmitTitle(TColumnsEhList* columns) { TDBGridEhExportAsText::EmitTitle(columns); }

// ---- Tab-separated text import ------------------------------------------------------------------------------

std::vector<std::vector<String>> TDBGridEhImportAsText::ParseText(const std::string& bytes) {
    return ReadTabTextRows(bytes.data(), bytes.size());
}

void TDBGridEhImportAsText::ReadHeader() {
    rows_.Reset(ParseText(ReadAll()));
    SetEos(rows_.Rows.empty());
}

void TDBGridEhImportAsText::ReadRow(TColumnsEhList* columns) { ReadNextRow(rows_, columns); }

void TDBGridEhImportAsText::ReadCell(TColumnEh* column) {
    const String value = rows_.TakeCell();
    if (!column->CanModify(false)) return;
    TField* target = ColumnTargetField(column);
    if (!target) return;
    WriteGuarded([&] {
        if (!StartEdit(target)) return;
        TField* field = column->Field();
        if (field->Lookup()) {
            TDataSet* lookup = field->LookupDataSet;
            if (!lookup || !lookup->Active()) return;
            if (lookup->Locate(field->LookupResultField, Variant(value), loCaseInsensitive | loPartialKey))
                target->SetValue(lookup->FieldByName(field->LookupKeyFields)->Value());
        } else if (column->HasPickList() && column->HasKeyList()) {
            const int index = column->PickList()->IndexOf(value);
            if (index >= 0 && index < column->KeyList()->Count())
                target->SetText(column->KeyList()->Strings(index));
            else
                target->Clear();
        } else {
            target->SetText(value);
        }
    });
}
