// The grid's tab-separated text and CSV formats: the text and CSV exports and the text import.
//
// Classes in this file:
//   TDBGridEhExportAsText      tab-separated text
//   TDBGridEhExportAsUnicodeText  the same as UTF-8, every character kept (the clipboard's Unicode text)
//   TDBGridEhExportAsCSV       CSV, every cell quoted, separator CsvSeparator
//   TDBGridEhImportAsText      tab-separated text (as the text export writes it, quoted cells too)
#pragma once

#include "DBGridEhExport.h"
#include "DBGridEhImport.h"
#include "TabTextRows.h"

#include <vector>

// The separator of CSV exports (initially ';').
extern char CsvSeparator;

class TDBGridEhExportAsText : public TDBGridEhExport {
    VESTREL_CLASS(TDBGridEhExportAsText, TDBGridEhExport)
public:
    void ExportStream(TStream* stream, bool all) override;

protected:
    void EmitTitle(TColumnsEhList* columns) override;
    void EmitRecord(TColumnsEhList* columns) override;
    void EmitDataCell(TColumnEh* column, TColCellParamsEh* params) override;
    void EmitFooter(TColumnsEhList* columns, int footerRow) override;
    void EmitFooterCell(int colPos, int footerRow, const String& text, TAlignment alignment, TColor background,
                        TCustomFont* font, TColumnEh* column) override;
    virtual void StartRow();
    virtual void StartCell();
    // A cell's text in the export's encoding into `out` (GBK here, CellTextBytes).
    virtual void EncodeCell(const String& text, AnsiString& out);
    // Writes a cell's bytes: as they are, but a cell holding a TAB, CR or LF, or opening with a
    // double quote, is quoted as spreadsheets do (inner quotes doubled), so that rows and cells stay
    // whole.
    virtual void WriteCell(const String& text);
    // Writes `bytes` in double quotes, inner quotes doubled.
    void WriteQuoted(const AnsiString& bytes);

    bool firstRecord_ = true;
    bool firstCell_ = true;
    AnsiString cell_;  // the bytes of the cell being written
};

// Tab-separated text as UTF-8: every character of the grid's text kept (a NUL as '?').
class TDBGridEhExportAsUnicodeText : public TDBGridEhExportAsText {
    VESTREL_CLASS(TDBGridEhExportAsUnicodeText, TDBGridEhExportAsText)
protected:
    void EncodeCell(const String& text, AnsiString& out) override;
};

class TDBGridEhExportAsCSV : public TDBGridEhExportAsText {
    VESTREL_CLASS(TDBGridEhExportAsCSV, TDBGridEhExportAsText)
public:
    TDBGridEhExportAsCSV() : separator_(CsvSeparator) {}

protected:
    void EmitTitle(TColumnsEhList* columns) override;
    void StartCell() override;
    void WriteCell(const String& text) override;

private:
    char separator_;
};

class TDBGridEhImportAsText : public TDBGridEhImport {
    VESTREL_CLASS(TDBGridEhImportAsText, TDBGridEhImport)
public:
    // The rows of tab-separated text (ReadTabTextRows).
    static std::vector<std::vector<String>> ParseText(const std::string& bytes);

protected:
    void ReadHeader() override;
    void ReadRow(TColumnsEhList* columns) override;
    void ReadCell(TColumnEh* column) override;

private:
    TImportRowsEh<String> rows_;
};
