/*
 * Writes the grid as a BIFF worksheet. EmitPrefix writes the opening records, each cell writes one
 * record at (row_, col_), and EmitSuffix closes the stream with the end-of-file record. NextCell
 * moves across the exported columns and wraps to the next sheet row, so every title, record and
 * footer row has to write exactly one cell per exported column. The cell record is chosen by
 * value: RK for integers that fit 30 bits, NUMBER for other numbers, LABEL for text and BLANK for
 * empty cells. row_, col_ and cutLabels_ are reset by each ExportStream.
 */
#include "DBGridEhImpExpXLS.h"

#include "Currency.h"

#include <cstdint>
#include <cstring>

// ---- Excel worksheet ---------------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kXf = 0x0043;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kGbkCodePage = 936;
// The cell formats the records refer to: 0 for the cells, 23 (0x17) for BLANK.
constexpr int kCellFormats = 24;
// The signed 30-bit range, -536870912 to 536870911.
constexpr std::int64_t kRkMin = -(std::int64_t{1} << 29);
constexpr std::int64_t kRkMax = (std::int64_t{1} << 29) - 1;

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void PutU16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace

void TDBGridEhExportAsXLS::ExportStream(TStream* stream, bool all) {
    // Positions restart at the first row and column on each export.
    col_ = 0;
    row_ = 0;
    cutLabels_ = 0;
    TDBGridEhExport::ExportStream(stream, all);
}

void TDBGridEhExportAsXLS::WriteRecordHeader(std::uint16_t type, std::uint16_t length) {
    unsigned char header[4];
    PutU16(header, type);
    PutU16(header + 2, length);
    WriteBytes(header, sizeof header);
}

void TDBGridEhExportAsXLS::WriteCellStart(std::uint16_t type, std::uint16_t valueLength, std::uint16_t format) {
    // The record length counts the six bytes of row, column and format plus the value.
    WriteRecordHeader(type, static_cast<std::uint16_t>(6 + valueLength));
    unsigned char cell[6];
    PutU16(cell, static_cast<std::uint16_t>(row_));
    PutU16(cell + 2, static_cast<std::uint16_t>(col_));
    PutU16(cell + 4, format);
    WriteBytes(cell, sizeof cell);
}

void TDBGridEhExportAsXLS::EmitPrefix() {
    // Checked before this prefix writes anything.
    if (ExportedColumns()->Count() > kMaxColumns)
        throw EDBGridEhExportError("The Excel worksheet holds at most " + std::to_string(kMaxColumns) +
                                   " columns; the export has " + std::to_string(ExportedColumns()->Count()) + ".");
    static const unsigned char bof[] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    WriteBytes(bof, sizeof bof);
    // The code page of the labels, so that readers show Chinese text.
    WriteRecordHeader(kCodePage, 2);
    unsigned char page[2];
    PutU16(page, kGbkCodePage);
    WriteBytes(page, sizeof page);
    // Plain cell formats (the first font, the general number format, no alignment or borders), so that
    // readers which look a cell's format up find one: without them some show no text at all.
    static const unsigned char plain[4] = {0, 0, 0, 0};
    // Writes format indexes 0 to 23, so format 0 and the BLANK's 0x17 both exist.
    for (int i = 0; i < kCellFormats; ++i) {
        WriteRecordHeader(kXf, sizeof plain);
        WriteBytes(plain, sizeof plain);
    }
}

void TDBGridEhExportAsXLS::EmitSuffix() { WriteRecordHeader(kEof, 0); }

void TDBGridEhExportAsXLS::CheckCellPosition() const {
    // Thrown when the first out-of-range cell is reached, after the earlier cells have already
    // been written.
    if (row_ >= kMaxRows)
        throw EDBGridEhExportError("The Excel worksheet holds at most " + std::to_string(kMaxRows) +
                                   " rows; the export has more. Select fewer rows.");
}

void TDBGridEhExportAsXLS::NextCell() {
    const int count = ExportedColumns()->Count();
    // With 3 columns, col_ goes 0, 1, 2, then row_ goes up by one and col_ returns to 0.
    if (col_ >= count - 1) {
        ++row_;
        col_ = 0;
    } else {
        ++col_;
    }
}

void TDBGridEhExportAsXLS::WriteLabel(const String& text) {
    CheckCellPosition();
    // GBK never takes more bytes than UTF-8, nor more bytes than characters: only a long text can
    // need the cut.
    if (text.size() > static_cast<std::size_t>(kMaxLabelBytes)) {
        const String kept = CutToGbkBytes(text, kMaxLabelBytes);
        // Counts only the texts that really lost characters in the cut.
        if (kept.size() < text.size()) ++cutLabels_;
        CellTextBytes(kept, label_);
    } else {
        CellTextBytes(text, label_);
    }
    // n is at most 19991, so the record's data is at most 8 + 19991 = 19999 bytes.
    const auto n = static_cast<std::uint16_t>(label_.size());
    // The value is a two-byte length followed by the n text bytes.
    WriteCellStart(kLabel, static_cast<std::uint16_t>(2 + n), 0);
    unsigned char length[2];
    PutU16(length, n);
    WriteBytes(length, sizeof length);
    WriteBytes(label_);
    NextCell();
}

void TDBGridEhExportAsXLS::WriteNumber(double value) {
    CheckCellPosition();
    WriteCellStart(kNumber, 8, 0);
    unsigned char number[8];
    std::memcpy(number, &value, 8);  // little-endian on every target
    WriteBytes(number, sizeof number);
    NextCell();
}

void TDBGridEhExportAsXLS::WriteInteger(std::int64_t value) {
    // RK holds 30 bits; larger integers go as a NUMBER.
    if (value < kRkMin || value > kRkMax) {
        WriteNumber(static_cast<double>(value));
        return;
    }
    CheckCellPosition();
    WriteCellStart(kRk, 4, 0);
    // Times 4 plus 2 sets the integer bit and leaves the divide-by-100 bit clear. For example, 5
    // gives 22, and -1 gives 0xFFFFFFFE. Inside the range, value * 4 + 2 still fits 32 bits.
    const auto rk = static_cast<std::uint32_t>(static_cast<std::int32_t>(value) * 4 + 2);
    const unsigned char bytes[4] = {static_cast<unsigned char>(rk & 0xFF), static_cast<unsigned char>((rk >> 8) & 0xFF),
                                    static_cast<unsigned char>((rk >> 16) & 0xFF), static_cast<unsigned char>(rk >> 24)};
    WriteBytes(bytes, sizeof bytes);
    NextCell();
}

void TDBGridEhExportAsXLS::WriteBlank() {
    CheckCellPosition();
    WriteCellStart(kBlank, 0, 0x0017);
    NextCell();
}

void TDBGridEhExportAsXLS::EmitTitle(TColumnsEhList* columns) {
    for (int i = 0; i < columns->Count(); ++i) WriteLabel(columns->ColumnAt(i)->Title()->Caption());
}

void TDBGridEhExportAsXLS::EmitDataCell(TColumnEh* column, TColCellParamsEh* params) {
    TField* field = column->Field();
    if (!field) return WriteBlank();
    // A column with pick and key lists is written as its shown text, not as the stored key.
    if (column->HasPickList() && column->HasKeyList()) return WriteLabel(params->Text);
    if (field->IsNull()) return WriteBlank();
    const TFieldType type = field->DataType();
    // A value the field cannot read as a number goes as its text.
    if (IsExportIntegerType(type)) {
        std::int64_t value;
        try {
            // If the field cannot read its value as a number, the displayed text is written
            // instead.
            value = field->AsLargeInt();
        } catch (const Exception&) {
            return WriteLabel(params->Text);
        }
        return WriteInteger(value);
    }
    if (type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd) {
        double value;
        try {
            value = field->AsFloat();
        } catch (const Exception&) {
            return WriteLabel(params->Text);
        }
        return WriteNumber(value);
    }
    WriteLabel(params->Text);
}

void TDBGridEhExportAsXLS::EmitFooterCell(int colPos, int footerRow, const String& text, TAlignment, TColor,
                                          TCustomFont*, TColumnEh* column) {
    TColumnFooterEh* footer = column->FooterForRow(footerRow);
    // Sum and count footers are written as numbers taken from the raw Currency accumulator. Other
    // footers are written as their shown text.
    if (footer && (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount))
        return WriteNumber(Currency::FromRaw(FooterAccumulator(footerRow, colPos)).ToDouble());
    WriteLabel(text);
}
