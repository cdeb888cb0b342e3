/*
 * Exports a grid's rows through a walk that calls the EmitPrefix, EmitTitle, EmitDataCell,
 * EmitFooterCell and EmitSuffix steps in order. ExportStream lets the grid's host fill the hooks,
 * walks, and writes the pending bytes to the stream in one Flush. Walk chooses columns and rows
 * from the selection type (bookmarked rows, a rectangle, chosen columns, or all) and holds the
 * data set still with a guard that restores the current record. For each row it emits the record
 * and adds the sum and count footers into a row-by-column table of raw Currency values. Sum and
 * count footer text comes from that table; other footers ask the grid.
 */
#include "DBGridEhExport.h"

#include "Currency.h"
#include "DBGridEhSelection.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cmath>

// Appends the text's GBK bytes and starts from the loss count AppendGbk returns. When the text
// holds a NUL character, each NUL byte appended here (not earlier bytes) becomes '?' and counts as
// lost. Example: "a\0b" appends "a?b" and adds 1.
std::size_t AppendExportTextBytes(AnsiString& out, const String& text) {
    const std::size_t from = out.size();
    std::size_t lost = AppendGbk(out, text);
    if (text.find('\0') != String::npos)
        for (std::size_t i = from; i < out.size(); ++i)
            if (out[i] == '\0') {
                out[i] = '?';
                ++lost;
            }
    return lost;
}

AnsiString ExportTextBytes(const String& text) {
    AnsiString bytes;
    AppendExportTextBytes(bytes, text);
    return bytes;
}

bool IsExportIntegerType(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}

namespace {

// Non-numeric fields have no display format and give an empty string.
String DisplayFormatOf(TField* field) {
    if (auto* f = dynamic_cast<TNumericField*>(field)) return f->DisplayFormat();
    return String();
}

}  // namespace

// ---- Selection --------------------------------------------------------------------------------------

TDBGridEhWalkSelection WalkSelectionOf(TDBGridEhSelection* selection) {
    TDBGridEhWalkSelection walk;
    // A null selection gives a default-constructed walk.
    if (!selection) return walk;
    walk.Type = selection->SelectionType();
    switch (walk.Type) {
    case gstRecordBookmarks: {
        TBookmarkListEh* rows = selection->Rows();
        for (int i = 0; i < rows->Count(); ++i) walk.Rows.push_back(rows->Items(i));
        break;
    }
    // A rectangle keeps its column indices and its top and bottom row bookmarks.
    case gstRectangle:
        walk.LeftCol = selection->Rect()->LeftCol();
        walk.RightCol = selection->Rect()->RightCol();
        walk.TopRow = selection->Rect()->TopRow();
        walk.BottomRow = selection->Rect()->BottomRow();
        break;
    case gstColumns:
        for (int i = 0; i < selection->Columns()->Count(); ++i) walk.Columns.push_back(selection->Columns()->ColumnAt(i));
        break;
    default:
        break;
    }
    return walk;
}

std::vector<TColumnEh*> VisibleColumnsBetween(TDBGridColumnsEh* columns, int first, int last) {
    std::vector<TColumnEh*> visible;
    // Clamps the range to the existing columns and keeps their order. Example: first -1 and last
    // 10 over 5 columns looks at indices 0 to 4 and keeps the visible ones.
    for (int i = std::max(first, 0); i <= last && i < columns->Count(); ++i)
        if (columns->ColumnAt(i)->Visible()) visible.push_back(columns->ColumnAt(i));
    return visible;
}

TDBGridEhWalkGuard::TDBGridEhWalkGuard(TDataSet* dataSet) : dataSet_(dataSet) {
    if (!dataSet_) return;
    dataSet_->DisableControls();
    // A bookmark is taken only from an active, non-empty data set; otherwise the record is not
    // restored.
    if (dataSet_->Active() && !dataSet_->IsEmpty()) saved_ = dataSet_->Bookmark();
}

TDBGridEhWalkGuard::~TDBGridEhWalkGuard() {
    if (!dataSet_) return;
    // A failure while going back is swallowed so that EnableControls always runs and the
    // destructor does not throw.
    try {
        if (!saved_.empty() && dataSet_->Active() && dataSet_->BookmarkValid(saved_)) dataSet_->GotoBookmark(saved_);
    } catch (const Exception&) {
    }
    dataSet_->EnableControls();
}

// ---- The walk -----------------------------------------------------------------------------------------

TDBGridEhExport::TDBGridEhExport()
    : columns_(std::make_unique<TColumnsEhList>()), cellParams_(std::make_unique<TColCellParamsEh>()) {}

TDBGridEhExport::~TDBGridEhExport() = default;

void TDBGridEhExport::Flush() {
    if (pending_.empty()) return;
    // All buffered bytes go to the stream in one write.
    stream_->WriteBuffer(pending_.data(), static_cast<std::int64_t>(pending_.size()));
    pending_.clear();
}

TDBGridEhWalkSelection TDBGridEhExport::CurrentSelection() const {
    // A Selection hook takes precedence over the grid's own selection.
    return Hooks.Selection ? Hooks.Selection() : WalkSelectionOf(DBGridEh->Selection());
}

void TDBGridEhExport::UseColumns(const std::vector<TColumnEh*>& columns) {
    columns_->Clear();
    for (TColumnEh* column : columns) columns_->Add(column);
}

void TDBGridEhExport::ChooseVisibleColumns() {
    TDBGridColumnsEh* all = DBGridEh->Columns();
    UseColumns(VisibleColumnsBetween(all, 0, all->Count() - 1));
}

void TDBGridEhExport::ResetAccumulators() {
    // One zeroed slot per footer row and column, at row * count + column. Example: 2 rows by 3
    // columns gives 6 slots, and row 1, column 2 is slot 5.
    footerValues_.assign(static_cast<std::size_t>(DBGridEh->FooterRowCount()) * columns_->Count(), 0);
}

std::int64_t TDBGridEhExport::FooterAccumulator(int footerRow, int colPos) const {
    const std::size_t i = static_cast<std::size_t>(footerRow) * columns_->Count() + colPos;
    // A slot outside the table, such as a footer row added after the reset, reads as 0.
    return i < footerValues_.size() ? footerValues_[i] : 0;
}

TField* TDBGridEhExport::FooterField(TColumnFooterEh* footer, TColumnEh* column) const {
    TDataSet* ds = DBGridEh->DataSet();
    // The footer's own field name takes precedence over the column's. There is no field when there
    // is no data set, the name is empty or FindField finds nothing.
    const String& name = footer->FieldName().empty() ? column->FieldName() : footer->FieldName();
    return ds && !name.empty() ? ds->FindField(name) : nullptr;
}

void TDBGridEhExport::Accumulate() {
    const int count = columns_->Count();
    if (count == 0) return;
    // The rows counted when the export began: a handler may change FooterRowCount meanwhile.
    const int rows = std::min(DBGridEh->FooterRowCount(), static_cast<int>(footerValues_.size() / count));
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < count; ++i) {
            TColumnEh* column = columns_->ColumnAt(i);
            TColumnFooterEh* footer = column->FooterForRow(row);
            if (!footer) continue;
            const TFooterValueType type = footer->ValueType();
            if (type != fvtSum && type != fvtCount) continue;
            TField* field = FooterField(footer, column);
            if (!field) continue;
            std::int64_t& value = footerValues_[static_cast<std::size_t>(row) * count + i];
            if (type == fvtCount) {
                value += Currency::Scale;
            } else if (!field->IsNull()) {
                // A value that cannot be read as a number counts as Null.
                try {
                    value += Currency(field->AsFloat()).Raw();
                } catch (const Exception&) {
                }
            }
        }
}

String TDBGridEhExport::ExportFooterText(TColumnFooterEh* footer, TColumnEh* column, int footerRow, int colPos) const {
    const Currency value = Currency::FromRaw(FooterAccumulator(footerRow, colPos));
    // Counts print in general format with 15 significant digits.
    if (footer->ValueType() == fvtCount) return FloatToStrF(value.ToDouble(), ffGeneral, 15, 0);
    TField* field = FooterField(footer, column);
    if (!field) return String();
    const TFieldType type = field->DataType();
    const String& format = DisplayFormatOf(field);
    if (IsExportIntegerType(type)) {
        if (!format.empty()) return FormatFloat(format, value.ToDouble());
        // Integer sums are rounded with the current rounding mode; under the default
        // round-to-nearest-even, 12.5 gives "12".
        return std::to_string(static_cast<long long>(std::nearbyint(value.ToDouble())));
    }
    if (type == ftFloat || type == ftCurrency) {
        if (!format.empty()) return FormatFloat(format, value.ToDouble());
        return PlainFloatFieldText(field, value.ToDouble());
    }
    if (type == ftBCD || type == ftFMTBcd) {
        if (!format.empty()) return FormatCurr(format, value);
        auto* f = dynamic_cast<TBCDField*>(field);
        const bool money = f && f->Currency();
        // BCD sums use the currency decimals only when the field is flagged as money; otherwise
        // they use general format with 0 digits.
        return CurrToStrF(value, money ? ffCurrency : ffGeneral, money ? FormatSettings.CurrencyDecimals : 0);
    }
    return String();
}

namespace {

// The column's cell parameters; a value the field cannot show (text in a number field) goes as the
// text the data set holds, so that one such value does not stop the export.
void FillCellParams(TColumnEh* column, TColCellParamsEh* params) {
    try {
        column->FillColCellParams(params);
    } catch (const Exception&) {
        // The fallback parameters have no row or column, no image and an unchecked box, and take
        // the column's font, colour and alignment. If the value cannot be turned into text either,
        // the text stays empty.
        params->Row = -1;
        params->Col = -1;
        params->State = TGridDrawState();
        params->Font()->Assign(column->Font());
        params->Background = column->Color();
        params->Alignment = column->Alignment();
        params->ImageIndex = -1;
        params->CheckboxState = cbUnchecked;
        params->Text.clear();
        try {
            if (TField* field = column->Field()) params->Text = VarToStr(field->Value());
        } catch (const Exception&) {
        }
    }
}

}  // namespace

void TDBGridEhExport::EmitRecord(TColumnsEhList* columns) {
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        // One parameter object is reused for every cell, so each cell's values are refilled before
        // use.
        TColCellParamsEh* params = cellParams_.get();
        FillCellParams(column, params);
        TColor background = column->Color();
        // The hook starts from the column's colour, and its result becomes the cell's background
        // after GetCellParams has run.
        if (Hooks.GetCellParams) Hooks.GetCellParams(column, params->Font(), background, TGridDrawState());
        column->GetCellParams(false, params);
        params->Background = background;
        EmitDataCell(column, params);
    }
}

void TDBGridEhExport::EmitFooter(TColumnsEhList* columns, int footerRow) {
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        TColumnFooterEh* footer = column->FooterForRow(footerRow);
        // A new font is made for each cell, so hook changes do not carry over to the next one.
        std::unique_ptr<TCustomFont> font = NewFont();
        TColor background = DBGridEh->FooterColor();
        TAlignment alignment = taLeftJustify;
        String text;
        if (footer) {
            font->Assign(footer->Font());
            background = footer->Color();
            alignment = footer->Alignment();
            text = FooterCellText(footer, column, footerRow, i);
        } else {
            // A column with no footer for this row gets the grid's footer font and colour, left
            // alignment and empty text; the hook may still change them.
            font->Assign(DBGridEh->FooterFont());
        }
        if (Hooks.GetFooterParams)
            Hooks.GetFooterParams(column->Index(), footerRow, column, font.get(), background, alignment, TGridDrawState(),
                                  text);
        EmitFooterCell(i, footerRow, text, alignment, background, font.get(), column);
    }
}

String TDBGridEhExport::FooterCellText(TColumnFooterEh* footer, TColumnEh* column, int footerRow, int colPos) const {
    const TFooterValueType type = footer->ValueType();
    // Other footer kinds take their text from the grid as it stands now, not from the rows walked.
    return type == fvtSum || type == fvtCount ? ExportFooterText(footer, column, footerRow, colPos)
                                              : DBGridEh->GetFooterValueText(footerRow, column);
}

void TDBGridEhExport::EmitFooters() {
    // Uses the footer row count at this moment; rows past the table read their sums as 0.
    for (int row = 0; row < DBGridEh->FooterRowCount(); ++row) EmitFooter(columns_.get(), row);
}

void TDBGridEhExport::CellTextBytes(const String& text, AnsiString& out) {
    out.clear();
    // The output is emptied first, and the count of lost characters goes to NoteLostText.
    NoteLostText(AppendExportTextBytes(out, text));
}

void TDBGridEhExport::ExportStream(TStream* stream, bool all) {
    stream_ = stream;
    pending_.clear();
    if (DBGridEh) DBGridEh->Host().FillExportHooks(Hooks);
    lostTextCells_ = 0;
    try {
        Walk(all);
    } catch (...) {
        // On failure the buffered bytes are thrown away, so nothing more reaches the stream.
        pending_.clear();
        throw;
    }
    Flush();
}

void TDBGridEhExport::Walk(bool all) {
    TDBGridEhWalkSelection selection;
    if (all)
        selection.Type = gstAll;
    else
        selection = CurrentSelection();
    // With no selection nothing is emitted, not even the prefix or suffix.
    if (selection.Type == gstNon) return;

    TDataSet* ds = DBGridEh->DataSet();
    const bool titles = DBGridEh->Options().Contains(dgTitles);
    {
        // The guard's scope ends before EmitSuffix, so the record is restored and controls
        // re-enabled first.
        TDBGridEhWalkGuard guard(ds);
        const bool rows = ds && ds->Active();
        switch (selection.Type) {
        case gstRecordBookmarks:
            ChooseVisibleColumns();
            ResetAccumulators();
            EmitPrefix();
            if (titles) EmitTitle(columns_.get());
            // Bookmarks are visited in selection order, and a stale one is skipped.
            for (const TBookmark& bookmark : selection.Rows) {
                if (!rows) break;
                if (!ds->BookmarkValid(bookmark)) continue;  // a selected row that is gone
                ds->GotoBookmark(bookmark);
                Accumulate();
                EmitRecord(columns_.get());
            }
            EmitFooters();
            break;
        case gstRectangle: {
            UseColumns(VisibleColumnsBetween(DBGridEh->Columns(), selection.LeftCol, selection.RightCol));
            ResetAccumulators();
            EmitPrefix();
            if (titles) EmitTitle(columns_.get());
            // Nothing when the top row is gone; without the bottom one the rows run to the end.
            if (rows && !selection.TopRow.empty() && ds->BookmarkValid(selection.TopRow)) {
                ds->GotoBookmark(selection.TopRow);
                while (!ds->Eof()) {
                    EmitRecord(columns_.get());
                    Accumulate();
                    // Stops after emitting the row that matches the bottom bookmark. An empty or
                    // unmatched bottom bookmark runs on to Eof.
                    if (CompareBookmarksOf(ds, ds->Bookmark(), selection.BottomRow) == 0) break;
                    ds->Next();
                }
            }
            EmitFooters();
            break;
        }
        case gstColumns:
        case gstAll:
            if (selection.Type == gstColumns) {
                UseColumns(selection.Columns);
            } else {
                ChooseVisibleColumns();
            }
            ResetAccumulators();
            EmitPrefix();
            if (titles) EmitTitle(columns_.get());
            if (rows) {
                // Every row, from the first, is emitted.
                ds->First();
                while (!ds->Eof()) {
                    EmitRecord(columns_.get());
                    Accumulate();
                    ds->Next();
                }
            }
            EmitFooters();
            break;
        case gstNon:
            break;
        }
    }
    EmitSuffix();
}

void TDBGridEhExport::ExportFile(const String& fileName, bool all) {
    WriteFileWhole(fileName, [&](TStream& file) { ExportStream(&file, all); });
}

// ---- Routines ----------------------------------------------------------------------------------------------

namespace {

// `exportClass` makes a new exporter, which gets the grid and hooks before use. The Save routines
// destroy it at the end of their statement.
std::unique_ptr<TDBGridEhExport> ExporterFor(TDBGridEhExportClass exportClass, TDBGridEhCore* grid,
                                             const TDBGridEhExportHooks& hooks) {
    std::unique_ptr<TDBGridEhExport> exporter = exportClass();
    exporter->DBGridEh = grid;
    exporter->Hooks = hooks;
    return exporter;
}

}  // namespace

void SaveGridToExportStream(TDBGridEhExportClass exportClass, TDBGridEhCore* grid, TStream* stream, bool all,
                            const TDBGridEhExportHooks& hooks) {
    ExporterFor(exportClass, grid, hooks)->ExportStream(stream, all);
}

void SaveGridToExportFile(TDBGridEhExportClass exportClass, TDBGridEhCore* grid, const String& fileName, bool all,
                          const TDBGridEhExportHooks& hooks) {
    ExporterFor(exportClass, grid, hooks)->ExportFile(fileName, all);
}
