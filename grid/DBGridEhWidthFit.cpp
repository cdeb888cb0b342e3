// The data grid's width fitting: a column as wide as its title and its widest value (a double click
// on its border, or the column asking).
#include "DBGridEh.h"
#include "DBGridEhSelection.h"
#include "DataSetWalk.h"

#include <algorithm>

// ---- Width optimisation ---------------------------------------------------------------------------------------------

void TCustomDBGridEh::OptimizeColumnWidth(TColumnEh* column) { OptimizeColWidths({column}); }

// Collects the columns to fit. With whole columns selected it takes every selected column, and
// with everything selected it takes every grid column. Otherwise it takes just the given one. The
// given column is appended only when it is not already in the list, so it is always fitted and
// never fitted twice.
void TCustomDBGridEh::OptimizeColWidth(TColumnEh* column) {
    std::vector<TColumnEh*> columns;
    if (SelectionType() == gstColumns) {
        TDBGridEhSelectionCols* selected = Selection()->Columns();
        for (int i = 0; i < selected->Count(); ++i) columns.push_back(selected->ColumnAt(i));
    } else if (SelectionType() == gstAll) {
        for (int i = 0; i < Columns()->Count(); ++i) columns.push_back(Columns()->ColumnAt(i));
    }
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
    OptimizeColWidths(columns);
}

// Each column's width is the largest of three measures: its title text (or title image), the
// display text of every record, and every footer value. All of them are applied at the end.
void TCustomDBGridEh::OptimizeColWidths(const std::vector<TColumnEh*>& columns) {
    if (columns.empty()) return;
    // The 1×1 bitmap gives a canvas used only for measuring text, and its font is switched for
    // each title, cell or footer.
    TBitmap measure;
    measure.SetSize(1, 1);
    TCanvas* canvas = measure.Canvas();
    std::vector<int> widths;
    for (TColumnEh* column : columns) {
        TColumnTitleEh* title = column->Title();
        canvas->Font()->Assign(title->Font());
        // The header tree leaf's text, when the column has one, is measured in place of the plain
        // title caption.
        THeadTreeNode* leaf = LeafOf(column->Index());
        const String caption = leaf ? leaf->Text : title->Caption();
        int width = MeasureTextWidth(canvas, caption) + titleTextMargin_;
        // A title image only matters when it is wider than the caption plus the margin.
        if (titleImages_ && title->ImageIndex() >= 0) width = std::max(width, titleImages_->Width() + titleTextMargin_);
        widths.push_back(width);
    }
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    // Records are read only from an active, non-empty linked data set, and every record is
    // visited. The cost therefore grows with the record count.
    if (link->Active() && ds && !ds->IsEmpty()) {
        // The row and the controls come back however the walk ends.
        TDataSetWalkScope walk(ds);
        const int checkWidth = CheckBoxSize().cx;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                TColumnEh* column = columns[i];
                canvas->Font()->Assign(column->Font());
                int need = 0;
                const TColumnEhValueType kind = column->GetColumnType();
                if (kind == ctCheckboxes)
                    need = checkWidth;
                else if (kind == ctKeyImageList && column->ImageList())
                    need = dynamic_cast<TCustomImageList*>(column->ImageList())
                               ? dynamic_cast<TCustomImageList*>(column->ImageList())->Width()
                               : 0;
                else
                    need = MeasureTextWidth(canvas, column->DisplayText());
                // Each cell gets 4 pixels of padding. A column that always shows its edit button
                // also needs room for the buttons.
                need += 4;
                if (column->AlwaysShowEditButton())
                    need += column->EditButtonsWidth(DefaultFlatButtonWidth(), editButtonWidth_);
                widths[i] = std::max(widths[i], need);
            }
        }
    }
    // The footer rows are measured with the footer font, plus 5 pixels. For example, a 40-pixel
    // footer sum widens a 30-pixel column to 45.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        canvas->Font()->Assign(FooterFont());
        for (int f = 0; f < FooterRowCount(); ++f)
            widths[i] = std::max(widths[i], MeasureTextWidth(canvas, GetFooterValueText(f, columns[i])) + 5);
    }
    // Without AutoFitColWidths the widths are set inside one BeginLayout/EndLayout bracket.
    // EndLayout also runs when SetWidth throws, and the exception is then raised again.
    const bool bracket = !AutoFitColWidths();
    if (bracket) BeginLayout();
    try {
        for (std::size_t i = 0; i < columns.size(); ++i) columns[i]->SetWidth(widths[i]);
    } catch (...) {
        if (bracket) EndLayout();
        throw;
    }
    if (bracket) EndLayout();
}
