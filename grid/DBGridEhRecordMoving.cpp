// The data grid's record moving by mouse: a press on the indicator of a data row drags the selected
// records (or the pressed one); a dotted line marks where they go, the data scroll while the mouse
// is beyond the data rows, and the drop hands the records to OnMoveRecords or the data service.
#include "DBGridEh.h"

#include <algorithm>

namespace {

// The record number of grid row `gridRow`'s buffer record (0 when it has none).
int RowRecNo(TGridDataLinkEh* link, TDataSet* dataSet, int dataRow) {
    // Returns 0 for an inactive link, a missing data set or a data row outside the link's buffer,
    // so callers can treat 0 as no record; real records get 1 or more.
    if (!link->Active() || !dataSet || dataRow < 0 || dataRow >= link->RecordCount()) return 0;
    // ActiveViewPosition below is read while this scope object, built for dataRow, is alive.
    TActiveRecordScopeEh row(link, dataRow);
    return dataSet->ActiveViewPosition() + 1;
}

// Unlike RowRecNo, this does no range or activity check, so callers must pass a data row inside
// the link's record count.
TBookmark RowBookmark(TGridDataLinkEh* link, TDataSet* dataSet, int dataRow) {
    TActiveRecordScopeEh row(link, dataRow);
    return dataSet->Bookmark();
}

}  // namespace

bool TCustomDBGridEh::StartRecordDrag(int x, int y, bool queryOnly) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = DataSet();
    // Dragging is refused while designing, on an empty or missing data set, without an indicator
    // column, or while another mouse state is set.
    if (!OptionsEh().Contains(dghRecordMoving) || IsGridDesigning() || !link->Active() || !ds || ds->IsEmpty() ||
        indicatorOffset_ == 0 || mouseState_ != 0)
        return false;
    const TGridCoord cell = MouseCoord(x, y);
    TCellTypeEh type;
    // Only a press on the indicator cell (column 0) of a data row inside the buffer can start a
    // drag.
    if (cell.X != 0 || cell.Y < 0 || !TryGetCellType(cell.X, cell.Y, type) || type.RowKind != rkDataEh ||
        type.CellKind != ckIndicatorEh || type.DataRow >= link->RecordCount())
        return false;
    const TBookmark mark = RowBookmark(link, ds, type.DataRow);
    // With bookmark multi-selection, a press with a modifier key, or a press on a row outside the
    // selection, does not start a drag.
    if (Options().Contains(dgMultiSelect) && allowedSelections_.Contains(gstRecordBookmarks)) {
        const TShiftState shift = KeyboardStateToShiftState();
        if (shift.Contains(ssShift) || shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return false;
        int index;
        if (SelectionType() != gstRecordBookmarks || !SelectedRowBookmarks()->Find(mark, index)) return false;
    }
    // queryOnly answers whether a press here would start a drag, without changing any state.
    if (queryOnly) return true;
    int fromRow = cell.Y;
    int toRow = cell.Y;
    // AllowRecordMoving may change both rows through its references or veto the drag.
    if (!AllowRecordMoving(fromRow, toRow, Point(x, y))) return false;
    dragStartRow_ = fromRow;
    dragTargetRow_ = toRow;
    dragStartBookmark_ = mark;
    // The start's record number lets the start row be recomputed as the data scroll, and lets the
    // drop be compared against it.
    dragStartRecNo_ = RowRecNo(link, ds, GridRowToDataRow(fromRow));
    // 7 is the value the other drag methods check; it must be set before ShowDragLine, which
    // returns otherwise.
    mouseState_ = 7;
    Update();
    CalcRecordMovingTarget();
    ShowDragLine();
    StartAutoScroll(60);
    // Capture keeps mouse input coming to the grid while the pointer is beyond the data rows,
    // where scrolling happens.
    SetMouseCapture(true);
    return true;
}

bool TCustomDBGridEh::AllowRecordMoving(int& fromRow, int& toRow, TPoint point) { return true; }

int TCustomDBGridEh::CalcRecordMovingTarget() { return -1; }

// The grid row under client y for the target (the first or last data row beyond them); `scroll` is
// -1 or +1 when the data should scroll that way.
int TCustomDBGridEh::DragTargetRowAt(int y, int& scroll) {
    int top, bottom, left, right;
    DataRowsExtent(top, bottom, left, right);
    // shown is at least 1, so shown - 1 is a valid data row; with 30 buffered records and 25
    // visible rows it is 25, and the last target is data row 24.
    const int shown = std::max(1, std::min(DataLink()->RecordCount(), VisibleDataRowCount()));
    scroll = 0;
    // Below or right of the data rows counts as past the end: the target is the last shown row and
    // scroll becomes +1.
    if (y >= bottom || lastMousePoint_.X >= right) {
        scroll = 1;
        return DataRowToGridRow(shown - 1);
    }
    if (y < top) {
        scroll = -1;
        return DataRowToGridRow(0);
    }
    // x is clamped into the data area so MouseCoord finds a cell even left of the rows; the row is
    // then clamped into the shown data rows.
    const TGridCoord cell = MouseCoord(std::clamp(lastMousePoint_.X, 0, std::max(0, right - 1)), y);
    return std::clamp(cell.Y, DataRowToGridRow(0), DataRowToGridRow(shown - 1));
}

void TCustomDBGridEh::AutoScrollWhileDragging() {
    TGridDataLinkEh* link = DataLink();
    // A call after the drag ended only stops the auto-scroll.
    if (mouseState_ != 7) {
        StopAutoScroll();
        return;
    }
    // If the data went away mid-drag, the drag ends without a drop.
    if (!link->Active() || !DataSet()) {
        EndRecordDrag(lastMousePoint_.X, lastMousePoint_.Y, false);
        return;
    }
    int scroll = 0;
    const int target = DragTargetRowAt(lastMousePoint_.Y, scroll);
    bool scrolled = false;
    // Only when there are records beyond the rows shown.
    const int shown = std::max(1, std::min(link->RecordCount(), VisibleDataRowCount()));
    // No scrolling past the ends: not down when the last shown row holds the data set's last
    // record, not up when the top row holds record 1.
    if (scroll > 0 && RowRecNo(link, DataSet(), shown - 1) >= DataSet()->RecordCount()) scroll = 0;
    if (scroll < 0 && RowRecNo(link, DataSet(), 0) <= 1) scroll = 0;
    if (scroll != 0) {
        // The step moves just past the buffer edge: with 25 buffered records and the active one at
        // 10 it is MoveBy(15), or MoveBy(-11) upward.
        const int distance = scroll > 0 ? link->RecordCount() - link->ActiveRecord() : -(link->ActiveRecord() + 1);
        // The line is drawn by inverting pixels, so it must be removed before the pixels scroll.
        HideDragLine();
        scrolled = link->MoveBy(distance) != 0;
        Update();
    }
    // After a scroll the same row holds another record, so the target is rechecked; checkOnly asks
    // without moving anything.
    if (target != dragTargetRow_ || scrolled) {
        if (MoveSelectedRecords(target, true)) {
            HideDragLine();
            dragTargetRow_ = target;
        }
    }
    if (mouseState_ != 7) return;  // a handler ended the drag
    // The start row follows the data as they scroll (it may lie outside the rows shown).
    const int topRecNo = RowRecNo(link, DataSet(), 0);
    // E.g. start record 40 with record 31 on top gives data row 9; the result may fall outside the
    // shown rows.
    if (topRecNo > 0 && dragStartRecNo_ > 0) dragStartRow_ = DataRowToGridRow(dragStartRecNo_ - topRecNo);
    ShowDragLine();
}

bool TCustomDBGridEh::MoveSelectedRecords(int toRow, bool checkOnly) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = DataSet();
    if (!link->Active() || !ds) return false;
    std::vector<TBookmark> bookmarks;
    TBookmarkListEh* rows = SelectedRowBookmarks();
    // The selection wins over the pressed row; the current record is the last fallback.
    if (SelectionType() == gstRecordBookmarks && rows->Count() > 0) {
        for (int i = 0; i < rows->Count(); ++i) bookmarks.push_back(rows->Items(i));
    } else if (!dragStartBookmark_.empty()) {
        // The row the drag began on, which a press on the indicator did not make current.
        bookmarks.push_back(dragStartBookmark_);
    } else if (!ds->IsEmpty()) {
        bookmarks.push_back(ds->Bookmark());
    }
    const int toRecNo = RowRecNo(link, ds, GridRowToDataRow(toRow));
    // A target row outside the buffer gives record number 0 and nothing is moved.
    if (bookmarks.empty() || toRecNo <= 0) return false;
    return DoMoveRecords(bookmarks, toRecNo, CalcRecordMovingTarget(), checkOnly);
}

bool TCustomDBGridEh::DoMoveRecords(const std::vector<TBookmark>& bookmarks, int toRecNo, int treeLevel,
                                    bool checkOnly) {
    // An assigned handler decides alone; accepted starts true, so a handler that leaves it
    // untouched accepts.
    if (OnMoveRecords) {
        bool accepted = true;
        OnMoveRecords(this, bookmarks, toRecNo, treeLevel, checkOnly, accepted);
        return accepted;
    }
    return DefaultMoveRecords(bookmarks, toRecNo, treeLevel, checkOnly);
}

bool TCustomDBGridEh::DefaultMoveRecords(const std::vector<TBookmark>& bookmarks, int toRecNo, int treeLevel,
                                         bool checkOnly) {
    if (checkOnly) return core_->DefaultMoveRecords(bookmarks, toRecNo, true) > 0;
    TDataSet* ds = DataSet();
    // The current record is saved so it can be restored after the core's move.
    const TBookmark saved = ds && !ds->IsEmpty() ? ds->Bookmark() : TBookmark();
    auto restore = [&] {
        if (ds && ds->Active() && !saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    };
    int moved = 0;
    // The current record is restored on normal and exceptional exit, and the exception is
    // rethrown; a bookmark that became invalid is skipped.
    try {
        moved = core_->DefaultMoveRecords(bookmarks, toRecNo, false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return moved > 0;
}

void TCustomDBGridEh::EndRecordDrag(int x, int y, bool dropped) {
    // A second call returns at once.
    if (mouseState_ != 7) return;
    StopAutoScroll();
    HideDragLine();
    mouseState_ = 0;
    if (MouseCapture()) SetMouseCapture(false);
    const int target = dragTargetRow_;
    const int startRecNo = dragStartRecNo_;
    TGridDataLinkEh* link = DataLink();
    // A drop on the record the drag began from moves nothing.
    if (dropped && link->Active() && target >= 0 && RowRecNo(link, DataSet(), GridRowToDataRow(target)) != startRecNo)
        MoveSelectedRecords(target, false);
    // With an empty bookmark, a later MoveSelectedRecords falls back to the selection or the
    // current record.
    dragStartRow_ = dragTargetRow_ = -1;
    dragStartRecNo_ = 0;
    dragStartBookmark_ = TBookmark();
}

// ---- The target line: dotted, 5 pixels high, drawn by inverting ----------------------------------------------------

void TCustomDBGridEh::ShowDragLine() {
    // dragLineY_ >= 0 means the line is already drawn; drawing again would invert it away.
    if (mouseState_ != 7 || dragLineY_ >= 0 || !HandleAllocated() || dragTargetRow_ < 0) return;
    const TRect r = CellRect(0, dragTargetRow_);
    if (r.IsEmpty()) return;
    // Moving down past the start puts the line under the target row, otherwise above it.
    dragLineY_ = dragTargetRow_ > dragStartRow_ ? r.Bottom : r.Top;
    InvertDragLine();
}

void TCustomDBGridEh::HideDragLine() {
    if (dragLineY_ < 0) return;
    // Inverting the same band again restores the pixels, so dragLineY_ must still hold the drawn
    // position.
    InvertDragLine();
    dragLineY_ = -1;
}

void TCustomDBGridEh::InvertDragLine() {
    // The band covers dragLineY_ - 2 through dragLineY_ + 2, five pixels, across the client width.
    InvertDottedBand(TRect{0, dragLineY_ - 2, ClientWidth(), dragLineY_ + 3});
}

void TCustomDBGridEh::InvertDottedBand(const TRect& band) {
    if (!HandleAllocated()) return;
    static const WORD kDots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HWND window = WindowHandle();
    HDC dc = GetDC(window);
    HBITMAP dots = CreateBitmap(8, 8, 1, 1, kDots);
    HBRUSH brush = CreatePatternBrush(dots);
    HGDIOBJ old = SelectObject(dc, brush);
    // PATINVERT XORs the brush pattern with the screen, which is why the same call both draws and
    // erases.
    PatBlt(dc, band.Left, band.Top, band.Width(), band.Height(), PATINVERT);
    // The old object is selected back before the brush is deleted, since a selected GDI object
    // should not be deleted.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(dots);
    ReleaseDC(window, dc);
}
