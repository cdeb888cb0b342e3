/*
 * Writes grid records as a stream of typed values and reads such a stream back. The export writes
 * a header holding one visibility flag per exported column, then one value per data cell, chosen
 * by the field's data type, and finally an end marker. The import decodes the whole stream in
 * ReadHeader, keeps its column descriptions, and hands cells to the import columns strictly by
 * position.
 */
#include "DBGridEhImpExpVCLDBIF.h"

#include <utility>

// ---- Interchange stream ------------------------------------------------------------------------------------

void TDBGridEhExportAsVCLDBIF::EmitPrefix() {
    std::vector<bool> visible;
    // One flag per exported column, in export order.
    for (int i = 0; i < ExportedColumns()->Count(); ++i) visible.push_back(ExportedColumns()->ColumnAt(i)->Visible());
    WriteVCLDBIFHeader(Stream(), visible);
}

void TDBGridEhExportAsVCLDBIF::EmitSuffix() { WriteVCLDBIFEmpty(Stream(), vtEnd); }

AnsiString TDBGridEhExportAsVCLDBIF::TextBytes(const String& text) {
    AnsiString bytes;
    // AppendGbk's result is handed to NoteLostText, which counts values that lose characters in
    // the conversion.
    NoteLostText(AppendGbk(bytes, text));
    return bytes;
}

void TDBGridEhExportAsVCLDBIF::EmitDataCell(TColumnEh* column, TColCellParamsEh*) {
    TField* field = column->Field();
    // For a lookup field the underlying key field's value is written, which is the field the
    // import writes back to. If that key field cannot be found, the cell goes as unassigned.
    if (field && field->Lookup()) field = field->DataSet() ? field->DataSet()->FindField(field->KeyFields) : nullptr;
    if (!field) return WriteVCLDBIFEmpty(Stream(), vtUnassigned);
    if (field->IsNull()) return WriteVCLDBIFEmpty(Stream(), vtNull);
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return WriteVCLDBIFInteger(Stream(), field->AsInteger());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftFMTBcd:
        // Dates and times are written as their AsFloat value.
        return WriteVCLDBIFFloat(Stream(), field->AsFloat());
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    // Large integers go as text rather than through AsInteger.
    case ftLargeint:
    case ftOraClob:
    case ftGuid:
        return WriteVCLDBIFBytes(Stream(), vtString, TextBytes(field->AsString()));
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideString:
    case ftOraBlob:
        return WriteVCLDBIFBytes(Stream(), vtBinary, TextBytes(field->AsString()));
    default:
        // Any other data type is written as unassigned.
        return WriteVCLDBIFEmpty(Stream(), vtUnassigned);
    }
}

// ---- Interchange stream import ------------------------------------------------------------------------------

void TDBGridEhImportAsVCLDBIF::ReadHeader() {
    const std::string bytes = ReadAll();
    TVCLDBIFData data = ReadVCLDBIF(bytes.data(), bytes.size());
    // The column descriptions are kept only for StreamColumns; matching is by position.
    streamColumns_ = std::move(data.Columns);
    rows_.Reset(std::move(data.Rows));
    SetEos(rows_.Rows.empty());
}

// Cells go to the import columns by position.
void TDBGridEhImportAsVCLDBIF::ReadRow(TColumnsEhList* columns) { ReadNextRow(rows_, columns); }

void TDBGridEhImportAsVCLDBIF::ReadCell(TColumnEh* column) {
    const Variant& value = rows_.TakeCell();
    // An empty value leaves the field unchanged.
    if (value.IsEmpty() || !column->CanModify(false)) return;
    TField* target = ColumnTargetField(column);
    if (!target) return;
    WriteGuarded([&] {
        // The value is written with its type, so nulls stay null.
        if (StartEdit(target)) target->SetValue(value);
    });
}
