/*
 * Writes the grid as tab-separated text, as UTF-8 text and as CSV, and reads tab-separated text
 * back into the grid. On export the base class drives the title, record and footer hooks. Each row
 * opens with StartRow, which writes CRLF before every row but the first, and resets firstCell_ so
 * that StartCell puts a separator before every cell but the row's first. WriteCell encodes through
 * the virtual EncodeCell into the shared cell_ buffer and decides on quoting; the CSV export swaps
 * in its own separator and quotes every cell. On import the whole stream is parsed up front, and
 * each column's ReadCell takes the row's next cell.
 */
#include "DBGridEhImpExpText.h"

char CsvSeparator = ';';

// ---- Tab-separated text --------------------------------------------------------------------------------

void TDBGridEhExportAsText::ExportStream(TStream* stream, bool all) {
    // Reset on each export, so a second export with the same object does not open with a line
    // break.
    firstRecord_ = true;
    TDBGridEhExport::ExportStream(stream, all);
}

void TDBGridEhExportAsText::StartRow() {
    // CRLF separates rows rather than ending them, so the last row has no line break.
    if (!firstRecord_) WriteBytes("\r\n", 2);
    firstRecord_ = false;
}

void TDBGridEhExportAsText::StartCell() {
    if (!firstCell_) WriteBytes("\t", 1);
    firstCell_ = false;
}

void TDBGridEhExportAsText::EncodeCell(const String& text, AnsiString& out) { CellTextBytes(text, out); }

void TDBGridEhExportAsText::WriteQuoted(const AnsiString& bytes) {
    WriteByte('"');
    // Double quotes never occur inside a GBK or UTF-8 multi-byte character: a byte scan is enough.
    std::size_t from = 0;
    // Each pass writes up to and including a quote, then writes one more quote. For example, the
    // bytes a"b come out as "a""b".
    for (std::size_t quote; (quote = bytes.find('"', from)) != AnsiString::npos; from = quote + 1) {
        WriteBytes(bytes.data() + from, quote + 1 - from);
        WriteByte('"');
    }
    WriteBytes(bytes.data() + from, bytes.size() - from);
    WriteByte('"');
}

void TDBGridEhExportAsText::WriteCell(const String& text) {
    EncodeCell(text, cell_);
    // A cell opening with a quote is quoted as well, so that it cannot be read back as the start
    // of a quoted cell. For example, "x is written as """x".
    const bool quote = cell_.find_first_of("\t\r\n") != AnsiString::npos || (!cell_.empty() && cell_[0] == '"');
    if (quote)
        WriteQuoted(cell_);
    else
        WriteBytes(cell_);
}

void TDBGridEhExportAsText::EmitTitle(TColumnsEhList* columns) {
    StartRow();
    // Reset after StartRow so that the row's first cell gets no separator.
    firstCell_ = true;
    for (int i = 0; i < columns->Count(); ++i) {
        StartCell();
        WriteCell(columns->ColumnAt(i)->Title()->Caption());
    }
}

void TDBGridEhExportAsText::EmitRecord(TColumnsEhList* columns) {
    StartRow();
    firstCell_ = true;
    // The base class then emits the record's cells, after the row and cell state have been set up
    // here.
    TDBGridEhExport::EmitRecord(columns);
}

void TDBGridEhExportAsText::EmitDataCell(TColumnEh*, TColCellParamsEh* params) {
    StartCell();
    WriteCell(params->Text);
}

void TDBGridEhExportAsText::EmitFooter(TColumnsEhList* columns, int footerRow) {
    StartRow();
    firstCell_ = true;
    TDBGridEhExport::EmitFooter(columns, footerRow);
}

void TDBGridEhExportAsText::EmitFooterCell(int, int, const String& text, TAlignment, TColor, TCustomFont*, TColumnEh*) {
    StartCell();
    WriteCell(text);
}

// ---- Unicode text ----------------------------------------------------------------------------------------

void TDBGridEhExportAsUnicodeText::EncodeCell(const String& text, AnsiString& out) {
    // The string's bytes are taken unchanged, without the GBK conversion the plain text export
    // applies.
    out = text;
    // The clipboard's text ends at its first NUL.
    for (char& c : out)
        if (c == '\0') c = '?';
}

// ---- CSV -------------------------------------------------------------------------------------------------

void TDBGridEhExportAsCSV::StartCell() {
    // The separator is copied from CsvSeparator when the exporter is built, so a later change to
    // the global reaches only new exporters.
    if (!firstCell_) WriteBytes(&separator_, 1);
    firstCell_ = false;
}

void TDBGridEhExportAsCSV::WriteCell(const String& text) {
    EncodeCell(text, cell_);
    // Every cell is quoted, even an empty one, which comes out as "". Rows still end with the text
    // export's CRLF.
    WriteQuoted(cell_);
}

// The captions pass through the virtual StartCell and WriteCell, so they are separated and quoted
// like the data cells.
void TDBGridEhExportAsCSV::EmitTitle(TColumnsEhList* columns) { TDBGridEhExportAsText::EmitTitle(columns); }

// ---- Tab-separated text import ------------------------------------------------------------------------------

std::vector<std::vector<String>> TDBGridEhImportAsText::ParseText(const std::string& bytes) {
    return ReadTabTextRows(bytes.data(), bytes.size());
}

void TDBGridEhImportAsText::ReadHeader() {
    // The whole stream is read and parsed at once. With no rows, end-of-stream is set at once and
    // no record is written.
    rows_.Reset(ParseText(ReadAll()));
    SetEos(rows_.Rows.empty());
}

void TDBGridEhImportAsText::ReadRow(TColumnsEhList* columns) { ReadNextRow(rows_, columns); }

void TDBGridEhImportAsText::ReadCell(TColumnEh* column) {
    // The cell is taken before any check, so a skipped column still uses up its cell and later
    // cells stay in line with their columns.
    const String value = rows_.TakeCell();
    if (!column->CanModify(false)) return;
    TField* target = ColumnTargetField(column);
    if (!target) return;
    // Exceptions thrown while writing go to WriteGuarded, which asks whether to ignore them or
    // stop.
    WriteGuarded([&] {
        if (!StartEdit(target)) return;
        TField* field = column->Field();
        // For a lookup field the text is matched case-insensitively, as a prefix, against the
        // lookup result field. The found record's key value is written to the key field. With no
        // match, the target is left as it was.
        if (field->Lookup()) {
            TDataSet* lookup = field->LookupDataSet;
            if (!lookup || !lookup->Active()) return;
            if (lookup->Locate(field->LookupResultField, Variant(value), loCaseInsensitive | loPartialKey))
                target->SetValue(lookup->FieldByName(field->LookupKeyFields)->Value());
        } else if (column->HasPickList() && column->HasKeyList()) {
            // The shown text is mapped to the key at the same index. For example, with pick list
            // Yes,No and key list 1,0, the text "No" gives index 1 and SetText("0"). Unknown text,
            // or a missing key, clears the field.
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
