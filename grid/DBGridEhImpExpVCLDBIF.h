// The grid's interchange format (VCLDBIFStream.h): values with their types and nulls, written by
// the export and read back by the import (the clipboard's private format).
//
// Classes in this file:
//   TDBGridEhExportAsVCLDBIF   the interchange stream, values with their types
//   TDBGridEhImportAsVCLDBIF   the interchange stream, values with their types and nulls
#pragma once

#include "DBGridEhExport.h"
#include "DBGridEhImport.h"
#include "VCLDBIFStream.h"

#include <vector>

class TDBGridEhExportAsVCLDBIF : public TDBGridEhExport {
    VESTREL_CLASS(TDBGridEhExportAsVCLDBIF, TDBGridEhExport)
protected:
    void EmitPrefix() override;
    void EmitSuffix() override;
    void EmitDataCell(TColumnEh* column, TColCellParamsEh* params) override;

private:
    // A value's text as the stream's 8-bit text (GBK); a value that loses characters is counted.
    AnsiString TextBytes(const String& text);
};

class TDBGridEhImportAsVCLDBIF : public TDBGridEhImport {
    VESTREL_CLASS(TDBGridEhImportAsVCLDBIF, TDBGridEhImport)
public:
    // The columns as the stream names them (names are not used to match columns: cells go to the
    // import columns by position).
    const std::vector<TVCLDBIFColumn>& StreamColumns() const { return streamColumns_; }

protected:
    void ReadHeader() override;
    void ReadRow(TColumnsEhList* columns) override;
    void ReadCell(TColumnEh* column) override;

private:
    std::vector<TVCLDBIFColumn> streamColumns_;
    TImportRowsEh<Variant> rows_;
};
