// The grid's export walk: titles, records and footers by the grid's selection, with the footer
// values computed over the exported rows, handed to a format's writing steps. The formats are in
// DBGridEhImpExpText.h, DBGridEhImpExpXLS.h, DBGridEhImpExpRTF.h and DBGridEhImpExpVCLDBIF.h.
//
// Classes in this file:
//   TDBGridEhWalkSelection     the selection as a walk reads it (kind, rows, rectangle, columns)
//   TDBGridEhExportHooks       what a walk asks of the grid beyond its core: the selection and the
//                              grid's own cell and footer handlers
//   TDBGridEhWalkGuard         the data set's row and controls restored when a walk ends
//   TDBGridEhExport            the walk; the writing steps do nothing
//
// Routines: WalkSelectionOf, VisibleColumnsBetween, SaveGridToExportStream, SaveGridToExportFile.
//
// Text goes out in the system's ANSI code page (GBK): a character GBK cannot hold, and a NUL,
// become '?'.
#pragma once

#include "DBGridEhCore.h"
#include "DBGridEhLayoutCore.h"
#include "Encoding.h"
#include "Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDBGridEhSelection;

VESTREL_EXCEPTION(EDBGridEhExportError, Exception);

struct TDBGridEhWalkSelection {
    TDBGridEhSelectionType Type = gstNon;
    std::vector<TBookmark> Rows;          // gstRecordBookmarks, in the list's order
    int LeftCol = -1;                     // gstRectangle: indices into the grid's Columns
    int RightCol = -1;
    TBookmark TopRow;
    TBookmark BottomRow;
    std::vector<TColumnEh*> Columns;      // gstColumns, in Index order
};

// Every hook left unset (PixelsPerInch 0, TitleLeaf unset) is filled in from the grid when the
// export starts.
struct TDBGridEhExportHooks {
    // Unset: the grid's selection.
    std::function<TDBGridEhWalkSelection()> Selection;
    std::function<void(TColumnEh* column, TCustomFont* font, TColor& background, TGridDrawState state)> GetCellParams;
    std::function<void(int dataCol, int row, TColumnEh* column, TCustomFont* font, TColor& background,
                       TAlignment& alignment, TGridDrawState state, String& text)>
        GetFooterParams;
    // The horizontal resolution of the grid's canvas (the RTF table's widths); 96 when neither the
    // caller nor the grid gives one.
    int PixelsPerInch = 0;
    // Multi-line titles (the grid's UseMultiTitle): the leaf of a column in the grid's title tree,
    // the grid's FixedColor and VTitleMargin (taken from the grid with TitleLeaf). Unset TitleLeaf
    // after the grid's: one title row.
    std::function<THeadTreeNode*(TColumnEh* column)> TitleLeaf;
    TColor FixedColor = clBtnFace;
    int VTitleMargin = 10;
};

// The selection object's state as a walk reads it (nothing selected when there is none).
TDBGridEhWalkSelection WalkSelectionOf(TDBGridEhSelection* selection);
// The visible columns of `columns` from index `first` to `last` (a rectangle's columns), in order.
std::vector<TColumnEh*> VisibleColumnsBetween(TDBGridColumnsEh* columns, int first, int last);

// The types whose values the exports write as integers: a narrower set than the grid's integer
// types, for large integers are not among them (their footers stay empty, their sheet cells are text).
bool IsExportIntegerType(TFieldType type);

// Restores the data set's row and controls when a walk ends, also by an exception.
class TDBGridEhWalkGuard {
public:
    explicit TDBGridEhWalkGuard(TDataSet* dataSet);
    ~TDBGridEhWalkGuard();
    TDBGridEhWalkGuard(const TDBGridEhWalkGuard&) = delete;
    TDBGridEhWalkGuard& operator=(const TDBGridEhWalkGuard&) = delete;

private:
    TDataSet* dataSet_;
    TBookmark saved_;
};

// Cell text as the exports write it: GBK bytes, NUL and characters outside GBK as '?'.
AnsiString ExportTextBytes(const String& text);
// The same, appended to `out`; returns how many characters became '?'.
std::size_t AppendExportTextBytes(AnsiString& out, const String& text);

class TDBGridEhExport : public TObject {
    VESTREL_CLASS(TDBGridEhExport, TObject)
public:
    TDBGridEhExport();
    ~TDBGridEhExport() override;

    TDBGridEhCore* DBGridEh = nullptr;
    TDBGridEhExportHooks Hooks;

    virtual void ExportStream(TStream* stream, bool all);
    // Writes a temporary file beside `fileName` and puts it in its place only when the export
    // succeeded; an existing file is replaced. On failure no file of the export is left.
    virtual void ExportFile(const String& fileName, bool all);
    // The cells of the last export whose text the format could not carry whole: a character outside
    // GBK (or a NUL) written as '?'. Formats that write Unicode count none.
    int LostTextCells() const { return lostTextCells_; }

protected:
    virtual void EmitPrefix() {}
    virtual void EmitSuffix() {}
    virtual void EmitTitle(TColumnsEhList* columns) {}
    virtual void EmitRecord(TColumnsEhList* columns);
    virtual void EmitDataCell(TColumnEh* column, TColCellParamsEh* params) {}
    virtual void EmitFooter(TColumnsEhList* columns, int footerRow);
    virtual void EmitFooterCell(int colPos, int footerRow, const String& text, TAlignment alignment, TColor background,
                                TCustomFont* font, TColumnEh* column) {}

    // The target stream, with the bytes of WriteBytes written out first.
    TStream* Stream() {
        Flush();
        return stream_;
    }
    TColumnsEhList* ExportedColumns() const { return columns_.get(); }
    // The export's own value of a footer cell (currency units: the value times 10000).
    std::int64_t FooterAccumulator(int footerRow, int colPos) const;
    // The text of a footer cell before the grid's handler sees it: sums and counts over the exported
    // rows, any other value type as the grid shows it.
    String FooterCellText(TColumnFooterEh* footer, TColumnEh* column, int footerRow, int colPos) const;
    // Bytes for the stream, gathered and written in large blocks (all of them by the end of
    // ExportStream; those still held when the export fails are dropped).
    void WriteBytes(const AnsiString& bytes) { WriteBytes(bytes.data(), bytes.size()); }
    void WriteBytes(const void* data, std::size_t count) {
        pending_.append(static_cast<const char*>(data), count);
        if (pending_.size() >= kWriteBlock) Flush();
    }
    void WriteByte(char byte) {
        pending_ += byte;
        if (pending_.size() >= kWriteBlock) Flush();
    }
    void Flush();
    // A cell's text as GBK bytes (ExportTextBytes) into `out`, replacing its content; a cell that
    // lost characters on the way is counted in LostTextCells.
    void CellTextBytes(const String& text, AnsiString& out);
    AnsiString CellTextBytes(const String& text) {
        AnsiString out;
        CellTextBytes(text, out);
        return out;
    }
    // Counts a cell in LostTextCells when `lostCharacters` is not 0.
    void NoteLostText(std::size_t lostCharacters) {
        if (lostCharacters > 0) ++lostTextCells_;
    }

private:
    // Titles, records and footers by the selection, then the suffix.
    void Walk(bool all);
    TDBGridEhWalkSelection CurrentSelection() const;
    void UseColumns(const std::vector<TColumnEh*>& columns);
    void ChooseVisibleColumns();
    void ResetAccumulators();
    void Accumulate();
    void EmitFooters();
    String ExportFooterText(TColumnFooterEh* footer, TColumnEh* column, int footerRow, int colPos) const;
    TField* FooterField(TColumnFooterEh* footer, TColumnEh* column) const;

    static constexpr std::size_t kWriteBlock = 64 * 1024;

    TStream* stream_ = nullptr;
    std::string pending_;
    std::unique_ptr<TColumnsEhList> columns_;
    std::vector<std::int64_t> footerValues_;
    std::unique_ptr<TColCellParamsEh> cellParams_;
    int lostTextCells_ = 0;
};

using TDBGridEhExportClass = std::unique_ptr<TDBGridEhExport> (*)();
template <class T>
std::unique_ptr<TDBGridEhExport> NewGridExport() {
    return std::make_unique<T>();
}

void SaveGridToExportStream(TDBGridEhExportClass exportClass, TDBGridEhCore* grid, TStream* stream, bool all,
                            const TDBGridEhExportHooks& hooks = TDBGridEhExportHooks());
void SaveGridToExportFile(TDBGridEhExportClass exportClass, TDBGridEhCore* grid, const String& fileName, bool all,
                          const TDBGridEhExportHooks& hooks = TDBGridEhExportHooks());
