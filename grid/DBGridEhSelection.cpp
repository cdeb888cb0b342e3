/*
 * Holds the grid's current selection as one kind: bookmarked records, a rectangle of cells, a list
 * of columns, all cells, or none. TDBGridEhSelection owns the type and creates the column list and
 * the rectangle, which call back into it to set the type and report each change. Starting a column
 * or rectangle selection first clears any other kind, so one kind holds content at a time.
 * Bookmarked rows live in the grid's SelectedRows list. Repaints go through the grid's Host(),
 * which shifts data columns by the indicator offset and buffered rows by the title offset.
 */
#include "DBGridEhSelection.h"

#include <algorithm>

namespace {

constexpr TRect kNoRect{-1, -1, -1, -1};

// Any negative left or top edge, or any inverted edge, counts as no rectangle. This includes
// kNoRect and an empty overlap computed in SetCorner.
bool IsNoRect(const TRect& r) { return r.Left < 0 || r.Top < 0 || r.Right < r.Left || r.Bottom < r.Top; }

// The bookmarks of the link's buffered rows, top to bottom (the active record is put back).
std::vector<TBookmark> BufferedBookmarks(TDBGridEhCore* grid) {
    // The active record is moved through buffer rows 0 to RecordCount-1 to read each bookmark. The
    // result is empty without a link, an active link or a dataset.
    std::vector<TBookmark> marks;
    TGridDataLinkEh* link = grid->DataLink();
    TDataSet* ds = grid->DataSet();
    if (!link || !link->Active() || !ds) return marks;
    TActiveRecordScopeEh reading(link);
    const int count = link->RecordCount();
    for (int i = 0; i < count; ++i) {
        reading.Select(i);
        marks.push_back(ds->Bookmark());
    }
    return marks;
}

}  // namespace

// ---- TDBGridEhSelectionCols ----------------------------------------------------------------------------

TDBGridEhSelectionCols::TDBGridEhSelectionCols(TDBGridEhCore* grid, TDBGridEhSelection* selection)
    : grid_(grid), selection_(selection) {}

// Keeps the list ordered by column Index: with indexes 1 and 4 listed, inserting 3 gives 1, 3, 4.
// A column with an equal index goes after the one already listed.
void TDBGridEhSelectionCols::InsertInOrder(TColumnEh* column) {
    for (int i = 0; i < Count(); ++i)
        if (ColumnAt(i)->Index() > column->Index()) {
            Insert(i, column);
            return;
        }
    Add(column);
}

void TDBGridEhSelectionCols::Repaint(TColumnEh* column) {
    // Columns with a negative Index are skipped; the others are shifted by the indicator offset to
    // get their grid column.
    if (column && column->Index() >= 0)
        grid_->Host().InvalidateGridColumn(column->Index() + grid_->Host().IndicatorOffset());
}

void TDBGridEhSelectionCols::Clear() {
    // Each listed column is repainted before the list is emptied, so the grid drops its highlight.
    for (int i = 0; i < Count(); ++i) Repaint(ColumnAt(i));
    TColumnsEhList::Clear();
    shiftList_.Clear();
    anchor_ = nullptr;
    shiftCol_ = nullptr;
    selection_->SelectionChanged();
}

void TDBGridEhSelectionCols::ToggleColumn(TColumnEh* column) {
    if (!column) return;
    // The clicked column becomes both the anchor and the shift end. The type falls back to gstNon
    // when the toggle removes the last column.
    if (selection_->SelectionType() != gstColumns) selection_->ClearSelection();
    if (IndexOf(column) >= 0)
        Remove(column);
    else
        InsertInOrder(column);
    anchor_ = column;
    shiftCol_ = column;
    shiftList_.Clear();
    Repaint(column);
    selection_->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
    selection_->SelectionChanged();
}

void TDBGridEhSelectionCols::SelectColumn(TColumnEh* column, bool add) {
    if (!column) return;
    if (selection_->SelectionType() != gstColumns) selection_->ClearSelection();
    // Without `add`, the previous columns are repainted and dropped, so the clicked column
    // replaces them.
    if (!add) {
        for (int i = 0; i < Count(); ++i) Repaint(ColumnAt(i));
        TColumnsEhList::Clear();
    }
    if (IndexOf(column) < 0) InsertInOrder(column);
    anchor_ = column;
    shiftCol_ = column;
    shiftList_.Clear();
    Repaint(column);
    selection_->SetSelectionType(gstColumns);
    selection_->SelectionChanged();
}

// Gives `column` the anchor's state. Hidden columns are never added, and the anchor is never
// removed. Only columns that actually change go into shiftList_, so RestoreColumn can undo exactly
// those changes.
void TDBGridEhSelectionCols::ApplyAnchorState(TColumnEh* column, bool anchorSelected) {
    const bool listed = IndexOf(column) >= 0;
    if (anchorSelected) {
        if (listed || !column->Visible()) return;
        InsertInOrder(column);
    } else {
        if (!listed || column == anchor_) return;
        Remove(column);
    }
    if (shiftList_.IndexOf(column) < 0) shiftList_.Add(column);
    Repaint(column);
    selection_->SelectionChanged();
}

void TDBGridEhSelectionCols::RestoreColumn(TColumnEh* column, bool anchorSelected) {
    // Only a column recorded in shiftList_ is restored, by reversing the change ApplyAnchorState
    // made to it.
    if (shiftList_.Remove(column) < 0) return;
    if (anchorSelected) {
        if (column == anchor_ || IndexOf(column) < 0) return;
        Remove(column);
    } else {
        if (!column->Visible() || IndexOf(column) >= 0) return;
        InsertInOrder(column);
    }
    Repaint(column);
    selection_->SelectionChanged();
}

// Take an anchor at index 2 that is selected, a shift end at 6, and a new column at 4. The first
// loop walks 6, 5, 4, 3 and restores only 6 and 5, which fall outside the range [2, 4]. The second
// loop then applies the anchor's state to 3 and 4. For a column left of the anchor, the walk runs
// leftward, for example 4, 3, 2 for an anchor at 5 and a column at 2.
void TDBGridEhSelectionCols::ExtendToColumn(TColumnEh* column) {
    if (!column) return;
    if (!anchor_) {
        SelectColumn(column, true);
        return;
    }
    // An empty selection is kept as it is, so a shift-click after the columns were cleared extends
    // from the anchor that remains.
    if (selection_->SelectionType() != gstColumns && selection_->SelectionType() != gstNon)
        selection_->ClearSelection();
    TDBGridColumnsEh* columns = grid_->Columns();
    const int a = anchor_->Index();
    const int s = shiftCol_ ? shiftCol_->Index() : a;
    const int c = column->Index();
    const bool anchorSelected = IndexOf(anchor_) >= 0;
    auto side = [a](int i) { return i < a ? -1 : (i > a ? 1 : 0); };
    // Columns of the old range that the new range no longer covers get their former state back.
    auto inRange = [a, c](int i) { return (i >= std::min(a, c) && i <= std::max(a, c)); };
    if (s != a) {
        const int step = s > a ? -1 : 1;
        for (int i = s; i != a; i += step)
            if (!inRange(i)) RestoreColumn(columns->ColumnAt(i), anchorSelected);
    }
    // The new range takes the anchor's state.
    if (c != a) {
        const int step = side(c);
        for (int i = a + step; i != c + step; i += step) ApplyAnchorState(columns->ColumnAt(i), anchorSelected);
    }
    shiftCol_ = column;
    selection_->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
}

void TDBGridEhSelectionCols::Forget(TColumnEh* column) {
    const bool listed = Remove(column) >= 0;
    shiftList_.Remove(column);
    if (anchor_ == column) anchor_ = nullptr;
    if (shiftCol_ == column) shiftCol_ = nullptr;
    // The type drops to gstNon only when the removed column was listed and the list is now empty.
    if (listed && selection_->SelectionType() == gstColumns && Count() == 0) selection_->SetSelectionType(gstNon);
}

// Listed columns no longer in the grid's Columns are dropped, with their anchor, shift end and
// shift-list entries; without a column collection, every listed column is dropped. An insertion
// sort then restores order by Index, which may have changed for the columns that remain.
void TDBGridEhSelectionCols::DropRemovedColumns() {
    TDBGridColumnsEh* columns = grid_->Columns();
    for (int i = Count() - 1; i >= 0; --i) {
        TColumnEh* column = ColumnAt(i);
        bool present = false;
        for (int j = 0; columns && j < columns->Count(); ++j)
            if (columns->ColumnAt(j) == column) present = true;
        if (!present) {
            Delete(i);
            shiftList_.Remove(column);
            if (anchor_ == column) anchor_ = nullptr;
            if (shiftCol_ == column) shiftCol_ = nullptr;
        }
    }
    for (int i = 1; i < Count(); ++i)
        for (int j = i; j > 0 && ColumnAt(j - 1)->Index() > ColumnAt(j)->Index(); --j) Exchange(j - 1, j);
}

// ---- TDBGridEhSelectionRect ----------------------------------------------------------------------------

TDBGridEhSelectionRect::TDBGridEhSelectionRect(TDBGridEhCore* grid, TDBGridEhSelection* selection)
    : grid_(grid), selection_(selection) {}

// Every corner accessor below raises the given message when there is no data source, no dataset or
// no active link.
void TDBGridEhSelectionRect::CheckLink(const char* message) const {
    if (!grid_->DataSource() || !grid_->DataSet() || !grid_->DataLink()->Active()) RaiseGridOperationError(message);
}

int TDBGridEhSelectionRect::LeftCol() const {
    CheckLink("Error in TDBGridEhSelectionRect.GetLeftCol");
    return std::min(anchorCol_, shiftCol_);
}

int TDBGridEhSelectionRect::RightCol() const {
    CheckLink("Error in TDBGridEhSelectionRect.GetRightCol");
    return std::max(anchorCol_, shiftCol_);
}

TBookmark TDBGridEhSelectionRect::TopRow() const {
    CheckLink("Error in TDBGridEhSelectionRect.GetTopRow");
    // Corners are ordered by bookmark, so the anchor may lie below the shift end.
    return CompareBookmarksOf(grid_->DataSet(), anchorRow_, shiftRow_) <= 0 ? anchorRow_ : shiftRow_;
}

TBookmark TDBGridEhSelectionRect::GetBottomRow() const {
    CheckLink("Error in TDBGridEhSelectionRect.GetBottomRow");
    return CompareBookmarksOf(grid_->DataSet(), anchorRow_, shiftRow_) <= 0 ? shiftRow_ : anchorRow_;
}

bool TDBGridEhSelectionRect::CellSelected(int dataCol, const TBookmark& bookmark) const {
    CheckLink("Error in function TDBGridEhSelectionRect.CellSelected");
    // A cell is inside when its column lies between the two corner columns and its bookmark lies
    // between the top and bottom rows, both ends included. A negative corner means no rectangle.
    if (anchorCol_ < 0 || shiftCol_ < 0) return false;
    if (dataCol < std::min(anchorCol_, shiftCol_) || dataCol > std::max(anchorCol_, shiftCol_)) return false;
    TDataSet* ds = grid_->DataSet();
    const bool anchorFirst = CompareBookmarksOf(ds, anchorRow_, shiftRow_) <= 0;
    const TBookmark& top = anchorFirst ? anchorRow_ : shiftRow_;
    const TBookmark& bottom = anchorFirst ? shiftRow_ : anchorRow_;
    return CompareBookmarksOf(ds, top, bookmark) <= 0 && CompareBookmarksOf(ds, bookmark, bottom) <= 0;
}

TRect TDBGridEhSelectionRect::CornersToGridRect(int colA, const TBookmark& rowA, int colB,
                                                const TBookmark& rowB) const {
    if (colA < 0 || colB < 0 || !grid_->DataLink()->Active() || !grid_->DataSet()) return kNoRect;
    TDataSet* ds = grid_->DataSet();
    // Only buffered rows can be painted. `first` is the first buffered row at or after the top
    // bookmark, and `last` is the last one at or before the bottom. With buffered rows R10 to R19,
    // top R5, bottom R12 and a title offset of 1, the grid rows are 1 to 3. A range wholly outside
    // the buffer gives kNoRect.
    const std::vector<TBookmark> marks = BufferedBookmarks(grid_);
    if (marks.empty()) return kNoRect;
    const bool aFirst = CompareBookmarksOf(ds, rowA, rowB) <= 0;
    const TBookmark& top = aFirst ? rowA : rowB;
    const TBookmark& bottom = aFirst ? rowB : rowA;
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
        if (first < 0 && CompareBookmarksOf(ds, marks[std::size_t(i)], top) >= 0) first = i;
        if (CompareBookmarksOf(ds, marks[std::size_t(i)], bottom) <= 0) last = i;
    }
    if (first < 0 || last < 0 || last < first) return kNoRect;
    const int ind = grid_->Host().IndicatorOffset();
    const int title = grid_->Host().TitleOffset();
    return TRect{std::min(colA, colB) + ind, first + title, std::max(colA, colB) + ind, last + title};
}

TRect TDBGridEhSelectionRect::GridRect() const { return CornersToGridRect(anchorCol_, anchorRow_, shiftCol_, shiftRow_); }

void TDBGridEhSelectionRect::Clear() {
    anchorCol_ = -1;
    anchorRow_.clear();
    shiftCol_ = -1;
    shiftRow_.clear();
}

// Clear only resets the corners; ResetCorners also repaints the grid and reports the change.
void TDBGridEhSelectionRect::ResetCorners() {
    Clear();
    grid_->Host().InvalidateGrid();
    selection_->SelectionChanged();
}

// A new anchor is taken when there is none or `extend` is false; otherwise only the shift corner
// moves. A single cell sets the type to gstNon but keeps the corners, so a later extend starts
// from that cell.
void TDBGridEhSelectionRect::SetCorner(int dataCol, const TBookmark& bookmark, bool extend) {
    const TDBGridEhSelectionType type = selection_->SelectionType();
    if (type != gstRectangle && type != gstNon) selection_->ClearSelection();
    // The old area is taken before the corners change, so it can be compared with the new one.
    const TRect old = selection_->SelectionType() == gstRectangle ? GridRect() : kNoRect;
    if (anchorCol_ < 0 || !extend) {
        anchorCol_ = dataCol;
        anchorRow_ = bookmark;
    }
    shiftCol_ = dataCol;
    shiftRow_ = bookmark;
    TDataSet* ds = grid_->DataSet();
    const bool oneCell = anchorCol_ == shiftCol_ && ds && CompareBookmarksOf(ds, anchorRow_, shiftRow_) == 0;
    selection_->SetSelectionType(oneCell ? gstNon : gstRectangle);
    if (grid_->Host().HasWindow()) {
        const TRect now = oneCell ? kNoRect : GridRect();
        // Only the cells that changed are repainted.
        if (IsNoRect(old) || IsNoRect(now)) {
            if (!IsNoRect(old)) grid_->Host().InvalidateGridRect(old);
            if (!IsNoRect(now)) grid_->Host().InvalidateGridRect(now);
        } else {
            // `both` is the bounding box and `common` the overlap. The four bands of the box
            // outside the overlap are repainted. For example, with old rows 1 to 2 and new rows 1
            // to 4 over the same columns, only rows 3 to 4 are repainted.
            const TRect both{std::min(old.Left, now.Left), std::min(old.Top, now.Top), std::max(old.Right, now.Right),
                             std::max(old.Bottom, now.Bottom)};
            const TRect common{std::max(old.Left, now.Left), std::max(old.Top, now.Top),
                               std::min(old.Right, now.Right), std::min(old.Bottom, now.Bottom)};
            if (IsNoRect(common)) {
                grid_->Host().InvalidateGridRect(old);
                grid_->Host().InvalidateGridRect(now);
            } else {
                if (both.Top < common.Top) grid_->Host().InvalidateGridRect({both.Left, both.Top, both.Right, common.Top - 1});
                if (both.Bottom > common.Bottom)
                    grid_->Host().InvalidateGridRect({both.Left, common.Bottom + 1, both.Right, both.Bottom});
                if (both.Left < common.Left)
                    grid_->Host().InvalidateGridRect({both.Left, common.Top, common.Left - 1, common.Bottom});
                if (both.Right > common.Right)
                    grid_->Host().InvalidateGridRect({common.Right + 1, common.Top, both.Right, common.Bottom});
            }
        }
    }
    selection_->SelectionChanged();
}

// ---- TDBGridEhSelection ----------------------------------------------------------------------------------

TDBGridEhSelection::TDBGridEhSelection(TDBGridEhCore* grid)
    : columns_(std::make_unique<TDBGridEhSelectionCols>(grid, this)),
      grid_(grid),
      rect_(std::make_unique<TDBGridEhSelectionRect>(grid, this)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

TBookmarkListEh* TDBGridEhSelection::Rows() const { return grid_->SelectedRows(); }

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType value) {
    // Setting the current type again does nothing; a real change makes the grid refresh its
    // editor.
    if (value == type_) return;
    type_ = value;
    grid_->Host().RefreshEditor();
}

bool TDBGridEhSelection::CellIsSelected(int dataCol, const TBookmark& bookmark) const {
    switch (type_) {
    case gstRecordBookmarks: {
        int index;
        return Rows() && Rows()->Find(bookmark, index);
    }
    case gstRectangle: return dataCol >= 0 && rect_->CellSelected(dataCol, bookmark);
    case gstColumns: {
        TDBGridColumnsEh* columns = grid_->Columns();
        if (dataCol < 0 || !columns || dataCol >= columns->Count()) return false;
        return columns_->IndexOf(columns->ColumnAt(dataCol)) >= 0;
    }
    case gstAll: return true;
    default: return false;
    }
}

void TDBGridEhSelection::ClearSelection() {
    // The type is saved first because SetSelectionType changes type_. If clearing throws, type_ is
    // forced to gstNon without an editor refresh before the exception goes on. Only gstAll is
    // reported here, because the column list's Clear and ResetCorners report their own changes.
    const TDBGridEhSelectionType type = type_;
    try {
        switch (type) {
        case gstRecordBookmarks:
            if (Rows()) Rows()->Clear();
            break;
        case gstRectangle: rect_->ResetCorners(); break;
        case gstColumns: columns_->Clear(); break;
        case gstAll: grid_->Host().InvalidateGrid(); break;
        default: break;
        }
    } catch (...) {
        type_ = gstNon;
        throw;
    }
    SetSelectionType(gstNon);
    if (type == gstAll) SelectionChanged();
    grid_->Host().ShowEditorIfAlwaysShown();
}

void TDBGridEhSelection::SelectAllCells() {
    // SelectAllCells clears any other kind first and does nothing when all cells are already
    // selected.
    if (type_ == gstAll) return;
    ClearSelection();
    SetSelectionType(gstAll);
    grid_->Host().InvalidateGrid();
    SelectionChanged();
}

void TDBGridEhSelection::DataLinkActiveChanged(bool active) {
    // The bookmark list is told the link's new state before the selection is cleared.
    if (Rows()) Rows()->LinkStateChanged(active);
    ClearSelection();
}

// An empty bookmark or column selection falls back to gstNon and the grid is repainted; no change
// is reported.
void TDBGridEhSelection::CheckEmpty() {
    if ((type_ == gstRecordBookmarks && (!Rows() || Rows()->Count() == 0)) ||
        (type_ == gstColumns && columns_->Count() == 0)) {
        SetSelectionType(gstNon);
        grid_->Host().InvalidateGrid();
    }
}

TRect TDBGridEhSelection::CoveredGridRect() const {
    switch (type_) {
    case gstRecordBookmarks: return Rows() ? Rows()->SelectionRect() : kNoRect;
    case gstRectangle: return rect_->GridRect();
    case gstColumns: {
        if (columns_->Count() == 0) return kNoRect;
        // The covered area spans from the lowest to the highest selected column index and covers
        // every grid row from 0, so columns 2 and 5 cover grid columns 2 and 5 plus the indicator
        // offset, and everything between.
        int low = columns_->ColumnAt(0)->Index(), high = low;
        for (int i = 1; i < columns_->Count(); ++i) {
            low = std::min(low, columns_->ColumnAt(i)->Index());
            high = std::max(high, columns_->ColumnAt(i)->Index());
        }
        const int ind = grid_->Host().IndicatorOffset();
        return TRect{low + ind, 0, high + ind, std::max(0, grid_->Host().GridRowCount() - 1)};
    }
    case gstAll:
        // With no grid rows or columns, the far edge is clamped to 0.
        return TRect{0, 0, std::max(0, grid_->Host().GridColCount() - 1), std::max(0, grid_->Host().GridRowCount() - 1)};
    default: return kNoRect;
    }
}

void TDBGridEhSelection::SelectionChanged() { grid_->Host().SelectionChanged(); }
