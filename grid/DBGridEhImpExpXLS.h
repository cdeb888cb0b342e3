// The grid's Excel worksheet export: a BIFF record stream (a beginning-of-file record, the code
// page, 24 plain cell formats, one cell record per title, data and footer cell, the end-of-file
// record).
#pragma once

#include "DBGridEhExport.h"

#include <cstdint>

class TDBGridEhExportAsXLS : public TDBGridEhExport {
    VESTREL_CLASS(TDBGridEhExportAsXLS, TDBGridEhExport)
public:
    // The sheet's limits: rows 0..65535, columns 0..255.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    // The longest LABEL text in bytes: spreadsheet readers refuse a record of 20,000 bytes or more
    // (the record's data is 8 + n bytes). It is also less than a sheet cell holds (32,767 characters).
    static constexpr int kMaxLabelBytes = 19991;

    void ExportStream(TStream* stream, bool all) override;
    // The texts of the last export that were cut to kMaxLabelBytes.
    int CutLabels() const { return cutLabels_; }

protected:
    void EmitPrefix() override;
    void EmitSuffix() override;
    void EmitTitle(TColumnsEhList* columns) override;
    void EmitDataCell(TColumnEh* column, TColCellParamsEh* params) override;
    void EmitFooterCell(int colPos, int footerRow, const String& text, TAlignment alignment, TColor background,
                        TCustomFont* font, TColumnEh* column) override;

private:
    void WriteRecordHeader(std::uint16_t type, std::uint16_t length);
    // A cell record's header, then the current cell's row, column and format index; `valueLength`
    // bytes of value follow.
    void WriteCellStart(std::uint16_t type, std::uint16_t valueLength, std::uint16_t format);
    void CheckCellPosition() const;
    void NextCell();
    void WriteLabel(const String& text);
    void WriteNumber(double value);
    void WriteInteger(std::int64_t value);
    void WriteBlank();

    int col_ = 0;
    int row_ = 0;
    int cutLabels_ = 0;
    AnsiString label_;  // the bytes of the label being written
};
